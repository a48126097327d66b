// A whole program from its entry to its end, on a real database: the
// handed-over login logs in without a dialog, and the journal shows the
// program's start and end while its registration comes and goes.
#include "LoginHandOver.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"

#include <QProcess>

#include <gtest/gtest.h>

TEST(ProgramEntry, AProgramLogsInJournalsItsStartAndEndAndLeavesNoRegistration)
{
    PrivateSettings settings;
    TemplateDatabase db;
    db.run({QStringLiteral("INSERT INTO USERS (NAME, PASSWRD) VALUES ('Оператор', '%1')")
                .arg(HashPassword(QStringLiteral("пароль")))});
    const QString path = db.path();
    db.db().detach();
    const auto environment = HandOverLogin({1, QStringLiteral("пароль")});
    ASSERT_TRUE(environment.has_value());
    QProcess program;
    QProcessEnvironment env = *environment;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SAMPLE_PROGRAM), {QStringLiteral("-D") + path, QStringLiteral("-U1")});
    ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    db.db().attach(db.params());
    EXPECT_EQ(db.rows("SELECT EVENT, PUSER FROM EVENTS ORDER BY D, T"), (QStringList{"3|1", "4|1"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OUSERS").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM SYSTEMS").toInt(), 1) << "the default row of the opened table";
}
