/*
 * Builds the configurator's main window and starts it in two stages. The constructor makes the
 * actions, menus and pages, sets up the data module and opens the tables the login needs;
 * AfterLogin then applies the operator's rights, opens the tables of the pages and connects pages,
 * queue and reader to them. Several reactions are added by wrapping a table's afterRefresh
 * handler, so the order of wiring is the order in which they run. One tab widget holds the page
 * groups, and ActionPagesExecute switches between them. The hosted mode, told by IsKandrelOn,
 * trims tables, menus and tool bars along the way.
 */
#include "FormMain.h"

#include "FormSelectObject.h"
#include "FormMediaPlay.h"
#include "SoundActions.h"
#include "FrameReps.h"
#include "TableReports.h"

#include "AppState.h"
#include "DeskReaderActions.h"
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "CommonValues.h"
#include "ConfigQueue.h"
#include "KeysPage.h"
#include "PlanPage.h"
#include "ObjectGroupPages.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "EventNameRows.h"
#include "ConfigTree.h"
#include "FormActiveUsers.h"
#include "FormSettings.h"
#include "HardPage.h"
#include "HardwareKinds.h"
#include "HostLink.h"
#include "ImageList.h"
#include "Hosting.h"
#include "InitApplication.h"
#include "LinkPages.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "WaitCursor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The values are tab indexes: createPages must add its tabs in this order, because
// ActionPagesExecute hands an action's data straight to setCurrentIndex.
enum PageIndex { pageConfig = 0, pageHard = 1, pagePlans = 2 };

// Texts of the main menu's captions (Common library).
constexpr int textMenuFile = 2000, textMenuTable = 2001, textMenuHelp = 2002, textMenuFileHosted = 2009;

// The parent owns the action; an empty shortcut leaves it without a key.
QAction *makeAction(QObject *parent, const QString &name, const QString &caption, const QString &shortcut = QString())
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

QAction *makePageAction(QObject *parent, const QString &name, const QString &caption, int page, int image)
{
    QAction *action = makeAction(parent, name, caption);
    action->setProperty("imageIndex", image);
    action->setCheckable(true);
    action->setData(page);
    return action;
}

} // namespace

// The steps depend on one another: createMenus places actions of TT and DeskReader, createPages
// fills the hardware menu made there, and showKeyOwners, reached from wireDataModule, adds a
// column to the keys grid. The table tags must be settled before InitApplication receives them.
TFormMain::TFormMain(TDM &dm, QWidget *statusControl)
    : m_dm(dm), m_tables(new TDMTables(dm, this)), m_rights(&dm.Database)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(AppTitle);
    TT = new TTT(this);
    createActions();
    createMenus();
    StatusBar = new StatusBarPanels(6, this);
    setStatusBar(StatusBar);
    createPages();
    wireDataModule();

    // First table pass: what the login, the rights and the reactions need.
    const TDMTables &t = *m_tables;
    QList<int> first;
    for (TFTable *table : {t.TableRightTypes, t.TableUsers, t.TableComputers, t.TableSystems, t.TableApplications,
                           t.TableActions, t.TableFActions, t.TableActionSteps})
        first << table->tag();
    if (!InitApplication(&m_dm, first, statusControl))
        TerminateApp();
}

TFormMain::~TFormMain()
{
    // The active-users window goes first, without touching the actions that go with this one.
    TFormActiveUsers::Free(FormActiveUsers);
    m_tables->CloseAll();
    // The tools look into the forms they are attached to while they go.
    delete TT;
}

void TFormMain::createActions()
{
    ActionConfig = makePageAction(this, QStringLiteral("ActionConfig"), QStringLiteral("Конфигурация"), pageConfig, 62);
    ActionHard = makePageAction(this, QStringLiteral("ActionHard"), QStringLiteral("Аппаратура"), pageHard, 89);
    ActionPlans = makePageAction(this, QStringLiteral("ActionPlans"), QStringLiteral("Планы"), pagePlans, 28);
    ActionWriteConfig = makeAction(this, QStringLiteral("ActionWriteConfig"), QStringLiteral("Записать конфигурацию"),
                                   QStringLiteral("F7"));
    ActionReadConfig = makeAction(this, QStringLiteral("ActionReadConfig"), QStringLiteral("Считать конфигурацию"),
                                  QStringLiteral("F8"));
    ActionActiveUsers = makeAction(this, QStringLiteral("ActionActiveUsers"), QStringLiteral("Активные пользователи..."));
    ActionExit = makeAction(this, QStringLiteral("ActionExit"), QStringLiteral("Вы&ход"));
    ActionHelp = makeAction(this, QStringLiteral("ActionHelp"), QStringLiteral("&Документация..."),
                            QStringLiteral("Shift+F1"));
    ActionAbout = makeAction(this, QStringLiteral("ActionAbout"), QStringLiteral("&О программе..."));
    ActionActiveUsers->setCheckable(true);
    ActionActiveUsers->setToolTip(QStringLiteral("Список активных пользователей"));
    ActionActiveUsers->setProperty("imageIndex", 25);
    connect(ActionActiveUsers, &QAction::triggered, this, [this] { ActionActiveUsersExecute(true); });
    TComReaderHost reader;
    reader.scanKey = [this](qint64 key, int keyType, QString &keyStr, bool doAsk) { ScanKey(key, keyType, keyStr, doAsk); };
    // Keys read at a claimed reader are added to the key list: the same right.
    reader.mayClaimScanReader = [this] { return isRight("RIGHT_KEYS_NEW", false); };
    reader.keys = m_tables->TableKeys;
    DeskReader = new TDeskReaderActions(m_dm, this, TFormComReader::ModeConfig, reader);
    // PageHard and Queue are looked up when a reader window is made, not now: createPages has yet
    // to make the first and AfterLogin the second. A window made before the queue is handed over
    // in AfterLogin.
    DeskReader->formCreated = [this](TFormComReader &reader) {
        reader.TreeViewHard = PageHard->TreeViewHard;
        if (Queue)
            Queue->DeskReaderWindow = &reader;
    };

    m_pages = TPageActions({ActionHard, ActionConfig, ActionPlans});
    for (QAction *page : {ActionConfig, ActionHard, ActionPlans})
        connect(page, &QAction::triggered, this, [this, page] { ActionPagesExecute(page); });
    // Leaves through close(), so the window gets its close event just as when its frame button is
    // used.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    connect(ActionHelp, &QAction::triggered, this, &TFormMain::ActionHelpExecute);
    connect(ActionAbout, &QAction::triggered, this, &TFormMain::ActionAboutExecute);
}

// Menus and tool bars share the same QAction objects, so enabling, hiding or checking an action
// shows in both places at once. The tools and the desk reader must exist before this runs.
void TFormMain::createMenus()
{
    ActionMenuItemFile = menuBar()->addMenu(GetStrW(textMenuFile));
    ActionMenuItemFile->addActions({ActionHard, ActionConfig, ActionPlans});
    ActionMenuItemFile->addAction(TT->ActionReports);
    // The hardware's own menu, filled with the hardware page's actions.
    ActionHardView = ActionMenuItemFile->addMenu(QStringLiteral("&Аппаратура"));
    ActionHardView->menuAction()->setObjectName(QStringLiteral("ActionHardView"));
    // ActionPagesExecute enables the menu while the hardware page is the one shown.
    ActionHardView->setEnabled(false);
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addActions({ActionWriteConfig, ActionReadConfig});
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addAction(DeskReader->ActionExtReader);
    ActionMenuItemFile->addAction(ActionActiveUsers);
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addAction(ActionExit);

    ActionMenuItemTable = menuBar()->addMenu(GetStrW(textMenuTable));
    ActionMenuItemTable->addActions({TT->ActionNewRec, TT->ActionEditRec, TT->ActionCopyRec, TT->ActionDelRec,
                                     TT->ActionPostRec, TT->ActionCancelRec});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionCut, TT->ActionCopy, TT->ActionPaste});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionMoveUp, TT->ActionMoveDown, TT->ActionMoveFirst, TT->ActionMoveLast});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionTableProperty, TT->ActionTablePrint, TT->ActionExportToExcel});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionRefresh, TT->ActionMaster});

    ActionMenuItemHelp = menuBar()->addMenu(GetStrW(textMenuHelp));
    ActionMenuItemHelp->addActions({ActionHelp, ActionAbout});
    // Takes in the actions that are children of the window by now. The queue's actions do not
    // exist yet and get their images in AfterLogin.
    SetActionImages(findChildren<QAction *>());

    ActionToolBar = addToolBar(QStringLiteral("ActionToolBar"));
    // QMainWindow tells tool bars apart by object name when a layout is saved or restored, so a
    // changed name would lose the stored place of its bar.
    ActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
    ActionToolBar->addActions({ActionHard, ActionConfig, ActionPlans});
    ActionToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBarTable = addToolBar(QStringLiteral("ActionToolBarTable"));
    ActionToolBarTable->setObjectName(QStringLiteral("ActionToolBarTable"));
    ActionToolBarTable->addActions({TT->ActionNewRec, TT->ActionEditRec, TT->ActionCopyRec, TT->ActionDelRec,
                                    TT->ActionPostRec, TT->ActionCancelRec});
    ActionToolBarTable->addSeparator();
    ActionToolBarTable->addActions({TT->ActionTablePrint, TT->ActionExportToExcel});
    ActionToolBarTable->addSeparator();
    ActionToolBarTable->addActions({TT->ActionRefresh, TT->ActionMaster});
    ActionToolBarConfig = addToolBar(QStringLiteral("ActionToolBarConfig"));
    ActionToolBarConfig->setObjectName(QStringLiteral("ActionToolBarConfig"));
    ActionToolBarConfig->addActions({ActionWriteConfig, ActionReadConfig, ActionActiveUsers});
    ActionToolBarReader = addToolBar(QStringLiteral("ActionToolBarReader"));
    ActionToolBarReader->setObjectName(QStringLiteral("ActionToolBarReader"));
    ActionToolBarReader->addActions(
        {DeskReader->ActionExtReader, DeskReader->ActionExtReaderStart, DeskReader->ActionExtReaderStop});
}

// Each page group shows its tables as grids until its own pages replace
// them; a table's details lie under it.
void TFormMain::createPages()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // With the tab bar hidden the page actions do the switching, so a change of page goes through
    // ActionPagesExecute and its posting of edits.
    PageControl->tabBar()->hide();
    PageControl->addTab(createConfigPages(), ActionConfig->text());
    PageHard = new THardPage(m_dm, *m_tables);
    PageControl->addTab(PageHard, ActionHard->text());
    // These actions belong to the hardware page, so the menu made in createMenus can be filled
    // only after the page exists.
    ActionHardView->addActions({PageHard->ActionAddHard, PageHard->ActionMoveHard, PageHard->ActionDeleteHard});
    ActionHardView->addSeparator();
    ActionHardView->addAction(TT->ActionRefresh);
    PagePlans = new TPlanPage(m_dm, *m_tables, *TT);
    PageControl->addTab(PagePlans, ActionPlans->text());
    setCentralWidget(PageControl);
}

// Makes one tab per entry, with the master's grid on top and the grids of its details below it in
// a splitter. The returned widget has no parent, so the caller must place it in one.
QWidget *TFormMain::gridPage(const QString &name, const QList<TGridTab> &tabs)
{
    auto *page = new QTabWidget;
    page->setObjectName(name);
    for (const TGridTab &tab : tabs) {
        auto *grids = new QSplitter(Qt::Vertical);
        for (TFCustomDataSet *dataSet : QList<TFCustomDataSet *>{tab.table} + tab.details) {
            auto *grid = new TDBGridEh;
            // The prefix is five characters long, so TableHolidays gives DBGridHolidays. The cut
            // is made without a check: a dataset's name has to begin with that prefix.
            grid->setObjectName(QStringLiteral("DBGrid") + dataSet->objectName().mid(int(qstrlen("Table"))));
            grid->setDataSource(dataSet);
            grids->addWidget(grid);
        }
        page->addTab(grids, tab.caption);
    }
    return page;
}

// What the main window sets in the data module before any table opens.
void TFormMain::wireDataModule()
{
    const TDMTables &t = *m_tables;
    // The object picker finds zones, groups, panels and keys in these tables.
    TFormSelectObject::SetTables(m_tables);
    NameLinkColumns(*m_tables);
    // The configurator lists the computers from the start.
    t.TableComputers->setTag(qAbs(t.TableComputers->tag()));
    // Taking qAbs first makes the sign certain: a tag of 12 or of -12 becomes -12 either way, and
    // a negative tag keeps the table from opening.
    t.TablePosts->setTag(-qAbs(t.TablePosts->tag()));
    if (IsKandrelOn()) {
        // Hosted by the portable-reader client: only its controllers, no
        // zones, levels, groups, holidays or device links, few event names.
        FilterTable(t.TableControllers, QStringLiteral("CType=7"));
        // Called before the table passes, so the view names are set by the time the keys and their
        // owners are opened.
        showKeyOwners();
        FilterTable(t.TableEventNames, QStringLiteral("ID<10 or ID=16 or ID=19 or ID=91"));
        // openSecondPass strips the value -1 from its list, so these tables are not even asked
        // for.
        for (TFTable *table :
             {t.TablePanelConnectDevices, t.TablePanelConnectDevicesGuard, t.TablePanelConnectDevicesUnGuard,
              t.TablePanelConnectDevicesAlarm, t.TablePanelConnectDevicesVideo, t.TablePanelConnectDevicesWeight,
              t.TablePanelConfirmDevices, t.TableAccessLevels, t.TableALDevices, t.TableAccessZones,
              t.TableAZInDevices, t.TableAZOutDevices, t.TableAZLimits, t.TableAccessGroups, t.TableAGZones,
              t.TableGuardLevels, t.TableGLDevices, t.TableGuardZones, t.TableGZDevices, t.TableGuardGroups,
              t.TableGGZones, t.TableHolidays})
            table->setTag(-1);
    } else {
        // The owner lookup made in showKeyOwners belongs to the hosted mode; here the cards are
        // kept from opening.
        t.TableCards->setTag(-qAbs(t.TableCards->tag()));
    }
    // A right granted or taken away anywhere ends or renews the no-holder rule at once.
    DataSet::Event rightTypesRefreshed = t.TableRightTypes->afterRefresh;
    // The earlier handler is held as a copy and runs first. Remembered rights are dropped before
    // the buttons are updated, since buttons set first could still follow the old answers.
    t.TableRightTypes->afterRefresh = [this, rightTypesRefreshed](DataSet &table) {
        if (rightTypesRefreshed)
            rightTypesRefreshed(table);
        m_rights.ForgetAllRights();
        if (TT)
            TT->EnableTableButtons();
    };
}

// Hosted, the keys are read with their owners (VKEYSCARD) and the owners
// with their keys (VCARDSKEYS); each key shows its owner's name.
void TFormMain::showKeyOwners()
{
    const TDMTables &t = *m_tables;
    t.TableKeys->setViewName(QStringLiteral("VKEYSCARD"));
    t.TableCards->setViewName(QStringLiteral("VCARDSKEYS"));
    t.TableCards->setIndexFieldNames(QStringLiteral("NAME1;NAME2;NAME3;PKEY"));
    // A key's PCARD is looked up among the cards, and the CFIO found there is shown as LCARD.
    AddLookupField(t.TableKeys, QStringLiteral("LCARD"), QStringLiteral("PCARD"), t.TableCards,
                   QStringLiteral("Владелец"), QStringLiteral("CFIO"));
    KeysPage->DBGridKeys->addColumn(QStringLiteral("LCARD"), 240);
}

// Needs the user of the login and the tables of the first pass. The order matters: pages are bound
// after the second pass, the queue is made before its signals and actions are used, and the stored
// layout is loaded before the lists, the tools and the hosted look adjust the window.
void TFormMain::AfterLogin()
{
    const TDMTables &t = *m_tables;
    const QString system = t.TableSystems->fieldByName(QStringLiteral("NAME"))->asString();
    const QString user = LookupValue(t.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    setWindowTitle(MakeAppTitle(&m_dm.Database, system, user, StatusBar));
    setPageRights();
    openSecondPass();
    // openSecondPass may have asked the program to end; the steps below would then work on tables
    // that did not open.
    if (IsTerminating())
        return;
    bindConfigPages();
    PageHard->ConfigTree = ConfigTree ? ConfigTree->TreeViewConfig : nullptr;
    PageHard->Tools = TT;
    // Has to come before the visibility of the add actions is read for ActionReadConfig below.
    PageHard->ShowKinds(IsKandrelOn());
    PageHard->ShowDevelopment(QCoreApplication::arguments().contains(QStringLiteral("DEVELOPMENT_MODE_ON"), Qt::CaseSensitive));
    if (IsKandrelOn())
        PageHard->OnlyControllerKind = ckKR;
    // Reading a configuration is offered as long as at least one of the two add actions, VT or KR,
    // is visible.
    ActionReadConfig->setVisible(PageHard->AddActions.value(QStringLiteral("ActionControllerVT"))->isVisible()
                                 || PageHard->AddActions.value(QStringLiteral("ActionControllerKR"))->isVisible());
    Queue = new TConfigQueue(*this, m_dm);
    connect(Queue, &TConfigQueue::workingOnChanged, this,
            [this] {
                // The page is told the working controller and panel first, so that ShowWorkingNode
                // goes by the new ones.
                PageHard->SetWorkingOn(Queue->WorkingControllerID, Queue->WorkingPanelID);
                PageHard->ShowWorkingNode();
            });
    connect(Queue, &TConfigQueue::readerIdentityChanged, PageHard, &THardPage::SetReaderIdentity);
    // Covers a reader window made before the queue existed; later ones arrive through formCreated.
    Queue->DeskReaderWindow = DeskReader->FormComReader();
    {
        // Another program came or went: this workstation repeats its scan-reader announcement.
        DataSet::Event before = m_dm.TableObjectUsers->afterRefresh;
        // Wraps the handler that was set before, which still runs first.
        m_dm.TableObjectUsers->afterRefresh = [this, before](DataSet &d) {
            if (before)
                before(d);
            DeskReader->TableObjectUsersAfterRefresh();
        };
    }
    // The tables are open already, so hooking them is not enough: the first build of the key uses
    // has to be asked for. The object groups below go the same way.
    KeysPage->HookKeys();
    KeysPage->RebuildKeyUses();
    ObjectGroupPages->HookTables();
    ObjectGroupPages->RebuildPathUses();
    SetActionImages(Queue->findChildren<QAction *>());
    for (TDBGridEh *grid : PageControl->findChildren<TDBGridEh *>())
        grid->FitColumnTitles();
    PageHard->SetRights(isRight("RIGHT_HARD_EDIT", false), isRight("RIGHT_HARD_NEW", false),
                        isRight("RIGHT_HARD_DEL", false));
    PageHard->AfterOpen();
    LoadFormSettings(this, AppRegKey);
    m_settingsLoaded = true;
    // After the stored layout: the lists and the columns each mode shows are the program's.
    fillNameLists();
    // The program's one sound player: the pages play through it and the end closes it.
    MediaPlayer = new TFormMediaPlay(this);
    MediaPlayer->hide();
    // The sound actions may be absent; where they exist, they share this player instead of having
    // a second one.
    if (SoundActions)
        SoundActions->SharedPlayer = MediaPlayer;
    if (TT->ActionReports->isVisible() && ShowsMainForm())
        placeReportsFrame();
    // Comes after the pages and the reports frame have been placed in the window handed over here.
    TT->CreateTableTools(this);
    PageHard->WrapTreeDrawing();
    if (IsKandrelOn())
        applyHostedLook();
    // Opens the first page the operator may use, trying hardware, then configuration, then plans;
    // setPageRights has already disabled the others. With none enabled, no page is switched to.
    for (QAction *page : {ActionHard, ActionConfig, ActionPlans})
        if (page->isEnabled()) {
            ActionPagesExecute(page);
            break;
        }
    // wirePlans is entered only with an open plans table; without one the page can no longer be
    // chosen.
    if (!t.TablePlans->isActive())
        ActionPlans->setEnabled(false);
    else
        wirePlans();
    // Hosted, the event names are filtered down to a few ids, and the journal's names are left as
    // they are.
    if (!IsKandrelOn())
        completeEventNames();
}

// The plan editor follows the plans, their objects, the looks and the
// tables whose names plans show.
void TFormMain::wirePlans()
{
    const TDMTables &t = *m_tables;
    PagePlans->SetRights(isRight("RIGHT_PLANS_EDIT", false));
    PagePlans->SetObjectTrees(PageHard->TreeViewHard, ConfigTree ? ConfigTree->TreeViewConfig : nullptr);
    PagePlans->AfterOpen();
    // Stacks handlers: each call copies what the table had and runs it before the new one.
    // TableObjects is chained twice below, so on its refresh ObjectsAfterRefresh runs before
    // PlansAfterRefresh. A second call of wirePlans would stack them all again.
    const auto chain = [](TFTable *table, const std::function<void(DataSet *)> &handler) {
        DataSet::Event before = table->afterRefresh;
        table->afterRefresh = [before, handler](DataSet &dataSet) {
            if (before)
                before(dataSet);
            handler(&dataSet);
        };
    };
    // A new plan sorts after the others: the tree and the monitor's plan
    // buttons follow N.
    const DataSet::Event planPost = t.TablePlans->beforePost;
    // The number is given before the earlier handler runs, so that handler sees the row already
    // numbered.
    t.TablePlans->beforePost = [planPost](DataSet &plans) {
        NumberNewRow(plans);
        if (planPost)
            planPost(plans);
    };
    for (TFTable *table : {t.TableObjects, t.TableObjectImages})
        chain(table, [this](DataSet *dataSet) { PagePlans->ObjectsAfterRefresh(dataSet); });
    for (TFTable *table : {t.TablePlans, t.TablePlanObjects, t.TableObjects, t.TableObjectImages, t.TableControllers,
                           t.TablePanels, t.TablePanelDevices, t.TableAccessZones, t.TableGuardZones, t.TableActions})
        chain(table, [this](DataSet *dataSet) { PagePlans->PlansAfterRefresh(dataSet); });
}

// The event names of the Common library that the journal's names lack, only
// when ENAMES holds another number of rows than there are typed events; the
// other programs hear of it once.
void TFormMain::completeEventNames()
{
    TFTable *names = m_tables->TableEventNames;
    // A result of 0 means that nothing was added, and then neither this program nor the others
    // need to reload.
    if (CompleteEventNames(*names->database()) == 0)
        return;
    // The message is meant for the other programs, so this one reloads its own rows separately.
    m_dm.PutRefresh(names, true);
    RefreshDataSet(names);
}

void TFormMain::setPageRights()
{
    ActionHard->setEnabled(isRight("RIGHT_HARD", false));
    ActionConfig->setEnabled(isRight("RIGHT_CONFIG_", true));
    ActionPlans->setEnabled(isRight("RIGHT_PLANS", false));
    ActionActiveUsers->setEnabled(isRight("RIGHT_USERS", true));
    ActionWriteConfig->setEnabled(isRight("RIGHT_HARD_WRITE", true));
    ActionReadConfig->setEnabled(isRight("RIGHT_HARD_READ", true));
    // The reports need both: the action must be visible, which is decided elsewhere and only read
    // here, and the operator must hold the right.
    TT->ActionReports->setEnabled(TT->ActionReports->isVisible() && isRight("RIGHT_CONFIG_REP", true));
    TT->ActionDesignReports->setEnabled(TT->ActionDesignReports->isVisible() && isRight("RIGHT_CONFIG_REP_EDIT", true));
    // With none of the three pages allowed the whole page area is hidden, while the menus stay.
    PageControl->setVisible(ActionHard->isEnabled() || ActionConfig->isEnabled() || ActionPlans->isEnabled());
}

// Second table pass: the tables of the pages.
void TFormMain::openSecondPass()
{
    const TDMTables &t = *m_tables;
    // The tables of the constructor's first pass are not listed again; this list and that one do
    // not overlap.
    QList<int> second;
    for (TFTable *table :
         {t.TableFirms, t.TableDeparts, t.TableCardGroups, t.TableCards, t.TableKeys, t.TableFKeys, t.TableMakets,
          t.TablePanels, t.TableFPanels, t.TablePanelDevices, t.TableFPanelDevices, t.TableLPanelDevices,
          t.TableLFPanelDevices, t.TableObjects, t.TableFObjects, t.TableObjectImages, t.TablePlans, t.TableFPlans,
          t.TablePlanObjects, t.TableHolidays, t.TableTimeZones, t.TableTZIntervals, t.TableAccessLevels,
          t.TableALDevices, t.TableAccessZones, t.TableAZInDevices, t.TableAZOutDevices, t.TableEventNames,
          t.TableAccessGroups, t.TableAGZones, t.TableCardTypes, t.TableControllers, t.TablePanelConnectDevices,
          t.TablePanelConnectDevicesGuard, t.TablePanelConnectDevicesUnGuard, t.TablePanelConnectDevicesAlarm,
          t.TablePanelConnectDevicesVideo, t.TablePanelConnectDevicesWeight, t.TableObjectGroups, t.TableOGObjects,
          t.TablePanelConfirmDevices, t.TableAZLimits, t.TableGuardLevels, t.TableGLDevices, t.TableGuardZones,
          t.TableGZDevices, t.TableGuardGroups, t.TableGGZones, t.TablePosts})
        second << table->tag();
    // Tables kept out (negative or -1 tags) are asked for but do not open.
    second.removeAll(-1);
    // A failure asks the program to end; AfterLogin checks for that as soon as this method
    // returns.
    if (!InitApplication(&m_dm, second, StatusBar))
        TerminateApp();
}

// Inside the portable-reader client's window: no frame of its own, no
// help, exit, status bar or configuration tool bar.
void TFormMain::applyHostedLook()
{
    ApplyHostedFrame({this, ActionMenuItemFile, GetStrW(textMenuFileHosted), ActionMenuItemHelp, ActionHelp, ActionAbout,
                      ActionExit, StatusBar});
    // Deleting a tool bar does not delete its actions, which have other owners. The pointer is
    // cleared so that it does not point at a deleted bar.
    delete ActionToolBarConfig;
    ActionToolBarConfig = nullptr;
    ActionActiveUsers->setVisible(false);
    delete ActionToolBarReader;
    ActionToolBarReader = nullptr;
    // ActionExtReader also stands in the file menu, so removing the tool bar alone would leave it
    // within reach there.
    for (QAction *action : {DeskReader->ActionExtReader, DeskReader->ActionExtReaderStart, DeskReader->ActionExtReaderStop}) {
        action->setVisible(false);
        action->setEnabled(false);
    }
    // Both actions stay in the file menu; just their keys, F7 and F8, are given up.
    ActionWriteConfig->setShortcut(QKeySequence());
    ActionReadConfig->setShortcut(QKeySequence());
}

QAction *TFormMain::ShownPage() const
{
    return m_pages.Shown();
}

// PostAllTables is an argument of Switch and so runs first, whichever action was clicked. When
// Switch refuses, the page shown stays in place.
void TFormMain::ActionPagesExecute(QAction *action)
{
    if (!m_pages.Switch(action, PostAllTables()))
        return;
    // Must be matched by EndWait: a return added between the two would leave the wait state on.
    BeginWait();
    PageControl->setCurrentIndex(action->data().toInt());
    ActionHardView->setEnabled(ActionHard->isChecked());
    // A refresh of the plans still owed is made up when their page opens; null stands for no
    // particular table.
    if (action == ActionPlans && PagePlans->isNeedRefreshPlans)
        PagePlans->PlansAfterRefresh(nullptr);
    EndWait();
}

// The reports tab at the right edge of the window: one button per report
// of the table tools' reports menu.
void TFormMain::placeReportsFrame()
{
    // The frame is given the two report actions, the menu and two callbacks, and works through
    // these instead of reaching into the table tools itself.
    TFrameRepsHost host;
    host.reports = TT->ActionReports;
    host.designReports = TT->ActionDesignReports;
    host.reportsMenu = TT->Reports().PopupMenuReports;
    host.rebuildMenu = [this] { TT->Reports().ActionReportsExecute(nullptr); };
    // The template file is the link between button and menu: the item carrying the same file as
    // its data is triggered, so a report starts the same way from either place. The search ends at
    // the first match, and without one nothing happens.
    host.runReport = [this](const QString &, const QString &templateFile) {
        for (QAction *item : TT->Reports().PopupMenuReports->findChildren<QAction *>())
            if (item->data().toString() == templateFile) {
                item->trigger();
                return;
            }
    };
    // This parent is a passing one: adding the frame to the row below moves it into the new
    // central widget.
    FrameReps = new TFrameReps(host, centralWidget());
    auto *frame = new QWidget;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // takeCentralWidget releases the pages without deleting them. Calling setCentralWidget alone
    // would delete the old central widget, and PageControl with it. The stretch of 1 gives the
    // pages the spare width, while the reports keep theirs.
    row->addWidget(takeCentralWidget(), 1);
    row->addWidget(FrameReps);
    setCentralWidget(frame);
}

void TFormMain::ActionHelpExecute()
{
    OpenProgramManual();
}

void TFormMain::ActionAboutExecute()
{
    ShowAboutBox(this);
}

void TFormMain::ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk)
{
    // A key from the desk reader goes on to the queue's intake. keyStr is a reference, so text the
    // intake writes there reaches the reader.
    Queue->KeyIntake.ScanKey(key, keyType, keyStr, doAsk);
}

void TFormMain::ActionActiveUsersExecute(bool byUser)
{
    // Called without a user's request, this neither opens nor closes the window.
    if (byUser)
        TFormActiveUsers::Toggle(ActionActiveUsers, FormActiveUsers, m_dm, *m_tables->TableActiveUsers,
                                 *m_tables->TableComputers, this);
}
