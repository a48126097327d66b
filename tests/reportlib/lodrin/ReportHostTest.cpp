// gardix-report, the library's host for trying templates: a stop from the
// session ends it while its preview is open, as it ends the programs.
#include "ProcessHelpers.h"
#include "TemplateDatabase.h"

#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

TEST(ReportHost, ATerminationSignalEndsItsPreview)
{
    TemplateDatabase db;
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(GARDIX_REPORT_PROGRAM),
               {db.path(), QStringLiteral(SHIPPED_TEMPLATES) + QStringLiteral("/Журнал событий.fr3")});
    ASSERT_TRUE(host.waitForStarted());
    // The preview's loop runs once the host sleeps in it with its own handler set.
    ASSERT_TRUE(waitUntil([&] {
        return handlesSignal(host.processId(), SIGTERM) && processSleeps(host.processId());
    }));
    host.terminate();
    EXPECT_TRUE(host.waitForFinished(10000)) << "the host is still running after SIGTERM";
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
}
