// The database manager as operators use it: the real program on a copy of
// the demo site (see CardsScenarios.cpp for the card file's rows).
#include "ScenarioRows.h"

#include "BasmarTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

namespace {

const TScenarioRow basmarRows[] = {
    // A run's login refused for want of a chosen user: its message stands
    // over the login dialog when the session stops the manager, which ends
    // at once instead of going on in dialogs nobody can answer. The manager
    // is the database's last user, as when it runs alone: a plain detach
    // of that last attachment after the stop spins in the engine.
    {"AStopEndsTheManagerUnderTheLoginsMessage",
     [](TScenarioSite &site) {
         TScenarioProgram basmar(site, QStringLiteral("Basmar"));
         basmar.await(QStringLiteral("FormMain"));
         basmar.click(QStringLiteral("FormMain/#Проверка"));
         basmar.awaitEnabled(QStringLiteral("FormMain/#Выполнить"));
         basmar.click(QStringLiteral("FormMain/#Выполнить"));
         basmar.await(QStringLiteral("FormPWord"));
         basmar.click(QStringLiteral("FormPWord/#OK"));
         basmar.message(QStringLiteral("Выберите пользователя"));
         site.leave();
         basmar.signal(SIGTERM);
         EXPECT_TRUE(basmar.endsWithin(10000)) << basmar.output().toStdString();
         EXPECT_EQ(basmar.howEnded(), QStringLiteral("exit code 0"));
     }},
    // The operator archives the site and restores it at once (compacting
    // it) while a monitor waits at its login dialog: not registered as a
    // running program, it holds the database open all the same. The manager
    // offers the close-programs dialog, the monitor ends by itself, and the
    // archive goes back in place of the database with all it held.
    {"AProgramAtItsLoginDialogIsAskedToCloseBeforeARestore",
     [](TScenarioSite &site) {
         const QString kept = QStringLiteral("Перед восстановлением");
         site.db.run({QStringLiteral("INSERT INTO CARDS (NAME1) VALUES ('%1')").arg(kept)});
         const QString archive = QFileInfo(site.path()).dir().filePath(QStringLiteral("site.fbk"));
         TScenarioProgram vistor(site, QStringLiteral("Vistor"));
         vistor.await(QStringLiteral("FormPWord"));
         site.leave();
         TScenarioProgram basmar(site, QStringLiteral("Basmar"), {},
                                 {QStringLiteral("-A") + archive, QStringLiteral("-E") + archive});
         // The operations of the command line run at once, from the login on.
         basmar.logIn();
         basmar.message(QStringLiteral("Завершить работу приложений комплекса"));
         basmar.shot(QStringLiteral("ScenarioBasmarClosesALoginDialog"));
         basmar.click(QStringLiteral("CheckBoxRestart")); // no restart: the monitor stays away
         basmar.answer(QStringLiteral("OK"));
         EXPECT_TRUE(vistor.endsWithin(30000)) << vistor.output().toStdString();
         EXPECT_EQ(vistor.howEnded(), QStringLiteral("exit code 0"));
         basmar.answerMessage(QStringLiteral("Да")); // the archive made now replaces the database
         const QString outcome = basmar.answerMessage(QStringLiteral("OK"));
         EXPECT_EQ(outcome, QStringLiteral("Действия с базой данных успешно завершены."));
         EXPECT_EQ(OwnersNamed(site.db, kept), 1) << "the restored database holds what the site held";
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Basmar, Scenario, ::testing::ValuesIn(basmarRows), ScenarioRowName);
