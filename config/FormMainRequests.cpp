// The configurator's answers to what the table tools and the data module ask
// the main window, and the main window's own close query.
#include "FormMain.h"

#include "ActionsPage.h"
#include "AppState.h"
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "FormMediaPlay.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormMasterKeys.h"
#include "FormSelectAccessLevels.h"
#include "FormSelectPathes.h"
#include "ObjectGroupPages.h"
#include "ObjectIcons.h"
#include "FormSettings.h"
#include "HardPage.h"
#include "KeysPage.h"
#include "Hosting.h"
#include "StatusBarPanels.h"
#include "TTT.h"
#include "WaitCursor.h"
#include "PlanPage.h"
#include "RightTypesPage.h"
#include "HolidaysPage.h"
#include "FormActiveUsers.h"
#include "DBUsersPage.h"
#include "TDBGridEh.h"
#include "ConfigTree.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTreeWidget>

namespace {


// The controllers' capacity for time-zone intervals is that of panel type 0.
constexpr int intervalPanelType = 0;

std::optional<TTableAction> tableAction(const TTT &tools, const QObject *action)
{
    const std::pair<const QAction *, TTableAction> actions[] = {
        {tools.ActionNewRec, TTableAction::New},         {tools.ActionEditRec, TTableAction::Edit},
        {tools.ActionCopyRec, TTableAction::Copy},       {tools.ActionDelRec, TTableAction::Delete},
        {tools.ActionMoveRec, TTableAction::Move},       {tools.ActionCopyDetails, TTableAction::CopyDetails},
        {tools.ActionMaster, TTableAction::Master},
    };
    for (const auto &[known, kind] : actions)
        if (known == action)
            return kind;
    return std::nullopt;
}

int currentId(const DataSet *table)
{
    const Field *id = table ? table->findField(QStringLiteral("ID")) : nullptr;
    return id && table->isActive() ? id->asInteger() : 0;
}

} // namespace

bool TFormMain::isRight(const char *right, bool noHolder)
{
    return m_rights.isRight(QString::fromLatin1(right), noHolder);
}

TRightsContext TFormMain::rightsContext(const DataSet *table) const
{
    TRightsContext context;
    const auto *custom = qobject_cast<const TFCustomDataSet *>(table);
    const DataSet *master = custom ? custom->masterSource() : nullptr;
    context.masterEditing = master && IsEditing(master);
    context.masterId = currentId(master ? master : table);
    const TDMTables &t = *m_tables;
    if (table == t.TablePlans)
        context.rowCount = RecordCount(t.TablePlans);
    context.keysPageShown = KeysPage && KeysPage->isVisible();
    context.pathesPageShown = ObjectGroupPages && ObjectGroupPages->PathesPage()->isVisible();
    if (table == t.TableTZIntervals) {
        context.intervals = RecordCount(t.TableTZIntervals);
        context.intervalCapacity = GetN_TZSW(intervalPanelType);
    }
    return context;
}

bool TFormMain::RightsQuestion(const TRights &rights)
{
    const TIsRight asked = [this](const char *right, bool noHolder) { return isRight(right, noHolder); };
    if (auto *tree = qobject_cast<QTreeWidget *>(rights.origin())) {
        const QString table = ConfigTreeTable(tree->objectName());
        const auto *dataSet = table.isEmpty() ? nullptr : m_tables->findChild<DataSet *>(table);
        return ConfigTreeLocked(tree->objectName(), dataSet && IsEditing(dataSet), asked);
    }
    auto *table = qobject_cast<DataSet *>(rights.origin());
    const std::optional<TTableAction> action = tableAction(*TT, rights.action());
    if (!table || !action)
        return false;
    return ConfigTableRight(table->objectName(), *action, rightsContext(table), asked);
}

// What reaches the handler besides the table tools' questions: the data
// module asking whether to keep a table out of a refresh pass, and the
// close requests.
void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    if (qobject_cast<DataSet *>(sender)) {
        canClose = refreshPostponed(*sender);
        return;
    }
    canClose = ClientCloseQuery(*this, sender, [this] { endProgram(); });
}

// A refresh of a table rebuilds the tree that shows it; while the operator
// renames a node there, the refresh waits for a later pass so that the
// typed name is not thrown away.
bool TFormMain::refreshPostponed(const QObject &table) const
{
    static const QStringList hardware{"TreeViewHard", "TreeViewKeyUses", "TreeViewPathUses"};
    static const QStringList config{"TreeViewConfig"};
    static const QStringList plans{"TreeViewPlans"};
    static const QHash<QString, const QStringList *> trees = {
        {"TableControllers", &hardware},  {"TablePanels", &hardware},      {"TablePanelDevices", &hardware},
        {"TableSystems", &config},        {"TableUsers", &config},         {"TableRightTypes", &config},
        {"TableKeys", &config},           {"TableCards", &config},         {"TableTimeZones", &config},
        {"TableHolidays", &config},       {"TableAccessZones", &config},   {"TableAccessGroups", &config},
        {"TableAccessLevels", &config},   {"TableGuardZones", &config},    {"TableGuardGroups", &config},
        {"TableGuardLevels", &config},    {"TableObjectGroups", &config},  {"TableObjects", &config},
        {"TableEventNames", &config},     {"TableActions", &config},       {"TablePlans", &plans},
        {"TablePlanObjects", &plans},
    };
    const QStringList *names = trees.value(table.objectName());
    if (!names)
        return false;
    for (const QString &name : *names)
        if (const auto *tree = findChild<QTreeWidget *>(name); tree && tree->indexWidget(tree->currentIndex()))
            return true;
    return false;
}

// The refresh button rebuilds what the page group shown is built from; on
// a grid the table tools refresh its table.
bool TFormMain::RefreshQuestion(QAction *)
{
    const auto shown = [this](const QAction *group) { return group->isChecked() && IsFormActive(this); };
    QWidget *active = focusWidget();
    const bool onGrid = qobject_cast<TDBGridEh *>(active) != nullptr;
    BeginWait();
    const auto endWait = qScopeGuard([] { EndWait(); });
    if (ActionActiveUsers->isChecked() && FormActiveUsers && FormActiveUsers->isActiveWindow()) {
        FormActiveUsers->RefreshActiveUsers();
        FormActiveUsers->ShowActiveConnections();
    } else if (shown(ActionConfig) && DBUsersPage && active == DBUsersPage->DBGridDBUsers) {
        DBUsersPage->FillDBUsers();
    } else if ((shown(ActionHard) || shown(ActionConfig)) && onGrid) {
        return false;
    } else if (shown(ActionHard)) {
        PageHard->RebuildHardTree();
    } else if (shown(ActionConfig)) {
        ConfigTree->RebuildConfigTree(nullptr);
        if (RightTypesPage)
            RightTypesPage->RebuildRightsTree(nullptr);
        if (HolidaysPage)
            HolidaysPage->RebuildHolidayCalendar();
    } else if (ActionPlans->isChecked() && IsFormActive(this)) {
        PagePlans->isNeedRefreshObjects = true;
        PagePlans->PlansAfterRefresh(nullptr);
    } else {
        return false;
    }
    return true;
}

void TFormMain::endProgram()
{
    // A window that never came up (a refused login) keeps the placement the user left.
    EndClientProgram(m_dm, StatusBar, [this] {
        if (m_settingsLoaded)
            SaveFormSettings(this, AppRegKey);
        if (MediaPlayer)
            MediaPlayer->close();
    });
}

// The grids of the portable reader's keys are printed under the name of
// their list, not of the keys table.
// A stored reaction step opens in the step editor, which posts or cancels
// it, and never in an editor of its cell that would keep the row in edit
// once the step editor is closed. A new step's editor opens once its row is
// inserted (the reactions page).
bool TFormMain::OpenRowQuestion(DataSet *dataSource)
{
    if (!ActionsPage || dataSource != m_tables->TableActionSteps || IsInserting(dataSource))
        return false;
    ActionsPage->EditStep();
    return true;
}

bool TFormMain::TitleQuestion(TTitle &title)
{
    const QString grid = title.Control ? title.Control->objectName() : QString();
    if (grid == QLatin1String("DBGridPoints"))
        title.Title = ObjectActionCaption(QStringLiteral("ActionPoints"));
    else if (grid == QLatin1String("DBGridPrBook"))
        title.Title = ObjectActionCaption(QStringLiteral("ActionPrBook"));
    else
        return false;
    return true;
}

// The wizard of the configuration page shown: keys on the keys page, with
// the user's own settings; the access-level wizard on an access level; the
// route wizard on a route.
void TFormMain::MasterQuestion(QAction *)
{
    if (!ConfigTree->isVisible())
        return;
    const QString page = ConfigTree->ShownPage()->objectName();
    if (page == QLatin1String("TabSheetPathes")) {
        selectPath();
    } else if (page == QLatin1String("TabSheetAccessLevels")) {
        selectAccessLevel();
    } else if (page == QLatin1String("TabSheetKeys") && PostTable(m_tables->TableKeys)) {
        TFormMasterKeys wizard(m_dm, *m_tables->TableKeys, *KeysPage,
                               MakePath(AppRegKey, QStringLiteral("FormMasterKeys"), QString(), true, CurrentUserID));
        wizard.Execute();
    }
}

// The access-level wizard rewrites the current level from the readers
// ticked in the hardware tree; a level that already holds them is offered
// to go to instead.
void TFormMain::selectAccessLevel()
{
    TFTable *levels = m_tables->TableAccessLevels;
    const int current = currentId(levels);
    TFormSelectAccessLevels wizard({&m_dm.Database, levels, m_tables->TableALDevices}, this);
    const int level = wizard.SelectAccessLevel(current, PageHard ? PageHard->TreeViewHard : nullptr, false);
    RefreshDataSet(m_tables->TableALDevices);
    if (level != 0 && level != current)
        offerExistingRow(levels, level, QStringLiteral("Такой уровень доступа уже есть!\r\nПерейти к нему ?"));
}

// The route wizard on the current route; a route that already holds the
// chosen points is offered to go to.
void TFormMain::selectPath()
{
    TFTable *groups = m_tables->TableObjectGroups;
    const int current = currentId(groups);
    TFormSelectPathes wizard(m_dm.Database, *m_tables, this);
    const int route = wizard.SelectPath(current, false);
    RefreshDataSet(m_tables->TableOGObjects);
    if (route != 0 && route != current)
        offerExistingRow(groups, route, QStringLiteral("Такой маршрут уже есть!\r\nПерейти к нему ?"));
}

// On Yes the tree goes to the row the wizard found.
void TFormMain::offerExistingRow(TFTable *table, int id, const QString &question)
{
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (LocateRecord(table, QStringLiteral("ID"), id))
        if (QTreeWidgetItem *node = ConfigTree->FindNode(table, id); node && node != ConfigTree->TreeViewConfig->currentItem())
            ConfigTree->TreeViewConfigChange(node);
}
