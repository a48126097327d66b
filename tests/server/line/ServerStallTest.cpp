// A controller that stalls in the middle of a burst of events and then
// answers the requests that piled up, late, a line that echoes old answers,
// and slow or noisy lines: every event is journaled once, and a slow line
// drains within its own time and the time-outs of its failed tries.
#include "LineSite.h"
#include "PrivateSettings.h"
#include "DeviceConstants.h"
#include "ProtocolHarness.h"

#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace gardix::testing;

namespace {

constexpr int Burst = 150;
constexpr int SlowBurst = 20;

struct StallCase
{
    const char *what;
    std::vector<std::string> fault;
    int burst = Burst;
    // From the first event journaled to the last: the line's own pace, the
    // time-outs of its failed tries and the room a loaded machine needs. The
    // start before it is no promise of the line's.
    int drainMs = 60000;
};

void PrintTo(const StallCase &c, std::ostream *out) { *out << c.what; }

class ServerStall : public ::testing::TestWithParam<StallCase>
{
};

TEST_P(ServerStall, EveryEventIsJournaledOnce)
{
    PrivateSettings settings;
    TemplateDatabase db;
    // Answers paced like a 9600 bit/s line, so that late ones trickle in
    // among the requests that follow, as they do on a real line.
    std::vector<std::string> arguments{"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "9600",
                                       "--generate", "1:" + std::to_string(GetParam().burst)};
    arguments.insert(arguments.end(), GetParam().fault.begin(), GetParam().fault.end());
    EmulatorProcess emulator(arguments);
    QTcpServer monitor;
    monitor.listen(QHostAddress::LocalHost, 0);
    SeedLineSite(db, emulator.tcpPort(), monitor.serverPort(), 20);
    const auto granted = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100")).toInt(); };

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    const int burst = GetParam().burst;
    ASSERT_TRUE(waitUntil([&] { return granted() > 0; }, 60000)) << "the first event is journaled";
    EXPECT_TRUE(waitUntil([&] { return granted() >= burst; }, GetParam().drainMs)) << granted();
    QThread::msleep(1000); // a duplicate would come right after the last event
    EXPECT_EQ(granted(), burst);
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(20000));
}

// A panel whose every answer carries another device's address fails each
// try as soon as its answer is in: the other panel of its line is polled
// meanwhile and its events are journaled without waiting on it.
TEST(ServerLineFaults, APanelAnsweringFromAWrongAddressHoldsUpNoOther)
{
    constexpr int Events = 20;
    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorProcess emulator({"--tcp", "0", "--line", "2", "--panel", "1:0", "--panel", "2:0", "--throttle", "9600",
                              "--answer-as", "1:3", "--generate", "2:" + std::to_string(Events)});
    QTcpServer monitor;
    monitor.listen(QHostAddress::LocalHost, 0);
    SeedLineSite(db, emulator.tcpPort(), monitor.serverPort(), 20);
    db.run({QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3, PAR9) "
                           "VALUES (11, 1, 'Exit', 0, 2, 0, %1)")
                .arg(emulator.tcpPort()),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (101, 11, 'Door 2', 1, 0)")});
    const auto granted = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100 AND POBJECT = 101")).toInt();
    };

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    // The wrong panel's ten tries of 1000 ms would take far longer.
    EXPECT_TRUE(waitUntil([&] { return granted() >= Events; }, 15000)) << granted();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(20000));
}

// A panel configured on the line that is not there is given up and tried
// again at the line's refresh pace; the panel that answers is initialised
// once, at the start, not again at every try of the absent one.
TEST(ServerLineFaults, AnAbsentPanelLeavesTheOthersInitialisedOnce)
{
    constexpr int AbsentTries = 5;
    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorTrace trace;
    EmulatorProcess emulator(trace.with({"--tcp", "0", "--line", "2", "--panel", "1:0"}));
    QTcpServer monitor;
    monitor.listen(QHostAddress::LocalHost, 0);
    SeedLineSite(db, emulator.tcpPort(), monitor.serverPort(), 20);
    // As the configurator adds it: no port of its own, nobody at address 3.
    db.run({QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (11, 1, 'Absent', 0, 3)")});
    const auto clockSets = [&] {
        int n = 0;
        for (const TracedRequest &r : trace.requests())
            n += r.address == 1 && r.command == gardix::device::CmdSetClock ? 1 : 0;
        return n;
    };

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray log;
    const auto logged = [&](const QString &text) {
        log += server.readAllStandardError();
        return int(log.count(text.toUtf8()));
    };
    // The absent panel's tries, at the line's refresh pace.
    EXPECT_TRUE(waitUntil([&] { return logged(QStringLiteral("Проверка панели Absent")) >= AbsentTries; }, 60000))
        << log.toStdString();
    EXPECT_EQ(logged(QStringLiteral("Инициализация: Entrance")), 1) << "the answering panel initialised again";
    EXPECT_EQ(clockSets(), 1) << "the answering panel's clock set again";
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(20000));
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerStall,
                         ::testing::Values(StallCase{"stall", {"--stall", "20:15"}},
                                           StallCase{"replay", {"--replay", "7"}},
                                           // Old answers echoed at random, one request in ten.
                                           StallCase{"randomreplay", {"--replay-random", "10"}, 2 * Burst},
                                           // A slow line drains at its own pace: 24 bytes an event
                                           // at 600 bit/s are 0.4 s, 8 s for the burst; each answer
                                           // cut short costs one try's time-out (1 s) and the event
                                           // read again. Each with three times the room.
                                           StallCase{"slow", {"--throttle", "600"}, SlowBurst, 3 * 8000},
                                           StallCase{"noisy", {"--throttle", "600", "--truncate-every", "10"},
                                                     SlowBurst, 3 * (8000 + 3 * 1400)}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
