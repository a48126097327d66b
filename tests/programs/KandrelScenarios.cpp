// The shell as operators use it: the real program on a copy of the demo site
// (see CardsScenarios.cpp for the card file's rows).
#include "ScenarioRows.h"

#include <csignal>

namespace {

const TScenarioRow kandrelRows[] = {
    // Another window of the shell is the active one as the operator closes
    // the main window: the exit question stands over the main window all
    // the same, where it cannot open behind it.
    {"TheExitQuestionStandsOverTheMainWindow",
     [](TScenarioSite &site) {
         // The demo's guard-round line needs a reader server this folder lacks.
         site.db.run({QStringLiteral("DELETE FROM CONTROLS WHERE CTYPE = 7")});
         TLoggedInProgram kandrel(site, QStringLiteral("Kandrel"));
         kandrel.click(QStringLiteral("FormMain/ActionActiveUsers"));
         kandrel.await(QStringLiteral("FormActiveUsers"));
         // The shell's window waits while its tabs' programs start, as an operator would.
         kandrel.awaitEnabled(QStringLiteral("FormActiveUsers/DBGridActiveUsers"));
         kandrel.click(QStringLiteral("FormActiveUsers/DBGridActiveUsers"));
         kandrel.close(QStringLiteral("FormMain"));
         EXPECT_EQ(kandrel.messageOwner(), QStringLiteral("FormMain"));
         kandrel.shot(QStringLiteral("ScenarioKandrelExitQuestion"));
         kandrel.answer(QStringLiteral("Нет"));
         EXPECT_TRUE(kandrel.alive());
         kandrel.close(QStringLiteral("FormMain"));
         EXPECT_EQ(kandrel.messageOwner(), QStringLiteral("FormMain"));
         kandrel.answer(QStringLiteral("Да"));
         EXPECT_TRUE(kandrel.endsWithin(30000));
         EXPECT_EQ(kandrel.howEnded(), QStringLiteral("exit code 0"));
     }},
    // The demo's guard-round line needs a reader server that this folder
    // lacks: the shell tells so and counts down to its end; a stop from the
    // session under that countdown ends it at once.
    {"AStopEndsTheShellWhoseReaderServerCannotStart",
     [](TScenarioSite &site) {
         TScenarioProgram kandrel(site, QStringLiteral("Kandrel"));
         kandrel.logIn();
         kandrel.message();
         kandrel.signal(SIGTERM);
         EXPECT_TRUE(kandrel.endsWithin(10000)) << kandrel.output().toStdString();
         EXPECT_EQ(kandrel.howEnded(), QStringLiteral("exit code 0"));
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kandrel, Scenario, ::testing::ValuesIn(kandrelRows), ScenarioRowName);
