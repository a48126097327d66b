// Swipe to monitor: from a card event in the controller to its row in the
// monitor's live list.
//
// The road: the controller emulator on TCP with one panel, the Server
// program recording its events (a process of its own, as on a site) and the
// monitor's main window in this process, offscreen, on the same database
// file. The window's eventShown signal stamps each event as it is written
// into the list and made current; the grid paints it in the same pass of the
// event loop.
//
// Steady: the panel's events fall due at 30 a second; each is timed from the
// moment it falls due in the panel (the emulator and this process share the
// machine's steady clock) to the moment it is shown: once with the monitor on
// Server's monitor port, once on the EVIN path (Server without its port, the
// monitor reading EVIN on each change_vistor alert).
// Backlog: the panel holds a backlog of events when Server reaches it; the
// rate at which the monitor shows them against the rate at which Server
// journals them (its EVENTS rows counted every 20 ms).
//
//   bench-swipe-to-monitor [backlog events]   (default 2000)
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "DM.h"
#include "EventQueue.h"
#include "EmbeddedFirebird.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "FormHelpers.h"
#include "FormMain.h"
#include "InitApplication.h"
#include "PasswordHash.h"
#include "ProtocolHarness.h"
#include "RoadSite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int VistorAppIndex = 5;
constexpr int SteadyRate = 30; // events a second
constexpr int SteadyEvents = 300;
constexpr int LeadMs = 10000; // from the emulator's start to its first event
constexpr int MonitorTickMs = 10; // the monitor's polling interval (TimerVistor)
constexpr int ServerPortObjectType = -4;
constexpr int JournalCountMs = 20; // the backlog's journal count, every so often

enum class Path { Socket, EvIn };

// Runs the event loop until done() or the time limit; false on the limit.
bool waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // Woken by the sockets and the timers as the program's own loop is (a
    // sleep here delayed every answer from Server), and at least every
    // millisecond for the checks.
    QTimer wake;
    wake.start(1);
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int scalar(FBDatabase &db, const QString &sql)
{
    FBTransaction transaction(&db, FBTransaction::readParams());
    transaction.start();
    FBStatement select(&db, &transaction);
    select.setSQL(sql);
    select.execute();
    const int value = select.fetch() ? select.asInt(0) : 0;
    transaction.commit();
    return value;
}

// An operator who may use the monitor, logged in as a successful login
// leaves him; his id.
int logInOperator(FBDatabase &db)
{
    const QString rights = QStringLiteral(" %1/0/2 ").arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_VISTOR")));
    const int type = scalar(db, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM RTYPES"));
    FBTransaction transaction(&db);
    transaction.start();
    transaction.executeImmediate(
        QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (%1, 'Monitor', '%2')").arg(type).arg(rights));
    transaction.executeImmediate(QStringLiteral("INSERT INTO USERS (NAME, PRIGHTTYPE, PASSWRD) VALUES ('Operator', %1, '%2')")
                                     .arg(type)
                                     .arg(HashPassword(QStringLiteral("password"))));
    transaction.commit();
    CurrentUserID = scalar(db, QStringLiteral("SELECT ID FROM USERS WHERE NAME = 'Operator'"));
    CurrentUserRights = rights;
    return CurrentUserID;
}

// One road: a database of its own, Server, the monitor's window, then the
// emulator with the events; the moment each is shown, in microseconds of
// the steady clock.
class Road
{
public:
    Road(const QString &serverProgram, Path path) : m_path(path)
    {
        m_controllerPort = FreePort();
        const quint16 monitorPort = FreePort();
        m_params = CreateRoadDatabase(m_dir.path() + QStringLiteral("/road.gdb"), 1, m_controllerPort, monitorPort);
        m_db.attach(m_params);
        logInOperator(m_db);
        std::vector<std::string> args{serverProgram.toStdString(), "-D" + m_params.path.toStdString(), "-k1"};
        if (path == Path::Socket)
            args.push_back("SOCKET_ON");
        m_server = std::make_unique<gardix::testing::ChildProcess>(args);
        if (path == Path::Socket && !waitFor([this] { return registeredPorts() > 0; }, 60000))
            throw std::runtime_error("Server did not open its monitor port");
        openMonitor();
    }

    ~Road()
    {
        m_emulator.reset();
        closeMonitor();
        m_server.reset();
        m_db.detach();
    }

    // The panel gets its events: emulator arguments after the panel's.
    void startEmulator(const std::vector<std::string> &events)
    {
        std::vector<std::string> args{"--tcp", std::to_string(m_controllerPort), "--line", "2", "--panel", "1:0"};
        args.insert(args.end(), events.begin(), events.end());
        m_emulator = std::make_unique<gardix::testing::EmulatorProcess>(args);
    }

    bool waitForShown(size_t count, int limitMs)
    {
        return waitFor([&] { return shown.size() >= count; }, limitMs);
    }

    int journalled() { return scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100")); }

    // The window alone: copies of the last event shown, each a server's
    // next number, handed over at once as a burst that outran Server would
    // leave them; the moments they are shown.
    std::vector<qint64> showBurst(int count)
    {
        shown.clear();
        gardix::link::TEventData record = m_lastShown;
        for (int i = 0; i < count; ++i) {
            record.ID = int(record.ID) + 1;
            record.T = int(record.T) + 1; // a moment of its own, as the journal gives each event
            m_form->QueueEvent(record);
        }
        waitForShown(size_t(count), 600000);
        return shown;
    }

    std::vector<qint64> shown;

private:
    int registeredPorts()
    {
        return scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = %1").arg(ServerPortObjectType));
    }

    void openMonitor()
    {
        m_dm = std::make_unique<TDM>();
        m_dm->Connect(m_params);
        SetCreatingMainForm(true);
        m_form = std::make_unique<TFormMain>(*m_dm, nullptr);
        SetCreatingMainForm(false);
        SetMainForm(m_form.get());
        m_form->AfterLogin();
        m_form->resize(1200, 800);
        m_form->show();
        QObject::connect(m_form.get(), &TFormMain::eventShown, [this](const gardix::link::TEventData &record) {
            if (record.Event == 100) {
                shown.push_back(SteadyNowUs());
                m_lastShown = record;
            }
        });
        if (m_path == Path::Socket && !waitFor([this] { return m_form->Servers.serverCount() > 0 && m_form->Servers.connectedCount() == m_form->Servers.serverCount(); }, 30000))
            throw std::runtime_error("the monitor did not reach Server");
    }

    void closeMonitor()
    {
        Terminating = true;
        SetMainForm(nullptr);
        m_form.reset();
        m_dm.reset();
        Terminating = false;
    }

    Path m_path;
    QTemporaryDir m_dir;
    FBConnectParams m_params;
    FBDatabase m_db;
    int m_controllerPort = 0;
    std::unique_ptr<gardix::testing::ChildProcess> m_server;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFormMain> m_form;
    std::unique_ptr<gardix::testing::EmulatorProcess> m_emulator;
    gardix::link::TEventData m_lastShown = gardix::link::TEventData::make();
};

const char *pathName(Path path)
{
    return path == Path::Socket ? "socket" : "EVIN";
}

// Steady events: each timed from the moment it falls due to the moment shown.
void steadyRoad(const QString &server, Path path, QTextStream &out)
{
    Road road(server, path);
    const qint64 fromMs = SteadyNowUs() / 1000 + LeadMs; // Server reaches the emulator meanwhile
    road.startEmulator({"--generate", "1:" + std::to_string(SteadyEvents), "--steady",
                        std::to_string(SteadyRate) + ":" + std::to_string(fromMs)});
    road.waitForShown(SteadyEvents, 60000);
    // The emulator's period in whole nanoseconds, as it counts it.
    const qint64 periodNs = 1000000000LL / SteadyRate;
    std::vector<qint64> latency;
    for (size_t i = 0; i < road.shown.size(); ++i)
        latency.push_back(road.shown[i] - (fromMs * 1000 + qint64(i) * periodNs / 1000));
    // The second half: the road settled, whatever the start held up.
    const std::vector<qint64> settled(latency.begin() + qint64(latency.size() / 2), latency.end());
    out << "steady, " << pathName(path) << ": " << SteadyEvents << " events at " << SteadyRate << "/s, "
        << road.shown.size() << " shown; due to shown, ms: p50 " << Percentile(latency, 0.5) / 1000.0 << ", p99 "
        << Percentile(latency, 0.99) / 1000.0 << ", max " << Percentile(latency, 1.0) / 1000.0
        << "; second half p50 " << Percentile(settled, 0.5) / 1000.0 << ", p99 " << Percentile(settled, 0.99) / 1000.0;
    if (path == Path::Socket)
        out << " (goal p99 at most " << RoadTickMs + MonitorTickMs + 50 << ": the polling intervals and 50)";
    out << "\n";
    out.flush();
}

// A backlog: the monitor's rate against the journal's.
void backlogRoad(const QString &server, int events, QTextStream &out)
{
    Road road(server, Path::Socket);
    std::vector<qint64> journalStamps; // one per change of the journal's count, weighted by its rows
    int journalled = 0;
    road.startEmulator({"--generate", "1:" + std::to_string(events)});
    // Counted every 20 ms, not at every pass: the count scans the journal in
    // the monitor's own thread, and at every pass it held the monitor back.
    QElapsedTimer sinceCount;
    sinceCount.start();
    const bool done = waitFor(
        [&] {
            if (!sinceCount.hasExpired(JournalCountMs))
                return false;
            sinceCount.restart();
            if (const int now = road.journalled(); now > journalled) {
                journalStamps.insert(journalStamps.end(), size_t(now - journalled), SteadyNowUs());
                journalled = now;
            }
            return road.shown.size() >= size_t(events) && journalled >= events;
        },
        600000);
    const double journalRate = Rate(journalStamps);
    const double monitorRate = Rate(road.shown);
    out << "backlog: " << events << " events, " << journalled << " journalled, " << road.shown.size() << " shown"
        << (done ? "" : " (time limit)") << "\n"
        << "  Server journals/s: " << qRound(journalRate) << ", the monitor shows/s: " << qRound(monitorRate)
        << ", shown / journalled: " << QString::number(monitorRate / std::max(1.0, journalRate), 'f', 2)
        << " (goal at least 0.95)\n";
    // What the window can show whatever Server's pace on this machine: as
    // many events as its queue holds, handed over at once.
    const int burstEvents = std::min(events, int(TEventQueue::Capacity));
    const std::vector<qint64> burst = road.showBurst(burstEvents);
    out << "  the window alone, " << burstEvents << " events handed over at once: " << burst.size() << " shown, "
        << qRound(Rate(burst)) << "/s\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home; // settings, data and caches of this run only, also Server's
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QApplication app(argc, argv);
    const int backlog = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTextStream out(stdout);
    PrepareEmbeddedFirebird();
    AppIndex = VistorAppIndex;
    InitApplication(nullptr, {}, nullptr);
    const QString server = QStringLiteral(SERVER_PROGRAM);
    try {
        steadyRoad(server, Path::Socket, out);
        steadyRoad(server, Path::EvIn, out);
        backlogRoad(server, backlog, out);
    } catch (const std::exception &error) {
        out << "swipe-to-monitor: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
