#pragma once
#include "ReportScript.h"
#include "ReportTemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QSpinBox;
class QTableWidget;
class QTabWidget;

// The template designer: one page of the template at a time (chosen, added
// and removed on the tool bar), its bands one below the other, their
// objects (text, picture, line, barcode, rich text, check box, gradient,
// chart) placed with the mouse and edited
// in the property panel, the page's paper on the report's tab; the
// report's name, description and datasets on that tab too. Every change of
// the pages can be undone (Ctrl+Z) and redone (Ctrl+Y). Saves to the
// template file (or one the user names).
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(const ReportTemplate &report, const QString &fileName, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    ReportTemplate report() const { return m_report; }
    QString fileName() const { return m_fileName; }

    // Edits of the selection, also for tests: a new band of the type at the
    // end of the page, a new object in the selected band, the selected
    // band or object removed.
    void addBand(BandType type);
    void addObject(ObjectKind kind);
    void removeSelected();
    void select(int band, int object);
    // Moves the selected object to a place in its band (mm).
    void moveSelected(double left, double top);
    // The page edited, a new page after the last (shown), the shown page removed.
    void showPage(int page);
    int currentPage() const { return m_page; }
    void addPage();
    void removePage();
    // Steps back through the changes and forward again; false when there is none.
    bool undo();
    bool redo();
    Q_INVOKABLE bool save(const QString &fileName);
    // Lists the functions the host offers scripts on a page of their own,
    // by category; a double click puts the function's call into the text
    // of the selected object.
    void setFunctions(const QList<ReportFunctionInfo> &functions);

private:
    // What undo returns to: the pages and what was shown and selected.
    struct DesignState
    {
        QList<ReportPage> pages;
        int page = 0, band = -1, object = -1;
    };

    ReportPage &page();
    DesignState state() const;
    void restore(const DesignState &state);
    // Keeps the pages as they are before a change; the typing of one field
    // (edit names it) is one step.
    void remember(const QString &edit = QString());
    void refreshPageChoice();
    ReportBand *selectedBand();
    ReportObject *selectedObject();
    void rebuildScene();
    // What a newly placed object of the newer kinds starts with.
    void setNewKindDefaults(ReportObject &object, double bandHeight);
    void showProperties();
    void applyProperties();
    void readReportPage();
    void readPaper();
    void writePaper();
    void writeReportPage();
    void saveAs();
    void saveAsked();

    ReportTemplate m_report;
    QString m_fileName;
    int m_page = 0, m_band = -1, m_object = -1;
    bool m_updating = false;
    QList<DesignState> m_undo, m_redo;
    QString m_lastEdit;
    QComboBox *m_pageChoice = nullptr;

    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QComboBox *m_bandType = nullptr;
    // Properties of the selected band and object.
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_bandDataSet = nullptr, *m_bandCondition = nullptr, *m_masterField = nullptr, *m_detailField = nullptr;
    QCheckBox *m_bandStretch = nullptr;
    QDoubleSpinBox *m_left = nullptr, *m_top = nullptr, *m_width = nullptr, *m_height = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QFontComboBox *m_font = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_frame = nullptr, *m_wrap = nullptr;
    QComboBox *m_align = nullptr;
    QLineEdit *m_dataField = nullptr;
    QSpinBox *m_symbology = nullptr;
    QLineEdit *m_fill = nullptr, *m_endColor = nullptr;
    QComboBox *m_gradientDirection = nullptr, *m_chartType = nullptr;
    QLineEdit *m_chartDataSet = nullptr, *m_chartBand = nullptr, *m_chartCategory = nullptr;
    QLineEdit *m_chartTitle = nullptr, *m_chartXTitle = nullptr, *m_chartYTitle = nullptr;
    QPlainTextEdit *m_chartSeries = nullptr;
    QCheckBox *m_chartLegend = nullptr;
    // The report's own page: name, description, paper and datasets.
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr, *m_paperHeight = nullptr;
    QDoubleSpinBox *m_margins[4] = {}; // left, top, right, bottom
    QPlainTextEdit *m_description = nullptr;
    QTableWidget *m_dataSets = nullptr;
    QTabWidget *m_tabs = nullptr;
};
