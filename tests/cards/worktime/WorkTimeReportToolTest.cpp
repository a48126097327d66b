// The command-line report: a period beyond a year only when asked for, and
// a run that ends when the system asks it to.
#include "DemoSite.h"
#include "TemplateDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct WorkTimeReportTool : ::testing::Test
{
    TemplateDatabase db;
    QTemporaryDir out;

    WorkTimeReportTool()
    {
        FillDemoSite(db.db());
        db.db().detach();
    }
    void start(QProcess &tool, const QStringList &extra)
    {
        tool.start(QStringLiteral(WORKTIME_REPORT_TOOL),
                   QStringList{QStringLiteral("--out"), out.path(), db.path()} + extra);
        ASSERT_TRUE(tool.waitForStarted());
    }
};

TEST_F(WorkTimeReportTool, APeriodBeyondAYearRunsOnlyWhenAskedFor)
{
    QProcess tool;
    start(tool, {QStringLiteral("--from"), QStringLiteral("01.01.2025"), QStringLiteral("--to"),
                 QStringLiteral("02.01.2026")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(tool.readAllStandardError().contains("--long"));
}

TEST_F(WorkTimeReportTool, EndsSoonWhenTerminated)
{
    QProcess tool;
    start(tool, {QStringLiteral("--from"), QStringLiteral("01.01.0001"), QStringLiteral("--to"),
                 QStringLiteral("31.12.9999"), QStringLiteral("--long")});
    ASSERT_FALSE(tool.waitForFinished(2000)) << "the whole calendar takes long";
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(tool.processId()), SIGTERM);
    ASSERT_TRUE(tool.waitForFinished(15000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0);
}

TEST_F(WorkTimeReportTool, ADatabaseThatCannotBeOpenedIsToldInRussian)
{
    QProcess tool;
    const QString missing = out.filePath(QStringLiteral("none.gdb"));
    tool.start(QStringLiteral(WORKTIME_REPORT_TOOL),
               {QStringLiteral("--out"), out.path(), QStringLiteral("--from"), QStringLiteral("01.01.2025"),
                QStringLiteral("--to"), QStringLiteral("31.01.2025"), missing});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    const QString error = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("Не удалось открыть базу данных %1.\nФайл не найден.").arg(missing)))
        << error.toStdString();
}

} // namespace
