#include "ServerCore.h"

#include "AppState.h"
#include "CloseAppsRequest.h"
#include "CommandRights.h"
#include "CommonBridge.h"
#include "CommonTime.h"
#include "CommonPanels.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "FBStatement.h"
#include "FTable.h"
#include "LineReports.h"
#include "LineTime.h"
#include "MonitorServer.h"
#include "ReferenceLists.h"
#include "Reg.h"
#include "TableNumbers.h"
#include "TableState.h"
#include "CommonErrors.h"
#include "ExceptionInfo.h"
#include "ControllerSql.h"
#include "JournalSql.h"
#include "PanelSql.h"
#include "QueueSql.h"
#include "SettingSql.h"
#include "UserSql.h"

#include <cstdlib>
#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int OperatorCommandEvent = 8;
// Command rows taken in one pass: a flood of them (refused ones above all)
// holds the line's events up for one slice at most, the rest waits for the
// next poll tick.
constexpr int CommandSlice = 256;
constexpr int SocketObjectType = -4;
constexpr int SafetyReadMs = 1000;
// Model changes that meet a running command walk try again after this long.
constexpr int ModelRetryMs = 100;

// The tables the Server reads itself, beside OUSERS (the data module's own
// reader): the queues, and what the site model is read from.
QList<int> serverTables()
{
    using namespace TableNumber;
    QList<int> tables = {EventOut, EventInfo, Systems, Controllers, Panels, PanelDevices, AZInDevices,
                         AZOutDevices, GZDevices, GLDevices, PanelLinks, PanelLinksGuard, PanelLinksUnGuard,
                         PanelLinksAlarm, PanelConfirmDevices, Keys, CardKeys, Cards, TableNumber::PanelKeys};
    for (int n = 0; IsBusNumber(n); ++n)
        if (TSiteLists::DependsOn(n) && !tables.contains(n))
            tables << n;
    return tables;
}

// Parts of the model, each read again on its own (flags).
enum ModelPart : int { PartSystem = 1, PartController = 2, PartTree = 4, PartKeys = 8 };

// What of the model depends on a table besides its reference lists.
int modelPartsOf(int tableNumber)
{
    using namespace TableNumber;
    switch (tableNumber) {
    case Systems: return PartSystem;
    // The panels served and the segments' ports follow the controller's row.
    case Controllers: return PartController | PartTree;
    case Panels: case PanelDevices: case AZInDevices: case AZOutDevices: case GZDevices: case GLDevices:
    case PanelLinks: case PanelLinksGuard: case PanelLinksUnGuard: case PanelLinksAlarm: case PanelConfirmDevices:
        return PartTree;
    case Keys: case CardKeys: case Cards: case TableNumber::PanelKeys:
        return PartKeys;
    default: return 0;
    }
}

// Anti-passback modes (bit n = mode n) a pass let through by hand propagates
// to, and those whose flagged keys are reset after a delay.
constexpr quint32 ManualPassModes = 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4, DelayedResetModes = 1u << 5 | 1u << 6;
constexpr int ConfirmRows = 16;
constexpr double MsPerDay = 86400000.0;

bool isControllerType(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

int maxId(FBDatabase &db, QueueSql::Queue queue)
{
    int id = 0;
    ReadRows(db, QueueSql::LastId(queue), {},
             [&id](FBStatement &row) { id = row.asInt(0); });
    return id;
}

// The new rows of a queue table (at most maxRows above 0), read whole before
// any is handled: handling may read the database again.
std::vector<TQueueRow> readNewRows(FBDatabase &db, TNewRowsReader &reader, int maxRows = 0)
{
    std::vector<TQueueRow> rows;
    reader.Read(
        db,
        [&rows](const FBStatement &row) {
            rows.push_back({row.asInt(QStringLiteral("EVENT")), row.asInt(QStringLiteral("POBJECT")),
                            row.asInt(QStringLiteral("INFO")), row.asInt(QStringLiteral("MISC"))});
        },
        [] { return IsTerminating(); }, maxRows);
    return rows;
}

// The outputs linked to a reader (device type 3 of its link map): as many
// as the panel type has per reader, and no more than the map holds per
// type (a larger count would read the next type's entries).
void forEachReaderOutput(const TParentPanel &panel, int reader,
                         const std::function<void(int addr, int device, int mode)> &visit)
{
    const int app = CommonLibID();
    const int outputs = std::min(GetN_READER(app, panel.PanelType) * GetN_OUT(app, panel.PanelType), 16);
    for (int k = 0; k < outputs; ++k)
        if (const auto [device, mode] = ReaderLink(panel, reader, 3, k); device > 0)
            visit(k, device, mode);
}

} // namespace

namespace {

// A positive whole number of the program's settings, times scale; the value
// stays when the setting is missing, not a number or out of range.
template <typename T>
void readPositiveSetting(TReg &reg, const char *name, T &value, T scale = 1)
{
    const QString key = QLatin1String(name);
    if (!reg.ValueExists(key))
        return;
    try {
        const int setting = reg.ReadInteger(key);
        if (setting > 0 && T(setting) <= std::numeric_limits<T>::max() / scale)
            value = T(setting) * scale;
    } catch (const ERegistryException &) {
        qWarning("Server: the setting %s is not a number; its default stays", name);
    }
}

// The EVINFO row that tells a command's client it failed (on this computer);
// a command for the whole controller names the controller (minus its ID).
TDM::TInfoRow failureRow(const TQueuedCommand &command, int computer, int controller)
{
    const int object = command.PObject != 0 ? command.PObject : -controller;
    return {CommandFailedRow(command.Event), object, command.Info == -1 ? computer : command.Info, computer};
}

const char *refusalReason(gardix::link::Refusal why)
{
    using gardix::link::Refusal;
    switch (why) {
    case Refusal::NotAllowed: return "the host is not among the allowed ones";
    case Refusal::PeerCap: return "the host has as many monitors as allowed";
    case Refusal::TotalCap: return "as many monitors are connected as allowed";
    case Refusal::NoDescriptors: return "the process is near its limit of open files";
    }
    return "";
}

} // namespace

gardix::link::MonitorLimits MonitorLimitsSetting(TReg &reg)
{
    gardix::link::MonitorLimits limits;
    if (!reg.OpenKey(AppRegKey, false))
        return limits;
    readPositiveSetting(reg, "MonitorMaxConnections", limits.maxConnections);
    readPositiveSetting(reg, "MonitorMaxPerHost", limits.maxPerPeer);
    readPositiveSetting(reg, "MonitorIdleSeconds", limits.idleLimitMs, 1000);
    readPositiveSetting(reg, "MonitorDescriptorReserve", limits.descriptorReserve);
    return limits;
}

TCommandLimits CommandLimitsSetting(TReg &reg, TCommandLimits limits)
{
    if (reg.OpenKey(AppRegKey, false))
        readPositiveSetting<qint64>(reg, "DoorCommandSeconds", limits.promptLimitMs, 1000);
    return limits;
}

TServerCore::TServerCore(TDM &dm, TServerCommandLine commandLine, const Clock &clock, QObject *parent)
    : QObject(parent), m_dm(dm), m_claim(dm.Database), m_line(std::move(commandLine)), m_clock(clock)
{
    m_safetyTimer.setInterval(SafetyReadMs);
    m_objectUsersTimer.setSingleShot(true);
    m_objectUsersTimer.setInterval(SafetyReadMs);
    connect(&m_objectUsersTimer, &QTimer::timeout, this, [this] {
        if (m_curController > 0 && !IsTerminating())
            m_faults.Run([this] {
                renewClaim();
                if (m_curController > 0)
                    m_model.LoadObjectUsers(m_dm.Database);
            });
    });
    m_stateTimer.setInterval(SafetyReadMs);
    connect(&m_stateTimer, &QTimer::timeout, this, [this] { m_faults.Run([this] { SaveServerStateStep(); }); });
    connect(&m_safetyTimer, &QTimer::timeout, this, [this] {
        m_faults.Run([this] {
            ReadEvOut();
            ReadEvInfo();
            DropExpiredCommands();
        });
    });
    m_timerCOM.setInterval(DefaultTickMs);
    connect(&m_timerCOM, &QTimer::timeout, this, &TServerCore::TimerCOMTimer);
    m_modelTimer.setSingleShot(true);
    connect(&m_modelTimer, &QTimer::timeout, this, &TServerCore::ApplyModelChanges);
    m_cycle.SetReleasedHook([this] { reloadWhenLineFree(); });
    m_recorder.SetPausedQuery([this] { return IsPaused(); });
    m_recorder.SetStateReportingQuery([this] { return IsStateReporting(); });
    m_recorder.SetEventProcessedHook([this] { SendToParent(EventReportSize, ReportEventRecorded); });
}

TServerCore::~TServerCore() = default;

void TServerCore::status(const QString &text)
{
    if (m_status)
        m_status(text);
}

bool TServerCore::Start()
{
    FBDatabase &db = m_dm.Database;
    // Commands queued before the start are history. The mark is taken before
    // the controllers load, since clients may see this server as running and
    // queue commands while it loads; those must be carried out.
    m_evOut.StartAt(maxId(db, QueueSql::Queue::EvOut));
    {
        TReg settings;
        m_queue.SetLimits(CommandLimitsSetting(settings, m_queue.Limits()));
    }
    m_curController = m_line.controllerTag;
    if (!m_line.controllerName.isEmpty())
        m_curController = resolveControllerName(m_line.controllerName);
    if (!claimController(m_curController))
        return false;
    if (!m_line.hosted())
        journalProgram(EVENT_START);
    loadControllers();
    m_evInfo.StartAt(maxId(db, QueueSql::Queue::EvInfo));
    m_started = true;
    listen();
    m_safetyTimer.start();
    // A chosen controller starts its work at once, without one nothing is polled.
    m_paused = m_masterTick ? m_curController == 0 : m_curController <= 0;
    if (m_curController > 0)
        m_cycle.OpenEventMarks(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                               m_curController);
    m_lastTick = Ticks();
    m_timerCOM.start();
    return true;
}

void TServerCore::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    status(GetStr(9009));
    m_safetyTimer.stop();
    m_timerCOM.stop();
    m_dm.TimerRefreshTables.stop();
    m_modelTimer.stop();
    m_comLine.Close();
    m_stateTimer.stop();
    m_objectUsersTimer.stop();
    m_dm.TableObjectUsers->afterRefresh = m_objectUsersHandler;
    m_tables.reset();
    if (m_socket) {
        m_socket->close();
        registerSocket(false);
    }
    if (!m_line.hosted())
        journalProgram(EVENT_FINISH);
    m_claim.Release();
}

void TServerCore::SetPaused(bool paused)
{
    if (!paused && m_paused)
        m_evOut.StartAt(maxId(m_dm.Database, QueueSql::Queue::EvOut));
    m_paused = paused;
}

quint16 TServerCore::MonitorPort() const
{
    return m_socket && m_socket->isListening() ? m_socket->port() : 0;
}

// A name is a controller's first, else a group setting of this program written as "<name>".
int TServerCore::resolveControllerName(const QString &name)
{
    int tag = 0;
    ReadRows(m_dm.Database, ControllerSql::ControllersNamed(), {name},
             [&tag](FBStatement &row) {
                 if (tag == 0)
                     tag = row.asInt(0);
             });
    if (tag != 0)
        return tag;
    ReadRows(m_dm.Database, SettingSql::SettingsNamed(),
             {m_dm.ApplicationNumber(), name}, [&tag](FBStatement &row) {
                 if (tag == 0)
                     tag = -row.asInt(0);
             });
    return tag;
}

// The model is rebuilt only while no exchange holds references into it.
void TServerCore::loadControllers()
{
    if (m_cycle.IsHeld()) {
        m_reloadPending = true;
        m_comLine.EndSearch(); // a search for the old line would never give the line back
        return;
    }
    loadModel();
}

void TServerCore::loadModel()
{
    m_reloadPending = false;
    m_pendingParts = 0;
    m_pendingLists.clear();
    status(GetStr(7916));
    FBDatabase &db = m_dm.Database;
    m_model.Lists.Load(db);
    m_recorder.AllowMonitorHosts();
    if (m_curController > 0) {
        status(GetStr(7910));
        m_model.Load(db, m_curController, m_line.kandrelOn);
        loadPanelsState(db);
        buildCameras();
        configureLine();
    } else if (m_curController < 0 && m_groupQuery) {
        m_model.LoadGroup(db, m_groupQuery(-m_curController));
    }
    if (m_line.socketOn) {
        applyMonitorPort();
        m_recorder.SetMonitorServer(m_socket.get());
    }
    status(QString());
}

// What hangs on the tree: who holds its panels and devices, and the panels' key lists.
void TServerCore::loadPanelsState(FBDatabase &db)
{
    m_model.LoadObjectUsers(db);
    loadPanelKeys(db);
}

void TServerCore::loadPanelKeys(FBDatabase &db)
{
    m_model.Tree.ForEachPanel([&](TParentPanel &, int index) {
        m_model.PanelKeys.LoadPanelKeys(db, index, nullptr);
        return false;
    });
}

// The cameras' logins are not part of the site's tables: cameras that need
// one give no frames.
void TServerCore::buildCameras()
{
    if (m_line.kandrelOn)
        return;
    m_cams.Build(m_model.Lists.VideoObjects, {});
    m_recorder.SetVideoCams(&m_cams);
}

void TServerCore::reloadWhenLineFree()
{
    if (!m_started)
        return;
    if (m_reloadPending)
        loadControllers();
    else if (m_pendingParts != 0 || !m_pendingLists.isEmpty())
        m_modelTimer.start(0);
}

// The Server reads its queues and follows the site's tables through the
// data module's refresh bus: its alerter (with "change_eventout" added), its
// timer and a reader per table.
void TServerCore::listen()
{
    m_tables = std::make_unique<TServerTables>(m_dm, serverTables(), [this](int tableNumber) { tableChanged(tableNumber); });
    m_objectUsersHandler = m_dm.TableObjectUsers->afterRefresh;
    m_dm.TableObjectUsers->afterRefresh = [this](DataSet &table) {
        if (m_objectUsersHandler)
            m_objectUsersHandler(table);
        m_faults.Run([this] { objectUsersChanged(); });
    };
    m_dm.WatchEvents({QStringLiteral("change_eventout")});
    m_dm.IBEvents->registerEvents();
    m_dm.TimerRefreshTables.start();
}

void TServerCore::tableChanged(int tableNumber)
{
    // Rows a busy or lost database keeps back are read by the safety timer.
    if (tableNumber == TableNumber::EventOut) {
        m_faults.Run([this] { ReadEvOut(); });
        return;
    }
    if (tableNumber == TableNumber::EventInfo) {
        m_faults.Run([this] { ReadEvInfo(); });
        return;
    }
    // This program's own change (announced with its own change recorded)
    // is in the model already.
    const TTableState &state = TableState();
    if (m_curController <= 0 || state.Refreshed[tableNumber] == state.Known[tableNumber])
        return;
    m_pendingParts |= modelPartsOf(tableNumber);
    if (TSiteLists::DependsOn(tableNumber) && !m_pendingLists.contains(tableNumber))
        m_pendingLists << tableNumber;
    m_modelTimer.start(0);
}

// The monitor port's registration is written again (a program's start or
// end may have cleared it); a second after the last change the controller's
// claim is written again where the database manager's clean-up removed it,
// and the holders are read again.
void TServerCore::objectUsersChanged()
{
    renewSocketRegistration();
    if (m_curController > 0)
        m_objectUsersTimer.start();
}

void TServerCore::ApplyModelChanges()
{
    if (!m_started || m_curController <= 0) {
        m_pendingParts = 0;
        m_pendingLists.clear();
        return;
    }
    if (m_cycle.IsHeld())
        return; // the line's release brings it back
    if (m_dm.RefreshBusy != 0 || !m_faults.Ready()) {
        m_modelTimer.start(ModelRetryMs);
        return;
    }
    const int parts = std::exchange(m_pendingParts, 0);
    const QList<int> lists = std::exchange(m_pendingLists, {});
    if (!m_faults.Run([&] { applyModelParts(parts, lists); })) {
        // Read them once the database answers again.
        m_pendingParts |= parts;
        for (const int table : lists)
            if (!m_pendingLists.contains(table))
                m_pendingLists << table;
        m_modelTimer.start(ModelRetryMs);
    }
}

void TServerCore::applyModelParts(int parts, const QList<int> &lists)
{
    FBDatabase &db = m_dm.Database;
    status(GetStr(7910));
    for (const int table : lists)
        m_model.Lists.Reload(db, table);
    if (lists.contains(TableNumber::Computers))
        m_recorder.AllowMonitorHosts();
    if (lists.contains(TableNumber::PanelLinksVideo))
        buildCameras();
    if (parts & PartSystem)
        m_model.ReadSystem(db);
    if (parts & PartController)
        m_model.ReadController(db, m_curController);
    if (parts & PartTree) {
        m_model.LoadTree(db, m_curController, m_line.kandrelOn);
        loadPanelsState(db);
    } else if (parts & PartKeys) {
        loadPanelKeys(db);
    }
    if (parts & PartController) {
        configureLine();
        if (m_line.socketOn)
            applyMonitorPort();
        emit controllersChanged();
    }
    status(QString());
}

// The controller's row sets the tick, the time zone and the line; the line
// is opened again only when its address, kind or port changed.
void TServerCore::configureLine()
{
    const int tick = m_model.ControllerPar(2);
    m_timerCOM.setInterval(tick > 0 ? tick : DefaultTickMs);
    const int tz = m_model.ControllerPar(12);
    if (tz != m_controllerTZ)
        m_cycle.doGetSN = 0;
    m_controllerTZ = tz;
    m_recorder.SetControllerTimeZone(tz);
    const TDA da = DeviceAddress(0, m_model.ControllerPar(6), m_model.ControllerPar(9), m_model.ControllerPar(7));
    const int port = m_line.comPort > 0 ? m_line.comPort : (m_ports.isEmpty() ? 0 : m_ports.first());
    const TDA &current = m_comLine.ContDA();
    const bool same = m_comLine.ControllerType() == m_model.ControllerType() && m_comLine.ComPort() == port
                      && current.IPAddr.S_addr == da.IPAddr.S_addr && current.IPPort == da.IPPort
                      && current.ObjectDA == da.ObjectDA && !m_comLine.NoLink(false);
    m_comLine.SetTree(&m_model.Tree);
    if (!same)
        m_comLine.Configure(m_curController, m_model.ControllerType(), da, port);
}

void TServerCore::ChooseController(int tag)
{
    if (tag == m_curController)
        return;
    if (!claimController(tag))
        tag = 0;
    m_comLine.Close();
    // Queued commands name the old controller's panels by their index.
    m_queue.Clear();
    m_curController = tag;
    if (tag > 0)
        m_cycle.OpenEventMarks(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), tag);
    m_cycle.doGetSN = 0;
    loadControllers();
}

void TServerCore::ChooseComPort(int port)
{
    if (port == m_line.comPort)
        return;
    m_line.comPort = port;
    if (m_curController > 0 && m_started)
        configureLine();
}

void TServerCore::SetPorts(const QList<int> &ports)
{
    m_ports = ports;
    m_comLine.SetPorts(ports);
    m_comLine.SetAutoconnect(m_line.comPort <= 0 && !ports.isEmpty());
}

void TServerCore::TimerCOMTimer()
{
    // While the database is busy or gone nothing is polled; the time goes on
    // counting toward the tick that runs next.
    if (!m_faults.Ready())
        return;
    const qint64 now = Ticks();
    const qint64 elapsed = now - m_lastTick;
    m_lastTick = now;
    if (IsPaused())
        return;
    if (m_masterTick && m_curController < 0) {
        m_faults.Run([this] { m_masterTick(); });
        return;
    }
    if (m_curController > 0)
        m_faults.Run([&] { m_cycle.Tick(elapsed, true); });
    // A slice of the command rows between two polls, while more are waiting.
    if (m_evOutPending)
        m_faults.Run([this] { ReadEvOut(); });
}

// A new attachment in place of a lost one; raises while the database is not back.
void TServerCore::reconnect()
{
    m_dm.Reconnect();
    if (m_started) {
        m_dm.TimerRefreshTables.start();
        // The registration names the attachment: the lost one would tell the
        // others this Server is gone.
        m_dm.RegisterActiveUser();
    }
}

bool TServerCore::RideOut(const TProgramFailure &failure)
{
    bool lost = failure.kind != TProgramFailure::Kind::Error;
    bool full = false;
    if (!lost && failure.error) {
        try {
            std::rethrow_exception(failure.error);
        } catch (const EFBError &error) {
            const TExceptionInfo info = SaveExceptionInfo(error);
            lost = IsDisconnect(info) || IsUnavailableDatabase(info);
            full = ::IsDiskFull(info);
        } catch (...) {
        }
    }
    if (!m_started || !(lost || full))
        return false;
    if (full)
        m_faults.DiskFull();
    else
        m_faults.Lost();
    return true;
}

void TServerCore::SendToParent(int value, int kind)
{
    if (m_parentReport)
        m_parentReport(value, kind);
}

void TServerCore::PostStateRow(int event, int pObject, int info, int misc)
{
    if (IsStateReporting())
        PostInfoEvent(event, pObject, info, misc);
}

void TServerCore::StoreControllerType(int type)
{
    RunOneOff(&m_dm.Database, ControllerSql::SetControllerType(), {type, m_curController});
    m_model.Controller[2] = type; // CTYPE; the announcement below is this program's own change
    m_dm.PutRefreshNumber(TableNumber::Controllers, true);
}

void TServerCore::LineOpened()
{
    m_cycle.doGetSN = 0;
}

void TServerCore::LineLost()
{
    m_cycle.doGetSN = 0;
    m_cycle.doRefreshPanels = 0;
}

void TServerCore::ProcessEvents()
{
    QCoreApplication::processEvents();
}

QDateTime TServerCore::ControllerTime() const
{
    return GetTZTime(m_controllerTZ, m_clock.now());
}

// The monitor port of the controller (PAR11) moves the socket when it changes.
void TServerCore::applyMonitorPort()
{
    if (!m_socket) {
        m_socket = std::make_unique<gardix::link::MonitorServer>();
        TReg settings;
        m_socket->setLimits(MonitorLimitsSetting(settings));
        logMonitorRefusals(*m_socket);
    }
    const int port = m_model.ControllerPar(11);
    if (port <= 0 || port > 65535 || (m_socket->isListening() && m_socket->port() == port))
        return;
    m_socket->close();
    registerSocket(false);
    if (!m_socket->listen(quint16(port), m_monitorAddress)) {
        status(m_socket->errorString());
        return;
    }
    registerSocket(true);
}

// A monitor kept out, or put out for a fresh one of its host, is worth a
// line of the log with the host: an operator's monitor that does not connect
// is asked about later.
void TServerCore::logMonitorRefusals(gardix::link::MonitorServer &socket)
{
    using gardix::link::Closure;
    using gardix::link::Refusal;
    connect(&socket, &gardix::link::MonitorServer::peerRefused, this, [](const QString &remote, Refusal why) {
        qWarning("Server: monitor connection from %s refused: %s", qPrintable(remote), refusalReason(why));
    });
    connect(&socket, &gardix::link::MonitorServer::connectionClosed, this, [](const QString &remote, Closure why) {
        if (why == Closure::Replaced || why == Closure::MadeRoom)
            qWarning("Server: monitor connection from %s closed to make room for a new one", qPrintable(remote));
    });
}

// Monitors find the running servers by their OUSERS row (object type -4,
// POBJECT minus the port); a row of a port no longer served would send
// them to a closed port.
void TServerCore::registerSocket(bool on)
{
    if (m_registeredPort != 0) {
        FBTransaction transaction(&m_dm.Database);
        transaction.start();
        FBStatement remove(&m_dm.Database, &transaction);
        remove.setSQL(UserSql::DeleteObjectUser());
        remove.setParam(0, -int(m_registeredPort));
        remove.setParam(1, SocketObjectType);
        remove.setParam(2, m_dm.ComputerID());
        remove.execute();
        transaction.commit();
        m_registeredPort = 0;
    }
    if (!on)
        return;
    m_registeredPort = m_socket->port();
    renewSocketRegistration();
}

// The journal's start and end rows of any program of this user on this
// computer clear the user's registrations: the socket's row is written again
// whenever the registrations change (an existing row is left as it is).
void TServerCore::renewSocketRegistration()
{
    if (m_registeredPort != 0)
        m_dm.SaveObjectState(-int(m_registeredPort), SocketObjectType, CurrentUserID, m_dm.ComputerID(),
                             AppStartMoment);
}

// Once the disk has room again, the journal says when it stood still: the
// events of that time were journaled late.
void TServerCore::journalDiskFull(qint64 firstAgoMs, qint64 lastAgoMs)
{
    const QDateTime now = m_clock.now();
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    TJournalEvent row;
    row.event = EVENT_SYSTEM;
    row.commentType = COMMENT_DISK_FULL;
    row.comment = QStringLiteral("Журнал не пополнялся с %1 по %2")
                      .arg(now.addMSecs(-firstAgoMs).toString(format), now.addMSecs(-lastAgoMs).toString(format));
    m_dm.AddEvent(row);
}

// A controller (tag > 0) is served only by the Server that claimed it; a
// group or none gives the claim up.
bool TServerCore::claimController(int tag)
{
    if (tag <= 0) {
        m_claim.Release();
        return true;
    }
    const std::optional<TControllerClaim::THolder> holder = m_claim.Claim(tag, m_dm.ComputerID(), AppStartMoment);
    if (!holder)
        return true;
    refuseController(tag, *holder);
    return false;
}

void TServerCore::refuseController(int tag, const TControllerClaim::THolder &holder)
{
    QString name;
    ReadRows(m_dm.Database, ControllerSql::ControllerName(), {tag},
             [&name](FBStatement &row) { name = row.asString(0); });
    m_refusal = TControllerClaim::RefusalText(name.isEmpty() ? QString::number(tag) : name, holder);
    status(m_refusal);
}

// A Server that started on the controller while its claim was cleared
// serves it now: this one stops polling it rather than serve it twice.
void TServerCore::renewClaim()
{
    if (m_curController <= 0)
        return;
    if (const std::optional<TControllerClaim::THolder> holder = m_claim.Renew(m_dm.ComputerID())) {
        const int tag = m_curController;
        ChooseController(0);
        refuseController(tag, *holder);
    }
}

void TServerCore::journalProgram(int event)
{
    TJournalEvent row;
    row.event = event;
    if (event == EVENT_START)
        row.moment = AppStartMoment;
    const QDateTime moment = m_dm.AddEvent(row);
    if (event == EVENT_START) {
        AppStartMoment = moment;
        // The start row registers the Server; its attachment is added here.
        m_dm.RegisterActiveUser();
    }
}

void TServerCore::ReadEvOut()
{
    if (!m_started)
        return;
    const std::vector<TQueueRow> rows = readNewRows(m_dm.Database, m_evOut, CommandSlice);
    m_evOutPass = {};
    m_evOutPass.rows = int(rows.size());
    m_evOutPending = m_evOutPass.rows >= CommandSlice;
    TCommandRights rights(m_dm.Database);
    std::vector<TQueueRow> refused;
    for (const TQueueRow &row : rows) {
        if (IsTerminating())
            break;
        if (!rights.UserMayRun(row.info, row.event)) {
            refused.push_back(row);
            continue;
        }
        ServerControl(row.event, row.pObject);
        if (!m_paused)
            DispatchCommand(row.event, row.info, row.misc, row.pObject);
    }
    m_evOutPass.rightsReads = rights.Reads();
    m_evOutPass.refused = int(refused.size());
    refuse(refused);
}

// The refusals of a pass in one journal commit, a row for each command,
// user and object with the number of rows it stood for: a client that sends
// thousands of rows without the right neither fills the journal's moments
// ahead of the live events nor holds them up.
void TServerCore::refuse(const std::vector<TQueueRow> &rows)
{
    struct TRefused
    {
        TQueueRow row;
        int count = 0;
    };
    std::vector<TRefused> refused;
    for (const TQueueRow &row : rows) {
        const auto same = std::find_if(refused.begin(), refused.end(), [&row](const TRefused &r) {
            return r.row.event == row.event && r.row.info == row.info && r.row.pObject == row.pObject;
        });
        if (same != refused.end())
            ++same->count;
        else
            refused.push_back({row, 1});
    }
    std::vector<TJournalEvent> journal;
    std::vector<TDM::TInfoRow> answers;
    for (const TRefused &r : refused) {
        TJournalEvent refusal;
        refusal.event = OperatorCommandEvent;
        refusal.pObject = r.row.pObject;
        QString text = QStringLiteral("Команда %1 отклонена: у пользователя %2 нет права %3")
                           .arg(r.row.event)
                           .arg(r.row.info)
                           .arg(RightNeededFor(r.row.event));
        if (r.count > 1)
            text += QStringLiteral(" (строк очереди: %1)").arg(r.count);
        refusal.comment = text;
        journal.push_back(refusal);
        // The client waiting for a refused reading or writing is told, as of a failed one.
        if (IsPanelCommand(r.row.event)) {
            TQueuedCommand command;
            command.Event = r.row.event;
            command.PObject = r.row.pObject;
            command.Info = r.row.info;
            answers.push_back(failureRow(command, m_dm.ComputerID(), m_model.Controller[0]));
        }
    }
    m_dm.AddEvents(journal);
    m_dm.InfoEvents(answers);
}

void TServerCore::ServerControl(int event, int pObject)
{
    if (event == -69) {
        SetStateReporting(pObject == 0 || pObject == m_curController);
        return;
    }
    if (m_masterControl && m_curController < 0 && event >= 261 && event <= 263) {
        m_masterControl(event, pObject);
        return;
    }
    if (pObject != m_curController || m_curController <= 0)
        return;
    switch (event) {
    case 261: SetPaused(true); break;
    case 262: SetPaused(false); break;
    case 263: emit closeRequested(0); break;
    default: break;
    }
}

void TServerCore::queue(int event, int info, int misc, int kind, int panel, int subIndex, int pObject)
{
    m_queue.QueueCommand(event, info, misc, kind, panel, subIndex, pObject, Ticks());
}

void TServerCore::DispatchCommand(int event, int info, int misc, int pObject)
{
    if (m_curController <= 0)
        return; // a master's children read EVOUT themselves
    TControllerTree &tree = m_model.Tree;
    switch (event) {
    case 10: case 11: case 12: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
    case 23: case 25: case 34:
        if (isControllerType(m_model.ControllerType(), {0, 2, 3, 4, 5, 6, 7, 11})
            && (pObject == 0 || tree.FindPanelByID(pObject)))
            queue(event, info, misc, 0, 0, 0, pObject);
        return;
    case 28: case 29: case 136: case 137: case 138:
        for (size_t i = 0; i < tree.PanelList.size(); ++i) {
            const TParentPanel *panel = tree.PanelList[i].get();
            if (!panel || panel->ID <= 0)
                continue;
            queue(event, info, misc, 5, int(i), panel->ID, pObject);
            queue(24, info, -1, 1, int(i), 0, 0);
        }
        return;
    case 131: case 132: case 133: case 134: case 139:
        dispatchToDevice(event, info, misc, pObject);
        return;
    case 156: case 157: case 158: case 159: case 160: case 161: case 162: case 163:
        dispatchToLoop(event, info, pObject);
        return;
    case 120: case 121: case 125:
        dispatchToKeypads(event, info, pObject);
        return;
    case 122: case 123:
        dispatchAntiPassback(event, info, misc, pObject);
        return;
    case 48:
        letThrough(info, misc, pObject, letThroughOrderUser(pObject, info));
        return;
    case -48:
        allowWithin(info, misc, pObject);
        return;
    default:
        break;
    }
    if (event >= 140 && event <= 155)
        dispatchToAccessZone(event, info, pObject);
    else if (event >= 164 && event <= 179)
        dispatchToGuardZone(event, info, pObject);
}

// An output's number on its panel: outputs of an output child panel follow
// the panel's own; those of a guard child carry the child's number above.
void TServerCore::dispatchToDevice(int event, int info, int misc, int pObject)
{
    TControllerTree &tree = m_model.Tree;
    if (!tree.FindDeviceByID(pObject)) {
        answerUnserved(event, info, pObject);
        return;
    }
    const TDevice &device = *tree.CurDevice;
    int slot = device.Params[0];
    if (const TChildPanel *child = tree.CurChild) {
        if (child->PanelType == 6)
            slot += GetN_OUT(CommonLibID(), 6) * child->Params[0] + 128;
        else if (child->PanelType >= 32 && child->PanelType <= 46)
            slot |= child->Params[0] << 8;
    }
    queue(event, info, misc < 1 ? device.Params[30] : misc, 1, tree.CurPanel->Params[0], slot, pObject);
}

// A loop's number as the panel takes it: inputs of a type-30 panel count
// per reader; loops of a child panel carry the child's number.
int TServerCore::loopSlot(int addr, const TParentPanel &panel, const TChildPanel *child, bool panelInput)
{
    const int app = CommonLibID();
    int loop = addr;
    if (panelInput && panel.PanelType == 30)
        loop = (loop - GetN_IN(app, 30) - 1) / GetN_READER(app, 30);
    if (child) {
        const int c = child->Params[0];
        if (child->PanelType == 8 || child->PanelType == 9)
            loop = ((c * 16) & 255) | (loop & 15);
        else if (child->PanelType >= 32 && child->PanelType <= 46)
            loop |= c << 8;
    }
    return loop;
}

void TServerCore::dispatchToLoop(int event, int info, int pObject)
{
    TControllerTree &tree = m_model.Tree;
    if (!tree.FindDeviceByID(pObject)) {
        answerUnserved(event, info, pObject);
        return;
    }
    const int loop = loopSlot(tree.CurDevice->Params[0], *tree.CurPanel, tree.CurChild, true);
    queue(event, info, -1, 1, tree.CurPanel->Params[0], loop, pObject);
}

// A device of this controller that its tree leaves out (its panel or the
// device switched off, or without an address) is served by no line: its
// client is answered failed, as for a panel that does not answer. Devices
// of other controllers are their own servers' business.
void TServerCore::answerUnserved(int event, int info, int pObject)
{
    bool ours = false;
    ReadRows(m_dm.Database, PanelSql::DeviceController(), {pObject},
             [&](FBStatement &row) { ours = row.asInt(QStringLiteral("PCONTROLLER")) == m_model.Controller[0]; });
    if (!ours)
        return;
    TQueuedCommand command;
    command.Event = event;
    command.PObject = pObject;
    command.Info = info;
    CommandGivenUp(command);
}

void TServerCore::forEachPanel(const std::function<void(TParentPanel &, int)> &visit)
{
    m_model.Tree.ForEachPanel([&visit](TParentPanel &panel, int index) {
        visit(panel, index);
        return false;
    });
}

// Commands to an access zone (140 to 147) or group (148 to 155) reach the
// outputs linked to every reader that leads into or out of the zone.
void TServerCore::dispatchToAccessZone(int event, int info, int pObject)
{
    const bool group = event >= 148;
    const int base = group ? event - 8 : event;
    const int output = base == 140 ? 131 : (base == 141 || base == 147) ? 132 : 0;
    if (output == 0)
        return;
    const auto takesReader = [&](const TDevice &reader) {
        if (!group)
            return reader.Params[40] == pObject || reader.Params[41] == pObject;
        for (const TGroupZoneData &entry : m_model.Lists.AGroups)
            if (entry.PGroup == pObject && (entry.PZone == reader.Params[40] || entry.PZone == reader.Params[41]))
                return true;
        return false;
    };
    forEachPanel([&](TParentPanel &panel, int index) {
        for (const TDevice &reader : panel.Readers)
            if (reader.ID > 0 && takesReader(reader))
                forEachReaderOutput(panel, reader.Params[0], [&](int addr, int device, int) {
                    queue(output, info, -1, 1, index, addr, device);
                });
    });
}

// The command carries no user: the monitor journals the order in its
// operator's name just before it queues it, and the pass is his as well.
std::optional<int> TServerCore::letThroughOrderUser(int reader, int card)
{
    std::optional<int> user;
    ReadRows(m_dm.Database, JournalSql::LetThroughOrderUser(), {reader, card},
             [&user](FBStatement &row) { user = row.asInt(0); });
    return user;
}

void TServerCore::LetThrough(const TKeyRef &key, int pObject, int user)
{
    letThrough(-key.panel, -(key.slot + 1), pObject, user);
}

// A person let through at a reader, by an operator or by an allowance the
// reader honoured: the pass is recorded and propagated as one the panel
// reported, and the reader's outputs open for the same user. card and key
// are a key reference (minus the panel index, minus the slot + 1) or a card
// ID and a key ID (0: any key of the card).
void TServerCore::letThrough(int card, int key, int pObject, std::optional<int> user)
{
    TControllerTree &tree = m_model.Tree;
    if (!tree.FindDeviceByID(pObject))
        return;
    TParentPanel &panel = *tree.CurPanel;
    const TDevice &reader = *tree.CurDevice;
    const int address = reader.Params[0], pulse = reader.Params[30];
    const int index = panel.Params[0];
    TJournalEvent pass;
    pass.event = EVENT_KEYRIGHT;
    pass.commentType = COMMENT_MANUAL_PASS;
    pass.pObject = pObject;
    pass.lObject = NameOf(reader.Name);
    pass.pAZoneIn = reader.Params[40];
    pass.pAZoneOut = reader.Params[41];
    pass.moment = ControllerTime();
    pass.pUser = user;
    pass.pCard = card;
    if (key > 0) {
        // A key ID names a key of the reader's panel; a key the panel does not
        // hold is no reference at all (the pair would name another panel's slot).
        if (const int slot = m_model.PanelKeys.FindKeySlotByID(index, key); slot >= 0)
            pass.keyRef = TKeyRef{index, slot};
    } else if (key < 0) {
        pass.keyRef = TKeyRef{std::abs(card), -key - 1};
    }
    m_recorder.PropagateAntiPassback(pass, ManualPassModes);
    m_recorder.PropagateAntiPassback(pass, DelayedResetModes);
    m_recorder.RecordEvent(pass);
    const int info = TDM::UserOf(pass);
    forEachReaderOutput(panel, address, [&](int addr, int device, int mode) {
        const int command = mode == 0 ? 131 : mode == 1 ? 132 : 133;
        queue(command, info, command == 133 ? pulse : -1, 1, index, addr, device);
    });
}

// An allowance at a reader: within the period the person (any key, given
// as minus the card) or one key may pass where the reader denies them; a
// free or run-out entry of the reader's allowances takes it.
void TServerCore::allowWithin(int periodMs, int keyOrCard, int pObject)
{
    using ConfirmBlocks::AllowedCards;
    TControllerTree &tree = m_model.Tree;
    if (!tree.FindDeviceByID(pObject))
        return;
    TParentPanel &panel = *tree.CurPanel;
    const int row = tree.CurDevice->Params[0];
    if (row < 0 || row >= ConfirmRows)
        return;
    const double now = ToTDateTime(ControllerTime());
    for (int i = 0; i < ConfirmRows; ++i) {
        TConfirmEntry entry = ReadConfirmEntry(panel, row, AllowedCards + i);
        if (entry.Device != 0 && entry.EndTime >= now)
            continue;
        if (keyOrCard < 1) {
            entry.Device = -keyOrCard;
            entry.KeyRef = 0;
        } else {
            const TPanelKey *key = m_model.PanelKeys.GetPanelKey(panel.Params[0], keyOrCard);
            entry.Device = key && !key->CardID.isNull() ? key->CardID.toInt() : 0;
            entry.KeyRef = keyOrCard;
        }
        entry.Delay = GetMilliseconds(GetDateTime(1, periodMs).time()) / MsPerDay;
        entry.EndTime = now + entry.Delay;
        WriteConfirmEntry(panel, row, AllowedCards + i, entry);
        return;
    }
}

// Commands to a guard zone (164 to 171) or group (172 to 179) reach every
// loop and input of the zone.
void TServerCore::dispatchToGuardZone(int event, int info, int pObject)
{
    const bool group = event >= 172;
    const int base = group ? event - 8 : event;
    const int command = base == 164 ? 156 : (base == 165 || base == 171) ? 157 : base == 166 ? 158 : 0;
    if (command == 0)
        return;
    const auto takes = [&](const TDevice &device) {
        if (device.ID <= 0)
            return false;
        if (!group)
            return device.Params[40] == pObject;
        for (const TGroupZoneData &entry : m_model.Lists.GGroups)
            if (entry.PGroup == pObject && entry.PZone == device.Params[40])
                return true;
        return false;
    };
    forEachPanel([&](TParentPanel &panel, int index) {
        const auto send = [&](const TDevice &device, const TChildPanel *child, bool input) {
            if (takes(device))
                queue(command, info, -1, 1, index, loopSlot(device.Params[0], panel, child, input), device.ID);
        };
        for (int c = 0; c < panel.PanelGuards.size(); ++c) {
            const TChildPanel &child = panel.PanelGuards[c];
            if (child.ID > 0)
                for (int i = 0; i < child.Shleifs.size(); ++i)
                    send(child.Shleifs[i], &child, false);
        }
        for (int i = 0; i < panel.Shleifs.size(); ++i)
            send(panel.Shleifs[i], nullptr, false);
        for (const TDevice &input : panel.Ins)
            send(input, nullptr, true);
    });
}

// Arming commands (120, 121, 125) go to the keypads whose guard zones
// (PAR41, PAR43) are the object; each zone is handed over once.
void TServerCore::dispatchToKeypads(int event, int info, int pObject)
{
    forEachPanel([&](TParentPanel &panel, int index) {
        for (int d = 0; d < panel.PanelGuards.size(); ++d) {
            TChildPanel &child = panel.PanelGuards[d];
            if (child.ID <= 0)
                continue;
            for (int i = 0; i < child.Pyronixes.size(); ++i) {
                TDevice &keypad = child.Pyronixes[i];
                if (keypad.ID <= 0)
                    continue;
                for (const int zoneWord : {41, 43})
                    if (pObject == keypad.Params[zoneWord]) {
                        queue(event, info, -1, keypad.Params[zoneWord + 1], index, d, keypad.ID);
                        keypad.Params[zoneWord] = 0;
                    }
            }
        }
    });
}

// Anti-passback of a key (122 set, 123 clear) at one reader (INFO) or at every reader.
void TServerCore::dispatchAntiPassback(int event, int info, int misc, int pObject)
{
    TControllerTree &tree = m_model.Tree;
    if (info != 0) {
        if (tree.FindDeviceByID(info))
            queue(event, info, misc, 5, tree.CurPanel->Params[0], tree.CurDevice->Params[0], pObject);
        return;
    }
    forEachPanel([&](TParentPanel &panel, int index) {
        for (int j = 0; j < 8; ++j)
            if (panel.Readers[j].ID > 0)
                queue(event, info, misc, 5, index, j, pObject);
    });
}

void TServerCore::SetStateReporting(bool on)
{
    m_stateStep = on ? 1 : 0;
    if (on)
        m_stateTimer.start();
    else
        m_stateTimer.stop();
}

// One step of the state report per tick; after the last the report stops
// and the next -69 (or start of work) runs it again from the first step.
void TServerCore::SaveServerStateStep()
{
    if (m_stateStep <= 0 || !m_stateTimer.isActive())
        return;
    const int controller = m_curController;
    const int computer = -1;
    switch (m_stateStep) {
    case 1:
        PostInfoEvent(-103, controller, GetDayNumber(AppStartMoment.date()), GetMilliseconds(AppStartMoment.time()));
        PostInfoEvent(-102, controller, m_paused ? 0 : 1, m_comLine.Usable() ? 1 : 0);
        break;
    case 2:
        if (m_model.ControllerType() == 2) {
            PostInfoEvent(-99, controller, m_model.ControllerPar(6), m_model.ControllerPar(9));
        } else {
            PostInfoEvent(-100, controller, m_line.comPort, computer);
            if (m_model.ControllerType() != 1)
                PostInfoEvent(-98, controller, m_comLine.SerialSpeed(), m_comLine.NetSpeed());
        }
        break;
    case 3:
        PostInfoEvent(-97, controller, m_comLine.TimeOut(), m_comLine.TimeOutErrors());
        break;
    case 4:
        if (m_masterStateReport)
            m_masterStateReport();
        break;
    case 5:
        forEachPanel([&](TParentPanel &panel, int) {
            PostInfoEvent(-95, panel.ID, panel.Active ? 1 : 0, computer);
            PostInfoEvent(-94, panel.ID, panel.Params[30], panel.Params[31]);
        });
        m_stateTimer.stop();
        m_stateStep = 1;
        return;
    default:
        break;
    }
    ++m_stateStep;
}

void TServerCore::PostInfoEvent(int event, const QVariant &pObject, int info, int misc)
{
    const int computer = m_dm.ComputerID();
    m_dm.InfoEvent(event, pObject, info == -1 ? computer : info, misc == -1 ? computer : misc);
}

void TServerCore::DropExpiredCommands()
{
    m_queue.DropExpired(Ticks(), [this](const TQueuedCommand &command) { CommandGivenUp(command); });
}

void TServerCore::SetCommandAgeLimit(qint64 ms)
{
    TCommandLimits limits = m_queue.Limits();
    limits.ageLimitMs = ms;
    m_queue.SetLimits(limits);
}

// A command for the whole controller names the controller (minus its ID), as its own answers do.
void TServerCore::CommandGivenUp(const TQueuedCommand &command)
{
    const TDM::TInfoRow row = failureRow(command, m_dm.ComputerID(), m_model.Controller[0]);
    m_dm.InfoEvent(row.event, row.pObject, row.info, row.misc);
}

void TServerCore::ReadEvInfo()
{
    if (!m_started)
        return;
    for (const TQueueRow &row : readNewRows(m_dm.Database, m_evInfo))
        if (row.event == CloseAppsEvent && !IsTerminating()
            && MustObeyCloseApps(m_dm.Database, {row.pObject, row.info, row.misc}, AppStartMoment, false)) {
            emit closeRequested(row.pObject);
            return;
        }
}
