#pragma once
#include "ReportPrinting.h"
#include "ReportRenderer.h"

#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;
class QTimer;

// The preview window of a prepared report: its pages one at a time, zoom,
// printing and saving to a file of any of the export formats.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const RenderedReport &report, const PrinterChoice &printer, QWidget *parent = nullptr);

    // Asked every 10 ms while the window is open; true closes it.
    void setStopCheck(std::function<bool()> check);
    // Shows a text in the window's message line.
    void showMessage(const QString &text);

    void showPage(int index);
    void setZoom(double zoom);
    const PrinterChoice &printerChoice() const { return m_printer; }

    // Saves the report in the format its extension names; false (with the
    // reason in the message line) when it cannot.
    Q_INVOKABLE bool exportTo(const QString &fileName);

private:
    void print();
    void exportAsked();
    void redraw();

    RenderedReport m_report;
    PrinterChoice m_printer;
    int m_page = 0;
    double m_zoom = 1.0;
    QLabel *m_image = nullptr;
    QLabel *m_pageText = nullptr;
    QLabel *m_message = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTimer *m_stopTimer = nullptr;
    std::function<bool()> m_stopCheck;
};
