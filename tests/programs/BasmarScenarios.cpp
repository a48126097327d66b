// The database manager as operators use it: the real program on a copy of
// the demo site (see CardsScenarios.cpp for the card file's rows).
#include "ScenarioRows.h"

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
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Basmar, Scenario, ::testing::ValuesIn(basmarRows), ScenarioRowName);
