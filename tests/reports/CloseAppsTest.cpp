// The close-programs request reaches a running report generator: another
// connection posts it, the Reports process ends and journals its end.
#include "ReportsWindowFixture.h"

#include "CloseAppsRequest.h"
#include "LoginHandOver.h"
#include "WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// An upper limit for each wait, which ends earlier once its condition holds.
constexpr int waitForProgramMs = 60000;

// Event 3 marks a program's start and 4 its end. Filtering by operator keeps other logins' entries
// out, and sorting by day and time puts the start first.
QStringList startsAndEnds(TemplateDatabase &db, int user)
{
    return db.rows(QStringLiteral("SELECT EVENT FROM EVENTS WHERE PUSER = %1 AND EVENT IN (3, 4) ORDER BY D, T").arg(user));
}

TEST(ReportsCloseApps, ARequestFromAnotherConnectionEndsTheReportGenerator)
{
    ReportsWindowFixture f;
    // Two operators, so that the child process's journal entries can be told from those of the
    // window in this process.
    const int writer = f.addOperator(QStringLiteral("Администратор"), {"RIGHT_USERS", "RIGHT_REPORTS"});
    const int reader = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_REPORTS"});
    f.start(writer);

    QProcess reports;
    const std::optional<QProcessEnvironment> handed = HandOverLogin({reader, QStringLiteral("пароль")});
    ASSERT_TRUE(handed.has_value());
    QProcessEnvironment environment = *handed;
    // The child needs no display this way.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    reports.setProcessEnvironment(environment);
    reports.start(QStringLiteral(REPORTS_PROGRAM), {QStringLiteral("-D") + f.db.path(), QStringLiteral("-U%1").arg(reader)});
    // The request is posted only once the start is journaled, so that it meets a running program.
    ASSERT_TRUE(waitUntil([&] { return startsAndEnds(f.db, reader) == QStringList{"3"}; }, waitForProgramMs))
        << reports.readAllStandardError().toStdString();

    // Only end (no restart), every program, the writer too.
    ASSERT_TRUE(PostCloseAppsRequest(*f.dm, -1, true));
    ASSERT_TRUE(reports.waitForFinished(waitForProgramMs));
    // The process has exited by now, so its end entry must already be there and one read is
    // enough.
    EXPECT_EQ(startsAndEnds(f.db, reader), (QStringList{"3", "4"}));
}

} // namespace
