// The Server process killed in the middle of a burst of events and started
// again: every event of the controller is journaled once, none lost.
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace gardix::testing;

namespace {

constexpr int Burst = 400;

} // namespace

TEST(ServerKill, NoEventLostOrDuplicatedAcrossAKill)
{
    TemplateDatabase::ensureApplication();
    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorProcess emulator({"--tcp", "0", "--line", "2", "--panel", "1:0", "--generate", "1:" + std::to_string(Burst)});
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    SeedLineSite(db, emulator.tcpPort(), probe.serverPort(), 20);
    const auto granted = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100")).toInt(); };
    const QStringList arguments{QStringLiteral("-D") + db.path(), QStringLiteral("-k1")};

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(GARDIX_SERVER_PROGRAM), arguments);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return granted() >= Burst / 4; }, 60000));
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    const int beforeRestart = granted();
    ASSERT_LT(beforeRestart, Burst) << "the kill came too late to test anything";

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(GARDIX_SERVER_PROGRAM), arguments);
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return granted() >= Burst; }, 60000)) << granted();
    QThread::msleep(1000); // a duplicate would come right after the last event
    EXPECT_EQ(granted(), Burst);
    second.terminate();
    EXPECT_TRUE(second.waitForFinished(20000));
}
