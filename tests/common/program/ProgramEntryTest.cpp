// A whole program from its entry to its end, on a real database: the
// handed-over login logs in without a dialog, and the journal shows the
// program's start and end while its registration comes and goes.
#include "LoginHandOver.h"
#include "MessageChannel.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The sample program with an operator whose login is handed over to it.
struct SampleRun
{
    // Without a handed-over login the program stops at its login dialog.
    explicit SampleRun(bool handOver = true)
    {
        db.run({QStringLiteral("INSERT INTO USERS (NAME, PASSWRD) VALUES ('Оператор', '%1')")
                    .arg(HashPassword(QStringLiteral("пароль")))});
        const auto environment = handOver ? HandOverLogin({1, QStringLiteral("пароль")})
                                          : std::optional(QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(environment.has_value());
        QProcessEnvironment env = environment.value_or(QProcessEnvironment());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
    }

    void start(const QStringList &more = {})
    {
        program.start(QStringLiteral(SAMPLE_PROGRAM), QStringList{QStringLiteral("-D") + db.path(), QStringLiteral("-U1")} + more);
    }

    PrivateSettings settings;
    TemplateDatabase db;
    QProcess program;
};

} // namespace

TEST(ProgramEntry, AProgramLogsInJournalsItsStartAndEndAndLeavesNoRegistration)
{
    SampleRun run;
    TemplateDatabase &db = run.db;
    QProcess &program = run.program;
    db.db().detach();
    run.start();
    ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    db.db().attach(db.params());
    EXPECT_EQ(db.rows("SELECT EVENT, PUSER FROM EVENTS ORDER BY D, T"), (QStringList{"3|1", "4|1"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OUSERS").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM SYSTEMS").toInt(), 1) << "the default row of the opened table";
}

// A program whose standard error is a pipe that nobody reads any more, as a
// restarted program's is once the parent of its predecessor has stopped
// reading: its messages are lost, the program works on. Qt's debug messages
// make it write from its first steps.
TEST(ProgramEntry, AProgramWhoseOutputIsGoneWorksOn)
{
    SampleRun run;
    int gone[2];
    ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
    ::close(gone[0]);
    QProcessEnvironment environment = run.program.processEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    run.program.setProcessEnvironment(environment);
    run.program.setChildProcessModifier([writeEnd = gone[1]] { ::dup2(writeEnd, STDERR_FILENO); });
    run.start();
    ::close(gone[1]);
    ASSERT_TRUE(run.program.waitForFinished(60000));
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit) << "ended by signal " << run.program.exitCode();
    EXPECT_EQ(run.program.exitCode(), 0);
    EXPECT_EQ(run.db.rows("SELECT EVENT, PUSER FROM EVENTS ORDER BY D, T"), (QStringList{"3|1", "4|1"}));
}

// A stop from the session (SIGTERM) while the program reads its tables: it
// ends as its own close ends it, its end journalled and its registration gone.
TEST(ProgramEntry, ATerminationSignalEndsTheProgramInOrder)
{
    SampleRun run;
    TemplateDatabase &db = run.db;
    QProcess &program = run.program;
    run.start({QStringLiteral("-stay")});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer started;
    started.start();
    while (db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT=3").toInt() == 0 && !started.hasExpired(60000))
        QThread::msleep(50);
    ASSERT_FALSE(program.waitForFinished(0)) << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(db.rows("SELECT EVENT, PUSER FROM EVENTS ORDER BY D, T"), (QStringList{"3|1", "4|1"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OUSERS").toInt(), 0);
}

// A stop wherever the program stands: at its login dialog (before its main
// loop runs), under a modal question in its main loop, or under the message
// of a handler that failed (the program lives on), it ends within seconds,
// and a started program still journals its end.
TEST(ProgramEntry, ATerminationSignalEndsTheProgramUnderAModalDialog)
{
    const auto programAttached = [](TemplateDatabase &db) {
        return db.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                         "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION").toInt() > 0;
    };
    const struct
    {
        const char *where;
        bool atLogin;
        const char *option;
    } cases[] = {{"login dialog", true, "-ask"}, {"modal question", false, "-ask"}, {"failed handler", false, "-throw"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        SampleRun run(!c.atLogin);
        TemplateDatabase &db = run.db;
        QProcess &program = run.program;
        run.start({QStringLiteral("-stay"), QString::fromLatin1(c.option)});
        ASSERT_TRUE(program.waitForStarted());
        QElapsedTimer started;
        started.start();
        const auto ready = [&] {
            return c.atLogin ? programAttached(db) : db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT=3").toInt() > 0;
        };
        while (!ready() && !started.hasExpired(60000))
            QThread::msleep(50);
        QThread::msleep(500); // the dialog opens
        ASSERT_FALSE(program.waitForFinished(0)) << program.readAllStandardError().toStdString();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(10000)) << "still running 10 s after SIGTERM";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        if (!c.atLogin) {
            EXPECT_EQ(db.rows("SELECT EVENT FROM EVENTS ORDER BY D, T"), (QStringList{"3", "4"}));
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
}

// A program hosted by the shell connects before it takes the handed-over
// login; listed as the active users, it is one row: its operator's.
TEST(ProgramEntry, AHostedProgramIsOneActiveUserWithItsOperator)
{
    SampleRun run;
    TemplateDatabase &db = run.db;
    QProcess &program = run.program;
    // The test stands in for the shell: the program answers to its channel.
    MessageChannel host;
    ASSERT_TRUE(host.listen());
    host.setCopyDataHandler([](const CopyDataMessage &) { return qint64(-1); });
    // "-stay" reads as a switch "-s" too: the host's handle comes after it.
    run.start({QStringLiteral("-stay"), QStringLiteral("-s") + MessageChannel::handleText(MessageChannel::ownHandle()),
               QStringLiteral("-u1"), QStringLiteral("KANDREL_ON")});
    ASSERT_TRUE(program.waitForStarted());
    const auto registrations = [&db] {
        return db.rows(QStringLiteral("SELECT PUSER, POBJECT FROM OUSERS WHERE OBJECTTYPE = -6"));
    };
    QElapsedTimer started;
    started.start();
    while (registrations().isEmpty() && !started.hasExpired(60000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A while of the program's refreshes, each of which registers it again.
    QElapsedTimer refreshing;
    refreshing.start();
    while (!refreshing.hasExpired(2000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QStringList listed = registrations();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(listed, QStringList{QStringLiteral("1|0")})
        << "the sample program has application number 0\n" << program.readAllStandardError().toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT IN (3, 4)").toInt(), 0)
        << "a hosted program journals no start or end of its own";
}
