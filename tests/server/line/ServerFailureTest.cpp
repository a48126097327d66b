// A database failure the Server has no answer for (here the site's own
// trigger refusing a journal row) ends it in order: the failure is told,
// the Server journals its own end and exits with a failure's code, and the
// events it could not journal stay in the panel, so that a Server started
// again journals every one of them once.
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"

#include <QProcess>
#include <QTcpServer>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

using namespace gardix::testing;

namespace {

constexpr int Burst = 30;
constexpr int JournaledBeforeTheRefusal = 10;

TEST(ServerFailure, AFailureWithNoAnswerEndsTheServerInOrderAndLosesNoEvent)
{
    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorProcess emulator({"--tcp", "0", "--line", "2", "--panel", "1:0", "--generate", "1:" + std::to_string(Burst)});
    QTcpServer monitor;
    monitor.listen(QHostAddress::LocalHost, 0);
    SeedLineSite(db, emulator.tcpPort(), monitor.serverPort(), 20);
    db.run({QStringLiteral("CREATE EXCEPTION JOURNAL_CLOSED 'the journal is closed for the audit'"),
            QStringLiteral("CREATE TRIGGER REFUSE_AFTER_TEN FOR EVENTS ACTIVE BEFORE INSERT AS BEGIN "
                           "IF (NEW.EVENT = 100 AND (SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100) >= %1) "
                           "THEN EXCEPTION JOURNAL_CLOSED; END")
                .arg(JournaledBeforeTheRefusal)});
    const auto count = [&](int event) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = %1").arg(event)).toInt();
    };
    const QStringList arguments{QStringLiteral("-D") + db.path(), QStringLiteral("-k1")};
    // The Server without a window, also where a display is at hand: with one
    // it offers the operator a restart instead of ending.
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    headless.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    constexpr int Granted = 100, ProgramEnd = 4;

    QProcess refused;
    refused.setProcessChannelMode(QProcess::MergedChannels);
    refused.setProcessEnvironment(headless);
    refused.start(QStringLiteral(GARDIX_SERVER_PROGRAM), arguments);
    ASSERT_TRUE(refused.waitForStarted());
    ASSERT_TRUE(refused.waitForFinished(60000)) << "the refused journal row ends the Server";
    const QString output = QString::fromUtf8(refused.readAll());
    EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(refused.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the journal is closed for the audit"))
                && output.contains(QStringLiteral("(the program ends)")))
        << output.toStdString();
    EXPECT_EQ(count(Granted), JournaledBeforeTheRefusal);
    EXPECT_EQ(count(ProgramEnd), 1) << "the Server ends as it does when asked to";

    db.run({QStringLiteral("DROP TRIGGER REFUSE_AFTER_TEN")});
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.setProcessEnvironment(headless);
    again.start(QStringLiteral(GARDIX_SERVER_PROGRAM), arguments);
    ASSERT_TRUE(again.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return count(Granted) >= Burst; }, 60000)) << count(Granted);
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(20000));
    EXPECT_EQ(count(Granted), Burst) << "every event journaled once";
}

} // namespace
