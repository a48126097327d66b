// The event road under a flood of refused commands.
//
// One panel of the controller emulator on TCP whose granted-card events
// fall due at 30 a second; the Server's core takes them to the journal. Each
// event is timed from the moment it falls due in the panel (the emulator and
// this process share the machine's steady clock) to the moment its journal
// row is committed. The run is made twice: once alone, once while another
// connection writes a flood of command rows that no user may give (EVOUT 11,
// reading the panels, INFO 0: nobody), committed together as the first
// event falls due. The flood's own drain is timed too: from its commit to
// the journal row of its last refusal.
//
//   bench-command-flood [rows]   (default 20000)
#include "AppState.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "ProtocolHarness.h"
#include "RoadSite.h"
#include "ServerCore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <thread>
#include <vector>

namespace {

constexpr int SteadyRate = 30;        // events a second
constexpr int SteadyEvents = 300;
constexpr int SteadyStartInMs = 3000; // time to start the emulator and the core
constexpr int RunTimeoutMs = 600000;
constexpr int RefusalEvent = 8;

struct TRun
{
    std::vector<qint64> latencyUs; // per event, due to committed
    int refused = 0;
    qint64 drainMs = 0;            // flood committed to its last refusal journaled
};

// Writes the flood in one transaction from a connection of its own, once
// the moment comes; returns the moment of its commit (steady microseconds).
qint64 writeFlood(const FBConnectParams &params, int rows, qint64 atUs)
{
    while (SteadyNowUs() < atUs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FBDatabase db;
    db.attach(params);
    FBTransaction transaction(&db);
    transaction.start();
    transaction.executeImmediate(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                                "INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (11, 0, 0, -1); "
                                                "I = I + 1; END END")
                                     .arg(rows));
    transaction.commit();
    const qint64 committed = SteadyNowUs();
    db.detach();
    return committed;
}

TRun runRoad(int floodRows)
{
    // The database first, however long a busy machine takes to build it:
    // the events fall due from the moment the emulator starts.
    QTemporaryDir dir;
    const quint16 emulatorPort = FreePort();
    const FBConnectParams params =
        CreateRoadDatabase(dir.path() + QStringLiteral("/flood.gdb"), 1, emulatorPort, FreePort());
    const qint64 fromMs = SteadyNowUs() / 1000 + SteadyStartInMs;
    gardix::testing::EmulatorProcess emulator(
        {"--tcp", std::to_string(emulatorPort), "--line", "2", "--panel", "1:0", "--generate",
         "1:" + std::to_string(SteadyEvents), "--steady", std::to_string(SteadyRate) + ":" + std::to_string(fromMs)});
    TDM dm;
    dm.Connect(params);
    std::vector<qint64> committed;
    qint64 lastRefusalUs = 0;
    TRun run;
    dm.OnEventWritten = [&](const TJournalEvent &row, const QDateTime &) {
        if (row.event == 100)
            committed.push_back(SteadyNowUs());
        else if (row.event == RefusalEvent) {
            // A row stands for the refused rows of one user and command in a pass.
            static const QRegularExpression rows(QStringLiteral("строк очереди: (\\d+)"));
            const QRegularExpressionMatch counted = rows.match(row.comment.toString());
            run.refused += counted.hasMatch() ? counted.captured(1).toInt() : 1;
            lastRefusalUs = SteadyNowUs();
        }
    };
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1; // hosted: no start and end rows
    TServerCore core(dm, line);
    core.Start();
    qint64 floodCommittedUs = 0;
    std::thread flood;
    if (floodRows > 0)
        flood = std::thread([&] { floodCommittedUs = writeFlood(params, floodRows, fromMs * 1000); });
    QEventLoop loop;
    QTimer::singleShot(RunTimeoutMs, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (int(committed.size()) >= SteadyEvents && run.refused >= floodRows)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    if (flood.joinable())
        flood.join();
    core.Stop();
    dm.Disconnect();

    // The emulator's period in whole nanoseconds, as it counts it.
    const qint64 periodNs = 1000000000LL / SteadyRate;
    for (size_t i = 0; i < committed.size(); ++i)
        run.latencyUs.push_back(committed[i] - (fromMs * 1000 + qint64(i) * periodNs / 1000));
    if (floodRows > 0 && lastRefusalUs > 0)
        run.drainMs = (lastRefusalUs - floodCommittedUs) / 1000;
    return run;
}

QString ms(double us)
{
    return QString::number(us / 1000.0, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int floodRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTextStream out(stdout);
    PrepareEmbeddedFirebird();
    AppIndex = ServerAppIndex;
    // Two rounds, so that the first start of the engine and a busy machine
    // show as the difference between the rounds rather than as the flood's.
    for (int round = 1; round <= 2; ++round) {
        const TRun alone = runRoad(0);
        const TRun flooded = runRoad(floodRows);
        const double p99Alone = Percentile(alone.latencyUs, 0.99);
        const double p99Flooded = Percentile(flooded.latencyUs, 0.99);
        out << "round " << round << "\n"
            << "events:                          " << SteadyEvents << " at " << SteadyRate << "/s on one panel (tick "
            << RoadTickMs << " ms); committed " << alone.latencyUs.size() << " alone, " << flooded.latencyUs.size()
            << " flooded\n"
            << "flood:                           " << floodRows << " refused command rows, " << flooded.refused
            << " refusals journaled, drained in " << flooded.drainMs << " ms\n"
            << "due to journal, ms, alone:       p50 " << ms(Percentile(alone.latencyUs, 0.5)) << ", p99 "
            << ms(p99Alone) << ", max " << ms(Percentile(alone.latencyUs, 1.0)) << "\n"
            << "due to journal, ms, flooded:     p50 " << ms(Percentile(flooded.latencyUs, 0.5)) << ", p99 "
            << ms(p99Flooded) << ", max " << ms(Percentile(flooded.latencyUs, 1.0)) << "\n"
            << "flooded p99 / alone p99:         "
            << QString::number(p99Alone > 0 ? p99Flooded / p99Alone : 0.0, 'f', 2) << " (goal at most 2.00)\n";
        out.flush();
    }
    return 0;
}
