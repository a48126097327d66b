// A master Server serving a group of two controllers, each an emulator on
// TCP, through two real child Server processes: both children journal their
// controller's card events; a child killed outright is started again once
// its silence exceeds the limit, while the other child goes on; the master's
// end ends its children. Every process is killed at the end, also on failure.
#include "PrivateSettings.h"
#include "ProcessHelpers.h"
#include "ProtocolHarness.h"
#include "TemplateDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <optional>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

// 127.0.0.1 as the configuration packs it (first part in the lowest byte).
constexpr int LoopbackAddress = 127 | 1 << 24;
constexpr int KnownKey = 4660;
// The refresh interval (SYSTEMS.PAR1, ms): a child is silent after as many
// seconds, and a new child must report within a tenth of that. Six seconds:
// on a loaded machine a Server takes seconds to start, and a child that
// cannot report in time is started again and again.
constexpr int RefreshIntervalMs = 60;
constexpr int SilenceMs = RefreshIntervalMs * 1000;
constexpr int GroupId = 1;
constexpr int Burst = 300;

// Controller `id` at the emulator's port, with one panel (ID id * 10) and
// one door (ID id * 100) whose reader knows the key of cell 0.
QStringList controllerRows(int id, int emulatorPort)
{
    const int panel = id * 10;
    const int door = id * 100;
    return {
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR6, PAR7, PAR9) "
                       "VALUES (%1, 'Controller %1', 2, 50, 1000, %2, 0, %3)")
            .arg(id)
            .arg(LoopbackAddress)
            .arg(emulatorPort),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3, PAR9) "
                       "VALUES (%1, %2, 'Panel %2', 0, 1, 0, %3)")
            .arg(panel)
            .arg(id)
            .arg(emulatorPort),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, %2, 'Door %3', 1, 0)")
            .arg(door)
            .arg(panel)
            .arg(id),
        QStringLiteral("INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (%1, 1)").arg(door),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (%1, 1, %2, 0)").arg(panel).arg(KnownKey),
    };
}

// Checks each tenth of a second: the checks read the database and /proc.
template <typename Condition>
bool eventually(Condition condition, int ms)
{
    return waitUntil(
        [&] {
            QThread::msleep(100);
            return condition();
        },
        ms);
}

class GroupServersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first controller's burst is slowed down so that its child can
        // be killed in the middle of it.
        first.emplace(trace.with({"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "9600",
                                  "--generate", "1:" + std::to_string(Burst)}));
        second.emplace(secondTrace.with({"--tcp", "0", "--line", "2", "--panel", "1:0", "--generate",
                                         "1:" + std::to_string(Burst)}));
        QStringList rows{
            QStringLiteral("INSERT INTO SYSTEMS (ID, NAME, PAR1) VALUES (1, 'Site', %1)").arg(RefreshIntervalMs),
            QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (1, 'Hall')"),
            QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                           "VALUES (1, 17, 'Petrova', 'Anna', 'Sergeevna', 0, 0, 0, 0, 0)"),
            QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')"),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (1, %1, 'Blue tag')").arg(KnownKey),
            QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, PAR1, APB) VALUES (1, 1, 0, 0, 1, 'F')"),
            // The group: controller 1 on port 1, controller 2 on port 2.
            QStringLiteral("INSERT INTO WPARAMS (APPLICATION, ID, NAME, PARAMS) VALUES (4, %1, 'Both', ' 1/1 2/2 ')")
                .arg(GroupId),
        };
        rows << controllerRows(1, first->tcpPort()) << controllerRows(2, second->tcpPort());
        db.run(rows);
    }

    void TearDown() override
    {
        // Children the test never looked at are ended too: a child left
        // running keeps the test's output open, and ctest waits for it.
        if (master.state() != QProcess::NotRunning)
            for (qint64 pid : childProcesses(master.processId()))
                seenChildren.insert(pid);
        if (master.state() != QProcess::NotRunning)
            killOutsideTheEngine(master.processId());
        master.waitForFinished(5000);
        // A pid seen earlier may belong to another process by now: only a
        // Server of this test's database is ours.
        for (qint64 pid : seenChildren)
            if (processAlive(pid) && processArguments(pid).contains(databaseSwitch()))
                killOutsideTheEngine(pid);
    }

    QString databaseSwitch() const { return QStringLiteral("-D") + db.path(); }

    bool startMaster()
    {
        master.setProcessChannelMode(QProcess::ForwardedChannels);
        master.start(QStringLiteral(GARDIX_SERVER_PROGRAM),
                     {databaseSwitch(), QStringLiteral("-k-%1").arg(GroupId)});
        return master.waitForStarted();
    }

    // The running child of the master that serves the controller; 0 when none.
    qint64 childFor(int controller)
    {
        const QString switchText = QStringLiteral("-k%1").arg(controller);
        for (qint64 pid : childProcesses(master.processId())) {
            seenChildren.insert(pid);
            if (processArguments(pid).contains(switchText))
                return pid;
        }
        return 0;
    }

    // Card events journaled at the controller's door.
    int granted(int controller)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100 AND POBJECT = %1")
                             .arg(controller * 100))
            .toInt();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorTrace trace;
    EmulatorTrace secondTrace;
    std::optional<EmulatorProcess> first;
    std::optional<EmulatorProcess> second;
    QProcess master;
    QSet<qint64> seenChildren;
};

TEST_F(GroupServersTest, ChildrenServeTheirControllersAndASilentOneIsStartedAgain)
{
    ASSERT_TRUE(startMaster());
    // The first child is killed as soon as it journals, whenever the second
    // one starts: on a loaded machine the second may start seconds later.
    ASSERT_TRUE(eventually([&] { return childFor(1) && granted(1) >= Burst / 30; }, 60000))
        << "the first child journals its controller's events";
    const qint64 killed = childFor(1);
    killOutsideTheEngine(killed);
    QElapsedTimer sinceKill;
    sinceKill.start();
    const int beforeRestart = granted(1);
    ASSERT_LT(beforeRestart, Burst) << "the kill came too late to test anything";
    ASSERT_TRUE(eventually([&] { return childFor(2) && granted(2) >= Burst / 10; }, 60000))
        << "the second child journals its controller's events: "
        << db.rows(QStringLiteral("SELECT EVENT, POBJECT, COUNT(*) FROM EVENTS GROUP BY 1, 2")).join(' ').toStdString();
    const qint64 other = childFor(2);
    const size_t otherPolls = secondTrace.requests().size();

    ASSERT_TRUE(eventually([&] { const qint64 pid = childFor(1); return pid && pid != killed; }, SilenceMs + 30000))
        << "the silent child is started again";
    EXPECT_GE(sinceKill.elapsed(), SilenceMs - 2000) << "not before the silence limit";
    EXPECT_TRUE(eventually([&] { return granted(1) == Burst; }, 60000))
        << "the new child journals the rest of the events: " << granted(1);
    EXPECT_EQ(childFor(2), other) << "the other child was left alone";
    EXPECT_GT(secondTrace.requests().size(), otherPolls) << "and went on polling its controller";
    EXPECT_TRUE(eventually([&] { return granted(2) == Burst; }, 60000)) << granted(2);

    const qint64 restarted = childFor(1);
    master.terminate();
    ASSERT_TRUE(master.waitForFinished(30000));
    EXPECT_TRUE(eventually([&] { return !processAlive(restarted) && !processAlive(other); }, 5000))
        << "the master's end ends its children";
    EXPECT_EQ(granted(1), Burst) << "no event journaled twice";
    EXPECT_EQ(granted(2), Burst);
}

} // namespace
