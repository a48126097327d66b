// The event road end to end against its ceiling.
//
// The road: the emulator on TCP with four panels holding a backlog of
// granted-card events, the Server's core taking them to the journal (each
// event's EVENTS and EVIN rows in one commit) and to a monitor on the socket.
// Each event is stamped when its commit is done and when the monitor
// receives it; the two stamps are paired by the event itself (object, day
// and milliseconds, and among a panel's events of one stamp by their
// number), not by their order of arrival.
//
// The ceiling: a bare loop over a second database built the same way, making
// the same writes per event (its EVIN row and its EVENTS row at the moment the
// road gave it, moved moments included, one commit per event) with
// statements prepared once: what the disk allows with nothing around it.
// Beside the two, an event's time on the road is split into its commit, the
// mark written before it and the rest (the transaction's start and inserts,
// the Server's own path, and the line's exchange where it does not run beside
// the commit), and the ceiling's into its start with the inserts and its
// commit: the rest beyond the ceiling's start and inserts is what the Server
// adds besides the mark. The databases and the core's marks are kept under
// TMPDIR.
//
// The steady road: one panel whose events fall due at 30 a second, each
// timed from the moment it falls due in the panel to the moment the monitor
// receives it (the panel's records are paired with the monitor's by their
// number: one panel, nothing lost, so the n-th received is the n-th due).
//
//   bench-event-road [events per panel] [--ask-ahead pays|always|never] [--throttle BAUD]
// events per panel: default 100 (a larger backlog stamps many events in one
// second); --ask-ahead: when a panel is asked for its next record while the
// last one commits (default pays: the Server's own choice); --throttle: the
// emulator imitates a serial line of that speed.
#include "AppState.h"
#include "CommonTime.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "MonitorLink.h"
#include "ProtocolHarness.h"
#include "RoadSite.h"
#include "ServerCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace {

constexpr int Panels = 4;
constexpr int SteadyRate = 30;       // events a second
constexpr int SteadyEvents = 300;
constexpr int SteadyStartInMs = 6000; // time to build the database and start the core before the first falls due
constexpr int RoadTimeoutMs = 600000;
// Once every event is committed, the monitor not receiving one for this long
// ends the road: the events it never got are named.
constexpr int MonitorSilenceMs = 10000;

struct RoadOptions
{
    int perPanel = 100;
    TPollCycle::TAskAhead askAhead = TPollCycle::TAskAhead::WhenItPays;
    int throttle = 0; // baud; 0: the emulator's own pace
};

using EventKey = std::tuple<int, int, int>; // object, day, milliseconds of the event
// The stamps of the events of one key, in the panel's order.
using Stamps = std::map<EventKey, std::vector<qint64>>;

const char *const JournalColumns = "D,T,PCARD,PUSER,PCOMPUTER,APPLICATION,EVENT,STATUS,POBJECT,PKEY,PALEVEL,PGLEVEL,"
                                   "COMMENTTYPE,COMMENT,PAZONEIN,PAZONEOUT,PVIDEO,PCARDTYPE,DFROM,DTO,PMAKET,LOBJECT";
constexpr int JournalColumnCount = 22;
const char *const LiveColumns = "D,T,EVENT,MISC,COMMENT";
constexpr int LiveColumnCount = 5;

std::vector<qint64> values(const Stamps &stamps)
{
    std::vector<qint64> out;
    for (const auto &entry : stamps)
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    return out;
}

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

size_t count(const Stamps &stamps)
{
    return values(stamps).size();
}

// Every row of a table's columns, in the order the road wrote them.
std::vector<QVariantList> readRows(FBDatabase &db, const QString &sql, int columns)
{
    std::vector<QVariantList> rows;
    FBTransaction transaction(&db, FBTransaction::readParams());
    transaction.start();
    FBStatement select(&db, &transaction);
    select.setSQL(sql);
    select.execute();
    while (select.fetch()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << (select.isNull(i) ? QVariant() : select.value(i));
        rows.push_back(row);
    }
    transaction.commit();
    return rows;
}

// What the bare loop spent an event on: the transaction's start with the
// two inserts (the engine writes its header page, synced, at each start),
// and the commit.
struct CeilingSplit
{
    double rate = 0;    // events a second
    double startMs = 0; // start and inserts
    double commitMs = 0;
};

// The bare loop: per event its live row and its journal row, one commit.
// computers: the road's COMPS rows, which its journal rows refer to.
CeilingSplit ceilingRate(const FBConnectParams &params, const std::vector<QVariantList> &computers,
                   const std::vector<QVariantList> &journal, const std::vector<QVariantList> &live)
{
    FBDatabase db;
    db.attach(params);
    FBTransaction transaction(&db);
    transaction.start();
    FBStatement copyComputer(&db, &transaction);
    copyComputer.setSQL(QStringLiteral("UPDATE OR INSERT INTO COMPS (ID, NAME, MODE) VALUES (?, ?, ?) MATCHING (ID)"));
    for (const QVariantList &computer : computers) {
        for (int c = 0; c < 3; ++c)
            copyComputer.setParam(c, computer[c]);
        copyComputer.execute();
    }
    transaction.commit();
    FBStatement insertJournal(&db, &transaction);
    insertJournal.setSQL(QStringLiteral("INSERT INTO EVENTS (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                             .arg(QString::fromLatin1(JournalColumns)));
    FBStatement insertLive(&db, &transaction);
    insertLive.setSQL(QStringLiteral("INSERT INTO EVIN (%1) VALUES (?,?,?,?,?)").arg(QString::fromLatin1(LiveColumns)));
    const size_t events = std::min(journal.size(), live.size());
    QElapsedTimer timer;
    timer.start();
    qint64 commitNs = 0;
    for (size_t i = 0; i < events; ++i) {
        transaction.start();
        for (int c = 0; c < LiveColumnCount; ++c)
            insertLive.setParam(c, live[i][c]);
        insertLive.execute();
        for (int c = 0; c < JournalColumnCount; ++c)
            insertJournal.setParam(c, journal[i][c]);
        insertJournal.execute();
        const qint64 inserted = timer.nsecsElapsed();
        transaction.commit();
        commitNs += timer.nsecsElapsed() - inserted;
    }
    const qint64 elapsedNs = std::max<qint64>(1, timer.nsecsElapsed());
    db.detach();
    const double nsPerEventMs = 1e6 * double(std::max<size_t>(1, events));
    return {double(events) * 1e9 / double(elapsedNs), double(elapsedNs - commitNs) / nsPerEventMs,
            double(commitNs) / nsPerEventMs};
}

// Where a journaled event's time on the line's thread goes, as far as the
// journal writer's hooks show it: the mark written before the commit (with
// the request for the next record it may start), and the commit (from the
// mark's end to the row reported written).
class CommitSplit
{
public:
    explicit CommitSplit(const QElapsedTimer &clock) : m_clock(clock) {}
    // Times the mark the core hooked before each journal commit.
    void Hook(TDM &dm)
    {
        dm.BeforeJournalCommit = [this, mark = dm.BeforeJournalCommit](const TJournalEvent &row,
                                                                       const QDateTime &moment) {
            const qint64 started = m_clock.nsecsElapsed();
            mark(row, moment);
            m_markedAt = m_clock.nsecsElapsed();
            if (row.event == 100)
                m_markNs += m_markedAt - started;
        };
    }
    void Written(const TJournalEvent &row)
    {
        if (row.event != 100)
            return;
        m_commitNs += m_clock.nsecsElapsed() - m_markedAt;
        ++m_events;
    }
    double MarkMs() const { return perEventMs(m_markNs); }
    double CommitMs() const { return perEventMs(m_commitNs); }

private:
    double perEventMs(qint64 ns) const { return m_events > 0 ? double(ns) / 1e6 / double(m_events) : 0.0; }

    const QElapsedTimer &m_clock;
    qint64 m_markedAt = 0;
    qint64 m_markNs = 0;
    qint64 m_commitNs = 0;
    int m_events = 0;
};

// The monitor in a thread of its own, as a monitor is a program of its own:
// a record is stamped when it arrives, not when the core's thread next lets
// the event loop read it. received runs in that thread.
class MonitorThread : public QThread
{
public:
    MonitorThread(quint16 port, std::function<void(const gardix::link::TEventData &)> received)
        : m_port(port), m_received(std::move(received))
    {
    }
    // Runs in the monitor's thread once the server told it its newest
    // number: a record the core takes from then on reaches the monitor.
    void SetReadyHook(std::function<void()> ready) { m_ready = std::move(ready); }

protected:
    void run() override
    {
        gardix::link::MonitorLink monitor;
        QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                         [this](const gardix::link::TEventData &record, const QString &, int) {
                             if (record.Event == 100)
                                 m_received(record);
                         });
        monitor.AddServerSocket(QStringLiteral("127.0.0.1"), m_port);
        monitor.setMonitoring(true);
        QTimer answered;
        QObject::connect(&answered, &QTimer::timeout, [&] {
            if (monitor.lastNumber(QStringLiteral("127.0.0.1"), m_port) == gardix::link::MaxInt)
                return;
            answered.stop();
            if (m_ready)
                m_ready();
        });
        answered.start(1);
        exec();
    }

private:
    quint16 m_port;
    std::function<void(const gardix::link::TEventData &)> m_received;
    std::function<void()> m_ready;
};

// Runs the Server's core on dm until the monitor has received `events`
// granted-card records, or all of them are committed and the monitor has
// been silent for MonitorSilenceMs (or the time limit passed), handing each
// to received in the monitor's thread. committed: how many are in the journal;
// split, when given, times the marks.
void runRoad(TDM &dm, int events, TPollCycle::TAskAhead askAhead, const std::function<int()> &committed,
             const std::function<void(const gardix::link::TEventData &)> &received, CommitSplit *split = nullptr)
{
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1; // hosted: no start and end rows
    line.socketOn = true;
    TServerCore core(dm, line);
    core.Cycle().SetAskAhead(askAhead);
    if (split)
        split->Hook(dm);
    QEventLoop loop;
    QTimer::singleShot(RoadTimeoutMs, &loop, &QEventLoop::quit);
    core.Start();
    // A monitor starts from the newest record a server holds when it first
    // asks: the core waits for that answer, or its first records would be
    // older than the monitor.
    core.SetPaused(true);
    std::atomic<int> count = 0;
    MonitorThread monitor(core.MonitorPort(), [&](const gardix::link::TEventData &record) {
        received(record);
        if (++count == events)
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    monitor.SetReadyHook([&] { QMetaObject::invokeMethod(&loop, [&core] { core.SetPaused(false); }, Qt::QueuedConnection); });
    QTimer silence;
    int countBefore = -1;
    QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
        if (committed() >= events && count == countBefore)
            loop.quit();
        countBefore = count;
    });
    silence.start(MonitorSilenceMs);
    monitor.start();
    loop.exec();
    monitor.quit();
    monitor.wait();
    core.Stop();
}

// The core's event marks beside the road's database, on the same disk, and
// new with it: marks of an earlier run would name records of its panels.
void keepMarksUnder(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
}

// The emulator's line: TCP, at its own pace or throttled to a serial line's.
std::vector<std::string> emulatorLine(const RoadOptions &options)
{
    std::vector<std::string> args{"--tcp", "0", "--line", "2"};
    if (options.throttle > 0)
        args.insert(args.end(), {"--throttle", std::to_string(options.throttle)});
    return args;
}

// The backlog road: the core's throughput against the bare loop's.
void backlogRoad(const RoadOptions &options, QTextStream &out)
{
    const int perPanel = options.perPanel;
    const int total = perPanel * Panels;
    std::vector<std::string> args = emulatorLine(options);
    for (int p = 1; p <= Panels; ++p)
        for (const std::string &arg : {std::string("--panel"), std::to_string(p) + ":0", std::string("--generate"),
                                       std::to_string(p) + ":" + std::to_string(perPanel)})
            args.push_back(arg);
    gardix::testing::EmulatorProcess emulator(args);

    QTemporaryDir dir;
    keepMarksUnder(dir);
    const quint16 monitorPort = FreePort();
    const FBConnectParams road = CreateRoadDatabase(dir.path() + QStringLiteral("/road.gdb"), Panels,
                                                emulator.tcpPort(), monitorPort);
    const FBConnectParams bare = CreateRoadDatabase(dir.path() + QStringLiteral("/bare.gdb"), Panels,
                                                emulator.tcpPort(), monitorPort);
    TDM dm;
    dm.Connect(road);
    QElapsedTimer clock;
    Stamps committed, received;
    CommitSplit split(clock);
    // The events by the moment of their journal row, which the monitor's records carry.
    std::map<EventKey, size_t> journaledAt;
    int receivedCount = 0;
    int moved = 0;
    // After the commit: the journal writer reports each row it committed.
    dm.OnEventWritten = [&](const TJournalEvent &row, const QDateTime &moment) {
        split.Written(row);
        if (row.event != 100)
            return;
        committed[{row.pObject.toInt(), GetDayNumber(row.moment.date()), GetMilliseconds(row.moment.time())}]
            .push_back(clock.nsecsElapsed() / 1000);
        moved += moment != row.moment ? 1 : 0;
        ++journaledAt[{row.pObject.toInt(), GetDayNumber(moment.date()), GetMilliseconds(moment.time())}];
    };
    clock.start();
    const auto committedCount = [&] { return int(count(committed)); };
    runRoad(dm, total, options.askAhead, committedCount, [&](const gardix::link::TEventData &record) {
        received[{int(record.PObject), int(record.D), int(record.T)}].push_back(clock.nsecsElapsed() / 1000);
        ++receivedCount;
    }, &split);

    std::vector<qint64> latency;
    for (const auto &[key, at] : received)
        if (auto found = committed.find(key); found != committed.end())
            for (size_t i = 0; i < std::min(at.size(), found->second.size()); ++i)
                latency.push_back(at[i] - found->second[i]);
    for (const auto &[key, rows] : journaledAt) {
        const auto got = received.find(key);
        const size_t missing = rows - std::min(rows, got != received.end() ? got->second.size() : 0);
        if (missing > 0)
            out << "never at the monitor:                object " << std::get<0>(key) << ", day " << std::get<1>(key)
                << ", ms " << std::get<2>(key) << " (" << missing << " of " << rows << " of that journal moment)\n";
    }
    const double journalRate = Rate(values(committed));
    const std::vector<QVariantList> journal =
        readRows(dm.Database, QStringLiteral("SELECT %1 FROM EVENTS WHERE EVENT = 100 ORDER BY D, T")
                                  .arg(QString::fromLatin1(JournalColumns)), JournalColumnCount);
    const std::vector<QVariantList> live =
        readRows(dm.Database, QStringLiteral("SELECT %1 FROM EVIN WHERE EVENT = 100 ORDER BY ID")
                                  .arg(QString::fromLatin1(LiveColumns)), LiveColumnCount);
    const std::vector<QVariantList> computers =
        readRows(dm.Database, QStringLiteral("SELECT ID, NAME, MODE FROM COMPS"), 3);
    dm.Disconnect();
    const CeilingSplit bareLoop = ceilingRate(bare, computers, journal, live);
    const double ceiling = bareLoop.rate;
    const double roadMs = 1000.0 / journalRate;
    const double restMs = roadMs - split.CommitMs() - split.MarkMs();
    out << "events:                              " << total << " (" << Panels << " panels, tick " << RoadTickMs
        << " ms), " << count(committed) << " committed, " << receivedCount << " at the monitor, " << moved
        << " at a moved moment\n"
        << "road, committed events/s:            " << qRound(journalRate) << "\n"
        << "road, events at the monitor/s:       " << qRound(Rate(values(received))) << "\n"
        << "commit to monitor, ms:               p50 " << Percentile(latency, 0.5) / 1000.0 << ", p99 "
        << Percentile(latency, 0.99) / 1000.0 << " (" << latency.size() << " paired)\n"
        << "ceiling (bare EVIN+EVENTS commits)/s: " << qRound(ceiling) << "\n"
        << "road / ceiling:                      " << QString::number(journalRate / ceiling, 'f', 2)
        << " (goal at least 0.90)\n"
        << "an event, ms:                        road " << ms(roadMs) << " (commit " << ms(split.CommitMs())
        << ", mark before it " << ms(split.MarkMs()) << ", the rest " << ms(restMs) << "), ceiling "
        << ms(1000.0 / ceiling) << " (start and inserts " << ms(bareLoop.startMs) << ", commit "
        << ms(bareLoop.commitMs) << ")\n"
        << "the rest beyond the ceiling's start and inserts, ms: " << ms(restMs - bareLoop.startMs) << "\n";
    out.flush();
}

// The steady road: from the moment an event falls due in the panel to the
// moment the monitor receives it.
void steadyRoad(const RoadOptions &options, QTextStream &out)
{
    const qint64 fromMs = SteadyNowUs() / 1000 + SteadyStartInMs;
    std::vector<std::string> args = emulatorLine(options);
    args.insert(args.end(), {"--panel", "1:0", "--generate", "1:" + std::to_string(SteadyEvents), "--steady",
                             std::to_string(SteadyRate) + ":" + std::to_string(fromMs)});
    gardix::testing::EmulatorProcess emulator(args);
    QTemporaryDir dir;
    keepMarksUnder(dir);
    TDM dm;
    dm.Connect(CreateRoadDatabase(dir.path() + QStringLiteral("/steady.gdb"), 1, emulator.tcpPort(), FreePort()));
    std::vector<qint64> received;
    int committed = 0;
    dm.OnEventWritten = [&committed](const TJournalEvent &row, const QDateTime &) { committed += row.event == 100; };
    runRoad(dm, SteadyEvents, options.askAhead, [&committed] { return committed; },
            [&](const gardix::link::TEventData &) { received.push_back(SteadyNowUs()); });
    dm.Disconnect();

    // The emulator's period in whole nanoseconds, as it counts it.
    const qint64 periodNs = 1000000000LL / SteadyRate;
    std::vector<qint64> latency;
    for (size_t i = 0; i < received.size(); ++i)
        latency.push_back(received[i] - (fromMs * 1000 + qint64(i) * periodNs / 1000));
    out << "steady road:                         " << SteadyEvents << " events at " << SteadyRate
        << "/s on one panel, " << received.size() << " at the monitor\n"
        << "panel's event to monitor, ms:        p50 " << Percentile(latency, 0.5) / 1000.0 << ", p99 "
        << Percentile(latency, 0.99) / 1000.0 << ", max " << Percentile(latency, 1.0) / 1000.0
        << " (goal p99 at most " << RoadTickMs + 20 << ": one polling interval and 20)\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    RoadOptions options;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (arguments[i] == QLatin1String("--ask-ahead")) {
            options.askAhead = value == QLatin1String("always") ? TPollCycle::TAskAhead::Always
                               : value == QLatin1String("never") ? TPollCycle::TAskAhead::Never
                                                                 : TPollCycle::TAskAhead::WhenItPays;
            ++i;
        } else if (arguments[i] == QLatin1String("--throttle")) {
            options.throttle = value.toInt();
            ++i;
        } else {
            options.perPanel = arguments[i].toInt();
        }
    }
    QTextStream out(stdout);
    PrepareEmbeddedFirebird();
    AppIndex = ServerAppIndex;
    backlogRoad(options, out);
    steadyRoad(options, out);
    return 0;
}
