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

// The template designer: the first page's bands one below the other, their
// objects (text, picture, line, barcode) placed with the mouse and edited
// in the property panel; the report's name, description and datasets on a
// page of their own. Saves to the template file (or one the user names).
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(const ReportTemplate &report, const QString &fileName, QWidget *parent = nullptr);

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
    Q_INVOKABLE bool save(const QString &fileName);
    // Lists the functions the host offers scripts on a page of their own,
    // by category; a double click puts the function's call into the text
    // of the selected object.
    void setFunctions(const QList<ReportFunctionInfo> &functions);

private:
    ReportPage &page();
    ReportBand *selectedBand();
    ReportObject *selectedObject();
    void rebuildScene();
    void showProperties();
    void applyProperties();
    void readReportPage();
    void writeReportPage();
    void saveAs();
    void saveAsked();

    ReportTemplate m_report;
    QString m_fileName;
    int m_band = -1, m_object = -1;
    bool m_updating = false;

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
    // The report's own page: name, description, paper and datasets.
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr, *m_paperHeight = nullptr;
    QDoubleSpinBox *m_margins[4] = {}; // left, top, right, bottom
    QPlainTextEdit *m_description = nullptr;
    QTableWidget *m_dataSets = nullptr;
    QTabWidget *m_tabs = nullptr;
};
