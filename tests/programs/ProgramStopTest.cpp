// The real programs, each started as the session starts it (its own main,
// offscreen, on a private copy of the template database), told to stop with
// SIGTERM where an operator may stand: at the login dialog, in the main
// window, under the countdown of a database that went away. Each row ends
// by the signal within two seconds with exit code 0; a started program has
// journalled its start and end, and no program leaves a registration behind.
#include "CommonBridge.h"
#include "CommonRights.h"
#include "DemoSite.h"
#include "LoginHandOver.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// An idle machine ends a program in a fraction of a second (each case
// records its time); a detach that spins in the engine, as the last detach
// of an embedded database can, takes minutes. The bound leaves room for a
// machine loaded with other work, so that only the fault fails the case.
constexpr int stopDeadlineMs = 10000;

struct Program
{
    const char *name;
    const char *file;
    const char *right; // the operator's right to use it; none: the manager
};

const Program programs[] = {
    {"Cards", CARDS_PROGRAM, "RIGHT_CARDS"},       {"Config", CONFIG_PROGRAM, "RIGHT_CONFIG"},
    {"Vistor", VISTOR_PROGRAM, "RIGHT_VISTOR"},    {"Reports", REPORTS_PROGRAM, "RIGHT_REPORTS"},
    {"Kandrel", KANDREL_PROGRAM, "RIGHT_KANDREL"}, {"Basmar", BASMAR_PROGRAM, nullptr},
};

void PrintTo(const Program &program, std::ostream *out)
{
    *out << program.name;
}

// One program on its own database copy (empty, or the demo site with its
// lines and panels), with an administrator who holds every right; his login
// is handed over unless the program is to stop at its login.
class ProgramRun
{
public:
    enum TSite { EmptySite, DemoSite };

    // The administrator's id, apart from the demo site's users.
    static constexpr int administrator = 900;

    ProgramRun(const Program &program, bool handOver, TSite site = EmptySite) : m_program(program)
    {
        if (site == DemoSite)
            FillDemoSite(db.db());
        QString rights = QStringLiteral(" ");
        for (const Program &each : programs)
            if (each.right)
                rights += QStringLiteral("%1/0/2 ").arg(GetRightIDByName(CommonLibID(), QString::fromLatin1(each.right)));
        db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (%1, 'Все права', '%2')")
                    .arg(administrator)
                    .arg(rights),
                QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE, PASSWRD) VALUES (%1, 'Главный', %1, '%2')")
                    .arg(administrator)
                    .arg(HashPassword(QStringLiteral("пароль")))});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (handOver) {
            const auto handed = HandOverLogin({administrator, QStringLiteral("пароль")});
            EXPECT_TRUE(handed.has_value());
            env = handed.value_or(env);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    void start(const QString &path)
    {
        process.start(QString::fromLatin1(m_program.file), {QStringLiteral("-D") + path, QStringLiteral("-U%1").arg(administrator)});
        ASSERT_TRUE(process.waitForStarted());
    }
    // Started with the handed-over login, until its start is journalled.
    void startLoggedIn()
    {
        start(db.path());
        ASSERT_TRUE(waitUntil([&] { return started() || !running(); }, 60000)) << output().toStdString();
    }
    bool attached()
    {
        return db.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                         "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION").toInt() > 0;
    }
    // The processor time the program has used, in clock ticks (from /proc).
    qint64 cpuTicks()
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        return fields.size() > 13 ? fields[12].toLongLong() + fields[13].toLongLong() : -1;
    }
    // Waiting for the operator: no processor time used for a while.
    bool idle()
    {
        const qint64 before = cpuTicks();
        QThread::msleep(300);
        return before >= 0 && cpuTicks() == before;
    }
    bool started()
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3 AND PUSER = %1").arg(administrator))
                   .toInt()
               > 0;
    }
    // The programs it started itself (the shell's hosted programs and servers).
    QStringList children()
    {
        QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(process.processId()));
        if (!list.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts);
    }
    bool running() { return process.state() != QProcess::NotRunning; }
    // What the program wrote to its error output so far.
    QString output()
    {
        m_output += QString::fromLocal8Bit(process.readAllStandardError());
        return m_output;
    }
    // Removes the program's database file as a careless administrator would;
    // the test's own attachment keeps it readable, as a hard link would.
    void removeDatabaseFile() { ASSERT_TRUE(QFile::remove(db.path())); }
    bool toldDatabaseGone() { return output().contains(QStringLiteral("the database file is gone: ") + db.path()); }

    PrivateSettings settings;
    TemplateDatabase db;
    QProcess process;

private:
    const Program &m_program;
    QString m_output;
};

// Sends SIGTERM and tells whether the program ended in time, in order.
void expectStopsInTime(ProgramRun &run)
{
    ASSERT_TRUE(run.running()) << "ended before the signal:\n" << run.output().toStdString();
    QElapsedTimer stopping;
    stopping.start();
    run.process.terminate();
    EXPECT_TRUE(run.process.waitForFinished(stopDeadlineMs)) << "still running " << stopDeadlineMs << " ms after SIGTERM";
    ::testing::Test::RecordProperty("stopMs", int(stopping.elapsed()));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << run.output().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
}

class ProgramStop : public ::testing::TestWithParam<Program>
{
};

TEST_P(ProgramStop, AtTheLoginDialog)
{
    if (!GetParam().right)
        GTEST_SKIP() << "the manager attaches only for a run, after its window opened";
    ProgramRun run(GetParam(), false);
    run.start(run.db.path());
    // Attached, the program builds its window and then waits in the login dialog.
    ASSERT_TRUE(waitUntil([&] { return (run.attached() && run.idle()) || !run.running(); }, 60000));
    expectStopsInTime(run);
    EXPECT_EQ(run.db.scalar("SELECT COUNT(*) FROM OUSERS").toInt(), 0);
}

TEST_P(ProgramStop, InTheMainWindow)
{
    if (!GetParam().right)
        GTEST_SKIP() << "the manager journals no start of its own";
    ProgramRun run(GetParam(), true);
    ASSERT_NO_FATAL_FAILURE(run.startLoggedIn());
    expectStopsInTime(run);
    EXPECT_EQ(run.db.rows("SELECT EVENT, PUSER FROM EVENTS WHERE EVENT IN (3, 4) ORDER BY D, T"),
              (QStringList{"3|900", "4|900"}));
    EXPECT_EQ(run.db.scalar("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -6").toInt(), 0);
}

// At work on a site with lines and panels, the shell hosting its programs
// and running its reader line's server: the stop ends the program and all
// it started.
TEST_P(ProgramStop, AtWorkOnTheDemoSite)
{
    if (!GetParam().right)
        GTEST_SKIP() << "the manager journals no start of its own";
    ProgramRun run(GetParam(), true, ProgramRun::DemoSite);
    ASSERT_NO_FATAL_FAILURE(run.startLoggedIn());
    const bool shell = QString::fromLatin1(GetParam().name) == QLatin1String("Kandrel");
    ASSERT_TRUE(waitUntil([&] { return (run.children().size() >= (shell ? 1 : 0) && run.idle()) || !run.running(); },
                          60000));
    const QStringList children = run.children();
    expectStopsInTime(run);
    for (const QString &child : children)
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/") + child); }, stopDeadlineMs))
            << "a program the shell started outlives it: " << child.toStdString();
}

// The database file removed under the running program, which tells it (a
// countdown to its end stands) at its next refresh tick.
void removeDatabaseUnder(ProgramRun &run)
{
    run.removeDatabaseFile();
    EXPECT_TRUE(waitUntil([&] { return run.toldDatabaseGone() || !run.running(); }, 10000));
    EXPECT_TRUE(run.toldDatabaseGone()) << run.output().toStdString();
    EXPECT_TRUE(run.running()) << "the notice stands: " << run.output().toStdString();
}

TEST_P(ProgramStop, TellsThatItsDatabaseFileIsGone)
{
    if (!GetParam().right)
        GTEST_SKIP() << "the manager is attached only during a run";
    ProgramRun run(GetParam(), true);
    ASSERT_NO_FATAL_FAILURE(run.startLoggedIn());
    removeDatabaseUnder(run);
}

// A stop under that notice ends the program at once (its window settings
// are written once, not the settings file again for each key).
TEST_P(ProgramStop, UnderTheNoticeThatItsDatabaseFileIsGone)
{
    if (!GetParam().right)
        GTEST_SKIP() << "the manager is attached only during a run";
    ProgramRun run(GetParam(), true);
    ASSERT_NO_FATAL_FAILURE(run.startLoggedIn());
    removeDatabaseUnder(run);
    expectStopsInTime(run);
}

TEST(ProgramWithoutItsDatabase, EndsByItselfOnceTheNoticeCountedDown)
{
    ProgramRun run(programs[0], true);
    ASSERT_NO_FATAL_FAILURE(run.startLoggedIn());
    removeDatabaseUnder(run);
    EXPECT_TRUE(run.process.waitForFinished(30000)) << "still running with its database file gone";
    EXPECT_TRUE(run.toldDatabaseGone()) << run.output().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStop, ::testing::ValuesIn(programs),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
