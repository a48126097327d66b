#include "ScenarioRows.h"

#include "PrivateFirebirdServer.h"

// A row's steps throw when one cannot be taken; the row fails with where and
// why (a program's crash names its signal), and the next row runs.
TEST_P(Scenario, RunsAsTheOperatorDoes)
{
    TScenarioSite site;
    try {
        GetParam().run(site);
    } catch (const TScenarioFailure &failure) {
        FAIL() << failure.what();
    }
}

// The program on the site's database behind a Firebird server of the row's
// own, at its operator login: the server is restarted under the dialog,
// as an administrator restarts the machine's server. The program stays at
// the dialog, says the server does not answer while it is down, and logs
// the operator in once it is back.
namespace {

const QString startsOfTheOperator = QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3 AND PUSER = "
                                                   "(SELECT ID FROM USERS WHERE NAME = '%1')")
                                        .arg(TScenarioSite::Operator);

QString serverUser()
{
    return qEnvironmentVariable("GARDIX_TEST_SERVER_USER", QStringLiteral("SYSDBA"));
}

QString serverPassword()
{
    return qEnvironmentVariable("GARDIX_TEST_SERVER_PASSWORD");
}

// Moves the site's database behind the server, where the programs and the
// test reach it as host/port:file. Why it cannot be done here, or empty.
QString moveBehind(TScenarioSite &site, const PrivateFirebirdServer &server)
{
    if (!server.whyUnusable().isEmpty())
        return server.whyUnusable();
    if (serverPassword().isEmpty())
        return QStringLiteral("the test server's credentials are not given (scripts/start-firebird-server.sh)");
    site.db.moveInto(server.databaseFolder());
    site.db.reachThrough(server.pathOf(site.db.path()), serverUser(), serverPassword());
    return {};
}

} // namespace

void RestartTheServerUnderTheLogin(TScenarioSite &site, const QString &program)
{
    PrivateFirebirdServer server;
    if (const QString why = moveBehind(site, server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString path = site.db.path();
    const QString user = serverUser();
    const QString password = serverPassword();
    const int startsBefore = site.scalar(startsOfTheOperator).toInt();
    TScenarioProgram client(site, program);
    client.await(QStringLiteral("FormPWord"));
    client.type(QStringLiteral("FormPWord/ComboBoxName"), user);
    client.type(QStringLiteral("FormPWord/EditPWord"), password);
    client.click(QStringLiteral("FormPWord/#OK"));
    // The operator's login, in a dialog of its own caption.
    client.awaitText(QStringLiteral("FormPWord"), QStringLiteral("Вход в систему"));

    server.stop();
    client.type(QStringLiteral("FormPWord/ComboBoxName"), TScenarioSite::Operator);
    client.type(QStringLiteral("FormPWord/EditPWord"), TScenarioSite::Password);
    client.click(QStringLiteral("FormPWord/#OK"));
    const QString told = client.answerMessage(QStringLiteral("OK"));
    EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("не отвечает"));
    ASSERT_TRUE(client.alive()) << client.howEnded().toStdString();
    client.await(QStringLiteral("FormPWord"));

    ASSERT_TRUE(server.start());
    client.type(QStringLiteral("FormPWord/EditPWord"), TScenarioSite::Password);
    client.click(QStringLiteral("FormPWord/#OK"));
    client.await(QStringLiteral("FormMain"));
    // The test's own attachment went with the server too.
    site.db.reachThrough(path, user, password);
    EXPECT_EQ(site.scalar(startsOfTheOperator).toInt(), startsBefore + 1) << "the start is journalled once";
}


// The program at its main window on the site's database behind a Firebird
// server of the row's own, and the server killed under it, as a crash of
// the server's machine would end it. The program says the connection is
// lost and starts itself again, in order; the new process waits out the
// server's absence at its connection and is back at work, its operator
// logged in by himself, once the server is back.
void KillTheServerUnderTheMainWindow(TScenarioSite &site, const QString &program)
{
    PrivateFirebirdServer server;
    if (const QString why = moveBehind(site, server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString path = site.db.path();
    const int startsBefore = site.scalar(startsOfTheOperator).toInt();
    TScenarioProgram client(site, program);
    // The database's own login first, kept for the database as the programs keep it.
    client.await(QStringLiteral("FormPWord"));
    client.type(QStringLiteral("FormPWord/ComboBoxName"), serverUser());
    client.type(QStringLiteral("FormPWord/EditPWord"), serverPassword());
    client.click(QStringLiteral("FormPWord/#OK"));
    client.awaitText(QStringLiteral("FormPWord"), QStringLiteral("Вход в систему"));
    client.logIn();
    site.leave();
    server.kill();
    const QString told = client.message(QStringLiteral("Потеряно соединение с базой данных."));
    EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("Перезапуск через"));
    client.shot(QStringLiteral("Scenario") + program + QStringLiteral("ServerKilled"));
    client.awaitSuccessor();
    ASSERT_TRUE(server.start());
    client.await(QStringLiteral("FormMain"));
    EXPECT_TRUE(client.alive());
    site.db.reachThrough(path, serverUser(), serverPassword());
    EXPECT_EQ(site.scalar(startsOfTheOperator).toInt(), startsBefore + 2)
        << "the new process journals its start under the operator it logged in";
}
