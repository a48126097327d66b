// The service watcher: one Server process (a stand-in) kept running,
// checked every 100 ticks, restarted at the third check after its end,
// backing off when it ends at once, and stopped within 10 ticks.
#include "Clock.h"
#include "ProcessHelpers.h"
#include "ServiceWatcher.h"

#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// A watcher of the stand-in with the production tick (300 ms: checks every
// 30 s, stop within 3 s), its clock in the test's hand.
class WatcherFixture : public ::testing::Test
{
protected:
    void makeWatcher(const QStringList &arguments)
    {
        watcher = std::make_unique<TServiceWatcher>(QStringLiteral(GARDIX_FAKE_SERVER), arguments);
        watcher->SetClock(clock);
        QObject::connect(watcher.get(), &TServiceWatcher::processStarted, [this](qint64) { ++starts; });
        QObject::connect(watcher.get(), &TServiceWatcher::checked, [this](bool) { ++checks; });
    }

    // The next check, 30 s and one tick later.
    void check()
    {
        clock.advance(30001);
        watcher->Tick();
    }

    // Checks until the next start; how many it took.
    int checksUntilStart()
    {
        const int before = starts;
        int n = 0;
        while (starts == before && n < 100) {
            check();
            ++n;
        }
        return n;
    }

    std::unique_ptr<TServiceWatcher> watcher;
    ManualClock clock{QDateTime(), 1000};
    int starts = 0;
    int checks = 0;
};

} // namespace

TEST(ServiceWatcher, WatchedProcessGetsTheHiddenStartSwitchForTheServiceSwitch)
{
    EXPECT_EQ(TServiceWatcher::WatchedArguments({QStringLiteral("-SERVICE"), QStringLiteral("-k3"),
                                                 QStringLiteral("/COM2"), QStringLiteral("-Service"),
                                                 QStringLiteral("/service"), QStringLiteral("SERVICE"),
                                                 QStringLiteral("-SERVICES")}),
              (QStringList{QStringLiteral("-s"), QStringLiteral("-k3"), QStringLiteral("/COM2"), QStringLiteral("-s"),
                           QStringLiteral("-s"), QStringLiteral("SERVICE"), QStringLiteral("-SERVICES")}));
}

TEST_F(WatcherFixture, KilledProcessIsStartedAgainAtTheThirdCheck)
{
    makeWatcher({QStringLiteral("-s"), QStringLiteral("-k3")});
    watcher->Tick();
    const qint64 first = watcher->ProcessId();
    ASSERT_GT(first, 0);
    EXPECT_EQ(execArguments(first, QStringLiteral(GARDIX_FAKE_SERVER)).mid(1),
              (QStringList{QStringLiteral("-s"), QStringLiteral("-k3")}));

    clock.advance(30000);
    watcher->Tick();
    EXPECT_EQ(checks, 0) << "no check before 30 s have passed";
    check();
    EXPECT_EQ(checks, 1);
    check();
    EXPECT_EQ(watcher->ProcessId(), first) << "a running process is left alone";

    sendSignal(first, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() == 0; }));
    check();
    check();
    EXPECT_EQ(starts, 1);
    check();
    EXPECT_EQ(starts, 2);
    EXPECT_NE(watcher->ProcessId(), first);
    EXPECT_GT(watcher->ProcessId(), 0);
}

TEST_F(WatcherFixture, ProcessThatEndsAtOnceIsStartedAgainLessAndLessOften)
{
    makeWatcher({QStringLiteral("EXIT_AT_ONCE")});
    watcher->Tick();
    std::vector<int> waits;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() == 0; }));
        waits.push_back(checksUntilStart());
    }
    EXPECT_EQ(waits, (std::vector<int>{3, 6, 12, 24, 40, 40}));
}

TEST_F(WatcherFixture, ProcessThatRanPastACheckIsStartedAgainAtTheThirdCheck)
{
    makeWatcher({});
    watcher->Tick();
    check(); // seen running
    sendSignal(watcher->ProcessId(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() == 0; }));
    EXPECT_EQ(checksUntilStart(), 3);
    sendSignal(watcher->ProcessId(), SIGKILL); // at once, before a check
    ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() == 0; }));
    EXPECT_EQ(checksUntilStart(), 3);
    sendSignal(watcher->ProcessId(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() == 0; }));
    EXPECT_EQ(checksUntilStart(), 6);
    check(); // this one runs past its check: the count starts again
    sendSignal(watcher->ProcessId(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() == 0; }));
    EXPECT_EQ(checksUntilStart(), 3);
}

TEST_F(WatcherFixture, ProgramThatCannotStartIsTriedAgainByTheSameRule)
{
    watcher = std::make_unique<TServiceWatcher>(QStringLiteral("/nonexistent/Server"), QStringList{});
    watcher->SetClock(clock);
    watcher->Tick();
    EXPECT_EQ(watcher->ProcessId(), 0);
    EXPECT_EQ(watcher->ChecksNeeded(), 3);
    clock.advance(300);
    watcher->Tick();
    watcher->Tick();
    EXPECT_EQ(watcher->ChecksNeeded(), 3) << "not tried again every tick";
    for (int i = 0; i < 3; ++i)
        check();
    EXPECT_EQ(watcher->ChecksNeeded(), 6);
}

TEST_F(WatcherFixture, StoppingEndsTheProcessWithinThreeSeconds)
{
    constexpr qint64 StopGraceMs = qint64(TServiceWatcher::DefaultTickMs) * 10;
    for (const bool ignoresTerm : {false, true}) {
        makeWatcher(ignoresTerm ? QStringList{QStringLiteral("IGNORE_TERM")} : QStringList{});
        watcher->Start();
        ASSERT_TRUE(waitUntil([&] { return watcher->ProcessId() > 0; }));
        const qint64 pid = watcher->ProcessId();
        // The stand-in that ignores SIGTERM catches it for a moment first.
        ASSERT_TRUE(waitUntil([&] { return ignoresTerm ? ignoresSignal(pid, SIGTERM) : handlesSignal(pid, SIGTERM); }))
            << "the stand-in set up its handlers";
        QElapsedTimer stopping;
        stopping.start();
        watcher->Stop();
        EXPECT_FALSE(processAlive(pid));
        // The grace is a floor; what comes after it only waits for the kill,
        // which a loaded machine may delay.
        if (ignoresTerm)
            EXPECT_GE(stopping.elapsed(), StopGraceMs - 100) << "killed only after the grace";
        else
            EXPECT_LT(stopping.elapsed(), StopGraceMs) << "a process that obeys needs no kill";
    }
}

TEST(ServiceMode, WatchesItsOwnProgramAndEndsItWhenStopped)
{
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(QStringLiteral(GARDIX_FAKE_SERVER), {QStringLiteral("-SERVICE"), QStringLiteral("-k3")});
    ASSERT_TRUE(service.waitForStarted());
    QList<qint64> watched;
    ASSERT_TRUE(waitUntil([&] { return (watched = childProcesses(service.processId())).size() == 1; }));
    // The watched process runs the service's own program: until its exec it
    // shows the service's arguments, so the wait is for the watched ones.
    const QStringList watchedArguments{QStringLiteral(GARDIX_FAKE_SERVER), QStringLiteral("-s"), QStringLiteral("-k3")};
    waitUntil([&] { return processArguments(watched[0]) == watchedArguments; });
    EXPECT_EQ(processArguments(watched[0]), watchedArguments);
    ASSERT_TRUE(waitUntil([&] { return handlesSignal(service.processId(), SIGTERM) && handlesSignal(watched[0], SIGTERM); }))
        << "both set up their handlers";

    QElapsedTimer stopping;
    stopping.start();
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(5000));
    EXPECT_LT(stopping.elapsed(), 3000);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_FALSE(processAlive(watched[0]));
}
