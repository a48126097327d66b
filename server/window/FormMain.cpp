/*
 * Runs the server's main window, where a controller or group setting and a COM port are chosen and
 * polling is started or stopped. The choice lives in m_tag (a controller's ID, a negated group ID,
 * 0 for none, or GroupSettingsTag) and m_port; the combo handlers store it, announce it by signal
 * and restart running work. startWork and stopWork pause or release the core. Handlers with a user
 * flag check rights when it is true. Prepare must follow construction: it fills the lists and
 * applies the settings, and polling begins there for a hidden window, otherwise after the first
 * show.
 */
#include "FormMain.h"

#include "AppState.h"
#include "ComPorts.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "DM.h"
#include "Dialogs.h"
#include "ExchangeLight.h"
#include "FBStatement.h"
#include "FormHardInfo.h"
#include "FormHelpers.h"
#include "FormLogo.h"
#include "FormParams.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "MonitorServer.h"
#include "ParentReports.h"
#include "Reg.h"
#include "ServerCore.h"
#include "ServerMaster.h"
#include "ServerRights.h"
#include "StatusBarPanels.h"
#include "WaitCursor.h"
#include "ControllerSql.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QUrl>

#include <optional>

namespace {

// One width for each status panel; the first is not applied, because buildWindow fixes widths from
// index 1 on.
constexpr int PanelWidths[] = {300, 120, 70, 19, 40};
constexpr int ExchangePanel = 3;
constexpr int IconMs = 300;
// Each change in /dev restarts this wait, so a burst of changes leads to one rebuild of the port
// list, a second after the last of them.
constexpr int DeviceSettleMs = 1000;

QIcon drawIcon(const QColor &color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.drawEllipse(3, 3, 26, 26);
    return QIcon(pixmap);
}

QString programFileName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

// The registry value: Integer read when present and readable.
std::optional<int> readInteger(TReg &reg, const QString &name)
{
    // A value of the wrong type is treated like a missing one, so the callers keep what they
    // already have.
    try {
        if (reg.ValueExists(name))
            return reg.ReadInteger(name);
    } catch (const ERegistryException &) {
    }
    return std::nullopt;
}

} // namespace

TFormMain::TFormMain(TDM &dm, TServerCore &core, const TServerCommandLine &line, QWidget *parent)
    : MainFormBase(parent), m_dm(dm), m_core(core), m_line(line),
      m_diagHost(dm, core,
                 {[this] { return m_comboController->currentText(); },
                  [this](int controller) {
                      // Looks the name up in the combo box, so a controller that is not listed
                      // there gives a null text.
                      const int index = m_comboController->findData(controller);
                      return index < 0 ? QString() : m_comboController->itemText(index);
                  },
                  [this](const QString &text) { SetStatus(text, 1); }})
{
    setObjectName(QStringLiteral("FormMain"));
    m_rights = std::make_unique<TServerRights>(dm, [this](const QString &text) { SetStatus(text); });
    // checkRight goes through this function object, not straight to m_rights.
    m_rightCheck = [this](const QString &name) { return m_rights->CheckRight(name); };
    m_icons[0] = drawIcon(QColor(40, 170, 60));
    m_icons[1] = drawIcon(QColor(20, 90, 30));
    setWindowIcon(m_icons[0]);
    buildActions();
    buildWindow();
    buildTray();
    setWindowTitle(MakeAppTitle(&dm.Database, QStringLiteral("Сервер"), QString(), nullptr));
    // The placement comes back; the size stays the window's own.
    const QSize designSize = sizeHint();
    LoadFormSettings(this, AppRegKey);
    setFixedSize(designSize);
    m_iconTimer.setInterval(IconMs);
    connect(&m_iconTimer, &QTimer::timeout, this, &TFormMain::alternateIcon);
    watchDevices();
    watchMonitors();
    // The work begins with the window's first activation (or at once when hidden).
    m_core.SetPaused(true);
    // Both tags start from the core's controller, so tellController stays silent until the choice
    // really differs from what the core already has.
    m_tag = m_toldTag = core.curController();
    m_port = line.comPort;
    // Disabling the action is what keeps the line on the given port: applyAutoconnect requires the
    // action to be enabled as well as checked.
    if (m_port > 0)
        m_actionAutoconnect->setEnabled(false);
    m_actionPause->setVisible(!line.hosted());
    m_actionAutorun->setVisible(ShowsMainForm());
    m_actionRunAsService->setVisible(ShowsMainForm());
}

// The time hooks hold this object's address, so they must be cleared before it goes.
TFormMain::~TFormMain() { dropHardInfo(); }

QAction *TFormMain::action(const QString &text, const QKeySequence &key, bool checkable)
{
    auto *created = new QAction(text, this);
    created->setShortcut(key);
    created->setCheckable(checkable);
    return created;
}

void TFormMain::buildActions()
{
    m_actionPause = action(QStringLiteral("&Остановить работу сервера"), QKeySequence(Qt::Key_F9), true);
    m_actionPause->setChecked(true);
    m_actionHardInfo = action(QStringLiteral("Диагностика аппаратуры..."), QKeySequence(Qt::Key_F8));
    m_actionAutoconnect = action(QStringLiteral("Автоподключение"), QKeySequence(), true);
    m_actionAutoconnect->setChecked(true);
    m_actionAutoconnect->setStatusTip(QStringLiteral("Автоподключение по всем портам"));
    m_actionAutorun = action(QStringLiteral("Автозагрузка"), QKeySequence(), true);
    m_actionRunAsService = action(QStringLiteral("Запуск в качестве службы"), QKeySequence(), true);
    // Stays disabled until SetServiceAccess supplies both the query and the run function.
    m_actionRunAsService->setEnabled(false);
    m_actionExit = action(QStringLiteral("Вы&ход"));
    m_actionHelp = action(QStringLiteral("&Документация..."), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    m_actionAbout = action(QStringLiteral("&О программе..."));
    m_actionStart = action(QString());
    m_actionStart->setStatusTip(QStringLiteral("Начать работу сервера"));
    m_actionRestore = action(QStringLiteral("&Восстановить"));

    // The handlers hang on triggered, which a click or shortcut emits and setChecked does not. The
    // code can thus correct a check mark without entering a handler again.
    connect(m_actionPause, &QAction::triggered, this, [this] { ActionPauseExecute(true); });
    connect(m_actionHardInfo, &QAction::triggered, this, &TFormMain::ActionHardInfoExecute);
    connect(m_actionAutoconnect, &QAction::triggered, this, [this] { ActionAutoconnectExecute(true); });
    connect(m_actionAutorun, &QAction::triggered, this, [this] { ActionAutorunExecute(true); });
    connect(m_actionRunAsService, &QAction::triggered, this, [this] { ActionRunAsServiceExecute(true); });
    connect(m_actionExit, &QAction::triggered, this, &TFormMain::ActionExitExecute);
    connect(m_actionRestore, &QAction::triggered, this, &TFormMain::restoreFromTray);
    connect(m_actionHelp, &QAction::triggered, this, [] {
        const QString file = QCoreApplication::applicationDirPath() + '/' + GetAliasNameW() + QStringLiteral(".pdf");
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    connect(m_actionAbout, &QAction::triggered, this, [this] {
        auto *about = new TFormLogo(this);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
    });
}

void TFormMain::buildWindow()
{
    QMenu *server = menuBar()->addMenu(QStringLiteral("&Сервер"));
    server->addActions({m_actionPause, m_actionHardInfo, m_actionAutoconnect, m_actionAutorun, m_actionRunAsService});
    server->addSeparator();
    server->addAction(m_actionExit);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Помощь"));
    help->addActions({m_actionHelp, m_actionAbout});
    QToolBar *tools = addToolBar(QStringLiteral("Сервер"));
    tools->setMovable(false);
    tools->setFloatable(false);
    tools->addActions({m_actionPause, m_actionHardInfo, m_actionAutoconnect});

    auto *central = new QWidget(this);
    auto *layout = new QGridLayout(central);
    m_comboController = new QComboBox(central);
    m_comboController->setMinimumWidth(300);
    auto *labelController = new QLabel(QStringLiteral("Связан с"), central);
    labelController->setBuddy(m_comboController);
    m_comboCOM = new QComboBox(central);
    m_labelCOM = new QLabel(QStringLiteral("COM-порт"), central);
    m_labelCOM->setBuddy(m_comboCOM);
    layout->addWidget(labelController, 0, 0);
    layout->addWidget(m_comboController, 0, 1);
    layout->addWidget(m_labelCOM, 1, 0);
    layout->addWidget(m_comboCOM, 1, 1);
    layout->setRowStretch(2, 1);
    setCentralWidget(central);
    // activated comes from a choice by the operator, not from setCurrentIndex, hence the fixed
    // true. Code that changes the selection calls the handler itself with false when it wants the
    // effects.
    connect(m_comboController, &QComboBox::activated, this, [this] { ComboBoxControllerClick(true); });
    connect(m_comboCOM, &QComboBox::activated, this, [this] { ComboBoxCOMClick(true); });

    m_statusBar = new StatusBarPanels(int(std::size(PanelWidths)), this);
    const auto panels = m_statusBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (int i = 1; i < panels.size() && i < int(std::size(PanelWidths)); ++i)
        panels.at(i)->setFixedWidth(PanelWidths[i]);
    // The light takes over the painting of this label, so the text set for panel 3 is stored there
    // but not drawn.
    if (panels.size() > ExchangePanel)
        m_light = new ExchangeLight(panels.at(ExchangePanel));
    setStatusBar(m_statusBar);
}

void TFormMain::buildTray()
{
    m_tray = new QSystemTrayIcon(m_icons[0], this);
    auto *menu = new QMenu(this);
    menu->addActions({m_actionHardInfo, m_actionAutorun, m_actionRestore});
    menu->addSeparator();
    menu->addAction(m_actionExit);
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
}

// A port that appears or goes away changes /dev; the list is rebuilt, and
// the choice applied again unless the work runs on its port.
void TFormMain::watchDevices()
{
    m_timerRefreshDevice.setSingleShot(true);
    m_timerRefreshDevice.setInterval(DeviceSettleMs);
    // While work runs, just the list is refreshed, so a device that comes or goes does not move
    // the polling to another port.
    connect(&m_timerRefreshDevice, &QTimer::timeout, this, [this] {
        FillComList();
        if (!IsWorking())
            ComboBoxCOMClick(false);
    });
    auto *watcher = new QFileSystemWatcher({QStringLiteral("/dev")}, this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, &m_timerRefreshDevice, qOverload<>(&QTimer::start));
}

void TFormMain::SetServiceAccess(ServiceAccess access)
{
    m_service = std::move(access);
    // Both functions are needed: one tells whether the service is there, the other installs or
    // removes it.
    m_actionRunAsService->setEnabled(bool(m_service.installed) && bool(m_service.run));
}

void TFormMain::Prepare()
{
    // Another program's change of CONTROLS reaches the box through the core.
    connect(&m_core, &TServerCore::controllersChanged, this, &TFormMain::LoadControllers, Qt::UniqueConnection);
    // The order matters: readSettings looks up the stored port in the filled port list and may
    // replace m_tag, which LoadControllers then selects.
    FillComList();
    readSettings();
    readAutorun();
    if (m_line.kandrelOn) {
        m_actionAutoconnect->setChecked(true);
        ensureHardInfo();
    }
    LoadControllers();
    // A lone entry leaves nothing to choose, so it is selected without asking.
    if (m_comboController->count() == 1 && m_comboController->currentIndex() < 0)
        m_comboController->setCurrentIndex(0);
    // LoadControllers skips this call when the selection has not changed, yet the port box still
    // has to be enabled or disabled for the tag. A second run does little harm, because
    // tellController drops a tag it has already told.
    ComboBoxControllerClick(false);
    // ListComPorts returns ascending numbers, so with nothing selected the highest port is taken.
    // For an empty list the index is -1, which means no selection.
    if (m_comboCOM->isEnabled() && m_comboCOM->currentIndex() < 0)
        m_comboCOM->setCurrentIndex(m_comboCOM->count() - 1);
    ComboBoxCOMClick(false);
    // Without a main form there may be no showEvent to begin the work, so it begins here.
    // m_activated keeps a later show from calling ActionPauseExecute again, which would stop the
    // work instead of starting it.
    if (!ShowsMainForm() && !m_activated) {
        m_activated = true;
        ActionPauseExecute(false);
    }
}

void TFormMain::showEvent(QShowEvent *event)
{
    MainFormBase::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    // The start waits for the event loop, so the show event is finished before startWork can open
    // a popup or a hint.
    QTimer::singleShot(0, this, [this] { ActionPauseExecute(false); });
}

bool TFormMain::IsWorking() const { return m_working; }

void TFormMain::SetStatus(const QString &text, int panel) { SetStatusText(m_statusBar, text, panel); }

bool TFormMain::checkRight(const char *rightName) { return m_rightCheck(QString::fromLatin1(rightName)); }

void TFormMain::selectTag(int tag)
{
    const QSignalBlocker block(m_comboController);
    m_comboController->setCurrentIndex(m_comboController->findData(tag));
}

void TFormMain::selectPort(int port)
{
    const QSignalBlocker block(m_comboCOM);
    // A port missing from the list also clears the selection, since findText then gives -1.
    m_comboCOM->setCurrentIndex(port > 0 ? m_comboCOM->findText(QString::number(port)) : -1);
}

// The controllers (CONTROLS without the kinds that no server polls), then
// the group settings of this program and the settings item. A group item
// reads "<name>" padded to 99 characters followed by its PARAMS.
void TFormMain::LoadControllers()
{
    SetStatus(GetStr(7916));
    // Position 99 is where a group item's PARAMS begin. Keeping that part lets the end of this
    // method notice that the settings of the selected group were edited although its tag is the
    // same. A controller name of up to 99 characters gives an empty text.
    const QString remembered = m_comboController->currentText().mid(99);
    {
        const QSignalBlocker block(m_comboController);
        m_comboController->clear();
        ReadRows(m_dm.Database,
                 ControllerSql::PolledControllersById(),
                 {}, [this](FBStatement &row) { m_comboController->addItem(row.asString(1), row.asInt(0)); });
        // Group settings are offered when one may already be chosen (a negative tag) or when a
        // visible program has at least two controllers to combine.
        if (m_tag < 0 || (ShowsMainForm() && m_comboController->count() >= 2)) {
            // The sign separates the two kinds of ID in one list: group 7 is stored as -7 and
            // cannot be mistaken for controller 7.
            for (const TGroupSetting &group : LoadGroupSettings(m_dm.Database, m_dm.ApplicationNumber()))
                m_comboController->addItem(
                    (QLatin1Char('<') + group.name + QLatin1Char('>')).leftJustified(99, QLatin1Char(' ')) + group.params,
                    -group.id);
            m_comboController->addItem(QStringLiteral("<Групповая настройка...>"), GroupSettingsTag);
        }
        // A tag that is no longer in the database gives -1, so nothing is selected.
        m_comboController->setCurrentIndex(m_comboController->findData(m_tag));
    }
    SetStatus(QString());
    // The choice is applied anew when its entry has gone or its PARAMS differ. In the first case
    // m_tag becomes 0; running work is then stopped and startWork declines to begin again.
    if (m_comboController->currentIndex() < 0 || remembered != m_comboController->currentText().mid(99))
        ComboBoxControllerClick(false);
    updateHardInfo();
}

// The diagnostics window follows the controller and the service state.
void TFormMain::updateHardInfo()
{
    if (!m_hardInfo)
        return;
    m_hardInfo->Update(m_core.curController(), m_core.Model().ControllerType());
}

void TFormMain::addHardInfo(int address, int good, int bad, const QString &devName)
{
    if (m_hardInfo)
        m_hardInfo->AddHardInfo(address, good, bad, devName);
}

// Each monitor connection is a device of the diagnostics window: -(its position + 1).
void TFormMain::watchMonitors()
{
    gardix::link::MonitorServer *socket = m_core.MonitorSocket();
    // A core without a monitor socket has no connections to show.
    if (!socket)
        return;
    connect(socket, &gardix::link::MonitorServer::connectionsChanged, this, &TFormMain::updateHardInfo);
    connect(socket, &gardix::link::MonitorServer::requestAnswered, this,
            [this](int position, const QString &remote) { addHardInfo(-(position + 1), 1, 0, remote); });
}

// The count runs on for the life of the window. startWork blanks the panel but leaves the number,
// so after 12 events and a restart the next one shows 13.
void TFormMain::countEvent() { SetStatus(QString::number(++m_eventCount), 4); }

// Status panel 3 shows how the last exchange went, as a master shows its children's.
void TFormMain::LineReport(int value, int kind)
{
    // For the two answer reports, value is the device address; each adds one to either the good or
    // the bad count.
    if (kind == ReportBadAnswer || kind == ReportGoodAnswer)
        addHardInfo(value, kind == ReportGoodAnswer ? 1 : 0, kind == ReportBadAnswer ? 1 : 0);
    // The branches exclude each other: a report that carries a mark is not looked at as a closed
    // line or a recorded event.
    if (const TExchangeMark mark = ExchangeMarkOf(kind); mark != TExchangeMark::None)
        showExchangeMark(mark);
    else if (kind == ReportLineClosed && Hosted())
        CloseDiag(); // the hosted program shows the window only while a reader is on the line
    else if (kind == ReportEventRecorded)
        countEvent();
}

void TFormMain::showExchangeMark(TExchangeMark mark)
{
    SetStatus(ExchangeMarkText(mark), ExchangePanel);
    // m_light stays null if the status bar has too few panels.
    if (m_light)
        m_light->Show(mark);
}

// Status panel 0 of the master comes through the core's status texts.
void TFormMain::WatchMaster(TServerMaster &master)
{
    connect(&master, &TServerMaster::hardInfo, this,
            [this](int address, int good, int bad) { addHardInfo(address, good, bad); });
    connect(&master, &TServerMaster::lineSpeedsChanged, this, &TFormMain::updateHardInfo);
    connect(&master, &TServerMaster::eventRecorded, this, &TFormMain::countEvent);
    connect(&master, &TServerMaster::exchangeMarked, this, &TFormMain::showExchangeMark);
}

void TFormMain::FillComList()
{
    BeginWait();
    const TComPortList list = ListComPorts(m_port, [this](int port) {
        return m_service.onPort && m_service.onPort(port);
    });
    {
        // Clearing and refilling would otherwise send out index changes for selections that nobody
        // made.
        const QSignalBlocker block(m_comboCOM);
        m_comboCOM->clear();
        for (int port : list.ports)
            m_comboCOM->addItem(QString::number(port));
    }
    // The core gets the new list before applyAutoconnect may let the line walk through it.
    m_core.SetPorts(list.ports);
    applyAutoconnect();
    // This changes the box and not m_port; callers that want the new selection to count follow
    // with ComboBoxCOMClick.
    selectPort(list.selected);
    EndWait();
}

void TFormMain::ComboBoxCOMClick(bool user)
{
    const int selected = m_comboCOM->currentIndex() >= 0 ? m_comboCOM->currentText().toInt() : 0;
    // The right is needed to change an existing port; the first choice, while m_port is 0, is
    // free. After a refusal the box goes back to the port in use.
    if (user && m_port != 0 && !checkRight("RIGHT_SERVER_SEL_COM")) {
        selectPort(m_port);
        return;
    }
    if (user)
        m_actionAutoconnect->setChecked(false);
    // Without a change no signal is sent and running work is not interrupted, so refreshing the
    // list is harmless for the same port.
    if (selected == m_port)
        return;
    m_port = selected;
    emit portChosen(m_port);
    if (IsWorking())
        restartWork();
    // The autorun entry carries the port in its name and its command, so it has to follow the new
    // choice.
    if (ShowsMainForm())
        writeAutorun();
}

void TFormMain::ComboBoxControllerClick(bool user)
{
    const int previous = m_tag;
    // As with the port, the right guards a change of an existing choice, and a refusal restores
    // the old entry.
    if (user && previous != 0 && !checkRight("RIGHT_SERVER_SEL_CONT")) {
        selectTag(previous);
        return;
    }
    const int index = m_comboController->currentIndex();
    m_tag = index >= 0 ? m_comboController->itemData(index).toInt() : 0;
    const bool single = m_tag >= 0;
    m_comboCOM->setEnabled(single);
    m_labelCOM->setEnabled(single);
    // A group setting names no single port here, so the box is emptied. m_port keeps its value and
    // appears again when a controller is chosen: with m_port 3, going to a group and back shows 3.
    selectPort(single ? m_port : 0);
    // The settings item opens a form and is no controller, so it must not reach tellController.
    if (user && m_tag == GroupSettingsTag) {
        chooseGroupSetting();
        return;
    }
    tellController(m_tag);
    // The service is looked up by arguments that contain the tag, so a new choice needs a new
    // query.
    if (user)
        ActionRunAsServiceExecute(false);
    // Running work moves to the new choice at once. Stopped work is started by an operator's
    // choice, after a question if the window is visible and without one if it is hidden.
    if (IsWorking())
        restartWork();
    else if (user && m_tag != 0
             && (!isVisible()
                 || ShowMessageDlg(m_actionStart->statusTip() + QStringLiteral(" ?"), QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No)
                        == QMessageBox::Yes))
        startWork();
}

// The settings form chooses (or makes) a group; cancelled, nothing is chosen
// and the work stays stopped.
void TFormMain::chooseGroupSetting()
{
    if (IsWorking())
        stopWork();
    QList<TIDNameData> controllers;
    // Positive tags are real controllers; the group entries and the settings item stay out of the
    // form's list.
    for (int i = 0; i < m_comboController->count(); ++i)
        if (const int id = m_comboController->itemData(i).toInt(); id > 0)
            controllers.append({id, m_comboController->itemText(i)});
    QList<int> ports;
    for (int i = 0; i < m_comboCOM->count(); ++i)
        ports.append(m_comboCOM->itemText(i).toInt());
    {
        TFormParams form(m_dm, m_dm.ApplicationNumber(), controllers, ports, this);
        // The ID is negated to form a group tag. If the form is cancelled, m_tag keeps
        // GroupSettingsTag, and the test below recognises that.
        if (ShowFormModal(&form, 0) == QDialog::Accepted && form.CurrentID() != 0)
            m_tag = -form.CurrentID();
    }
    if (m_tag == GroupSettingsTag) {
        // The core is told 0, while startWork refuses GroupSettingsTag itself, so polling cannot
        // begin on the settings item.
        tellController(0);
        return;
    }
    tellController(m_tag);
    // Reloading brings a newly made or renamed group into the box and selects it by m_tag. The
    // reload may apply the choice once more, but the core has already been told and hears nothing
    // twice.
    LoadControllers();
}

// The core takes the tag as its controller at its next cycle; each change is told once.
void TFormMain::tellController(int tag)
{
    if (tag == m_toldTag)
        return;
    m_toldTag = tag;
    emit controllerChosen(tag);
}

// Start (while stopped) or stop the work; the check mark shows "stopped".
void TFormMain::ActionPauseExecute(bool user)
{
    // Calls made by the program pass false and need no right. The method is a switch, so calling
    // it while work runs stops the work.
    if (!user || checkRight("RIGHT_SERVER_PAUSE")) {
        if (m_working)
            stopWork();
        else
            startWork();
    }
    // Qt has already flipped the mark on a click. Setting it from m_working puts it right after a
    // refusal, or when startWork found nothing chosen.
    m_actionPause->setChecked(!m_working);
}

// Commands queued before the start are history (the core skips them). With
// the service installed for this choice the window only shows the state.
void TFormMain::startWork()
{
    // With nothing to poll, a visible window opens the controller list with a hint, and the state
    // stays stopped.
    if (m_tag == 0 || m_tag == GroupSettingsTag) {
        if (ShowsMainForm() && isVisible()) {
            m_comboController->setFocus();
            m_comboController->showPopup();
            ShowControlHint(m_comboController, GetStr(7930));
        }
        return;
    }
    for (int panel : {1, 2, 4})
        SetStatus(QString(), panel);
    // Has to precede SetPaused: the query refreshes m_serviceInstalled, which decides whether this
    // process polls or leaves the core paused.
    ActionRunAsServiceExecute(false);
    m_working = true;
    m_core.SetPaused(m_serviceInstalled);
    m_actionPause->setChecked(false);
    // A hidden window shows no changing icon, so the timer is not started for it.
    if (isVisible())
        m_iconTimer.start();
}

void TFormMain::stopWork()
{
    m_working = false;
    m_core.SetPaused(true);
    m_actionPause->setChecked(true);
    m_iconTimer.stop();
    // Nothing is exchanged while stopped: the last answer's mark would mislead.
    showExchangeMark(TExchangeMark::None);
}

void TFormMain::restartWork()
{
    // Going through both steps clears the exchange mark and asks for the service again, now with
    // the new tag and port.
    stopWork();
    startWork();
}

void TFormMain::ActionAutoconnectExecute(bool user)
{
    const bool wanted = m_actionAutoconnect->isChecked();
    if (user && !checkRight("RIGHT_SERVER_SEL_COM")) {
        // The click has already changed the mark, so a refusal has to turn it back.
        m_actionAutoconnect->setChecked(!wanted);
        return;
    }
    m_actionAutoconnect->setChecked(wanted);
    applyAutoconnect();
}

// The line walks the listed ports only while the operator wants it and no
// port was given on the command line.
void TFormMain::applyAutoconnect()
{
    m_core.Line().SetAutoconnect(m_actionAutoconnect->isEnabled() && m_actionAutoconnect->isChecked());
}

void TFormMain::ActionAutorunExecute(bool user)
{
    if (user && !checkRight("RIGHT_SERVER_AUTORUN")) {
        m_actionAutorun->setChecked(!m_actionAutorun->isChecked());
        return;
    }
    writeAutorun();
}

QString TFormMain::serviceArguments() const
{
    // Controller 5 on COM3 gives "-SERVICE -k5 /COM3", and group 7 gives "-k-7" without a port if
    // none is selected. The same text serves to query, install and remove, so a change in its form
    // would stop the query from matching services installed before.
    QString arguments = QStringLiteral("-SERVICE");
    if (m_tag != 0)
        arguments += QStringLiteral(" -k%1").arg(m_tag);
    if (m_comboCOM->currentIndex() >= 0)
        arguments += QStringLiteral(" /COM") + m_comboCOM->currentText();
    return arguments;
}

// Without a user only the state is asked; a user installs or removes the
// service for the current choice.
void TFormMain::ActionRunAsServiceExecute(bool user)
{
    // Brings the check mark, the diagnostics action and the window's title data in line with the
    // service's present state. Without an installed function the service counts as absent.
    const auto query = [this] {
        m_serviceInstalled = m_service.installed && m_service.installed(serviceArguments());
        m_actionRunAsService->setChecked(m_serviceInstalled);
        m_actionHardInfo->setEnabled(!m_serviceInstalled);
        if (m_serviceInstalled)
            m_core.SetStateReporting(false);
        updateHardInfo();
    };
    if (!user) {
        query();
        return;
    }
    if (!m_service.run || !checkRight("RIGHT_SERVER_AUTORUN")) {
        // Restores the mark that the click flipped, using the state from the last query.
        m_actionRunAsService->setChecked(m_serviceInstalled);
        return;
    }
    BeginWait();
    const bool wasWorking = m_working;
    // This process lets go of the polling before the service is installed or removed. The
    // startWork at the end resumes it, with the core left paused if the service is now installed.
    if (wasWorking)
        stopWork();
    // Saved before query() changes m_serviceInstalled, because the messages below must still know
    // which of the two jobs was asked for.
    const bool removing = m_serviceInstalled;
    const QString suffix = removing ? QStringLiteral(" -UNINSTALL -SILENT") : QStringLiteral(" -INSTALL -SILENT");
    QString error;
    const bool done = m_service.run(serviceArguments() + suffix, &error);
    query();
    // The wait cursor ends before a message box opens, since the box needs the operator's mouse.
    EndWait();
    if (done)
        ShowMessageDlg(removing ? QStringLiteral("Сервер в качестве службы успешно удален.")
                                : QStringLiteral("Сервер в качестве службы успешно установлен."),
                       QMessageBox::Information, QMessageBox::Ok);
    else
        ShowMessageDlgDetailed(removing ? QStringLiteral("Не удалось удалить службу сервера.")
                                        : QStringLiteral("Не удалось установить сервер в качестве службы. "
                                                         "Сервер продолжает работу в этом окне."),
                               error, QMessageBox::Warning, QMessageBox::Ok);
    if (wasWorking)
        startWork();
}

void TFormMain::ensureHardInfo()
{
    // Repeated calls keep the existing bridge.
    if (m_line.diagOff || m_hardInfo)
        return;
    m_hardInfo = std::make_unique<TFormHardInfo>(m_diagHost, m_diagFolder);
    // A hidden (hosted) window cannot own the diagnostics window.
    m_hardInfo->SetOwner(ShowsMainForm() ? this : nullptr, &m_icons[0]);
    // Times are measured for the chart only if the library was really loaded.
    listenForTimes(m_hardInfo->IsLoaded());
}

void TFormMain::dropHardInfo()
{
    // The hooks use m_hardInfo without a null test, so they must be removed before the reset.
    listenForTimes(false);
    m_hardInfo.reset();
    m_diagShown = false;
}

// The time-out chart: each checked exchange (toCOM) and each event's
// recording (toPostEvent). Without the window nothing is measured for it.
void TFormMain::listenForTimes(bool on)
{
    if (!on) {
        m_core.Line().SetExchangeTimeHook(nullptr);
        m_core.Recorder().SetRecordTimeHook(nullptr);
        return;
    }
    // Safe from a null m_hardInfo only through the order kept elsewhere: ensureHardInfo creates
    // the bridge before switching the hooks on, and dropHardInfo switches them off before
    // destroying it.
    m_core.Line().SetExchangeTimeHook([this](qint64 ms) { m_hardInfo->AddTimeOutInfo(toCOM, int(ms)); });
    m_core.Recorder().SetRecordTimeHook([this](qint64 ms) { m_hardInfo->AddTimeOutInfo(toPostEvent, int(ms)); });
}

bool TFormMain::DiagExists() const { return m_hardInfo && m_hardInfo->IsLoaded(); }

void TFormMain::ShowDiag()
{
    // m_diagShown is set only when the library reports success, so CloseDiag does not ask it to
    // close a window that was not opened.
    if (m_hardInfo && m_hardInfo->Show(m_core.curController(), m_core.Model().ControllerType()))
        m_diagShown = true;
}

void TFormMain::CloseDiag()
{
    if (m_hardInfo && m_diagShown)
        m_hardInfo->Close();
    m_diagShown = false;
}

void TFormMain::DiagStatus(const QString &text, int value)
{
    if (m_hardInfo)
        m_hardInfo->HardInfoStatus(text, value);
}

// With "DIAG_OFF" nothing happens: the library is never loaded.
void TFormMain::ActionHardInfoExecute()
{
    if (m_line.diagOff || m_serviceInstalled || !checkRight("RIGHT_SERVER_DIAG"))
        return;
    // The library is loaded at the first request for its window, unless Prepare did so already for
    // kandrelOn.
    ensureHardInfo();
    ShowDiag();
}

void TFormMain::ActionExitExecute()
{
    if (!checkRight("RIGHT_SERVER_EXIT"))
        return;
    stopWork();
    CloseDiag();
    // Tells FormCloseQuery that the right has been checked, so close() neither asks again nor just
    // minimises the window.
    m_closing = true;
    close();
}

// Closing while working only minimises; while stopped it needs the exit
// right unless the program is ending anyway. A close from the application
// (the session's end, TerminateApp) asks nothing.
void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    // Past this block the close is certain, and what follows may tear things down.
    if (sender != qApp && !m_closing && !IsTerminating()) {
        if (m_working) {
            canClose = false;
            showMinimized();
            return;
        }
        if (!checkRight("RIGHT_SERVER_EXIT")) {
            canClose = false;
            return;
        }
    }
    m_closing = true;
    SetStatus(GetStr(9009));
    // Polling stops before the settings are written and the bridge is dropped, and m_tag and
    // m_port still hold the choice to be saved.
    stopWork();
    SaveFormSettings(this, AppRegKey);
    writeSettings();
    writeAutorun();
    dropHardInfo();
    m_tray->hide();
}

void TFormMain::readSettings()
{
    TReg reg;
    if (!reg.OpenKey(AppRegKey, false))
        return;
    if (m_comboCOM->currentIndex() < 0 && m_tag >= 0) {
        if (const auto port = readInteger(reg, QStringLiteral("Com"))) {
            const int index = m_comboCOM->findText(QString::number(*port));
            m_comboCOM->setCurrentIndex(index >= 0 ? index : m_comboCOM->count() - 1);
        }
    }
    // The names below end in the port number, such as "Controller3" and "ComSpeed3", so settings
    // are kept per port. The port therefore has to be settled before they are read.
    const QString portText = m_comboCOM->currentText();
    // A controller given on the command line, by tag or by name, wins over the stored one.
    if (m_line.controllerTag == 0 && m_line.controllerName.isEmpty())
        if (const auto tag = readInteger(reg, QStringLiteral("Controller") + portText))
            m_tag = *tag;
    if (const auto speed = readInteger(reg, QStringLiteral("ComSpeed") + portText))
        m_core.Line().SetSerialSpeed(*speed);
    try {
        if (reg.ValueExists(QStringLiteral("Autoconnect")))
            m_actionAutoconnect->setChecked(reg.ReadBool(QStringLiteral("Autoconnect")));
        // Autoconnect is applied even if no value is stored, so the line follows the mark as it
        // stands.
        applyAutoconnect();
    } catch (const ERegistryException &) {
    }
}

void TFormMain::writeSettings()
{
    TReg reg;
    if (!reg.OpenKey(AppRegKey, true))
        return;
    const QString portText = m_port > 0 ? QString::number(m_port) : QString();
    // The pause action is hidden in a hosted run, which therefore leaves the stored "Com" value
    // alone.
    if (m_actionPause->isVisible())
        reg.WriteInteger(QStringLiteral("Com"), m_port);
    reg.WriteInteger(QStringLiteral("Controller") + portText, m_tag);
    reg.WriteInteger(QStringLiteral("ComSpeed") + portText, m_core.Line().SerialSpeed());
    reg.WriteBool(QStringLiteral("Autoconnect"), m_actionAutoconnect->isChecked());
}

// Autorun: a value under the run key named "<program> COM<n>" holding the
// program's path with " /COM<n>"; the name in use is kept as the action's hint.
void TFormMain::readAutorun()
{
    if (!m_actionAutorun->isVisible())
        return;
    TReg reg;
    if (!reg.OpenKey(GetRKey_RUN(CommonLibID()), false))
        return;
    const QString base = programFileName() + QStringLiteral(" COM");
    // An entry without a number is accepted too. If both exist, the numbered one is looked at last
    // and its name is kept, which is the name writeAutorun later replaces or deletes.
    for (const QString &name : {base, base + QString::number(m_port)}) {
        if (reg.ValueExists(name)) {
            m_actionAutorun->setChecked(true);
            m_actionAutorun->setStatusTip(name);
        }
    }
}

void TFormMain::writeAutorun()
{
    if (!m_actionAutorun->isVisible())
        return;
    TReg reg;
    if (!reg.OpenKey(GetRKey_RUN(CommonLibID()), true))
        return;
    // An entry under the bare program name is removed whether autorun is on or off; otherwise it
    // would start the program besides the numbered entry.
    if (reg.ValueExists(programFileName()))
        reg.DeleteValue(programFileName());
    const QString previous = m_actionAutorun->statusTip();
    if (!m_actionAutorun->isChecked()) {
        if (!previous.isEmpty())
            reg.DeleteValue(previous);
        m_actionAutorun->setStatusTip(QString());
        return;
    }
    const QString name = programFileName() + QStringLiteral(" COM%1").arg(m_port);
    // After a change from COM3 to COM5 the COM3 entry goes, so one start at logon remains for this
    // window.
    if (!previous.isEmpty() && previous != name)
        reg.DeleteValue(previous);
    // An entry that already has this name is left as it is, its path included.
    if (!reg.ValueExists(name))
        reg.WriteString(name, QCoreApplication::applicationFilePath() + QStringLiteral(" /COM%1").arg(m_port));
    m_actionAutorun->setStatusTip(name);
}

// Minimised, the window leaves the task bar for the tray.
void TFormMain::changeEvent(QEvent *event)
{
    MainFormBase::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !ShowsMainForm())
        return;
    // Without a tray the window stays minimised in the task bar, since hiding it would leave no
    // way to bring it back.
    if (isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray->show();
        // Hiding is put off until the window system's state change has been fully handled.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void TFormMain::restoreFromTray()
{
    // With kandrelOn neither the tray icon nor its menu brings the window back.
    if (m_line.kandrelOn)
        return;
    m_tray->hide();
    showNormal();
    raise();
    activateWindow();
}

void TFormMain::alternateIcon()
{
    // The timer keeps running while the window is hidden, but the icons then stay still.
    if (!isVisible())
        return;
    // Switches between 0 and 1, the two indexes of m_icons, so window and tray blink in step while
    // work runs.
    m_iconPhase = 1 - m_iconPhase;
    setWindowIcon(m_icons[m_iconPhase]);
    m_tray->setIcon(m_icons[m_iconPhase]);
}
