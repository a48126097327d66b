// The Server program: it serves one controller (or, as a master, a group of
// them through child processes) from its command line, writes its journal
// rows and carries out the queued commands until EVINFO 45, EVOUT 263 or a
// termination signal ends it. With a display and not hosted it shows its
// window; hosted for a portable reader it keeps the window hidden and shows
// the diagnostics window; otherwise (a hosted child, a machine without a
// display) it runs headless. "-SERVICE" makes it the watcher of a Server process.
#include "AppLifecycle.h"
#include "AppState.h"
#include "ChildServer.h"
#include "CommandLine.h"
#include "DM.h"
#include "DatabaseConnection.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "ExceptionHandler.h"
#include "FBDatabase.h"
#include "FormMain.h"
#include "GardixApplication.h"
#include "Hosting.h"
#include "InitApplication.h"
#include "MonitorServer.h"
#include "Reg.h"
#include "StartUp.h"
#include "PanelCommands.h"
#include "PortableReader.h"
#include "Reactions.h"
#include "ParentLink.h"
#include "Restart.h"
#include "RunServiceWatcher.h"
#include "ServerCore.h"
#include "ServerLineAccess.h"
#include "ServerMaster.h"
#include "ServiceInstaller.h"
#include "TerminationSignals.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// A hosted Server only ends: its parent starts it again, and a sibling
// started here would poll the same line beside the parent's new child.
void restartAfter(int delayMs, const TServerCommandLine &line)
{
    if (delayMs < 0 || line.hosted())
        return;
    StartSiblingProgram(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                        RestartArguments(QCoreApplication::arguments().mid(1), false, delayMs));
}

// "MonitorAddress" in the program's settings: empty for this machine only,
// "*" or "any" for every address, else one address of this machine.
QHostAddress MonitorAddressSetting()
{
    TReg reg;
    const QString name = QStringLiteral("MonitorAddress");
    const QString setting = reg.OpenKey(AppRegKey, false) && reg.ValueExists(name) ? reg.ReadString(name) : QString();
    bool ok = true;
    const QHostAddress address = gardix::link::MonitorServer::BindAddress(setting, &ok);
    if (!ok)
        qWarning("Server: MonitorAddress \"%s\" is not an address; the monitor port serves this machine only",
                 qPrintable(setting));
    return ok ? address : QHostAddress(QHostAddress::LocalHost);
}

bool HasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    return display && platform != "offscreen" && platform != "minimal";
}

// The window needs a display; hosted children and display-less machines run headless.
bool ShowsWindow(const TServerCommandLine &line)
{
    return !line.hosted() && !line.service && HasDisplay();
}

// Hosted for a portable reader, the window stays hidden: the diagnostics
// window, which shows the reader on the base, is what the user sees.
bool HidesWindow(const TServerCommandLine &line)
{
    return line.hosted() && line.kandrelOn && !line.diagOff && !line.service && HasDisplay();
}

constexpr int ConnectRetryMs = 3000;
constexpr int EndCheckMs = 50;

// False when the program was told to end before the time was up. The end
// is asked for, not waited for: before the program's own event loop runs,
// the termination's quit ends no loop.
bool waitUnlessEnding(int ms)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (IsTerminating() || waited.elapsed() >= ms)
            loop.quit();
    });
    check.start(EndCheckMs);
    loop.exec();
    return !IsTerminating();
}

// With its window the operator sees why the database cannot be opened and
// chooses to try again or end, as in every program. Without one nobody can
// be asked: a service must come up by itself once the database is back, so
// the reason is logged and the database tried again until a signal ends it.
bool ConnectDatabase(TDM &dm, const TCommandLine &commandLine, bool windowed)
{
    if (windowed) {
        SetShowsMainForm(true);
        const bool connected = ConnectDatabase(&dm, nullptr);
        SetShowsMainForm(false);
        return connected;
    }
    for (;;) {
        try {
            dm.Connect(ResolveConnectParams(commandLine.databasePath()));
            // A fatal failure reported while connecting (a database of
            // another structure) has asked for the end: nothing is loaded.
            return !IsTerminating();
        } catch (const EFBError &error) {
            qCritical("Server: the database cannot be opened (%s); trying again in %d s",
                      qPrintable(error.message()), ConnectRetryMs / 1000);
        }
        if (!waitUnlessEnding(ConnectRetryMs))
            return false;
    }
}

// A master serves a group through one child per controller; the children
// are read when the first tick finds the group chosen.
class TMasterWiring
{
public:
    TMasterWiring(TDM &dm, TServerCore &core) : m_dm(dm), m_core(core)
    {
        core.SetMasterTick([this] { master().Tick(); });
        core.SetMasterControl([this](int event, int pObject) { master().ServerControl(event, pObject); });
        core.SetMasterStateReport([this] { master().ReportState(); });
        core.SetGroupQuery([&dm](int group) {
            QList<int> controllers;
            for (const TChildServer &child : ReadGroupChildren(dm.Database, group))
                controllers << child.ControllerID;
            return controllers;
        });
    }
    ~TMasterWiring() { Stop(); }
    void Stop()
    {
        if (m_master)
            m_master->StopChildren();
    }
    // The operator chose another controller or group: the children of the
    // group served so far end, and the next tick reads the new group.
    void Follow(int tag)
    {
        if (!m_master || tag == -m_group)
            return;
        m_master->StopChildren();
        m_master.reset();
    }
    // None until the first tick reads the group.
    const TServerMaster *Master() const { return m_master.get(); }
    // Told of the master once the group is read (the window watches it).
    void SetCreatedHook(std::function<void(TServerMaster &)> hook) { m_created = std::move(hook); }

private:
    TServerMaster &master()
    {
        if (!m_master) {
            TServerMasterHooks hooks;
            hooks.RefreshInterval = [this] { return m_dm.RefreshInterval(); };
            hooks.StateReporting = [this] { return m_core.IsStateReporting(); };
            // Straight to EVINFO: the group's MISC of -1 is not "this computer".
            hooks.RestartRow = [this](int controller, int restarts) {
                m_dm.InfoEvent(-96, controller, restarts, m_core.curController());
            };
            m_group = -m_core.curController();
            m_master = std::make_unique<TServerMaster>(ReadGroupChildren(m_dm.Database, m_group), std::move(hooks));
            QObject::connect(m_master.get(), &TServerMaster::statusText, &m_core,
                             [this](int panel, const QString &text) {
                                 if (panel == 0)
                                     m_core.Status(text);
                             });
            m_master->Listen(*ProcessChannel());
            if (m_created)
                m_created(*m_master);
        }
        return *m_master;
    }

    TDM &m_dm;
    TServerCore &m_core;
    std::unique_ptr<TServerMaster> m_master;
    int m_group = 0; // the group m_master serves
    std::function<void(TServerMaster &)> m_created;
};

// A hidden window leaves the status texts and the reports to the parent
// and only listens to them.
std::unique_ptr<TFormMain> CreateWindow(TDM &dm, TServerCore &core, const TServerCommandLine &line,
                                        TMasterWiring &master, TParentLink &parent)
{
    const bool visible = ShowsWindow(line);
    SetShowsMainForm(visible);
    auto form = std::make_unique<TFormMain>(dm, core, line);
    SetMainForm(form.get());
    TFormMain *window = form.get();
    if (visible)
        core.SetStatusSink([window](const QString &text) { window->SetStatus(text); });
    else
        qApp->setQuitOnLastWindowClosed(false);
    QObject::connect(window, &TFormMain::controllerChosen, &core, [&core, &master](int tag) {
        core.ChooseController(tag);
        master.Follow(tag);
    });
    QObject::connect(window, &TFormMain::portChosen, &core, [&core](int port) { core.ChooseComPort(port); });
    window->SetLineAccess(ServerLineAccess(core, [&master] { return master.Master(); }));
    // The reports meant for a parent feed the window's own diagnostics too.
    core.SetParentReport([window, &parent](int value, int kind) {
        if (parent.IsHosted())
            parent.SendToParent(quint32(value), kind);
        window->LineReport(value, kind);
    });
    master.SetCreatedHook([window](TServerMaster &group) { window->WatchMaster(group); });
    // The service opens the window's database with the window's settings.
    const TServiceSite site = TServiceSite::OfThisProcess(dm.Database.params().path);
    window->SetServiceAccess({[site](const QString &arguments) { return IsServiceInstalled(arguments, site); },
                              [site](const QString &arguments, QString *error) {
                                  return RunAsService(arguments, site, error);
                              },
                              [](int port) { return IsServiceOnPort(port); }});
    window->Prepare();
    if (visible)
        window->show();
    return form;
}

} // namespace

int main(int argc, char *argv[])
{
    KeepRunningWhenOutputCloses();
    // The kind of application depends on the command line, read before Qt's.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    const TServerCommandLine early = ParseServerCommandLine(TCommandLine(arguments));
    if (ShowsWindow(early) || HidesWindow(early))
        app = std::make_unique<TGardixApplication>(argc, argv);
    else
        app = std::make_unique<TGardixCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Server"));
    const TCommandLine commandLine = TCommandLine::Own();
    const TServerCommandLine command = ParseServerCommandLine(commandLine);
    if (command.service)
        return RunServiceWatcher(QCoreApplication::arguments());
    InitApplicationFirstPass();
    SetShowsMainForm(false);
    AppIndex = ServerAppIndex;
    if (const int delay = commandLine.number('T'); delay > 0)
        QThread::msleep(ulong(delay));
    try {
        PrepareEmbeddedFirebird();
    } catch (const std::exception &error) {
        qCritical("Server: %s", error.what());
        return 1;
    }
    // Before the first attachment: the client library then leaves the
    // signals to it instead of ending the attachments itself.
    TTerminationSignals termination([] { TerminateApp(); });
    TDM dm;
    // A lost database or lost database events are the core's to ride out:
    // it connects again. Other failures: with a window the operator is told
    // (and offered a restart); without one the failure is logged.
    QPointer<TServerCore> serving;
    // A database of another structure ends the server: whoever started it is told so by the exit code.
    bool otherStructure = false;
    QObject::connect(&dm, &TDM::failure, &dm, [&serving, &otherStructure, windowed = ShowsWindow(command)](const TProgramFailure &failure) {
        if (serving && serving->RideOut(failure))
            return;
        otherStructure = otherStructure || failure.kind == TProgramFailure::Kind::OtherStructure;
        if (windowed)
            HandleFailure(failure);
        else
            HandleFailureHeadless(failure);
    });
    // The service runs the reactions that name no program of their own.
    auto ownReactions = std::make_unique<TReactions>(dm);
    TReactions &reactions = *ownReactions;
    dm.Reactions = std::move(ownReactions);
    // A start that never reached its work fails, whether the operator chose
    // to end it or a signal did: whoever started it must not take it for done.
    if (!ConnectDatabase(dm, commandLine, ShowsWindow(command))) {
        dm.Database.shutdownEngine();
        return 1;
    }
    TServerCore core(dm, command);
    serving = &core;
    // What a reaction journals is an event of this Server's own: recorded as
    // the hardware's are, so that the monitors show it to the operator on
    // shift. A row naming a key by its ID (an anti-passback step) names no
    // key of the recorder's cache, which would drop it: it is journaled alone.
    reactions.RecordEvent = [&dm, &core](const TJournalEvent &row) {
        return row.pKey != 0 ? dm.AddEvent(row) : core.Recorder().RecordEvent(row);
    };
    const auto unhookReactions = qScopeGuard([&reactions] { reactions.RecordEvent = nullptr; });
    core.SetMonitorAddress(MonitorAddressSetting());
    TPanelCommands panelCommands(core, dm);
    TPortableReader portableReader(core, dm, panelCommands, command.developmentMode);
    core.SetCommandExecutor(&portableReader);
    TParentLink parent(command.hostWindow.value_or(0));
    if (parent.IsHosted()) {
        parent.WatchParent();
        core.SetParentReport([&parent](int value, int kind) { parent.SendToParent(quint32(value), kind); });
    }
    core.SetStatusSink([&parent](const QString &text) {
        if (text.isEmpty())
            return;
        qInfo("%s", qPrintable(text));
        if (parent.IsHosted())
            parent.SendStatus(text);
    });
    TMasterWiring master(dm, core);
    int restartDelay = -1;
    QObject::connect(&core, &TServerCore::closeRequested, app.get(), [&restartDelay](int delayMs) {
        restartDelay = delayMs;
        TerminateApp();
    });
    int result = 0;
    try {
        if (!core.Start()) {
            qCritical("Server: %s", qPrintable(core.StartRefusal()));
            if (ShowsWindow(command))
                ShowMessageDlg(core.StartRefusal(), QMessageBox::Warning, QMessageBox::Ok);
            dm.Database.shutdownEngine();
            return 1;
        }
        panelCommands.ResumeInterruptedWrite();
        std::unique_ptr<TFormMain> window;
        if (ShowsWindow(command) || HidesWindow(command)) {
            window = CreateWindow(dm, core, command, master, parent);
            portableReader.SetWindow(window.get());
        }
        qInfo("Server: ready");
        // The start may already have ended it (a database of another structure).
        result = IsTerminating() ? 0 : app->exec();
        portableReader.SetWindow(nullptr);
        master.Stop();
        core.Stop();
    } catch (const EFBError &error) {
        qCritical("Server: %s", qPrintable(error.message()));
        result = 1;
    }
    dm.Database.shutdownEngine();
    restartAfter(restartDelay, command);
    return otherStructure ? 1 : result;
}
