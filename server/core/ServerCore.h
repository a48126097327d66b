#pragma once
#include "Clock.h"
#include "DataSet.h"
#include "ProgramState.h"
#include "CommandQueue.h"
#include "ControllerClaim.h"
#include "DatabaseFaults.h"
#include "EventRecorder.h"
#include "ControllerLine.h"
#include "LineContext.h"
#include "NewRowsReader.h"
#include "PollCycle.h"
#include "ServerCommandLine.h"
#include "ServerTables.h"
#include "SiteModel.h"
#include "MonitorServer.h"
#include "VideoCams.h"
#include "ProgramFailure.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TReg;
class TDM;

// One row of a queue table (EVOUT, EVINFO) as the Server handles it.
struct TQueueRow
{
    int event, pObject, info, misc;
};

// The monitor port's limits from the program's settings (under AppRegKey:
// "MonitorMaxConnections", "MonitorMaxPerHost", "MonitorIdleSeconds",
// "MonitorDescriptorReserve"); a value missing, not a number or below 1
// keeps its default.
gardix::link::MonitorLimits MonitorLimitsSetting(TReg &reg);
// How long queued commands may wait, from the program's settings (under
// AppRegKey: "DoorCommandSeconds", the time within which a door or output
// command is carried out or given up); a value missing, not a number or
// below 1 keeps the value of limits.
TCommandLimits CommandLimitsSetting(TReg &reg, TCommandLimits limits = {});

// The Server without its window: the chosen controller, its site model, the
// command queue fed from EVOUT, the answers in EVINFO, the close-or-restart
// order (EVINFO 45), the journal rows of start and end and the monitor
// socket's registration; the line to the controller with its scheduler tick
// (TimerCOM), the polling cycle and the event recorder. Status texts go to a
// sink (a log, the parent channel, later a status bar).
class TServerCore : public QObject, public TLineWorkHost
{
    Q_OBJECT
public:
    using StatusSink = std::function<void(const QString &)>;
    using ParentReport = std::function<void(int value, int kind)>;
    using MasterTick = std::function<void()>;
    static constexpr int DefaultTickMs = 300;

    // clock: the time of day and the ticks the core and everything it drives
    // (line, protocol library, recorder, command queue) go by.
    TServerCore(TDM &dm, TServerCommandLine commandLine, const Clock &clock = AppClock(), QObject *parent = nullptr);
    ~TServerCore() override;

    void SetStatusSink(StatusSink sink) { m_status = std::move(sink); }
    // Chooses the controller, loads the site, journals the start and begins
    // reading the queues; false when another Server serves the controller
    // (StartRefusal says which).
    bool Start();
    const QString &StartRefusal() const { return m_refusal; }
    // The shut-down steps: the socket is closed and unregistered, the end journaled.
    void Stop();

    // A master of a group runs this on every scheduler tick instead of
    // polling a controller; set before Start.
    void SetMasterTick(MasterTick tick) { m_masterTick = std::move(tick); }
    // A master's own answers to pausing, resuming and restarting one of its
    // children (EVOUT 261, 262, 263), and its step of the state report.
    void SetMasterControl(std::function<void(int event, int pObject)> control) { m_masterControl = std::move(control); }
    void SetMasterStateReport(std::function<void()> report) { m_masterStateReport = std::move(report); }
    // A master's child controllers by group (WPARAMS ID), in the order of
    // its children: their panels fill the model, a block per child.
    void SetGroupQuery(std::function<QList<int>(int groupId)> query) { m_groupQuery = std::move(query); }
    // The address the monitor port listens on (this machine by default).
    void SetMonitorAddress(const QHostAddress &address) { m_monitorAddress = address; }
    // The operator's choice in the window: a controller (> 0), a group (< 0)
    // or none (0); the model follows and the line is opened again.
    void ChooseController(int tag);
    // The serial port chosen in the window.
    void ChooseComPort(int port);
    // Where the reports to a parent process go (kinds of the parent channel).
    void SetParentReport(ParentReport report) { m_parentReport = std::move(report); }
    // Who carries out the queued commands; none: they wait until given up.
    void SetCommandExecutor(TCommandExecutor *executor) { m_context.executor = executor; }
    // Serial ports the automatic connection walks; the first is used when no
    // port was given.
    void SetPorts(const QList<int> &ports);

    int curController() const { return m_curController; }
    bool IsPaused() const override { return m_paused || IsTerminating(); }
    // Stops or resumes the work; a resume skips what was queued meanwhile.
    void SetPaused(bool paused);

    TSiteModel &Model() { return m_model; }
    TCommandQueue &Queue() { return m_queue; }
    TControllerLine &Line() { return m_comLine; }
    TPollCycle &Cycle() { return m_cycle; }
    // The site model read again at once, also while the line is held: for a
    // command that works on the panels as the database now has them.
    void RebuildModel() { loadModel(); }
    // The parts of the model read again after other programs changed
    // tables (the refresh bus's readers gather them); none while the line
    // is held or a command walk runs: then they wait for it.
    void ApplyModelChanges();
    TEventRecorder &Recorder() { return m_recorder; }
    // The scheduler tick (TimerCOM): the master's, or the polling cycle.
    void TimerCOMTimer();
    quint16 MonitorPort() const;
    // The monitor socket server; none without "SOCKET_ON".
    gardix::link::MonitorServer *MonitorSocket() const { return m_socket.get(); }

    // The readers of the two queue tables (run by the data module's refresh
    // bus on their database events, and by a slow safety timer).
    void ReadEvOut();
    void ReadEvInfo();
    // What the last pass over the command rows did: the rows it took, the
    // database reads of users' rights, the rows refused (journaled in one commit).
    struct TEvOutPass
    {
        int rows = 0;
        int rightsReads = 0;
        int refused = 0;
    };
    const TEvOutPass &LastEvOutPass() const { return m_evOutPass; }
    // Whether command rows wait for the next pass (the last one took a full slice).
    bool CommandRowsPending() const { return m_evOutPending; }
    void ServerControl(int event, int pObject);
    void DispatchCommand(int event, int info, int misc, int pObject) override;
    void LetThrough(const TKeyRef &key, int pObject, int user) override;
    TControllerPort &Port() override { return m_comLine.Port(); }
    void CommandGivenUp(const TQueuedCommand &command) override;
    // EVINFO row; -1 as INFO or MISC stands for this computer.
    void PostInfoEvent(int event, const QVariant &pObject, int info, int misc) override;
    // Gives up the commands that waited longer than their limit, each with
    // a failure row (minus its code) in EVINFO.
    void DropExpiredCommands();
    void SetCommandAgeLimit(qint64 ms);

    // The state report into EVINFO (-103 to -94), asked for by EVOUT -69:
    // one step per second, five steps.
    void SetStateReporting(bool on);
    void SaveServerStateStep();
    bool IsStateReporting() const { return m_stateStep > 0; }

    // Whether the database is out of reach (polling stopped, reconnecting).
    bool IsDatabaseLost() const { return m_faults.IsLost(); }
    // Whether the database's disk had no room of late (polling paused at each refusal).
    bool IsDiskFull() const { return m_faults.IsDiskFull(); }
    bool DatabaseLost() const override { return m_faults.IsLost(); }
    // A failure the data module reported that the Server rides out: a lost
    // connection or lost database events are answered by connecting again,
    // a full disk by trying again (polling waits meanwhile), instead of
    // ending the program.
    bool RideOut(const TProgramFailure &failure);

    qint64 Ticks() const override { return m_clock.ticks(); }

    // What the line asks of its program.
    void SendToParent(int value, int kind) override;
    void PostStateRow(int event, int pObject, int info, int misc) override;
    void StoreControllerType(int type) override;
    void LineOpened() override;
    void LineLost() override;
    void ProcessEvents() override;
    void Status(const QString &text) override { status(text); }
    QDateTime ControllerTime() const override;

signals:
    // EVINFO 45 or EVOUT 263: the program ends (and restarts after delayMs >= 0).
    void closeRequested(int delayMs);
    // Another program changed CONTROLS: the window's controller box follows.
    void controllersChanged();

private:
    void status(const QString &text);
    int resolveControllerName(const QString &name);
    void loadControllers();
    void loadModel();
    void loadPanelsState(FBDatabase &db);
    void loadPanelKeys(FBDatabase &db);
    void buildCameras();
    void listen();
    void tableChanged(int tableNumber);
    void objectUsersChanged();
    void applyModelParts(int parts, const QList<int> &lists);
    void configureLine();
    void reloadWhenLineFree();
    void applyMonitorPort();
    void logMonitorRefusals(gardix::link::MonitorServer &socket);
    void registerSocket(bool on);
    void renewSocketRegistration();
    void renewClaim();
    void reconnect();
    void journalProgram(int event);
    bool claimController(int tag);
    void refuseController(int tag, const TControllerClaim::THolder &holder);
    void journalDiskFull(qint64 firstAgoMs, qint64 lastAgoMs);
    void refuse(const std::vector<TQueueRow> &rows);
    void dispatchToDevice(int event, int info, int misc, int pObject);
    void dispatchToLoop(int event, int info, int pObject);
    void answerUnserved(int event, int info, int pObject);
    void dispatchToAccessZone(int event, int info, int pObject);
    void dispatchToGuardZone(int event, int info, int pObject);
    void dispatchToKeypads(int event, int info, int pObject);
    void dispatchAntiPassback(int event, int info, int misc, int pObject);
    void letThrough(int card, int key, int pObject, std::optional<int> user);
    std::optional<int> letThroughOrderUser(int reader, int card);
    void allowWithin(int periodMs, int keyOrCard, int pObject);
    void forEachPanel(const std::function<void(TParentPanel &, int)> &visit);
    static int loopSlot(int addr, const TParentPanel &panel, const TChildPanel *child, bool panelInput);
    void queue(int event, int info, int misc, int kind, int panel, int subIndex, int pObject);

    TDM &m_dm;
    TControllerClaim m_claim;
    QString m_refusal;
    TServerCommandLine m_line;
    const Clock &m_clock;
    StatusSink m_status;
    TSiteModel m_model;
    TCommandQueue m_queue;
    TNewRowsReader m_evOut{QStringLiteral("EVOUT")};
    TNewRowsReader m_evInfo{QStringLiteral("EVINFO")};
    TEvOutPass m_evOutPass;
    bool m_evOutPending = false;
    int m_curController = 0;
    bool m_paused = true;
    bool m_started = false;
    QTimer m_safetyTimer;
    std::unique_ptr<TServerTables> m_tables;
    DataSet::Event m_objectUsersHandler; // the data module's own, chained
    int m_pendingParts = 0;              // parts of the model to read again (flags)
    QList<int> m_pendingLists;           // refresh numbers of list tables
    QTimer m_modelTimer;
    std::unique_ptr<gardix::link::MonitorServer> m_socket;
    quint16 m_registeredPort = 0;
    QTimer m_stateTimer;
    QTimer m_objectUsersTimer;
    int m_stateStep = 0; // 0: reporting off
    TControllerLine m_comLine{*this, m_clock};
    TEventRecorder m_recorder{m_dm, m_model, m_queue, m_clock};
    TVideoCams m_cams;
    TLineContext m_context{*this, m_dm, m_model, m_comLine, m_recorder, m_queue};
    TPollCycle m_cycle{m_context};
    TDatabaseFaults m_faults{{[this] { return Ticks(); }, [this] { reconnect(); },
                              [this](const QString &text) { status(text); }, [this] { return m_cycle.IsRunning(); },
                              [this](qint64 firstAgoMs, qint64 lastAgoMs) { journalDiskFull(firstAgoMs, lastAgoMs); }}};
    QTimer m_timerCOM;
    qint64 m_lastTick = 0;
    bool m_reloadPending = false;
    int m_controllerTZ = 0;
    QList<int> m_ports;
    QHostAddress m_monitorAddress{QHostAddress::LocalHost};
    MasterTick m_masterTick;
    std::function<void(int, int)> m_masterControl;
    std::function<void()> m_masterStateReport;
    std::function<QList<int>(int)> m_groupQuery;
    ParentReport m_parentReport;
};
