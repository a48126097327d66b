/*
 * Runs the main window of the shell: it starts the reader servers and the programs shown in its
 * tabs, and queues configuration commands for the current panel. The constructor opens the tables
 * needed for login; AfterLogin checks rights, opens the rest and sets m_started, which the table
 * hooks and showEvent wait for. From then on TimerLoadModule drives the hosted programs, while
 * WMCopyData receives their messages and those of the servers. The panel table's cursor is the
 * shared state behind the write and read actions, which DBEditPanelIDChange keeps up to date.
 * m_ending stops these paths once closing begins.
 */
#include "FormMain.h"

#include "AppState.h"
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "CommonShortcuts.h"
#include "CommonTexts.h"
#include "DM.h"
#include "CurrentPanelTarget.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormActiveUsers.h"
#include "FormConfigCommands.h"
#include "FormLook.h"
#include "FormSelectObject.h"
#include "FormSettings.h"
#include "FrameReps.h"
#include "HostShortcut.h"
#include "Hosting.h"
#include "ImageList.h"
#include "InitApplication.h"
#include "LoginHandOver.h"
#include "MessageChannel.h"
#include "ObjectIcons.h"
#include "ProgramState.h"
#include "Restart.h"
#include "StatusBarPanels.h"
#include "TTT.h"
#include "WaitCursor.h"
#include "Win1251.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Status bar panels: the hosted programs' texts and the servers' state.
constexpr int HostedPanel = 0, ServersPanel = 3;
constexpr int LoadModuleIntervalMs = 300;
// The Basmar application's number, for its name in the migration question.
constexpr int BasmarApplication = 13;
constexpr int eventNoAccess = 2;
constexpr int commentNoAccess = 3;
// Pictures of the shared image list: the programs of the tabs, the database
// manager, the active users, and the tool buttons of writing and reading.
constexpr int ConfigImage = 100, CardsImage = 99, VistorImage = 101, EventsImage = 103, BasmarImage = 104;
constexpr int ActiveUsersImage = 25, WriteButtonImage = 4, ReadButtonImage = 12;
// LoadingPicture divides 360 by this in whole numbers, 8 steps giving 45 degrees each. A count
// that does not divide 360 would make the arc jump when it wraps round.
constexpr int LoadingSteps = 8;
constexpr int LoadingSize = 64;

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &shortcut = {})
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

QString withoutHotKey(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

QPixmap lampPixmap(TServerLamp lamp, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(lamp == TServerLamp::Red ? Qt::red : lamp == TServerLamp::Yellow ? Qt::yellow : Qt::green);
    // drawRect outlines one pixel more than the given width and height, hence size - 1. The
    // temporary painter ends with this statement, before the pixmap is returned.
    QPainter(&pixmap).drawRect(0, 0, size - 1, size - 1);
    return pixmap;
}

// The hint that the status bar shows for an action: its caption without
// the hot-key mark and the dots of a dialog.
void setStatusHint(QAction *action, const QString &hint = QString())
{
    action->setStatusTip(hint.isEmpty() ? withoutHotKey(action->text()).remove(QStringLiteral("...")) : hint);
}

// A tool button that runs the action and follows its caption, hints and
// state, but keeps a picture of its own (the action's follows its target).
QToolButton *toolButtonFor(QAction *action, int image)
{
    auto *button = new QToolButton;
    // Drops the six letters of "Action": ActionWriteConfigCurPanel gives
    // ToolButtonWriteConfigCurPanel. An action passed in must therefore have a name with that
    // prefix.
    button->setObjectName(QStringLiteral("ToolButton") + action->objectName().mid(6));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A throwaway action, used only because SetActionImages puts pictures on actions. The icon is
    // copied out of it, so later picture changes of the real action do not reach the button.
    QAction picture;
    picture.setProperty("imageIndex", image);
    SetActionImages({&picture});
    button->setIcon(picture.icon());
    const auto follow = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->text());
        button->setStatusTip(action->statusTip());
        button->setEnabled(action->isEnabled());
    };
    // Called once for the present state, then on each change of the action. The button is the
    // connection's context, so the link ends when the button is deleted.
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

QPixmap LoadingPicture(const QPixmap &program, int step)
{
    QPixmap picture(LoadingSize, LoadingSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The program's picture takes the middle 32 by 32 of the 64 by 64 square, leaving a rim for
    // the arc.
    const QRect inner(LoadingSize / 4, LoadingSize / 4, LoadingSize / 2, LoadingSize / 2);
    painter.drawPixmap(inner, program);
    painter.setPen(QPen(QColor(0x00, 0x40, 0x82), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock.
    const int start = 90 * 16 - (step % LoadingSteps) * (360 / LoadingSteps) * 16;
    painter.drawArc(picture.rect().adjusted(4, 4, -4, -4), start, -90 * 16);
    return picture;
}

// Compares the whole text with known messages, so a server text that differs in any way gives
// green, as does the empty text.
TServerLamp ServerLampFor(const QString &statusText)
{
    if (statusText == GetStrW(9220) || statusText == GetStrW(9230))
        return TServerLamp::Red;
    if (statusText == GetStrW(7901))
        return TServerLamp::Yellow;
    return TServerLamp::Green;
}

// The order matters: the menus need the actions, the status text needs the bar and its lamp, and
// adaptDataModule must set the tables' tags before they are read here to choose what to open.
TFormMain::TFormMain(TDM &dm, QWidget *statusControl, TShellPrograms programs)
    : m_dm(dm), m_tables(new TDMTables(dm, this)), m_rights(&dm.Database), m_programs(std::move(programs)),
      m_servers(m_programs.program(QStringLiteral("Server")))
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(AppTitle);
    TT = new TTT(this);
    createActions();
    createMenus();
    createPages();
    StatusBar = new StatusBarPanels(6, this);
    ServerLamp = new QLabel(StatusBar);
    ServerLamp->setObjectName(QStringLiteral("ServerLamp"));
    StatusBar->addPermanentWidget(ServerLamp);
    setStatusBar(StatusBar);
    setServerStatus(QString());
    adaptDataModule();

    TimerLoadModule.setInterval(LoadModuleIntervalMs);
    connect(&TimerLoadModule, &QTimer::timeout, this, &TFormMain::TimerLoadModuleTimer);
    TimerShortCut.setInterval(10);
    TimerShortCut.setSingleShot(true);
    connect(&TimerShortCut, &QTimer::timeout, this, &TFormMain::TimerShortCutTimer);
    connect(&m_servers, &TReaderServers::serverStarting, this, [this] { setServerStatus(GetStrW(9230)); });
    connect(&m_hosted, &THostedPrograms::starting, this, [this](THostedTab &tab) {
        SetStatusText(StatusBar, GetStrW(tab.startText), HostedPanel);
    });
    connect(&m_hosted, &THostedPrograms::ready, this, &TFormMain::tabReady);
    // The handler holds this window, so the destructor removes it first; a message arriving during
    // destruction would otherwise reach a half-destroyed object.
    ProcessChannel()->setCopyDataHandler([this](const CopyDataMessage &message) { return WMCopyData(message); });

    const TDMTables &t = *m_tables;
    QList<int> first;
    for (TFTable *table : {t.TableRightTypes, t.TableUsers, t.TableComputers, t.TableEvents, t.TableEventOut,
                           t.TableSystems, t.TableApplications, t.TableActiveUsers})
        if (table->tag() > 0)
            first << table->tag();
    if (!InitApplication(&m_dm, first, statusControl))
        TerminateApp();
}

TFormMain::~TFormMain()
{
    ProcessChannel()->setCopyDataHandler({});
    // The active-users window goes first, without touching the switch that goes with this window.
    TFormActiveUsers::Free(FormActiveUsers);
    // The tools look into the form they are attached to while they go.
    delete TT;
}

void TFormMain::createActions()
{
    ActionConfig = makeAction(this, "ActionConfig", QStringLiteral("&Конфигуратор"), QStringLiteral("Ctrl+F5"));
    ActionCards = makeAction(this, "ActionCards", QStringLiteral("&Персонал"), QStringLiteral("Ctrl+F6"));
    ActionVistor = makeAction(this, "ActionVistor", QStringLiteral("&Мониторинг"), QStringLiteral("Ctrl+F7"));
    ActionEvents = makeAction(this, "ActionEvents", QStringLiteral("&События"), QStringLiteral("Ctrl+F8"));
    // The page number stored in each action is used as an index into the tab widget, the hosted
    // programs and the pictures. The order here must match createPages and the page list in
    // enableActions.
    int page = 0;
    const int pictures[] = {ConfigImage, CardsImage, VistorImage, EventsImage};
    for (QAction *action : {ActionConfig, ActionCards, ActionVistor, ActionEvents}) {
        action->setCheckable(true);
        action->setProperty("imageIndex", pictures[page]);
        action->setData(page++);
        // Uses triggered rather than toggled, so the setChecked calls in ActionPagesExecute do not
        // start it again.
        connect(action, &QAction::triggered, this, [this, action] { ActionPagesExecute(action); });
    }
    ActionBasmar = makeAction(this, "ActionBasmar", QStringLiteral("Менеджер &БД"), QStringLiteral("Ctrl+F9"));
    ActionBasmar->setProperty("imageIndex", BasmarImage);
    connect(ActionBasmar, &QAction::triggered, this, &TFormMain::ActionBasmarExecute);
    ActionActiveUsers = makeAction(this, "ActionActiveUsers", QStringLiteral("Активные пользователи..."));
    ActionActiveUsers->setCheckable(true);
    ActionActiveUsers->setToolTip(QStringLiteral("Список активных пользователей"));
    ActionActiveUsers->setProperty("imageIndex", ActiveUsersImage);
    connect(ActionActiveUsers, &QAction::triggered, this, [this] { ActionActiveUsersExecute(true); });

    ActionWriteConfig = makeAction(this, "ActionWriteConfig", QStringLiteral("&Записать конфигурацию"), QStringLiteral("F7"));
    ActionWriteConfig->setToolTip(QStringLiteral("Записать конфигурацию"));
    ActionWriteConfigAll = makeAction(this, "ActionWriteConfigAll", QStringLiteral("Во всю аппаратуру"));
    ActionWriteConfigCurPanel = makeAction(this, "ActionWriteConfigCurPanel", QStringLiteral("В панель"));
    // Not a plain hint: DBEditPanelIDChange builds the caption from this word, a space and the
    // panel's name. A longer tool tip here would appear in the menu and on the tool button. The
    // reading action works the same way.
    ActionWriteConfigCurPanel->setToolTip(QStringLiteral("В"));
    ActionReadConfig = makeAction(this, "ActionReadConfig", QStringLiteral("&Прочитать конфигурацию"), QStringLiteral("F8"));
    ActionReadConfig->setToolTip(QStringLiteral("Прочитать конфигурацию"));
    ActionReadConfigAll = makeAction(this, "ActionReadConfigAll", QStringLiteral("Из всей аппаратуры"));
    ActionReadConfigCurPanel = makeAction(this, "ActionReadConfigCurPanel", QStringLiteral("Из панели"));
    ActionReadConfigCurPanel->setToolTip(QStringLiteral("Из"));
    // The shell writes and reads only the current panel (or the reader on the base).
    ActionWriteConfigAll->setVisible(false);
    ActionReadConfigAll->setVisible(false);
    // The shortcut action and the menu entry share one handler; queue then takes the panel from
    // the menu entry in both cases.
    for (QAction *a : {ActionWriteConfig, ActionWriteConfigCurPanel})
        connect(a, &QAction::triggered, this, [this, a] { ActionWriteConfigExecute(a); });
    for (QAction *a : {ActionReadConfig, ActionReadConfigCurPanel})
        connect(a, &QAction::triggered, this, [this, a] { ActionReadConfigExecute(a); });

    ActionHelp = makeAction(this, "ActionHelp", QStringLiteral("&Документация..."), QStringLiteral("Shift+F1"));
    connect(ActionHelp, &QAction::triggered, this, [] { OpenProgramManual(); });
    ActionAbout = makeAction(this, "ActionAbout", QStringLiteral("&О программе..."), QStringLiteral("Ctrl+F1"));
    connect(ActionAbout, &QAction::triggered, this, [this] { ShowAboutBox(this); });
    ActionExit = makeAction(this, "ActionExit", QStringLiteral("Вы&ход"));
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);

    for (QAction *action : {ActionConfig, ActionCards, ActionVistor, ActionEvents, ActionBasmar, ActionWriteConfig,
                            ActionReadConfig, ActionHelp, ActionAbout, ActionExit})
        setStatusHint(action);
    setStatusHint(ActionActiveUsers, ActionActiveUsers->toolTip());
    // The two current-panel actions are missing here because DBEditPanelIDChange gives them a
    // picture that depends on the panel's type.
    SetActionImages({ActionConfig, ActionCards, ActionVistor, ActionEvents, ActionBasmar, ActionActiveUsers});
}

void TFormMain::createMenus()
{
    QMenu *commander = menuBar()->addMenu(GetStrW(8000));
    commander->addActions({ActionConfig, ActionCards, ActionVistor, ActionEvents});
    commander->addSeparator();
    commander->addAction(ActionBasmar);
    commander->addSeparator();
    commander->addAction(ActionExit);
    QMenu *actions = menuBar()->addMenu(GetStrW(8001));
    QMenu *write = actions->addMenu(withoutHotKey(ActionWriteConfig->text()));
    write->setObjectName(QStringLiteral("MenuWriteConfig"));
    write->addActions({ActionWriteConfigAll, ActionWriteConfigCurPanel});
    QMenu *read = actions->addMenu(withoutHotKey(ActionReadConfig->text()));
    read->setObjectName(QStringLiteral("MenuReadConfig"));
    read->addActions({ActionReadConfigAll, ActionReadConfigCurPanel});
    actions->addSeparator();
    actions->addAction(ActionActiveUsers);
    // The shortcuts live on the parent actions, which the menus do not show.
    addActions({ActionWriteConfig, ActionReadConfig});
    QMenu *help = menuBar()->addMenu(GetStrW(8002));
    help->addActions({ActionHelp, ActionAbout});

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setMovable(false);
    ToolBar->addActions({ActionConfig, ActionCards, ActionVistor, ActionEvents});
    ToolBar->addSeparator();
    // A plain action would show the picture of the current panel on the toolbar, so these two get
    // buttons with a picture of their own.
    ToolBar->addWidget(toolButtonFor(ActionWriteConfigCurPanel, WriteButtonImage));
    ToolBar->addWidget(toolButtonFor(ActionReadConfigCurPanel, ReadButtonImage));
    ToolBar->addSeparator();
    ToolBar->addActions({ActionActiveUsers, ActionBasmar});
    addToolBar(Qt::LeftToolBarArea, ToolBar);
}

void TFormMain::createPages()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // With the tab bar hidden, the checkable page actions take its place.
    PageControl->tabBar()->hide();
    PageControl->setDocumentMode(true);
    const auto page = [this](const char *name) {
        auto *tab = new QWidget;
        tab->setObjectName(QLatin1String(name));
        // The hosted program's window is embedded into the tab's own native window.
        tab->setAttribute(Qt::WA_NativeWindow);
        // Resizes of the page go through eventFilter, which fits the hosted program to the new
        // size.
        tab->installEventFilter(this);
        PageControl->addTab(tab, QString());
        return tab;
    };
    TabSheetConfig = page("TabSheetConfig");
    TabSheetCards = page("TabSheetCards");
    TabSheetVistor = page("TabSheetVistor");
    TabSheetEvents = page("TabSheetEvents");
    // The report list, when the reports right gives it, stands at the right edge of the tabs.
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("PanelPages"));
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl, 1);
    setCentralWidget(central);

    // A child of the tab widget but in no layout, so it can float over the page; showLoading sizes
    // and places it by hand.
    PanelLoading = new QWidget(PageControl);
    PanelLoading->setObjectName(QStringLiteral("PanelLoading"));
    // The tabs are native windows (the programs are embedded into them): only
    // a native window of its own stands above them.
    PanelLoading->setAttribute(Qt::WA_NativeWindow);
    auto *loading = new QVBoxLayout(PanelLoading);
    ToolButtonLoading = new QToolButton;
    ToolButtonLoading->setObjectName(QStringLiteral("ToolButtonLoading"));
    ToolButtonLoading->setAutoRaise(true);
    ToolButtonLoading->setIconSize(QSize(LoadingSize, LoadingSize));
    ToolButtonLoading->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    loading->addWidget(ToolButtonLoading, 0, Qt::AlignCenter);
    PanelLoading->hide();
    // Each program is bound to its page here, in the order of the pages, because showLoading and
    // ActionPagesExecute use one index for both.
    m_hosted.AddTab(m_programs.program(QStringLiteral("Config")), 9231, 9221, TabSheetConfig);
    m_hosted.AddTab(m_programs.program(QStringLiteral("Cards")), 9232, 9222, TabSheetCards);
    m_hosted.AddTab(m_programs.program(QStringLiteral("Vistor")), 9233, 9223, TabSheetVistor);
    m_hosted.AddTab(m_programs.program(QStringLiteral("Reports")), 9234, 9224, TabSheetEvents);
}

void TFormMain::adaptDataModule()
{
    const TDMTables &t = *m_tables;
    // The sign of a tag decides whether the constructor and openTables open the table. Taking the
    // absolute value switches these two on and keeps their number.
    for (TFTable *table : {t.TableComputers, t.TableActiveUsers})
        table->setTag(qAbs(table->tag()));
    // These stay closed although openTables names the last two, because its test demands a
    // positive tag. Negating the absolute value gives the same result however often it is applied.
    for (TFTable *table : {t.TableActionSteps, t.TableTZIntervals, t.TableHolidays})
        table->setTag(-qAbs(table->tag()));
    for (TFTable *table : {t.TableActions, t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts})
        table->setTag(-1);
    // Detached from its master, the panel table does not follow the controller cursor. It is the
    // other way round here: DBEditPanelIDChange moves the controllers to the current panel.
    for (TFTable *table : {t.TableDeparts, t.TableTZIntervals, t.TableActionSteps, t.TablePanels})
        table->setMasterSource(nullptr);
    FilterTable(t.TableControllers, QStringLiteral("(CType=7)"));
    FilterTable(t.TablePanels, QStringLiteral("(PType=11)"));
    t.TableEventOut->setAutoCalcFields(false);
    const auto afterRefresh = [](TFTable *table, std::function<void()> hook) {
        // The earlier hook is copied before it is replaced and runs first, so whatever the data
        // module attached keeps working.
        DataSet::Event previous = table->afterRefresh;
        table->afterRefresh = [previous, hook](DataSet &d) {
            if (previous)
                previous(d);
            hook();
        };
    };
    for (TFTable *table : {t.TableControllers, t.TablePanels})
        afterRefresh(table, [this] {
            // Refreshes before the end of AfterLogin are ignored, since the servers need the
            // logged-in user and a started shell.
            if (m_started)
                StartServers();
        });
    // afterRefresh of the panel table was already wrapped above, so a refresh runs the original
    // hook, then StartServers, then the update of the panel actions.
    for (DataSet::Event *event : {&t.TablePanels->afterScroll, &t.TablePanels->afterPost, &t.TablePanels->afterRefresh}) {
        DataSet::Event before = *event;
        *event = [this, before](DataSet &table) {
            if (before)
                before(table);
            if (m_started)
                DBEditPanelIDChange();
        };
    }
}

void TFormMain::AfterLogin()
{
    // Without the right to the program itself, the refusal is journaled before the shutdown is
    // requested, and nothing further is opened.
    if (!m_rights.isRight(KANDREL_RIGHT_APP, 0, true)) {
        ShowNoAccessMessage();
        TJournalEvent row;
        row.event = eventNoAccess;
        row.commentType = commentNoAccess;
        m_dm.AddEvent(row);
        TerminateApp();
        return;
    }
    const TDMTables &t = *m_tables;
    const QString system = t.TableSystems->fieldByName(QStringLiteral("NAME"))->asString();
    const QString user = LookupValue(t.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    setWindowTitle(MakeAppTitle(&m_dm.Database, system, user, StatusBar));
    // Stores m_mayWrite and m_mayRead, which the DBEditPanelIDChange call at the end combines with
    // the panel's state.
    enableActions();
    openTables();
    // openTables reports failure only by asking for termination, so this is the check that stops
    // the rest of the start.
    if (IsTerminating())
        return;
    LoadFormSettings(this, AppRegKey);
    createTableTools();
    TFormSelectObject::SetTables(m_tables);
    m_infoReader = std::make_unique<TConfigInfoReader>(m_dm, *this);
    // Set after the tables, tools and m_infoReader are ready, because it opens the way for the
    // table hooks and showEvent. The hooks skipped the panel until now, so the next line catches
    // up.
    m_started = true;
    DBEditPanelIDChange();
}

// The table tools with their reports: the report list beside the tabs
// while reports are offered and the window is shown.
void TFormMain::createTableTools()
{
    const auto right = [this](int id) { return m_rights.isRight(id, 0, true); };
    // Visibility tells whether reports are offered at all, the right whether this user may run
    // them; both are needed.
    TT->ActionReports->setEnabled(TT->ActionReports->isVisible() && right(KANDREL_RIGHT_REPORTS));
    TT->ActionDesignReports->setEnabled(TT->ActionDesignReports->isVisible() && right(KANDREL_RIGHT_REPORTS_EDIT));
    if (TT->ActionReports->isVisible() && ShowsMainForm()) {
        TFrameRepsHost host;
        host.reports = TT->ActionReports;
        host.designReports = TT->ActionDesignReports;
        host.reportsMenu = TT->Reports().PopupMenuReports;
        host.rebuildMenu = [this] { TT->Reports().ActionReportsExecute(nullptr); };
        // The tool tip of a report's menu item holds its template file. runReport searches by the
        // same text, so the list and the menu agree on what a report is.
        host.templateFile = [](const QAction *item) { return item->toolTip(); };
        host.runReport = [this](const QString &, const QString &file) { runReport(file); };
        FrameReps = new TFrameReps(host);
        centralWidget()->layout()->addWidget(FrameReps);
    }
    TT->CreateTableTools(this);
    // The first menu is the one createMenus adds first; the reports entry goes directly above the
    // exit.
    menuBar()->actions().value(0)->menu()->insertAction(ActionExit, TT->ActionReports);
}

// A report of the list runs as its menu item would.
void TFormMain::runReport(const QString &templateFile)
{
    for (QAction *item : TT->Reports().PopupMenuReports->findChildren<QAction *>())
        if (!item->menu() && item->toolTip() == templateFile) {
            // Passing the menu item itself makes the list take the same path as the menu. Items
            // that open submenus are skipped, and a file that matches none does nothing.
            TT->Reports().ActionReportsExecute(item);
            return;
        }
}

void TFormMain::enableActions()
{
    const auto right = [this](int id) { return m_rights.isRight(id, 0, true); };
    ActionConfig->setEnabled(right(KANDREL_RIGHT_CONFIG));
    ActionCards->setEnabled(right(KANDREL_RIGHT_CARDS));
    // The monitor has no tab in the portable-reader installation, whatever the rights.
    ActionVistor->setEnabled(false);
    ActionEvents->setEnabled(right(KANDREL_RIGHT_EVENTS));
    ActionBasmar->setEnabled(right(KANDREL_RIGHT_BASMAR));
    ActionActiveUsers->setEnabled(right(KANDREL_RIGHT_ACTIVE_USERS));
    m_mayWrite = right(KANDREL_RIGHT_WRITE_CONFIG);
    m_mayRead = right(KANDREL_RIGHT_READ_CONFIG);
    for (QAction *a : {ActionWriteConfig, ActionWriteConfigAll, ActionWriteConfigCurPanel})
        a->setEnabled(m_mayWrite);
    for (QAction *a : {ActionReadConfig, ActionReadConfigAll, ActionReadConfigCurPanel})
        a->setEnabled(m_mayRead);
    const QList<QAction *> pages{ActionConfig, ActionCards, ActionVistor, ActionEvents};
    // The position in this list is also the tab's number. A tab left disabled gets no loading
    // indicator from showLoading.
    for (int i = 0; i < pages.size(); ++i)
        m_hosted.Tabs()[size_t(i)]->enabled = pages[i]->isEnabled();
    // The first tab the user may see is the one shown at start.
    for (QAction *page : pages)
        if (page->isEnabled()) {
            // Called directly, not by triggering the action. If no page is permitted, none is
            // chosen here and the tab widget keeps its current one.
            ActionPagesExecute(page);
            break;
        }
}

void TFormMain::openTables()
{
    const TDMTables &t = *m_tables;
    QList<int> tags;
    for (TFTable *table : {t.TableFirms, t.TableDeparts, t.TablePosts, t.TableCardGroups, t.TableCards, t.TableKeys,
                           t.TablePanels, t.TableFPanels, t.TableHolidays, t.TableTZIntervals, t.TableControllers,
                           t.TableEventInfo})
        if (table->tag() > 0)
            tags << table->tag();
    if (!InitApplication(&m_dm, tags, StatusBar))
        TerminateApp();
}

void TFormMain::showEvent(QShowEvent *event)
{
    MainFormBase::showEvent(event);
    // Showing the window before login has no effect here, and showing it again while the timer
    // runs does not start things twice.
    if (!m_started || TimerLoadModule.isActive())
        return;
    ApplyFormLook(this);
    TimerLoadModule.start();
    StartServers();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // TabSheetResize: the hosted program follows its tab's size.
    if (event->type() == QEvent::Resize)
        for (const auto &tab : m_hosted.Tabs())
            if (tab->tab == watched && tab->tab->isEnabled())
                m_hosted.Dock(*tab);
    return MainFormBase::eventFilter(watched, event);
}

THostedPrograms::TStartLine TFormMain::hostedLine() const
{
    THostedPrograms::TStartLine line;
    line.ownArguments = m_programs.ownArguments;
    line.hostHandle = MessageChannel::ownHandle();
    line.userId = CurrentUserID;
    // A function rather than a value, so the login is handed over as it stands when the function
    // is called, not when this line is built.
    line.environment = [] { return HandOverLogin(RestartLogin); };
    return line;
}

TReaderServerLine TFormMain::serverLine() const
{
    TReaderServerLine line;
    line.ownArguments = m_programs.ownArguments;
    line.hostHandle = MessageChannel::ownHandle();
    line.userId = CurrentUserID;
    // The diagnostics right is read for each start line, so the servers are told whether this user
    // lacks it.
    line.diagOff = !m_rights.isRight(KANDREL_RIGHT_DIAG, 0, true);
    return line;
}

void TFormMain::StartServers()
{
    // A table refresh during shutdown would otherwise bring servers back while they are being
    // stopped.
    if (m_ending)
        return;
    QList<int> controllers;
    ForEachRecord(m_tables->TableControllers, [&controllers](DataSet &row) {
        // The type is tested here although adaptDataModule filters the table by the same value, so
        // the list does not depend on the filter.
        if (row.fieldByName(QStringLiteral("CTYPE"))->asInteger() == 7)
            controllers << row.fieldByName(QStringLiteral("ID"))->asInteger();
    });
    if (m_servers.StartServers(controllers, serverLine()))
        return;
    // A start that fails asks for a restart of the whole program with message 9220, then ends this
    // one.
    RestartProgram(GetStrW(9220), 3);
    TerminateApp();
}

void TFormMain::TimerLoadModuleTimer()
{
    if (m_ending || IsTerminating())
        return;
    if (m_pendingMigration) {
        // The question runs its own event loop, in which the timer would fire again and ask a
        // second time. m_pendingMigration stays set, so further requests are ignored as well.
        TimerLoadModule.stop();
        offerMigration(*m_pendingMigration);
        return;
    }
    // The start line is built anew for each tick. A false result means a hosted program failed,
    // and its message goes to the restarted program.
    if (!m_hosted.Tick(hostedLine())) {
        RestartProgram(GetStrW(m_hosted.failedText()), 0);
        TerminateApp();
        return;
    }
    showLoading();
}

// The chosen tab's program still starting: its start text, and the loading
// indicator over the tab with the next picture of that program.
void TFormMain::showLoading()
{
    const int index = PageControl->currentIndex();
    const THostedTab *tab = index >= 0 ? m_hosted.Tabs()[size_t(index)].get() : nullptr;
    // The indicator is for a permitted tab whose program has a process but has not shown its
    // window; in every other state it is hidden.
    if (!tab || !tab->enabled || !tab->process || tab->shown) {
        PanelLoading->hide();
        return;
    }
    SetStatusText(StatusBar, GetStrW(tab->startText), HostedPanel);
    const int pictures[] = {ConfigImage, CardsImage, VistorImage, EventsImage};
    // Each call draws the next of the eight steps. At the timer's 300 ms a full turn takes about
    // 2.4 seconds, a little less if page changes add calls.
    ToolButtonLoading->setIcon(QIcon(LoadingPicture(ImageListApp().image(pictures[index]), m_loadingStep++)));
    ToolButtonLoading->setText(GetStrW(tab->startText));
    // The size must follow the new text before the panel is centred, since the offset is half its
    // width and height.
    PanelLoading->adjustSize();
    const QRect page = PageControl->currentWidget()->geometry();
    PanelLoading->move(page.center() - QPoint(PanelLoading->width() / 2, PanelLoading->height() / 2));
    PanelLoading->raise();
    PanelLoading->show();
}

void TFormMain::tabReady(THostedTab &tab)
{
    if (!tab.tab)
        return;
    // Enabling comes for any tab, as eventFilter fits only enabled ones. The indicator and the
    // status text belong to the chosen tab, so they are cleared only when that is the one now
    // ready.
    tab.tab->setEnabled(true);
    if (PageControl->currentWidget() == tab.tab) {
        PanelLoading->hide();
        SetStatusText(StatusBar, QString(), HostedPanel);
    }
}

void TFormMain::ActionPagesExecute(QAction *action)
{
    ToolBar->setFocus();
    for (QAction *page : {ActionConfig, ActionCards, ActionVistor, ActionEvents})
        page->setChecked(page == action);
    PageControl->setCurrentIndex(action->data().toInt());
    // Without embedding the programs are windows of their own: the chosen one comes up.
    THostedTab &tab = *m_hosted.Tabs()[size_t(action->data().toInt())];
    m_hosted.Dock(tab);
    showLoading();
}

// Returns 0 for a message that is not taken: the shell is ending, or the sender is neither one of
// its servers nor a hosted program. Known senders get -1, even for a kind that is not handled.
qint64 TFormMain::WMCopyData(const CopyDataMessage &message)
{
    if (m_ending || IsTerminating())
        return 0;
    const bool fromServer = m_servers.IsServer(message.wParam);
    if (!fromServer && !m_hosted.IsHosted(message.wParam))
        return 0;
    switch (message.kind) {
    case COPYDATA_STATUS: {
        // The text ends at its zero (a sender may leave it out).
        const qsizetype end = message.data.indexOf('\0');
        const QString text = fromWin1251(end < 0 ? message.data : message.data.left(end));
        if (fromServer) {
            m_servers.Heard(message.wParam);
            setServerStatus(text);
        } else {
            StatusBar->setPanelText(HostedPanel, text);
        }
        break;
    }
    case COPYDATA_SHORTCUT:
        // Both the announced size and the real length must match the record before it is decoded.
        // One shortcut is held at a time, and another arriving before the timer has run is
        // dropped.
        if (message.size == HostShortcutRecordSize && message.data.size() == int(HostShortcutRecordSize) &&
            !m_pendingShortcut) {
            m_pendingShortcut = HostShortcutOfRecord(message.data);
            // The action runs from the timer, after this handler has returned. It may open a modal
            // dialog, and the sending program would otherwise wait for its answer until that
            // dialog closes.
            TimerShortCut.start();
        }
        break;
    case COPYDATA_SHOWN:
        if (!fromServer)
            m_hosted.Shown(message.wParam);
        break;
    case COPYDATA_MIGRATE:
        if (!m_pendingMigration) {
            // The table's number travels in the size field, not in the data. The timer's next tick
            // asks the question, so this handler too returns at once.
            m_pendingMigration = int(message.size);
            TimerLoadModule.start();
        }
        break;
    default:
        break;
    }
    return -1;
}

void TFormMain::TimerShortCutTimer()
{
    TimerShortCut.stop();
    if (!m_pendingShortcut)
        return;
    const QKeySequence key(ShortcutKey(*m_pendingShortcut));
    // Cleared before any action runs, so that a dialog opened by it does not block the next
    // shortcut from a hosted program.
    m_pendingShortcut.reset();
    for (QAction *action : {ActionConfig, ActionCards, ActionVistor, ActionEvents, ActionBasmar, ActionHelp, ActionAbout,
                            ActionWriteConfig, ActionReadConfig, TT->ActionReports})
        if (action->shortcut() == key) {
            // A match ends the search even when the action is disabled, so a forbidden shortcut is
            // swallowed and does not fall through to the reports.
            if (action->isEnabled())
                action->trigger();
            return;
        }
    // Ctrl+1 .. Ctrl+9 of a hosted program may name one of the shell's reports.
    if (TT->ActionReports->isEnabled())
        TT->Reports().RunReportShortcut(key);
}

void TFormMain::ActionActiveUsersExecute(bool byUser)
{
    // A call with false does nothing. The window's pointer and the switch are both handed over, so
    // that Toggle can work on the two together.
    if (byUser)
        TFormActiveUsers::Toggle(ActionActiveUsers, FormActiveUsers, m_dm, *m_tables->TableActiveUsers,
                                 *m_tables->TableComputers, this);
}

void TFormMain::ActionBasmarExecute()
{
    QProcess basmar;
    basmar.setProgram(m_programs.program(QStringLiteral("Basmar")));
    basmar.setArguments(RestartArguments(m_programs.ownArguments, true, 0));
    if (const auto environment = HandOverLogin(RestartLogin))
        basmar.setProcessEnvironment(*environment);
    // A failed start is not reported: the database manager shows its own faults.
    BeginWait();
    // A detached process does not belong to the QProcess object, so the local one may go at the
    // end of this method while the program keeps running.
    basmar.startDetached();
    EndWait();
}

void TFormMain::offerMigration(int table)
{
    const QString question = FormatStr(9155, {GetTableNameW(table), GetAppNameW(BasmarApplication, 0)});
    if (ShowMessageDlg(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        QProcess basmar;
        basmar.setProgram(m_programs.program(QStringLiteral("Basmar")));
        // The added switch is the one difference from the arguments of an ordinary start in
        // ActionBasmarExecute.
        basmar.setArguments(RestartArguments(m_programs.ownArguments, true, 0) << QStringLiteral("/M"));
        if (const auto environment = HandOverLogin(RestartLogin))
            basmar.setProcessEnvironment(*environment);
        basmar.startDetached();
    }
    // The shell ends whichever answer is given; Yes merely starts the database manager first.
    TerminateApp();
}

void TFormMain::DBEditPanelIDChange()
{
    const TCurrentPanelTarget target =
        CurrentPanelTarget(m_tables->TablePanels, m_readerIdentity, ObjectActionCaption(QStringLiteral("ActionKorvanel")));
    // A negative type means no panel, and the picture index -1 goes with it.
    const int image = target.panelType >= 0 ? GetDeviceImageIndex(0, target.panelType) : -1;
    for (QAction *action : {ActionWriteConfigCurPanel, ActionReadConfigCurPanel}) {
        action->setData(target.id);
        // The tool tip is the fixed first word and is left untouched, so repeated calls do not
        // pile up names. Each change here is also followed by the tool buttons.
        action->setText(action->toolTip() + QLatin1Char(' ') + target.name);
        action->setStatusTip(action->text());
        // Two conditions meet: the target can take a command, and the user has the right for that
        // direction. Someone who may only read sees the reading action enabled alone.
        action->setEnabled(target.enabled && (action == ActionWriteConfigCurPanel ? m_mayWrite : m_mayRead));
        action->setProperty("imageIndex", image);
    }
    SetActionImages({ActionWriteConfigCurPanel, ActionReadConfigCurPanel});
    // The panel's controller becomes the current one, so that a command goes by the panel's line.
    TFTable *panels = m_tables->TablePanels;
    TFTable *controllers = m_tables->TableControllers;
    if (target.panelType >= 0 && controllers->isActive() && !controllers->isEmpty()) {
        const QVariant controller = panels->fieldByName(QStringLiteral("PCONTROLLER"))->value();
        // The controllers are moved only when they stand elsewhere, which spares a needless cursor
        // movement on each panel event.
        if (controllers->fieldByName(QStringLiteral("ID"))->value() != controller)
            LocateRecord(controllers, QStringLiteral("ID"), controller);
    }
}

void TFormMain::ActionWriteConfigExecute(QAction *sender)
{
    queue(true, sender);
}

void TFormMain::ActionReadConfigExecute(QAction *sender)
{
    queue(false, sender);
}

void TFormMain::queue(bool writing, QAction *sender)
{
    // The sender may be the shortcut action, which knows no panel; the panel's ID and caption are
    // on this entry. Both must be enabled, so F7 does nothing when the current panel cannot be
    // written.
    QAction *entry = writing ? ActionWriteConfigCurPanel : ActionReadConfigCurPanel;
    if (!sender->isEnabled() || !entry->isEnabled())
        return;
    // Edits still open in the tables are stored before a command can be made from them; if one
    // cannot be posted, no command is queued.
    if (!PostAllTables())
        return;
    // The shell's own servers carry out its commands; any other running Server counts too.
    if (!m_servers.AnyRunning() && !m_dm.isRunServer()) {
        ShowServerNotRunningMessage();
        return;
    }
    const TDMTables &t = *m_tables;
    TConfigTarget target;
    target.panelCaption = withoutHotKey(entry->text());
    // An entry without a positive ID, such as a reader that is no database panel, is passed as an
    // empty value rather than as 0.
    target.panelId = entry->data().toInt() > 0 ? entry->data() : QVariant();
    target.panelEnabled = true;
    target.allCaption = withoutHotKey((writing ? ActionWriteConfigAll : ActionReadConfigAll)->text());
    const QVariant controller = t.TablePanels->isActive() && !t.TablePanels->isEmpty()
                                    ? t.TablePanels->fieldByName(QStringLiteral("PCONTROLLER"))->value()
                                    : QVariant();
    // With no current panel the kind is taken as 7, the same type the servers are started for.
    target.controllerKind = controller.isNull() ? 7 : LookupValue(t.TableControllers, QStringLiteral("ID"), controller,
                                                                 QStringLiteral("CTYPE")).toInt();
    target.registrar = LookupValue(t.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    target.cardTableOpen = t.TableCards->isActive();
    // Picks from the cards when their table is open and from the keys otherwise; the list and the
    // later name lookup must use the same table. Choosing nothing gives PObject 0 and an empty
    // result. A card's three name parts are joined by blanks, and simplified removes the gap of an
    // empty one: "A", "", "B" gives "A B".
    target.chooseStaff = [this, &t](int current) -> std::optional<std::pair<int, QString>> {
        const bool owners = t.TableCards->isActive();
        const TTreeData chosen = TFormSelectObject::SelectObject(this, current, nullptr, owners ? -25 : -26, -1, true);
        if (chosen.PObject == 0)
            return std::nullopt;
        const QString name = owners ? QStringList({LookupValue(t.TableCards, QStringLiteral("ID"), chosen.PObject, QStringLiteral("NAME1")).toString(),
                                                   LookupValue(t.TableCards, QStringLiteral("ID"), chosen.PObject, QStringLiteral("NAME2")).toString(),
                                                   LookupValue(t.TableCards, QStringLiteral("ID"), chosen.PObject, QStringLiteral("NAME3")).toString()})
                                          .join(QLatin1Char(' '))
                                          .simplified()
                                    : LookupValue(t.TableKeys, QStringLiteral("ID"), chosen.PObject, QStringLiteral("NAME")).toString();
        return std::make_pair(chosen.PObject, name);
    };
    TFormConfigCommands dialog(writing ? TFormConfigCommands::Mode::Write : TFormConfigCommands::Mode::Read, target);
    for (const TConfigCommandRow &row : dialog.Execute()) {
        // Each command is journaled first and then made known to the info reader. If the dialog
        // returns no rows, nothing happens.
        OutConfigEvent(m_dm, writing ? JOURNAL_WRITE_CONFIG : JOURNAL_READ_CONFIG, row);
        m_infoReader->CommandQueued(row);
    }
}

void TFormMain::setServerStatus(const QString &text)
{
    StatusBar->setPanelText(ServersPanel, text);
    // The lamp follows the font's height, less 3 pixels so that it fits the bar, but is never
    // smaller than 8.
    const int size = qMax(8, StatusBar->fontMetrics().height() - 3);
    ServerLamp->setPixmap(lampPixmap(ServerLampFor(text), size));
}

void TFormMain::ShowProgress(const QString &text)
{
    setServerStatus(text);
}

void TFormMain::ShowResult(const QString &text, bool isError)
{
    // The progress text is removed before the message opens, which also turns the lamp green. A
    // hidden shell gives no message at all.
    setServerStatus(QString());
    if (isVisible())
        ShowMessageDlg(text, isError ? QMessageBox::Warning : QMessageBox::Information, QMessageBox::Ok);
}

void TFormMain::ShowWorkingOn(int pObject)
{
    // Moving the panel cursor fires the table's hook, so the write and read actions change to this
    // panel as well.
    if (pObject > 0)
        LocateRecord(m_tables->TablePanels, QStringLiteral("ID"), pObject);
}

void TFormMain::ReaderIdentity(const QString &identity)
{
    m_readerIdentity = identity;
    // The identity is an input of CurrentPanelTarget, so the captions must be worked out again
    // after it changes.
    DBEditPanelIDChange();
}

void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    canClose = ClientCloseQuery(*this, sender, [this] {
        // Raised before anything is stopped: it keeps StartServers, the timer's handler and
        // WMCopyData from acting while the shutdown goes on.
        m_ending = true;
        TimerLoadModule.stop();
        EndClientProgram(m_dm, StatusBar, [this] {
            // The layout is saved only after a completed start, because AfterLogin loads it late;
            // an earlier exit would overwrite the stored one with defaults.
            if (m_started)
                SaveFormSettings(this, AppRegKey);
        });
        // The hosted programs close while the servers stop.
        m_hosted.AskAllToClose(PageControl->currentWidget());
        m_servers.StopServers();
        m_hosted.AwaitAllClosed();
    });
}
