#pragma once
#include "AppLifecycle.h"
#include "CardTrees.h"
#include "ChosenList.h"
#include "JournalCleanUp.h"
#include "JournalFilter.h"
#include "ReportSelection.h"
#include "RightsCheck.h"
#include "TMaskEdit.h"
#include "TableToolsHost.h"

#include <QAction>

#include <functional>
#include <optional>

class QComboBox;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class StatusBarPanels;
class TDBGridEh;
class TDM;
class TDMTables;
class TTT;

// The report generator's main window: the journal for a period in either
// order with its count, and the filter pages (events, objects, keys, card
// owners, zone state, zone passages, users and programs) whose ticks and
// switches narrow it. Template reports take its period and filter.
class TFormMain : public MainFormBase, public TableToolsHost, public TReportSelection
{
    Q_OBJECT
public:
    TFormMain(TDM &dm, QWidget *statusControl);
    ~TFormMain() override;

    // The start after the login: caption, rights, the remaining tables, the
    // trees, the stored page and order, the period and the owner condition.
    void AfterLogin();

    // The period condition of the two edits (empty: none); a text that does
    // not read gives way to the edit's last accepted bound.
    QString GetCorrectRangeEvent();

    // The journal's period (its days) and filter for template reports; the
    // filter is that of the pages as they are now, and the count keeps the
    // last run's condition.
    QDate ReportDFrom() override;
    QDate ReportDTo() override;
    QString ReportFilter() override;
    // The filter condition of the pages without WHERE (empty: none); rebuilds FilterStr.
    QString GetCurrentFilter();
    void ActionRunExecute();
    void ActionEventCountExecute();
    // Applies the owner page's condition to the owners table.
    void TreeViewCardsClick();
    // A click on a filter tree: its action follows the root's tick.
    void FilterTreeClick(QTreeWidget *tree);
    // Any filter action (a group or a member) executed.
    void FilterActionExecute(QAction *action);
    // The ENAMES, objects, systems, owners and card-key trees built anew.
    void BuildTrees();

    // Adds the current (every shown) owner or key to its chosen list.
    void ActionAddCardExecute();
    void ActionAddCardsExecute();
    void ActionAddKeyExecute();
    void ActionAddKeysExecute();

    // Deletes the period's journal and video rows after the dialog, and
    // starts the database manager's compaction when asked.
    void ActionEventEmptyExecute();
    // Starts a program of the system's folder (the database manager) and
    // tells through ended whether it succeeded; tests put their own here.
    std::function<bool(const QString &program, const QStringList &arguments, QObject *context,
                       const std::function<void(bool succeeded)> &ended)>
        StartProgram;

    bool TitleQuestion(TTitle &title) override;
    // The journal's extra-field columns are grouped under one node of the column dialog.
    bool TreeColsQuestion(TTreeCols &question) override;
    // The journal's extra-field columns are searched through the owners' FIELDS text.
    bool FastSearchQuestion(TPanelFFind &panel, bool isEnd) override;
    // A double click in the owners or keys grid chooses the row.
    bool OpenRowQuestion(DataSet *dataSource) override;
    void FormCloseQuery(QObject *sender, bool &canClose) override;

    QAction *ActionRun, *ActionEventCount, *ActionEventEmpty, *ActionExit, *ActionHelp, *ActionAbout;
    QAction *ActionFilter, *ActionFilterEvent, *ActionFilterObject, *ActionFilterCardType, *ActionFilterAccessLevel,
        *ActionFilterGuardLevel, *ActionFilterKey, *ActionFilterSKeys;
    QAction *ActionFilterCards, *ActionFilterCard, *ActionFilterCard_, *ActionFilterSCards, *ActionFilterGroup,
        *ActionFilterFirm, *ActionFilterDepartment, *ActionFilterPost, *ActionFilterFields;
    QAction *ActionFilterAZones, *ActionFilterAZone, *ActionFilterAZoneIn, *ActionFilterAZoneOut;
    QAction *ActionAddCard, *ActionAddCards, *ActionAddKey, *ActionAddKeys;
    QAction *ActionFilterSystem, *ActionFilterUser, *ActionFilterComputer, *ActionFilterApplication;
    QMenu *ActionMenuItemFile, *ActionMenuItemTable, *ActionMenuItemHelp, *ActionFilterView;
    QToolBar *ActionToolBar;
    TMaskEdit *MaskEditDFrom, *MaskEditDTo;
    // The date pickers of the edits before them; both edits together pick a period.
    QToolButton *ButtonDFrom, *ButtonDTo;
    QComboBox *ComboBoxOrderBy;
    TDBGridEh *DBGridEvents, *DBGridKeys, *DBGridCards;
    QTabWidget *PageControl, *PageControlObjects;
    QWidget *TabSheetEvents, *TabSheetObjects, *TabSheetKeys, *TabSheetCards, *TabSheetAZState, *TabSheetAZPath,
        *TabSheetSystem;
    QTreeWidget *TreeViewEvents, *TreeViewAllObjects, *TreeViewObjects, *TreeViewCardKeys, *TreeViewCards,
        *TreeViewAZones, *TreeViewAZonesIn, *TreeViewAZonesOut, *TreeViewSystems;
    // The chosen owners (TableSCards) and keys (TableSKeys) with their grids.
    TChosenList *ChosenCards, *ChosenKeys;
    StatusBarPanels *StatusBar;
    TTT *TT;

    QString FilterStr;
    QString CGroupFilter, CFirmFilter, CFieldFilter;
    // The owners that the ticked extra-field values select, while any is ticked.
    std::optional<QList<int>> FieldOwners;

    TDMTables &Tables() const { return *m_tables; }

private:
    // The bounds of the two edits as accepted (invalid: open); a text that
    // does not read gives way to the edit's last accepted bound.
    std::pair<QDateTime, QDateTime> acceptedPeriod();
    // An end before the start selects nothing: the operator is told so,
    // and true is returned.
    bool tellReversedPeriod();
    // The journal's rows that the query's condition selects, counted on the
    // server; none when the count failed.
    std::optional<qint64> countEvents();
    void createActions();
    void createMenus();
    void createChosenLists();
    // The clean-up dialog; false unless OK.
    bool askCleanUp(TCleanUpChoice &choice);
    // Deletes and restores the journal grid; what was deleted and refused.
    TCleanUpOutcome cleanUp(const QString &period, const TCleanUpChoice &choice);
    // The list's filter follows whether the list has rows.
    void chosenListChanged(TChosenList *list, QAction *filter);
    // The current owner (key) moved: the chosen list goes to it when it holds
    // it, and the owner tree selects the owner's group, firm, department and post.
    void DBEditCardIDChange();
    void DBEditKeyIDChange();
    QWidget *createPeriodPanel();
    QWidget *createFilterPanel();
    QWidget *treePage(QWidget *page, QWidget *bar, const QList<QWidget *> &widgets);
    void adaptDataModule();
    void openTables();
    void restrictOwners();
    void applyHostedLook();
    void loadSettings();
    void saveSettings();
    void setPeriod();
    QList<QAction *> members(QAction *group) const;
    QAction *groupOf(QAction *member) const;
    QWidget *pageOf(QAction *action) const;
    QAction *treeAction(QTreeWidget *tree) const;
    TOwnerTreeTables ownerTreeTables() const;
    TCardKeyTreeSources cardKeyTreeSources() const;
    bool on(const QAction *action) const { return action->isVisible() && action->isChecked(); }

    TDM &m_dm;
    TDMTables *m_tables;
    TRightsCheck m_rights;
    bool m_started = false;
    bool m_settingsLoaded = false;
};
