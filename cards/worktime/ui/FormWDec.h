#pragma once
// The decline editor: one row of WGDECS, a single decline of a person or a
// group decline with its filter over work graphs, groups and firms; the
// check before the row is stored and the rights that govern its pages.
#include <QDialog>

#include <array>
#include <functional>

class DataSet;
class QAction;
class Field;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TFTable;

// What the editor needs of the card file.
struct TWDecHost
{
    QTreeWidget *cardTree = nullptr; // the work-time card tree the filter trees copy
    DataSet *cards = nullptr;        // the current person
    DataSet *graphs = nullptr, *groups = nullptr, *firms = nullptr; // the kinds' sources in that tree
    std::function<bool(const char *right, bool checkNoRight)> isRight;
};

class TFormWDec : public QDialog
{
    Q_OBJECT
public:
    TFormWDec(TFTable *table, const TWDecHost &host, QWidget *parent = nullptr);
    ~TFormWDec() override;

    TDBLookupComboBox *DBLookupComboBoxDType, *DBLookupComboBoxWGraph;
    TDBEdit *DBEditDFrom, *DBEditDTo, *DBEdit3;
    TDBCheckBox *DBCheckBox1;
    TDBComboBox *DBComboBoxWGDecDays, *DBComboBoxWGDecADays;
    QWidget *DBGridWGDecDays, *DBGridWGDecADays;
    QTabWidget *PageControl, *PageControlGroup;
    QWidget *TabSheetSingle, *TabSheetGroup;
    std::array<TDBCheckBox *, 3> CheckBoxGroup;
    std::array<QTreeWidget *, 3> Trees; // trwGraphs, trwGroups, trwFirms
    QLabel *LabelN, *LabelFIO;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonWG;
    // "Переход по полям ввода по Enter": Enter moves to the next field
    // instead of pressing OK (the window's own menu: its context menu here).
    QAction *ActionSelectNext;

    // Handlers.
    void ButtonOkClick();
    void ButtonCancelClick();
    void PageControlChange();
    void CheckBoxGroupClick();
    void ButtonWGClick();
    void ApplyVisibility();
    void showTimeGrids();
    // Why the stored filter was not read back into the trees; empty when it was.
    QString FilterProblem() const { return m_filterProblem; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void createControls();
    QWidget *createCommon();
    QWidget *createGroupPage();
    QWidget *timesPanel(const char *name, const QList<QPair<QString, QStringList>> &rows);
    void buildTrees();
    void beforePost(DataSet &table);
    bool pageChanging(int index);
    void setCardFromPage();
    bool right(const char *name) const;
    int value(const char *field) const;
    Field *field(const char *name) const;
    // Closing asks first while the row is edited; true when the form may close.
    bool closeQuery();

    TFTable *m_table;
    TWDecHost m_host;
    std::function<void(DataSet &)> m_previousBeforePost;
    QVariantList m_remembered; // PCARD, DFROM, DTO, DTYPE, PWGRAPH when shown
    QString m_filterProblem;
    int m_pageIndex = 0;
    bool m_changingPage = false;
    bool m_closing = false;
};
