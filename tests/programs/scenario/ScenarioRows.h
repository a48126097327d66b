#pragma once
#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <ostream>

// One operator's sequence: it starts its programs on the site (a fresh copy
// of the demo site per row), steps through them, and checks what they showed
// and what the database holds afterwards.
struct TScenarioRow
{
    const char *name;
    std::function<void(TScenarioSite &site)> run;
};

inline void PrintTo(const TScenarioRow &row, std::ostream *out)
{
    *out << row.name;
}

// The rows of each program's table are instantiated under this fixture
// (INSTANTIATE_TEST_SUITE_P(<Program>, Scenario, ValuesIn(rows), ScenarioRowName)).
class Scenario : public ::testing::TestWithParam<TScenarioRow>
{
};

inline std::string ScenarioRowName(const ::testing::TestParamInfo<TScenarioRow> &info)
{
    return info.param.name;
}

// Texts in the rows' messages as the operator reads them.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '[' << texts.join(QStringLiteral(" ; ")).toStdString() << ']';
}

// The program on the site's database behind a Firebird server of the row's
// own, the server restarted under its operator login (see ScenarioRows.cpp).
void RestartTheServerUnderTheLogin(TScenarioSite &site, const QString &program);
// The program at its main window on the site's database behind a server of
// the row's own, the server killed under it and started again (see ScenarioRows.cpp).
void KillTheServerUnderTheMainWindow(TScenarioSite &site, const QString &program);
