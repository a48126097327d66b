#pragma once
#include "ReportPrinting.h"
#include "ReportRenderer.h"
#include "ReportSearch.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QTreeWidget;

// The preview window of a prepared report: its pages one at a time, zoom,
// finding a text, the outline of its groups, printing and saving to a file
// of any of the export formats.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const RenderedReport &report, const PrinterChoice &printer, QWidget *parent = nullptr);

    // Asked every 10 ms while the window is open; true closes it.
    void setStopCheck(std::function<bool()> check);
    // Shows a text in the window's message line.
    void showMessage(const QString &text);
    // The report's fields that printed empty, one line each: a column its
    // dataset lacks, or a field that failed to evaluate and why.
    Q_INVOKABLE QStringList fieldProblems() const;
    // A report still being laid out (not complete): a page more, then the
    // whole report, which replaces what was shown (the page shown stays).
    // Until then it is neither printed nor saved.
    void setComplete(bool complete) { m_complete = complete; }
    Q_INVOKABLE bool isComplete() const { return m_complete; }
    void addPage(const RenderedPage &page);
    void setReport(const RenderedReport &report);

    void showPage(int index);
    int currentPage() const { return m_page; }
    void setZoom(double zoom);
    const PrinterChoice &printerChoice() const { return m_printer; }

    // Saves the report in the format its extension names; false (with the
    // reason in the message line) when it cannot.
    Q_INVOKABLE bool exportTo(const QString &fileName);
    // Shows the next place after the last found one whose text holds the
    // text, marked on its page; false (and a message) when none does.
    Q_INVOKABLE bool findNext(const QString &text);

private:
    void print();
    void exportAsked();
    void redraw();
    QTreeWidget *makeOutline();
    bool refusedWhileIncomplete();
    void fillOutline();
    QString pageText() const;

    RenderedReport m_report;
    PrinterChoice m_printer;
    int m_page = 0;
    bool m_complete = true;
    double m_zoom = 1.0;
    QLabel *m_image = nullptr;
    QLabel *m_pageText = nullptr;
    QLabel *m_message = nullptr;
    QScrollArea *m_messageArea = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTimer *m_stopTimer = nullptr;
    QLineEdit *m_find = nullptr;
    QTreeWidget *m_outline = nullptr;
    QAction *m_outlineAction = nullptr;
    std::optional<ReportPlace> m_found;
    std::function<bool()> m_stopCheck;
};
