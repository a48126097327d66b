#include "VistorWindowFixture.h"

#include "LoginHandOver.h"
#include "Reg.h"
#include "WaitUntil.h"

#include <QDir>
#include <QPalette>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>

#include <gtest/gtest.h>

namespace {

constexpr int waitForProgramMs = 60000;

QStringList startsAndEnds(TemplateDatabase &db, int user)
{
    return db.rows(QStringLiteral("SELECT EVENT FROM EVENTS WHERE PUSER = %1 AND EVENT IN (3, 4) ORDER BY D, T").arg(user));
}

// The monitor started as the session starts it, the operator's login
// handed over, until its start is journalled.
void startLoggedIn(QProcess &monitor, TemplateDatabase &db, int user)
{
    const std::optional<QProcessEnvironment> handed = HandOverLogin({user, QStringLiteral("пароль")});
    ASSERT_TRUE(handed.has_value());
    QProcessEnvironment environment = *handed;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    monitor.setProcessEnvironment(environment);
    monitor.start(QStringLiteral(VISTOR_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-U%1").arg(user)});
    ASSERT_TRUE(waitUntil([&] { return startsAndEnds(db, user) == QStringList{"3"}; }, waitForProgramMs))
        << monitor.readAllStandardError().toStdString();
}

// The processes running with this database on their command line but the
// one given: a program the one under test started again by itself.
QList<qint64> othersOnDatabase(const QString &path, qint64 known)
{
    QList<qint64> found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid.toLongLong() != known && command.open(QIODevice::ReadOnly)
            && command.readAll().split('\0').contains(("-D" + path).toLocal8Bit()))
            found << pid.toLongLong();
    }
    return found;
}

// Every font colour stored under a key of the settings, by its key.
void collectFontColours(const QString &key, QStringList &colours)
{
    TReg reg;
    if (!reg.OpenKey(key, false))
        return;
    if (key.endsWith(QLatin1String("\\Font")) && reg.ValueExists(QStringLiteral("Color")))
        colours << key + '=' + QColor::fromRgb(QRgb(reg.ReadInteger(QStringLiteral("Color")))).name();
    for (const QString &sub : reg.GetKeyNames())
        collectFontColours(key + '\\' + sub, colours);
}

} // namespace

// The close-programs request (EVINFO 45, no restart, the writer closing too)
// ends a running monitor, which journals its end.
TEST(VistorCloseRequest, TheMonitorEndsWhenTheProgramsAreAskedToClose)
{
    VistorWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    // Only a writer who may manage the users is obeyed.
    const int writer = f.addOperator(QStringLiteral("Администратор"), {QStringLiteral("RIGHT_USERS")});
    QProcess monitor;
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(monitor, f.db, user));

    f.db.run({QStringLiteral("INSERT INTO EVINFO (PRIORITY, EVENT, POBJECT, INFO, MISC) VALUES (0, 45, -1, %1, -1)")
                  .arg(writer)});
    ASSERT_TRUE(monitor.waitForFinished(waitForProgramMs)) << monitor.readAllStandardError().toStdString();
    EXPECT_EQ(startsAndEnds(f.db, user), (QStringList{"3", "4"}));
}

// A close-programs request with a restart (a backup under way): the monitor
// ends, comes back by itself after the delay and logs the same operator in
// without anyone at the keyboard, its grids' colours as they were.
TEST(VistorCloseRequest, TheMonitorComesBackLoggedInAfterTheDelay)
{
    VistorWindowFixture f;
    const int user = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    const int writer = f.addOperator(QStringLiteral("Администратор"), {QStringLiteral("RIGHT_USERS")});
    QProcess monitor;
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(monitor, f.db, user));
    const qint64 first = monitor.processId();

    constexpr int restartDelayMs = 2000;
    f.db.run({QStringLiteral("INSERT INTO EVINFO (PRIORITY, EVENT, POBJECT, INFO, MISC) VALUES (0, 45, %1, %2, -1)")
                  .arg(restartDelayMs)
                  .arg(writer)});
    ASSERT_TRUE(monitor.waitForFinished(waitForProgramMs)) << monitor.readAllStandardError().toStdString();
    QList<qint64> restarted;
    const bool loggedIn = waitUntil(
        [&] {
            restarted = othersOnDatabase(f.db.path(), first);
            return startsAndEnds(f.db, user) == QStringList{"3", "4", "3"};
        },
        waitForProgramMs);
    const auto endRestarted = qScopeGuard([&] {
        for (qint64 pid : othersOnDatabase(f.db.path(), first))
            ::kill(pid_t(pid), SIGTERM);
    });
    ASSERT_TRUE(loggedIn) << "journal: " << startsAndEnds(f.db, user).join(' ').toStdString()
                          << monitor.readAllStandardError().toStdString();
    ASSERT_EQ(restarted.size(), 1);

    QStringList colours;
    collectFontColours(QStringLiteral("\\Software"), colours);
    ASSERT_FALSE(colours.isEmpty()) << "the monitor saves its grids' fonts";
    const QString text = QPalette().color(QPalette::Active, QPalette::Text).name();
    for (const QString &colour : colours)
        EXPECT_TRUE(colour.endsWith(text) || !colour.contains(QLatin1String("Grid")))
            << colour.toStdString() << ": saved from the window disabled under the countdown";

    ::kill(pid_t(restarted.first()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return othersOnDatabase(f.db.path(), first).isEmpty(); }, waitForProgramMs));
    EXPECT_EQ(startsAndEnds(f.db, user), (QStringList{"3", "4", "3", "4"}));
}
