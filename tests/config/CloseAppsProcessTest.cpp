// The close-programs request between two running configurators on one
// database: this process writes it, another Config process obeys it.
#include "CloseAppsDialogDriver.h"
#include "ConfigWindowFixture.h"

#include "CloseAppsWatcher.h"
#include "FormCloseApps.h"
#include "LoginHandOver.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

#include <gtest/gtest.h>

namespace {

constexpr int programStartEvent = 3;
constexpr int waitForProgramMs = 60000;

// The other configurator's journal: its starts (3) and ends (4).
QStringList startsAndEnds(TemplateDatabase &db, int user)
{
    return db.rows(QStringLiteral("SELECT EVENT FROM EVENTS WHERE PUSER = %1 AND EVENT IN (3, 4) ORDER BY D, T").arg(user));
}

// Posts the request from this configurator: restart after delay (none: only end), the writer stays.
void askToClose(TDM &dm, std::optional<QTime> restartAfter)
{
    AnswerCloseAppsDialog(QMessageBox::Ok, [restartAfter](QCheckBox *restart, QTimeEdit *delay, QCheckBox *closeSelf) {
        restart->setChecked(restartAfter.has_value());
        if (restartAfter)
            delay->setTime(*restartAfter);
        closeSelf->setChecked(false);
    });
    ASSERT_EQ(TFormCloseApps(dm).Tag, 1);
}

// The configurator processes working on the database (a restarted one is
// not this test's child).
QList<qint64> configuratorsOn(const QString &database)
{
    QList<qint64> found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (arguments.value(0) == CONFIG_PROGRAM && arguments.contains("-D" + database.toLocal8Bit()))
            found << pid.toLongLong();
    }
    return found;
}

// Another configurator logged in as the operator (handed over, as the shell hands it).
void startConfigurator(QProcess &program, const QString &database, int user)
{
    const std::optional<QProcessEnvironment> handed = HandOverLogin({user, QStringLiteral("пароль")});
    ASSERT_TRUE(handed.has_value());
    QProcessEnvironment environment = *handed;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CONFIG_PROGRAM), {QStringLiteral("-D") + database, QStringLiteral("-U%1").arg(user)});
}

TEST(ConfigCloseApps, AnotherConfiguratorEndsOrRestartsAsAskedAndTheWriterStays)
{
    ConfigWindowFixture f;
    const int writer = f.addOperator(QStringLiteral("Администратор"), {"RIGHT_CONFIG"});
    const int other = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CONFIG"});
    f.start(writer);
    TJournalEvent start;
    start.event = programStartEvent;
    ChangeProgramState({.startMoment = f.dm->AddEvent(start)}); // as the program's entry does
    TCloseAppsWatcher watcher(*f.dm, true);
    const QString database = f.db.path();

    // Only end: the other configurator ends and nothing starts again.
    QProcess ending;
    startConfigurator(ending, database, other);
    ASSERT_TRUE(waitUntil([&] { return startsAndEnds(f.db, other) == QStringList{"3"}; }, waitForProgramMs))
        << ending.readAllStandardError().toStdString();
    askToClose(*f.dm, std::nullopt);
    ASSERT_TRUE(ending.waitForFinished(waitForProgramMs)) << ending.readAllStandardError().toStdString();
    EXPECT_EQ(startsAndEnds(f.db, other), (QStringList{"3", "4"}));
    EXPECT_TRUE(configuratorsOn(database).isEmpty());

    // Restart at once: it ends and its program starts again, logged in as
    // the same operator by the login the restart hands over.
    QProcess restarting;
    startConfigurator(restarting, database, other);
    ASSERT_TRUE(waitUntil([&] { return startsAndEnds(f.db, other).size() == 3; }, waitForProgramMs));
    askToClose(*f.dm, QTime(0, 0));
    ASSERT_TRUE(restarting.waitForFinished(waitForProgramMs));
    EXPECT_EQ(startsAndEnds(f.db, other).mid(0, 4), (QStringList{"3", "4", "3", "4"}));
    QList<qint64> restarted;
    EXPECT_TRUE(waitUntil([&] { return !(restarted = configuratorsOn(database)).isEmpty(); }, waitForProgramMs))
        << "the restarted configurator";
    EXPECT_TRUE(waitUntil([&] { return startsAndEnds(f.db, other) == QStringList{"3", "4", "3", "4", "3"}; },
                          waitForProgramMs))
        << "the restarted configurator logs its operator in";
    for (const qint64 pid : restarted) {
        ::kill(pid_t(pid), SIGTERM);
        waitUntil([pid] { return ::kill(pid_t(pid), 0) != 0; }, waitForProgramMs);
    }

    watcher.ReadInfoEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsTerminating()) << "the writer stays";
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE FROM EVENTS WHERE PUSER = %1 AND EVENT = 30").arg(writer)),
              (QStringList{"30|45", "30|45"}));
}

} // namespace
