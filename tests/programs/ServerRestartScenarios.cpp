// Every client program at its main window on a database behind a Firebird
// server, the server killed under it and started again: the program comes
// back at work by itself (see ScenarioRows.cpp for the sequence).
#include "ScenarioRows.h"

namespace {

void killTheServerUnder(TScenarioSite &site, const char *program)
{
    KillTheServerUnderTheMainWindow(site, QString::fromLatin1(program));
}

const TScenarioRow serverRestartRows[] = {
    {"CardsComesBackAfterTheServerWasKilled", [](TScenarioSite &site) { killTheServerUnder(site, "Cards"); }},
    {"ConfigComesBackAfterTheServerWasKilled", [](TScenarioSite &site) { killTheServerUnder(site, "Config"); }},
    {"VistorComesBackAfterTheServerWasKilled", [](TScenarioSite &site) { killTheServerUnder(site, "Vistor"); }},
    {"ReportsComesBackAfterTheServerWasKilled", [](TScenarioSite &site) { killTheServerUnder(site, "Reports"); }},
    {"KandrelComesBackAfterTheServerWasKilled",
     [](TScenarioSite &site) {
         // The demo's guard-round line needs a reader server this folder lacks.
         site.db.run({QStringLiteral("DELETE FROM CONTROLS WHERE CTYPE = 7")});
         killTheServerUnder(site, "Kandrel");
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(ServerRestart, Scenario, ::testing::ValuesIn(serverRestartRows), ScenarioRowName);
