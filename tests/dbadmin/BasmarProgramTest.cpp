// The program itself, as another program starts it: a silent upgrade with
// the login handed over apart from the command line; it ends by itself,
// with its exit code telling whether the run got through.
#include "AppState.h"
#include "CommonPlaces.h"
#include "LoginHandOver.h"
#include "PrivateSettings.h"
#include "ProcessHelpers.h"
#include "BasmarTestSupport.h"
#include "Reg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A plain kill inside the engine (a backup under way) would leave every
// other process of the database waiting for ever.
void endOutsideTheEngine(QProcess &basmar)
{
    killOutsideTheEngine(basmar.processId());
    basmar.waitForFinished();
}

class BasmarProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"), {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION"});
    }
    // Runs Basmar with the arguments and the handed-over password; the exit code.
    int runBasmar(const QStringList &arguments, const QString &password)
    {
        QProcess basmar;
        const auto environment = HandOverLogin({1, password});
        if (!environment)
            return -1;
        basmar.setProcessEnvironment(*environment);
        basmar.start(QStringLiteral(BASMAR_PROGRAM), arguments);
        if (!basmar.waitForFinished(120000)) {
            endOutsideTheEngine(basmar);
            return -2;
        }
        return basmar.exitStatus() == QProcess::NormalExit ? basmar.exitCode() : -3;
    }
    QString runLog()
    {
        QFile file(GetAppFolder(GetALIAS_NAME(4)) + QStringLiteral("basmar.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    PrivateSettings settings;
    TemplateDatabase db;
};

TEST_F(BasmarProgram, UpgradesSilentlyWithTheHandedLoginAndEnds)
{
    db.db().detach(); // the upgrade waits for every other attachment to leave
    const QStringList arguments = {QStringLiteral("/D") + db.path(), QStringLiteral("/M"), QStringLiteral("/S"),
                                   QStringLiteral("/U1")};
    EXPECT_EQ(runBasmar(arguments, QStringLiteral("секрет")), 0);
    EXPECT_TRUE(runLog().contains(QStringLiteral("CREATE DOMAIN D_STR1000")));

    EXPECT_EQ(runBasmar(arguments, QStringLiteral("неверно")), 1) << "a refused login is no success";
    EXPECT_FALSE(runLog().contains(QStringLiteral("CREATE DOMAIN")));
}

TEST_F(BasmarProgram, StartsWhenTheSharedSettingsLackItsOwnValues)
{
    // Any other program creates the shared key; the manager's own values come only from its first run.
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(GetRKey_MAIN(4), true));
    reg.WriteString(QStringLiteral("Another"), QStringLiteral("value"));
    reg.CloseKey();
    db.db().detach();
    const QStringList arguments = {QStringLiteral("/D") + db.path(), QStringLiteral("/M"), QStringLiteral("/S"),
                                   QStringLiteral("/U1")};
    EXPECT_EQ(runBasmar(arguments, QStringLiteral("секрет")), 0);
}

TEST_F(BasmarProgram, EndsInOrderOnTheSessionsStop)
{
    QProcess basmar;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    basmar.setProcessEnvironment(environment);
    basmar.start(QStringLiteral(BASMAR_PROGRAM), {QStringLiteral("/D") + db.path()});
    ASSERT_TRUE(basmar.waitForStarted());
    // Time to open its window and stand idle.
    QThread::msleep(1500);
    ASSERT_EQ(basmar.state(), QProcess::Running);
    basmar.terminate();
    const bool ended = basmar.waitForFinished(15000);
    if (!ended)
        endOutsideTheEngine(basmar);
    ASSERT_TRUE(ended) << "SIGTERM left the manager running";
    EXPECT_EQ(basmar.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(basmar.exitCode(), 0);
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// The archive's fresh files beside it (a killed backup's part).
QStringList partsBeside(const QString &archive)
{
    const QFileInfo file(archive);
    return QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".*.part")}, QDir::Files);
}

TEST_F(BasmarProgram, AKilledBackupLeavesTheLastGoodArchiveAsItWas)
{
    AddOperator(db, 2, QStringLiteral("Архивариус"), QStringLiteral("пароль"), {"RIGHT_BASMAR", "RIGHT_DB_BACKUP"});
    // A journal large enough that the backup takes a while.
    db.run({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                           "INSERT INTO EVENTS (D, T, APPLICATION, EVENT, COMMENT) VALUES (700000 + :I / 86400, "
                           "MOD(:I, 86400) * 1000, 3, 100, 'Проход по карте номер ' || :I); I = I + 1; END END")});
    const QString archive = QFileInfo(db.path()).absolutePath() + QStringLiteral("/good.fbk");
    const QStringList arguments = {QStringLiteral("/D") + db.path(), QStringLiteral("/A") + archive,
                                   QStringLiteral("/S"), QStringLiteral("/U2")};
    // A handed-over login serves one start.
    const auto start = [&](QProcess &basmar) {
        const auto environment = HandOverLogin({2, QStringLiteral("пароль")});
        if (!environment)
            return false;
        basmar.setProcessEnvironment(*environment);
        basmar.start(QStringLiteral(BASMAR_PROGRAM), arguments);
        return basmar.waitForStarted();
    };
    {
        QProcess basmar;
        ASSERT_TRUE(start(basmar));
        ASSERT_TRUE(basmar.waitForFinished(120000));
        ASSERT_EQ(basmar.exitCode(), 0) << runLog().toStdString();
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(archive) & others)
        << "the archive holds the whole database: its owner's only";
    EXPECT_TRUE(partsBeside(archive).isEmpty());
    const QByteArray good = digestOf(archive);
    ASSERT_FALSE(good.isEmpty());

    db.run({QStringLiteral("DELETE FROM EVENTS WHERE D = 700000")});
    QProcess basmar;
    ASSERT_TRUE(start(basmar));
    QElapsedTimer clock;
    clock.start();
    // Killed once the new archive is being written.
    while (clock.elapsed() < 60000 && basmar.state() == QProcess::Running) {
        const QStringList parts = partsBeside(archive);
        if (!parts.isEmpty() && QFileInfo(QFileInfo(archive).absolutePath() + '/' + parts[0]).size() > 65536)
            break;
        QThread::msleep(5);
    }
    endOutsideTheEngine(basmar);
    EXPECT_EQ(digestOf(archive), good) << "the last good archive is untouched";
    ASSERT_EQ(partsBeside(archive).size(), 1) << "the killed backup's part";

    // The next backup, at once, takes the killed one's part away.
    QProcess next;
    ASSERT_TRUE(start(next));
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << runLog().toStdString();
    EXPECT_TRUE(partsBeside(archive).isEmpty());
    EXPECT_NE(digestOf(archive), good) << "the new archive took the old one's place";
}

// The check of a damaged database, run unattended as another program runs
// it: the damage is found, told, and the run does not end as a success.
TEST_F(BasmarProgram, ACheckOfADamagedDatabaseIsNoSuccess)
{
    AddOperator(db, 3, QStringLiteral("Проверяющий"), QStringLiteral("пароль"), {"RIGHT_BASMAR", "RIGHT_DB_VALIDATION"});
    AddMarkedRows(db);
    db.db().detach();
    ASSERT_TRUE(DamageMarkedRows(db.path(), {"repeat codes over the records", false, -24, QByteArray(48, char(0x81))}));
    const auto environment = HandOverLogin({3, QStringLiteral("пароль")});
    ASSERT_TRUE(environment);
    QProcess basmar;
    basmar.setProcessEnvironment(*environment);
    basmar.start(QStringLiteral(BASMAR_PROGRAM),
                 {QStringLiteral("/D") + db.path(), QStringLiteral("/V"), QStringLiteral("/S"), QStringLiteral("/U3")});
    ASSERT_TRUE(basmar.waitForFinished(120000));
    EXPECT_EQ(basmar.exitCode(), 1);
    const QString log = runLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Проверка: выполнено, найдены ошибки в базе данных")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Проверка структуры: найдены ошибки")));
    EXPECT_FALSE(log.contains(QStringLiteral("успешно")));
}

} // namespace

// A restore run unattended while a program that never registered (a report
// tool, an SQL console) still has the database open: the run names that
// attachment and fails, and what the program writes afterwards is in the
// database; once it has gone, the same run restores the archive.
TEST_F(BasmarProgram, ARestoreUnderAnOpenAttachmentIsRefusedAndLosesNothing)
{
    AddOperator(db, 4, QStringLiteral("Восстановитель"), QStringLiteral("пароль"),
                {"RIGHT_BASMAR", "RIGHT_DB_BACKUP", "RIGHT_DB_RESTORE"});
    const QString archive = QFileInfo(db.path()).absolutePath() + QStringLiteral("/site.fbk");
    const auto run = [&](const char *operation) {
        return runBasmar({QStringLiteral("/D") + db.path(), QLatin1String(operation) + archive, QStringLiteral("/R"),
                          QStringLiteral("/S"), QStringLiteral("/U4")},
                         QStringLiteral("пароль"));
    };
    ASSERT_EQ(run("/A"), 0) << runLog().toStdString();
    const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS")).toInt();

    EXPECT_EQ(run("/E"), 1) << runLog().toStdString();
    EXPECT_TRUE(runLog().contains(QStringLiteral("ещё работают другие подключения"))) << runLog().toStdString();
    EXPECT_FALSE(runLog().contains(QStringLiteral("успешно")));
    db.run({QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT) VALUES (700000, 1, 3, 100)")});
    db.db().detach();
    db.db().attach(db.params());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS")).toInt(), before + 1)
        << "the program's row is in the database";

    db.db().detach();
    EXPECT_EQ(run("/E"), 0) << runLog().toStdString();
    db.db().attach(db.params());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS")).toInt(), before) << "the archive's journal";
}
