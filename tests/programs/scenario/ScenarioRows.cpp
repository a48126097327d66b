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
void RestartTheServerUnderTheLogin(TScenarioSite &site, const QString &program)
{
    PrivateFirebirdServer server;
    if (!server.whyUnusable().isEmpty())
        GTEST_SKIP() << server.whyUnusable().toStdString();
    site.db.moveInto(server.databaseFolder());
    const QString file = site.db.path();
    const QString user = qEnvironmentVariable("GARDIX_TEST_SERVER_USER", QStringLiteral("SYSDBA"));
    const QString password = qEnvironmentVariable("GARDIX_TEST_SERVER_PASSWORD");
    if (password.isEmpty())
        GTEST_SKIP() << "the test server's credentials are not given (scripts/start-firebird-server.sh)";
    site.db.reachThrough(server.pathOf(file), user, password);
    const QString startsOfTheOperator = QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3 AND PUSER = "
                                                       "(SELECT ID FROM USERS WHERE NAME = '%1')")
                                            .arg(TScenarioSite::Operator);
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
    site.db.reachThrough(server.pathOf(file), user, password);
    EXPECT_EQ(site.scalar(startsOfTheOperator).toInt(), startsBefore + 1) << "the start is journalled once";
}

