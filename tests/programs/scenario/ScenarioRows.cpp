#include "ScenarioRows.h"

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
