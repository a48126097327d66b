// Events per second from the controller to the committed journal row and to
// a monitor on the socket, the latency from the journal commit to the
// monitor (p50, p99), and the ceiling: a bare loop that makes the same
// database writes per event (the EVENTS row with its triggers, the EVIN
// row, each committed as the recorder commits them).
//   bench-event-road [events per panel]   (default 100; a larger backlog stamps many events in one second)
#include "AppState.h"
#include "CommonTime.h"
#include "DM.h"
#include "EmbeddedFirebird.h"
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "MonitorLink.h"
#include "ProtocolHarness.h"
#include "SchemaScripts.h"
#include "ServerCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int Panels = 4;
constexpr int TickMs = 20;
constexpr int Loopback = 127 | 1 << 24;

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

double percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))]);
}

// The same writes per event as the recorder makes, without anything around them.
double ceilingRate(TDM &dm, int events)
{
    QElapsedTimer timer;
    timer.start();
    QDateTime moment = QDateTime::currentDateTime().addDays(1);
    for (int i = 0; i < events; ++i) {
        TJournalEvent row;
        row.event = 100;
        row.commentType = 71;
        row.pObject = 101 + i % Panels;
        row.pAZoneIn = 1;
        row.moment = moment;
        row.lObject = QStringLiteral("Door");
        moment = dm.AddEvent(row).addMSecs(1);
        dm.InEvent(GetDayNumber(moment.date()), GetMilliseconds(moment.time()), 100, 71,
                   QStringLiteral("100|71|Door"));
    }
    return events * 1000.0 / double(std::max<qint64>(1, timer.elapsed()));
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
    FBConnectParams params;
    params.path = dir.path() + QStringLiteral("/bench.gdb");
    params.user = QStringLiteral("SYSDBA");
    {
        FBDatabase db;
        CreateGardixDatabase(db, params);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        seedSite(db, emulator.tcpPort(), probe.serverPort());
        db.detach();
    }
    TDM dm;
    dm.Connect(params);
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1;
    line.socketOn = true;
    TServerCore core(dm, line);

    QElapsedTimer clock;
    std::vector<qint64> committed, received;
    core.Recorder().SetEventProcessedHook([&] { committed.push_back(clock.nsecsElapsed() / 1000); });
    gardix::link::MonitorLink monitor;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) {
                         if (record.Event == 100)
                             received.push_back(clock.nsecsElapsed() / 1000);
                     });
    clock.start();
    core.Start();
    monitor.AddServerSocket(QStringLiteral("127.0.0.1"), core.MonitorPort());
    monitor.setMonitoring(true);
    while (int(received.size()) < total && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    core.Stop();

    const auto rate = [](const std::vector<qint64> &stamps) {
        return stamps.size() < 2 ? 0.0 : (stamps.size() - 1) * 1e6 / double(stamps.back() - stamps.front());
    };
    std::vector<qint64> latency;
    for (size_t i = 0; i < std::min(committed.size(), received.size()); ++i)
        latency.push_back(received[i] - committed[i]);
    const double journalRate = rate(committed);
    const double ceiling = ceilingRate(dm, total);
    out << "events:                          " << total << " (" << Panels << " panels, tick " << TickMs << " ms)\n"
        << "controller to journal, events/s: " << qRound(journalRate) << "\n"
        << "controller to socket, events/s:  " << qRound(rate(received)) << "\n"
        << "journal to socket latency, ms:   p50 " << percentile(latency, 0.5) / 1000.0 << ", p99 "
        << percentile(latency, 0.99) / 1000.0 << "\n"
        << "ceiling (bare writes), events/s: " << qRound(ceiling) << "\n"
        << "ratio to the ceiling:            " << QString::number(journalRate / ceiling, 'f', 2) << "\n";
    dm.Disconnect();
    return 0;
}
