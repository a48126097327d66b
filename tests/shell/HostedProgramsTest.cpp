// The programs hosted in the shell's tabs: their command line, and a
// program that keeps ending is started again at once the first time, then
// with a growing pause, on the shell's clock; at the end, programs that do
// not close are ended together, with the shell's events running meanwhile.
#include "HostedPrograms.h"

#include "Clock.h"
#include "MessageChannel.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>


namespace {

TEST(HostedPrograms, CommandLineCarriesTheShellsSwitchesButNotItsLogin)
{
    THostedPrograms::TStartLine line;
    line.ownArguments = {QStringLiteral("-D/srv/site.gdb"), QStringLiteral("-nОператор"), QStringLiteral("-pтайна"),
                         QStringLiteral("-u3"), QStringLiteral("-t5000"), QStringLiteral("COMLOG_ON")};
    line.hostHandle = 0x1A2B;
    line.userId = 7;
    EXPECT_EQ(HostedProgramArguments(line),
              QStringList({QStringLiteral("-D/srv/site.gdb"), QStringLiteral("COMLOG_ON"), QStringLiteral("-s00001A2B"),
                           QStringLiteral("-u7"), QStringLiteral("KANDREL_ON")}));
}

TEST(HostedPrograms, TheRestartPauseGrowsAndStaysBounded)
{
    const std::pair<int, qint64> cases[] = {{1, 0}, {2, 300}, {3, 600}, {4, 1200}, {10, 60000}, {40, 60000}};
    for (const auto &[failures, pause] : cases)
        EXPECT_EQ(THostedPrograms::RestartPause(failures), pause) << failures;
}

TEST(HostedPrograms, AProgramThatKeepsEndingIsStartedWithBackOff)
{
    ManualClock clock(QDateTime::currentDateTime(), 1000);
    SetAppClock(&clock);
    const auto restore = qScopeGuard([] { SetAppClock(nullptr); });
    THostedPrograms hosted;
    THostedTab &tab = hosted.AddTab(QStringLiteral("/bin/false"), 9232, 9222, nullptr);
    tab.enabled = true;
    int starts = 0;
    QObject::connect(&hosted, &THostedPrograms::starting, [&starts](THostedTab &) { ++starts; });
    const THostedPrograms::TStartLine line;
    // One tick starts it; once it has ended, a tick notices and a later one starts it again.
    const auto runUntilEnded = [&] {
        ASSERT_TRUE(waitUntil([&] { return tab.process && (tab.process->state() == QProcess::NotRunning || tab.process->waitForFinished(10)); }, 10000));
        ASSERT_TRUE(hosted.Tick(line));
        EXPECT_EQ(tab.process, nullptr);
    };

    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 1);
    runUntilEnded();
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 2) << "the first end: started again on the next tick";
    runUntilEnded();
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 2) << "ended again soon: it waits";
    clock.advance(299);
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 2);
    clock.advance(1);
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 3);
    runUntilEnded();
    clock.advance(599);
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 3) << "the pause doubled";
    clock.advance(1);
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 4);

    // A program that worked for a while before it ended is started again at once.
    clock.advance(60000);
    runUntilEnded();
    ASSERT_TRUE(hosted.Tick(line));
    EXPECT_EQ(starts, 5);
    runUntilEnded();
}

// A hosted program that ends while the shell's thread is held up elsewhere
// (in a statement that waits for the engine) leaves no zombie behind: the
// engine would count its locks as held. The shell still sees the end.
TEST(HostedPrograms, AProgramThatEndsWhileTheShellIsBusyIsReapedAtOnce)
{
    THostedPrograms hosted;
    THostedTab &tab = hosted.AddTab(QStringLiteral("/bin/false"), 9232, 9222, nullptr);
    tab.enabled = true;
    ASSERT_TRUE(hosted.Tick({}));
    ASSERT_NE(tab.process, nullptr);
    const QString stat = QStringLiteral("/proc/%1/stat").arg(tab.process->processId());
    // No event runs meanwhile: only the reaping outside the shell's thread can help.
    QElapsedTimer held;
    held.start();
    while (QFile::exists(stat) && held.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_FALSE(QFile::exists(stat)) << "the ended program is still a zombie of the shell";
    EXPECT_TRUE(waitUntil([&] { return tab.process->state() == QProcess::NotRunning; }, 10000));
    ASSERT_TRUE(hosted.Tick({}));
    EXPECT_EQ(tab.process, nullptr) << "the end is noticed";
}

TEST(HostedPrograms, AProgramThatCannotStartGivesItsFailureText)
{
    THostedPrograms hosted;
    hosted.AddTab(QStringLiteral("/nonexistent/Config"), 9231, 9221, nullptr).enabled = true;
    hosted.AddTab(QStringLiteral("/nonexistent/Cards"), 9232, 9222, nullptr);
    EXPECT_FALSE(hosted.Tick({}));
    EXPECT_EQ(hosted.failedText(), 9221);
    EXPECT_FALSE(hosted.IsHosted(quint64(QCoreApplication::applicationPid())));
}

// Closing the shell with three programs that never answer the close message
// takes one grace, not one each, and the shell's window is drawn meanwhile.
TEST(HostedPrograms, ProgramsThatHangAtCloseAreEndedTogether)
{
    THostedPrograms hosted;
    for (int i = 0; i < 3; ++i) {
        THostedTab &tab = hosted.AddTab(QStringLiteral("sleep"), 9231, 9221, nullptr);
        tab.process = std::make_unique<QProcess>();
        tab.process->start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(tab.process->waitForStarted());
    }
    bool eventsRan = false;
    QTimer::singleShot(100, [&eventsRan] { eventsRan = true; });
    QElapsedTimer closing;
    closing.start();
    hosted.AskAllToClose(nullptr);
    hosted.AwaitAllClosed();
    EXPECT_LT(closing.elapsed(), 3 * THostedPrograms::CloseGraceMs) << "a grace each would take three";
    EXPECT_TRUE(eventsRan) << "the shell's events ran while it waited";
    for (const auto &tab : hosted.Tabs())
        EXPECT_EQ(tab->process, nullptr);
}

} // namespace
