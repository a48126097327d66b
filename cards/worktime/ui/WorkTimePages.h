#pragma once
// The card file's work-time page: on the left the work-time tree, the
// persons, the period and the shown person's calendar, planned days,
// presence intervals and first-entry/last-exit days; on the right the
// report, decline and work-graph pages. The page follows the current
// person and the period, filters the report grids by the tree, prints them,
// hands the time sheet to the report tools, edits the work graphs' days
// and opens the decline editor.
#include "FormWDec.h"
#include "WorkTimeParams.h"
#include "WorkTimeSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DataSet;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TClientDataSet;
class TDBGridEh;
class TDM;
class TDMTables;
class TFormCalendar;
class TTT;
class TTitle;
class TTreeCols;
class TWorkTimeGrid;
class TWorkTimeReportAccounting;
class TWorkTimeParamsPage;
struct WTGraphRow;
class TWorkTimeTables;

// What the page needs of the card file's main window.
struct TWorkTimeHost
{
    std::function<bool(const char *right, bool checkNoRight)> isRight;
    // The operator's restriction to groups and firms (CGroupFilter, CFirmFilter).
    std::function<QString()> groupFilter, firmFilter;
    // The work-time page is the one shown (ActionWorkTime checked).
    std::function<bool()> shown;
    // Filters the persons by the tree (the card file's person filter).
    std::function<void()> filterPersons;
    // Builds the tree's groups, firms, posts and extra fields; selects the
    // nodes of the current person's group, firm, department, post and graph.
    std::function<void(QTreeWidget *tree)> rebuildCardTree, selectPersonNodes;
    // The window that must be active for a refresh to recompute the person.
    std::function<bool()> mainWindowActive;
    QWidget *statusBar = nullptr;
};

class TWorkTimePages : public QWidget
{
    Q_OBJECT
public:
    TWorkTimePages(TDM &dm, TDMTables &tables, TTT *tools, TWorkTimeHost host, QWidget *parent = nullptr);
    ~TWorkTimePages() override;

    // After the login, once the tables are open: parameters, rights, the tree.
    void Start();
    // Writes the operator's parameters (the program ends).
    void SaveParams();

    // Actions.
    QAction *ActionWTReports, *ActionWTDeclines, *ActionWTGraphics;
    QAction *ActionReport, *ActionReportAll, *ActionReportCur, *ActionReportGroup, *ActionRepRefresh;
    QAction *ActionPrintWT, *ActionPrintTabel, *ActionD;
    QAction *ActionFilterWTEmpty, *ActionFilterWTGroup, *ActionFilterWTFirm, *ActionFilterWTDepartment,
        *ActionFilterWTPost, *ActionFilterWTGraph;
    QAction *ActionInsertDay, *ActionWDecNameColor;
    // The calendar's day actions (WorkTimeDayActions.cpp), in the days' pop-up menu.
    QAction *ActionGraphDay, *ActionDecDay;

    // Controls.
    QTreeWidget *TreeViewWorkTimeCards;
    TDBGridEh *DBGridWTCards;
    QLineEdit *MaskEditDFrom, *MaskEditDTo;
    QTabWidget *PageControlWorkTime, *PageControlProguls, *PageControlDeclines, *PageControlPerson;
    QWidget *TabSheetWorkTimeReport, *TabSheetWorkTimeReportDays, *TabSheetWorkTimeReportProguls,
        *TabSheetWorkTimeReportOpozds, *TabSheetWorkTimeReportRanoUshs, *TabSheetWTReport, *TabSheetWorkTimeFILO,
        *TabSheetWorkTimeDeclines, *TabSheetWorkGraphics, *TabSheetWGDecNames, *TabSheetWGDeclines;
    QWidget *TabSheetWCardDeclines, *TabSheetWGroupDeclines;
    QWidget *TabSheetAllProguls, *TabSheetTFromProguls, *TabSheetLAProguls;
    QComboBox *ComboBoxPDeclines;
    TWorkTimeParamsPage *TabSheetWTParams;
    TWorkTimeGrid *DBGridWTReport, *DBGridWTReportDays, *DBGridWTReportProguls, *DBGridWTReportTFromProguls,
        *DBGridWTReportLAProguls, *DBGridWTReportOpozds, *DBGridWTReportRanoUshs, *DBGridWTRWorkTime, *DBGridWTRFILO,
        *DBGridWTRDeclines;
    TWorkTimeGrid *DBGridWTGraph, *DBGridWorkTime, *DBGridFILO;
    TDBGridEh *DBGridWorkGraphics, *DBGridWGDates, *DBGridWGZones, *DBGridWGDays, *DBGridWDecNames,
        *DBGridWGDeclines, *DBGridWGroupDeclines;
    QToolBar *ActionToolBarWDecNames;
    QFrame *PanelWDecNameColor;
    QScrollArea *ScrollBoxGraph;
    TFormCalendar *Calendar;

    TWorkTimeTables &Tables() const { return *m_wtTables; }
    TWorkTimeParams &Params() { return m_params; }
    TWorkTimeReportAccounting &Accounting() const { return *m_accounting; }

    // The period and person last computed (the edits' hints, the edit's tag).
    QString curStrDFrom, curStrDTo;
    int curDFrom = 0, curDTo = 0;
    int ComputedPerson() const { return m_computedPerson; }
    void ForgetComputedPerson() { m_computedPerson = -1; }
    // The period of the last completed report, as its titles show it ("c 01.12.2026 по 31.12.2026").
    QString StrWTRCaption;

    // Handlers of the pages.
    void ActionWTReportsExecute(QAction *sender);
    void TreeViewWorkTimeClick(QObject *sender = nullptr);
    void ActionFilterWTEmptyExecute();
    void ActionPrintWTExecute();
    void ActionPrintTabelExecute();
    // Runs the report; the sender chooses the persons (the refresh action
    // repeats the last choice).
    void ActionReportExecute(QAction *sender);
    // fromEdits: take the period from the edits; else recompute only when needed.
    void DBEditWTCardIDChange(bool fromEdits);
    void MaskEditDKeyPress();
    void WorkGraphicsAfterRefresh(const DataSet *dataSet);
    void WDecNamesAfterRefresh(const DataSet *dataSet);
    // The table tools' refresh on this page: the declines are read again,
    // the shown person computed again and the last report run repeated.
    void RefreshAll();
    // The grid of the active report page; none on other pages.
    TWorkTimeGrid *ActiveReportGrid() const;
    // The column dialog's question: on the work-time grids of days and
    // persons a column goes under the group of its work-time category.
    bool TreeColsQuestion(TTreeCols &question) const;
    // The title of a printed or exported report grid: its report and the
    // period of the run; false for other controls.
    bool GridTitle(TTitle &title) const;

    // Work graphs' days.
    void DBEditWGDateIDChange();
    void WGDaysAfterRefresh();
    // A row of a work graph posted or deleted here: the calendar shows it.
    void WorkGraphStored();
    void ActionInsertDayExecute();
    const QList<int> &RecNoWGDays() const { return m_recNoWGDays; }

    // Decline types' colour and the editing rights of the two editable pages.
    void ActionToolBarWDecNamesResize();
    void DBEditWDecNameColorChange();
    void ActionWDecNameColorExecute();
    void DataSourceStateChange();

    // The edit request of the card file for a row of a decline list: true
    // when the decline editor was shown (or the no-right message).
    bool OpenDecline(DataSet *table);
    // A calendar day (its day number): to its graph's day when it has no
    // decline, else to its decline; false when the day has no plan.
    bool CalendarDayRequest(int day);
    // The day's work graph (ActionGraphDay) or decline (ActionDecDay); a
    // missing decline is offered for the day when the rights allow.
    bool ActionGraphDayExecute(QAction *sender, int day);
    // What the decline editor is given of this page and the card file.
    TWDecHost DeclineEditorHost() const;
    // How the period question is put (tests answer it); none: a message box.
    std::function<bool(const QString &question)> askLongPeriod;

protected:
    // A double click on the colour swatch chooses the type's colour.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createDayActions();
    const WTGraphRow *plannedDay(int day);
    bool showGraphDay(const WTGraphRow &row);
    bool openDayDecline(const WTGraphRow &row);
    void installGroupDeclineTexts();
    void fillDaysGrid();
    QWidget *createLeft();
    QWidget *createRight();
    QWidget *reportPage(QWidget *&page, const QString &name, const QString &caption, QWidget *content);
    QWidget *createGraphsPage();
    QWidget *createDecNamesPage();
    QWidget *createDeclinesPage();
    void adaptDataModule();
    void setPageRights();
    bool pageEnabled(QWidget *page) const;
    void setTabShown(QTabWidget *tabs, QWidget *page, bool shown);
    bool tabShown(QTabWidget *tabs, QWidget *page) const;
    QString treeFilter() const;
    QString extraFilter(TWorkTimeGrid *grid, QObject *sender) const;
    void applyFilter(TWorkTimeGrid *grid, const QString &filter);
    void keepSamePerson(TWorkTimeGrid *grid);
    void locatePerson(TClientDataSet *table, int person);
    void planAgain();
    void rebuildGraphBranch();
    void rebuildGraphPicker();
    std::vector<int> reportPersons() const;
    WTRunProgress runProgress();
    void emptyReport();
    void resetDeclineChoice();
    void finishReport(bool done, QWidget *focus);
    void drawCalendar();
    void followPersonInTree();
    void applyYearlyDeclines();
    int currentPerson() const;
    // The database is connected and the program not ending: the handlers may read.
    bool live() const;

    TDM &m_dm;
    TDMTables &m_t;
    TTT *m_tools;
    TWorkTimeHost m_host;
    TWorkTimeParams m_params;
    TWorkTimeTables *m_wtTables;
    std::unique_ptr<TWorkTimeReportAccounting> m_accounting;
    QList<int> m_recNoWGDays;
    QString m_hintDFrom, m_hintDTo; // the texts of the period last computed
    int m_computedPerson = -1;
    bool m_started = false;
    enum ReportMode { ReportList, ReportCurrent, ReportChosen };
    ReportMode m_reportMode = ReportList; // the persons of the last run
    QList<QFrame *> m_monthPanels;
    std::function<void()> m_showCalcMode; // the graph's calculation mode in its radio group
};
