#pragma once
#include "ReportScript.h"
#include "ReportTemplate.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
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
// report's name, description and datasets on that tab too. The dialog
// pages, asked before the report is built, are pages of the list as well:
// their controls (label, edit box, date edit, combo box, check box, button)
// come from the palette shown with them, are placed with the mouse and
// edited in the same panel, in pixels. Every change of the pages can be
// undone (Ctrl+Z) and redone (Ctrl+Y). Saves to the template file (or one
// the user names).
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
    // Moves the selected object to a place in its band (mm), or the selected
    // control to a place on its dialog page (pixels).
    void moveSelected(double left, double top);
    // The page edited, a new page after the last (shown), the shown page
    // (report or dialog page) removed; a template keeps one report page.
    void showPage(int page);
    int currentPage() const { return m_page; }
    void addPage();
    void removePage();
    // The dialog page edited (-1: a report page is shown), a new dialog page
    // after the last (shown), a new control on the dialog page shown
    // (selected). A control is selected with select(-1, index); select(-1, -1)
    // selects the dialog page itself, whose name, caption and size the panel
    // then edits.
    void showDialogPage(int dialog);
    int currentDialogPage() const { return m_dialog; }
    void addDialogPage();
    void addControl(DialogControlKind kind);
    // Steps back through the changes and forward again; false when there is none.
    bool undo();
    bool redo();
    Q_INVOKABLE bool save(const QString &fileName);
    // Lists the functions the host offers scripts on a page of their own,
    // by category; a double click puts the function's call into the text
    // of the selected object.
    void setFunctions(const QList<ReportFunctionInfo> &functions);
    // Shows the template as it is now edited, as it prints: through the
    // previewer when one is set (the library lays the template out over its
    // data, asking what the template asks), else laid out without data.
    using Previewer = std::function<void(const ReportTemplate &report, QWidget *owner)>;
    void setPreviewer(Previewer previewer) { m_previewer = std::move(previewer); }
    Q_INVOKABLE void preview();

private:
    // What undo returns to: the pages and what was shown and selected.
    struct DesignState
    {
        QList<ReportPage> pages;
        QList<ReportDialogPage> dialogs;
        int page = 0, dialog = -1, band = -1, object = -1;
    };

    // The report page shown, or the last one shown while a dialog page is.
    ReportPage &page();
    ReportDialogPage *dialogPage();
    ReportDialogControl *selectedControl();
    DesignState state() const;
    void restore(const DesignState &state);
    // Keeps the pages as they are before a change; the typing of one field
    // (edit names it) is one step.
    void remember(const QString &edit = QString());
    void refreshPageChoice();
    ReportBand *selectedBand();
    ReportObject *selectedObject();
    void rebuildScene();
    void rebuildDialogScene();
    // The palette and the panel's units for the kind of page shown.
    void showPaletteOfPage();
    // What a newly placed object of the newer kinds starts with.
    void setNewKindDefaults(ReportObject &object, double bandHeight);
    void showProperties();
    void showControlProperties();
    void applyProperties();
    void applyControlProperties();
    void readReportPage();
    void readPaper();
    void writePaper();
    void writeReportPage();
    void saveAs();
    void saveAsked();

    ReportTemplate m_report;
    Previewer m_previewer;
    QString m_fileName;
    int m_page = 0, m_dialog = -1, m_band = -1, m_object = -1;
    bool m_updating = false;
    QList<DesignState> m_undo, m_redo;
    QString m_lastEdit;
    QComboBox *m_pageChoice = nullptr;
    QList<QAction *> m_reportPalette, m_dialogPalette;
    QFormLayout *m_propertyForm = nullptr;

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
    // An object's or control's name; a dialog control's choices, check and kind.
    QLineEdit *m_objectName = nullptr;
    QPlainTextEdit *m_items = nullptr;
    QCheckBox *m_checked = nullptr, *m_cancel = nullptr;
    // The report's own page: name, description, paper and datasets.
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr, *m_paperHeight = nullptr;
    QDoubleSpinBox *m_margins[4] = {}; // left, top, right, bottom
    QPlainTextEdit *m_description = nullptr;
    QTableWidget *m_dataSets = nullptr;
    QTabWidget *m_tabs = nullptr;
};
