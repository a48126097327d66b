// A controller that stalls in the middle of a burst of events and then
// answers the requests that piled up, late: every event is journaled once.
#include "LineSite.h"
#include "PrivateSettings.h"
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

struct StallCase
{
    const char *what;
    std::vector<std::string> fault;
};

void PrintTo(const StallCase &c, std::ostream *out) { *out << c.what; }

class ServerStall : public ::testing::TestWithParam<StallCase>
{
};

TEST_P(ServerStall, EveryEventIsJournaledOnce)
{
    TemplateDatabase::ensureApplication();
    PrivateSettings settings;
    TemplateDatabase db;
    // Answers paced like a 9600 bit/s line, so that late ones trickle in
    // among the requests that follow, as they do on a real line.
    std::vector<std::string> arguments{"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "9600",
                                       "--generate", "1:" + std::to_string(Burst)};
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
    EXPECT_TRUE(waitUntil([&] { return granted() >= Burst; }, 60000)) << granted();
    QThread::msleep(1000); // a duplicate would come right after the last event
    EXPECT_EQ(granted(), Burst);
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(20000));
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerStall,
                         ::testing::Values(StallCase{"stall", {"--stall", "20:15"}},
                                           StallCase{"replay", {"--replay", "7"}}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
