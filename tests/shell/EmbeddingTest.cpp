// The shell under a real X server (Xvfb): the report generator runs inside
// the shell's tab (its window is a descendant of the shell's in the X tree), and
// once killed it is started again and embedded again. Skipped where Xvfb or
// xwininfo is not installed.
#include "LoginHandOver.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "ProcessHelpers.h"
#include "TemplateDatabase.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>


namespace {

QString run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The X windows of the program (the instance name of their class is the
// program file), in the order of the X tree.
QStringList windowsOfClass(const QString &className, const QProcessEnvironment &environment)
{
    const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, environment);
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"%1\" \"").arg(className),
                                  QRegularExpression::MultilineOption);
    QStringList windows;
    for (auto match = line.globalMatch(tree); match.hasNext();)
        windows << match.next().captured(1);
    return windows;
}

// The program running as a child of the shell; 0 when none.
qint64 childRunning(qint64 shell, const QString &program)
{
    for (qint64 pid : childProcesses(shell)) {
        const QStringList arguments = processArguments(pid);
        if (!arguments.isEmpty() && arguments.first().endsWith(QLatin1Char('/') + program) && processAlive(pid))
            return pid;
    }
    return 0;
}

bool eventually(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (condition())
            return true;
        QThread::msleep(200);
    }
    return condition();
}

TEST(ShellEmbedding, TheReportGeneratorSitsInsideItsTabAndComesBackAfterAKill)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    PrivateSettings settings;
    TemplateDatabase db;
    // The guard may use the shell and the report generator; an engineer
    // holds the other tabs' rights, so that only the reports are hosted.
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Охрана', ' 0/0/2 129/0/2 ')"),
            QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Инженеры', ' 1/0/2 9/0/2 54/0/2 135/0/2 ')"),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE, PASSWRD) VALUES (5, 'Охранник', 1, '%1')")
                .arg(HashPassword(QStringLiteral("пароль")))});

    // The server picks a free display and tells its number once it takes
    // connections: a socket file of the display can be a killed server's.
    QProcess xserver;
    xserver.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    ASSERT_TRUE(xserver.waitForStarted());
    const auto stopX = qScopeGuard([&xserver] {
        xserver.terminate();
        xserver.waitForFinished(5000);
    });
    const auto displayTold = [&] {
        return xserver.canReadLine() || (xserver.waitForReadyRead(100) && xserver.canReadLine());
    };
    ASSERT_TRUE(eventually(displayTold, 30000)) << "Xvfb told no display";
    bool told = false;
    const int display = QString::fromLatin1(xserver.readLine()).trimmed().toInt(&told);
    ASSERT_TRUE(told);

    auto environment = HandOverLogin({5, QStringLiteral("пароль")});
    ASSERT_TRUE(environment);
    environment->insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    environment->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess shell;
    shell.setProcessEnvironment(*environment);
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral(GARDIX_KANDREL_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-nОхранник")});
    ASSERT_TRUE(shell.waitForStarted());
    QList<qint64> hosted;
    const auto stopShell = qScopeGuard([&] {
        if (shell.state() != QProcess::NotRunning)
            killOutsideTheEngine(shell.processId());
        shell.waitForFinished(5000);
        // The hosted programs end once their host is gone; one that hangs is ended here.
        for (qint64 pid : hosted)
            if (!eventually([pid] { return !processAlive(pid); }, 10000))
                killOutsideTheEngine(pid);
    });

    // Some window of the shell holds the report generator's window in its subtree.
    const auto embedded = [&] {
        for (const QString &window : windowsOfClass(QStringLiteral("Kandrel"), *environment))
            if (run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), window}, *environment)
                    .contains(QStringLiteral("(\"Reports\" \"")))
                return true;
        return false;
    };
    qint64 reports = 0;
    ASSERT_TRUE(eventually([&] { return (reports = childRunning(shell.processId(), QStringLiteral("Reports"))) != 0; },
                           60000));
    hosted << reports;
    ASSERT_TRUE(eventually(embedded, 60000)) << "the report generator's window is not inside the shell's";

    killOutsideTheEngine(reports);
    // The shell and the new start each wait for the engine to find the killed
    // program's locks orphaned, some ten seconds a lock, more on a loaded machine.
    constexpr int afterTheKillMs = 180000;
    qint64 again = 0;
    ASSERT_TRUE(eventually([&] {
        again = childRunning(shell.processId(), QStringLiteral("Reports"));
        return again != 0 && again != reports;
    }, afterTheKillMs));
    hosted << again;
    EXPECT_TRUE(eventually(embedded, afterTheKillMs)) << "the report generator started again is not inside the shell's window";
}

} // namespace
