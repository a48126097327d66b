// The Server with its database on a disk that fills up during a burst of
// events: it stops polling instead of ending, confirms to the panel nothing
// that is not in the journal, and once room is made it says in the journal
// how long it stood still and journals every event once, by itself.
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "SmallFileSystem.h"

#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace gardix::testing;

namespace {

constexpr int Burst = 2000, PerSecond = 50;
constexpr int Granted = 100, SystemEvent = 126, DiskFullComment = 200;

TEST(ServerDiskFull, PollingStopsAndGoesOnByItselfOnceThereIsRoom)
{
    SmallFileSystem disk(24 << 20);
    if (!disk.whyUnusable().isEmpty())
        GTEST_SKIP() << disk.whyUnusable().toStdString();
    PrivateSettings settings;
    TemplateDatabase db;
    db.moveInto(disk.filePath({}));
    // The events fall due at a door's pace, each second's own: a burst
    // stamped with one second is told apart from rows journaled before only
    // by its order, which a retried record does not keep.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    EmulatorProcess emulator({"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "38400", "--generate",
                              "1:" + std::to_string(Burst), "--steady",
                              std::to_string(PerSecond) + ":" + std::to_string(now.count())});
    QTcpServer monitor;
    monitor.listen(QHostAddress::LocalHost, 0);
    SeedLineSite(db, emulator.tcpPort(), monitor.serverPort(), 20);
    const auto count = [&](const QString &where) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE ") + where).toInt();
    };
    const auto granted = [&] { return count(QStringLiteral("EVENT = %1").arg(Granted)); };
    const auto live = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT = %1").arg(Granted)).toInt();
    };

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Without a window, where a failure the Server cannot ride out ends it.
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    headless.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(headless);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray log;
    const auto logged = [&](const char *text) {
        log += server.readAllStandardError();
        return log.contains(text);
    };
    ASSERT_TRUE(waitUntil([&] { return granted() > 0; }, 60000)) << "the first event is journaled";
    ASSERT_TRUE(disk.fillLeaving(0));
    ASSERT_TRUE(waitUntil([&] { return logged("На диске базы данных нет места"); }, 120000))
        << "the burst fits the room left: " << granted() << " journaled\n"
        << log.toStdString();
    const int whenFull = granted();
    EXPECT_LT(whenFull, Burst) << "the burst ended before the disk was full";
    // A few of the Server's tries against the full disk.
    ASSERT_FALSE(server.waitForFinished(5000)) << "the full disk ended the Server:\n"
                                               << (log + server.readAllStandardError()).toStdString();
    EXPECT_EQ(granted(), whenFull) << "rows written to a full disk";

    disk.emptyFiller();
    EXPECT_TRUE(waitUntil([&] { return granted() >= Burst; }, 120000)) << granted();
    QThread::msleep(1000); // a duplicate would come right after the last event
    EXPECT_EQ(granted(), Burst) << "every event journaled once";
    EXPECT_EQ(live(), Burst);
    EXPECT_TRUE(waitUntil([&] { return logged("Место на диске базы данных освободилось"); }, 60000))
        << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("EVENT = %1 AND COMMENTTYPE = %2").arg(SystemEvent).arg(DiskFullComment)), 1)
        << "the journal tells once that it stood still";
    EXPECT_EQ(server.state(), QProcess::Running);
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(20000));
}

} // namespace
