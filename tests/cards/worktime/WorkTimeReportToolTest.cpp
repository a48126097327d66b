// The command-line report: a period beyond a year only when asked for, a
// run that ends when the system asks it to, a run on a machine without a
// screen, its texts in Russian.
#include "DemoSite.h"
#include "TemplateDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Gives each test its own filled database and an output directory that is removed with the
// fixture. The tool runs as a separate process, so a test judges it by its exit, its output and
// the files it leaves.
struct WorkTimeReportTool : ::testing::Test
{
    TemplateDatabase db;
    QTemporaryDir out;

    WorkTimeReportTool()
    {
        FillDemoSite(db.db());
        // The tool opens this database from its own process, so the fixture gives up its
        // connection first.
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
    // With both ends counted this is 367 days, one more than even a leap year has.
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
    // Still running after two seconds, so the signal below meets work in progress and not a tool
    // that is already done.
    ASSERT_FALSE(tool.waitForFinished(2000)) << "the whole calendar takes long";
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(tool.processId()), SIGTERM);
    // The wait is longer than the ten seconds allowed, so a tool that ends late fails on its time
    // and one that hangs fails here.
    ASSERT_TRUE(tool.waitForFinished(15000));
    EXPECT_LT(clock.elapsed(), 10000);
    // Death by the signal and a non-zero code both pass; a normal exit with 0 would claim a
    // finished report.
    EXPECT_FALSE(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0);
}

TEST_F(WorkTimeReportTool, ADatabaseThatCannotBeOpenedIsToldInRussian)
{
    QProcess tool;
    const QString missing = out.filePath(QStringLiteral("none.gdb"));
    // Started directly, because start() puts the fixture's existing database among the arguments.
    tool.start(QStringLiteral(WORKTIME_REPORT_TOOL),
               {QStringLiteral("--out"), out.path(), QStringLiteral("--from"), QStringLiteral("01.01.2025"),
                QStringLiteral("--to"), QStringLiteral("31.01.2025"), missing});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    // A database that fails to open gives 1; a refused period or a missing one gives 2.
    EXPECT_EQ(tool.exitCode(), 1);
    const QString error = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("Не удалось открыть базу данных %1.\nФайл не найден.").arg(missing)))
        << error.toStdString();
}

// Run as a scheduled job on a server without a display: the tables are
// written; the help and the usage line speak Russian.
TEST_F(WorkTimeReportTool, RunsWithoutAScreenAndSpeaksRussian)
{
    // QT_QPA_PLATFORM goes too: a platform such as offscreen, inherited from the test run, would
    // hide a tool that still needs a display.
    QProcessEnvironment screenless = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        screenless.remove(QString::fromLatin1(name));
    const struct
    {
        const char *what;
        QStringList arguments;
        int exitCode;
        const char *said; // on either output
    } cases[] = {
        {"a month", {QStringLiteral("--from"), QStringLiteral("01.01.2025"), QStringLiteral("--to"), QStringLiteral("31.01.2025")}, 0, ""},
        {"no period", {}, 2, "Укажите одну базу данных и период"},
        {"the help", {QStringLiteral("--help")}, 0, "Первый день периода"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess tool;
        tool.setProcessEnvironment(screenless);
        start(tool, c.arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString said = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(tool.exitCode(), c.exitCode) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
    }
    // The tables come from the run over a month; its exit code alone would not show that they were
    // written.
    EXPECT_FALSE(QDir(out.path()).entryList({QStringLiteral("*.csv")}, QDir::Files).isEmpty()) << "the tables are written";
}

} // namespace

