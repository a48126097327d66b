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
//
//   bench-event-road [events per panel]   (default 100; a larger backlog stamps many events in one second)
#include "AppState.h"
#include "CommonTime.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "MonitorLink.h"
#include "ProtocolHarness.h"
#include "SchemaScripts.h"
#include "ServerCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

constexpr int Panels = 4;
constexpr int TickMs = 20;
constexpr int Loopback = 127 | 1 << 24;
constexpr int RoadTimeoutMs = 600000;

using EventKey = std::tuple<int, int, int>; // object, day, milliseconds of the event
// The stamps of the events of one key, in the panel's order.
using Stamps = std::map<EventKey, std::vector<qint64>>;

const char *const JournalColumns = "D,T,PCARD,PUSER,PCOMPUTER,APPLICATION,EVENT,STATUS,POBJECT,PKEY,PALEVEL,PGLEVEL,"
                                   "COMMENTTYPE,COMMENT,PAZONEIN,PAZONEOUT,PVIDEO,PCARDTYPE,DFROM,DTO,PMAKET,LOBJECT";
constexpr int JournalColumnCount = 22;
const char *const LiveColumns = "D,T,EVENT,MISC,COMMENT";
constexpr int LiveColumnCount = 5;

void seedSite(FBDatabase &db, int emulatorPort, int monitorPort)
{
    FBTransaction transaction(&db);
    transaction.start();
    transaction.executeImmediate(QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"));
    transaction.executeImmediate(
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR6, PAR7, PAR9, PAR11) "
                       "VALUES (1, 'Main', 2, %1, %2, 0, %3, %4)")
            .arg(TickMs)
            .arg(Loopback)
            .arg(emulatorPort)
            .arg(monitorPort));
    transaction.executeImmediate(QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (1, 'Hall')"));
    for (int p = 1; p <= Panels; ++p) {
        transaction.executeImmediate(QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3, PAR9) "
                                                    "VALUES (%1, 1, 'Panel %2', 0, %2, 0, %3)")
                                         .arg(10 + p)
                                         .arg(p)
                                         .arg(emulatorPort));
        transaction.executeImmediate(QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) "
                                                    "VALUES (%1, %2, 'Door %3', 1, 0)")
                                         .arg(100 + p)
                                         .arg(10 + p)
                                         .arg(p));
        transaction.executeImmediate(QStringLiteral("INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (%1, 1)").arg(100 + p));
    }
    transaction.commit();
}

FBConnectParams createDatabase(const QString &path, int emulatorPort, int monitorPort)
{
    FBConnectParams params;
    params.path = path;
    params.user = QStringLiteral("SYSDBA");
    FBDatabase db;
    CreateGardixDatabase(db, params);
    seedSite(db, emulatorPort, monitorPort);
    db.detach();
    return params;
}

double percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))]);
}

// Events per second over the span of the stamps.
double rate(std::vector<qint64> stamps)
{
    if (stamps.size() < 2)
        return 0.0;
    std::sort(stamps.begin(), stamps.end());
    return double(stamps.size() - 1) * 1e6 / double(std::max<qint64>(1, stamps.back() - stamps.front()));
}

std::vector<qint64> values(const Stamps &stamps)
{
    std::vector<qint64> out;
    for (const auto &entry : stamps)
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    return out;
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

// The computers the road's data module registered: its journal rows name them.
void copyComputers(FBDatabase &db, const std::vector<QVariantList> &computers)
{
    FBTransaction transaction(&db);
    transaction.start();
    FBStatement insert(&db, &transaction);
    insert.setSQL(QStringLiteral("INSERT INTO COMPS (ID, NAME) VALUES (?, ?)"));
    for (const QVariantList &computer : computers) {
        insert.setParam(0, computer[0]);
        insert.setParam(1, computer[1]);
        insert.execute();
    }
    transaction.commit();
}

// The bare loop: per event its live row and its journal row, one commit.
double ceilingRate(const FBConnectParams &params, const std::vector<QVariantList> &computers,
                   const std::vector<QVariantList> &journal, const std::vector<QVariantList> &live)
{
    FBDatabase db;
    db.attach(params);
    copyComputers(db, computers);
    FBTransaction transaction(&db);
    FBStatement insertJournal(&db, &transaction);
    insertJournal.setSQL(QStringLiteral("INSERT INTO EVENTS (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                             .arg(QString::fromLatin1(JournalColumns)));
    FBStatement insertLive(&db, &transaction);
    insertLive.setSQL(QStringLiteral("INSERT INTO EVIN (%1) VALUES (?,?,?,?,?)").arg(QString::fromLatin1(LiveColumns)));
    const size_t events = std::min(journal.size(), live.size());
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < events; ++i) {
        transaction.start();
        for (int c = 0; c < LiveColumnCount; ++c)
            insertLive.setParam(c, live[i][c]);
        insertLive.execute();
        for (int c = 0; c < JournalColumnCount; ++c)
            insertJournal.setParam(c, journal[i][c]);
        insertJournal.execute();
        transaction.commit();
    }
    const qint64 elapsed = std::max<qint64>(1, timer.elapsed());
    db.detach();
    return double(events) * 1000.0 / double(elapsed);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int perPanel = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    const int total = perPanel * Panels;
    QTextStream out(stdout);
    PrepareEmbeddedFirebird();
    AppIndex = ServerAppIndex;

    std::vector<std::string> args{"--tcp", "0", "--line", "2"};
    for (int p = 1; p <= Panels; ++p)
        for (const std::string &arg : {std::string("--panel"), std::to_string(p) + ":0", std::string("--generate"),
                                       std::to_string(p) + ":" + std::to_string(perPanel)})
            args.push_back(arg);
    gardix::testing::EmulatorProcess emulator(args);

    QTemporaryDir dir;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const FBConnectParams road = createDatabase(dir.path() + QStringLiteral("/road.gdb"), emulator.tcpPort(),
                                                probe.serverPort());
    const FBConnectParams bare = createDatabase(dir.path() + QStringLiteral("/bare.gdb"), emulator.tcpPort(),
                                                probe.serverPort());
    TDM dm;
    dm.Connect(road);
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1;
    line.socketOn = true;
    TServerCore core(dm, line);

    QElapsedTimer clock;
    Stamps committed, received;
    int receivedCount = 0;
    int moved = 0;
    // After the commit: the journal writer reports each row it committed.
    dm.OnEventWritten = [&](const TJournalEvent &row, const QDateTime &moment) {
        if (row.event != 100)
            return;
        committed[{row.pObject.toInt(), GetDayNumber(row.moment.date()), GetMilliseconds(row.moment.time())}]
            .push_back(clock.nsecsElapsed() / 1000);
        moved += moment != row.moment ? 1 : 0;
    };
    QEventLoop loop;
    gardix::link::MonitorLink monitor;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) {
                         if (record.Event != 100)
                             return;
                         received[{int(record.PObject), int(record.D), int(record.T)}].push_back(
                             clock.nsecsElapsed() / 1000);
                         if (++receivedCount >= total)
                             loop.quit();
                     });
    QTimer::singleShot(RoadTimeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    core.Start();
    monitor.AddServerSocket(QStringLiteral("127.0.0.1"), core.MonitorPort());
    monitor.setMonitoring(true);
    loop.exec();
    core.Stop();

    std::vector<qint64> latency;
    for (const auto &[key, at] : received)
        if (auto found = committed.find(key); found != committed.end())
            for (size_t i = 0; i < std::min(at.size(), found->second.size()); ++i)
                latency.push_back(at[i] - found->second[i]);
    const double journalRate = rate(values(committed));
    const std::vector<QVariantList> journal =
        readRows(dm.Database, QStringLiteral("SELECT %1 FROM EVENTS WHERE EVENT = 100 ORDER BY D, T")
                                  .arg(QString::fromLatin1(JournalColumns)), JournalColumnCount);
    const std::vector<QVariantList> live =
        readRows(dm.Database, QStringLiteral("SELECT %1 FROM EVIN WHERE EVENT = 100 ORDER BY ID")
                                  .arg(QString::fromLatin1(LiveColumns)), LiveColumnCount);
    const std::vector<QVariantList> computers =
        readRows(dm.Database, QStringLiteral("SELECT ID, NAME FROM COMPS WHERE ID > 0"), 2);
    dm.Disconnect();
    const double ceiling = ceilingRate(bare, computers, journal, live);
    out << "events:                              " << total << " (" << Panels << " panels, tick " << TickMs
        << " ms), " << count(committed) << " committed, " << receivedCount << " at the monitor, " << moved
        << " at a moved moment\n"
        << "road, committed events/s:            " << qRound(journalRate) << "\n"
        << "road, events at the monitor/s:       " << qRound(rate(values(received))) << "\n"
        << "commit to monitor, ms:               p50 " << percentile(latency, 0.5) / 1000.0 << ", p99 "
        << percentile(latency, 0.99) / 1000.0 << " (" << latency.size() << " paired)\n"
        << "ceiling (bare EVIN+EVENTS commits)/s: " << qRound(ceiling) << "\n"
        << "road / ceiling:                      " << QString::number(journalRate / ceiling, 'f', 2) << "\n";
    return 0;
}
