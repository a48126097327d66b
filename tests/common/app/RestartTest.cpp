/*
 * Checks how the program restarts itself: which arguments it passes on, how the new process waits
 * for the old one, and how a started child is watched to its end. The process tests run real
 * children and look them up in /proc, so they need Linux.
 */
#include "Restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

TEST(RestartArguments, DropTheStartDelayAndAHandedOverLogin)
{
    const QStringList own{"-T5000", "-U7", "/nИван", "-D/srv/база данных.gdb", "KANDREL_ON", "x", "-s0000ABCD"};
    // Dropping the login leaves out -U7 and /nИван; the old -T5000 and the bare x go in both
    // cases. A delay of 0 adds no -T, while 120000 becomes -T120000 at the end.
    EXPECT_EQ(RestartArguments(own, true, 0),
              (QStringList{"-D/srv/база данных.gdb", "KANDREL_ON", "-s0000ABCD"}));
    EXPECT_EQ(RestartArguments(own, false, 120000),
              (QStringList{"-U7", "/nИван", "-D/srv/база данных.gdb", "KANDREL_ON", "-s0000ABCD", "-T120000"}));
}

namespace {

// Runs the event loop until the watched program has ended; its outcome.
std::optional<bool> watch(const QString &script)
{
    QObject context;
    std::optional<bool> outcome;
    if (!StartWatchedProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, &context,
                             [&outcome](bool succeeded) { outcome = succeeded; }))
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    // After ten seconds the outcome is still empty, which equals neither true nor false, so a
    // hanging child fails the test instead of blocking it.
    while (!outcome && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Deferred deletions are not run by processEvents alone here, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return outcome;
}

// The children of this process that have ended but were never reaped.
int zombieChildren()
{
    int count = 0;
    const QString own = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Text such as "12 (sh) Z 7 ..." is cut after the bracket to " Z 7 ..."; the leading space
        // makes field 0 empty, field 1 the state and field 2 the parent's id.
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        if (fields.value(1) == "Z" && fields.value(2) == own.toLatin1())
            ++count;
    }
    return count;
}

} // namespace

// A program started again waits until its predecessor has ended; the
// programs it starts in turn are no successors of it.
TEST(AwaitPredecessor, ReturnsOnceThePredecessorHasEnded)
{
    QProcess predecessor;
    predecessor.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.5")});
    ASSERT_TRUE(predecessor.waitForStarted());
    qputenv("GARDIX_RESTARTED_FROM", QByteArray::number(predecessor.processId()));
    AwaitPredecessor();
    EXPECT_TRUE(predecessor.waitForFinished(0)) << "the predecessor had ended";
    EXPECT_FALSE(qEnvironmentVariableIsSet("GARDIX_RESTARTED_FROM"));
}

TEST(StartWatchedProgram, TellsHowTheChildEndedAndLeavesNoZombie)
{
    EXPECT_EQ(watch(QStringLiteral("exit 0")), true);
    EXPECT_EQ(watch(QStringLiteral("exit 134")), false);
    EXPECT_EQ(watch(QStringLiteral("kill -ABRT $$")), false) << "an abort is a failure";
    EXPECT_EQ(zombieChildren(), 0);
    QObject context;
    EXPECT_FALSE(StartWatchedProgram(QStringLiteral("/nonexistent/program"), {}, &context, [](bool) {}));
}
