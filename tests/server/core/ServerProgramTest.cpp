// The Server program started headless against a seeded database.
#include "FreeListeningPort.h"
#include "PrivateSettings.h"
#include "SiteFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Blocks for up to two seconds and tells by the result whether something accepts on the loopback
// port; the socket closes on return, so no connection outlasts the check.
bool canConnect(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

} // namespace

TEST(ServerProgram, JournalsStartAndEndServesTheMonitorPortAndObeysTheCloseOrder)
{
    PrivateSettings settings;
    TemplateDatabase db;
    const quint16 firstPort = FreeListeningPort();
    SeedSite(db, firstPort);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM),
                 {QStringLiteral("-D") + db.path(), QStringLiteral("-k1"), QStringLiteral("SOCKET_ON")});
    // This proves only that the process was launched, not that it serves, so the steps below poll
    // the database for its rows.
    ASSERT_TRUE(server.waitForStarted());
    // The port is stored negated: port 5000 is looked for as POBJECT = -5000. Since the port is a
    // parameter, the same count shows a new port's row appearing and an old one's gone.
    const auto socketRows = [&](quint16 port) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -4 AND POBJECT = %1")
                             .arg(-int(port)))
            .toInt();
    };
    ASSERT_TRUE(waitUntil([&] { return socketRows(firstPort) == 1; }, 20000));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt(), 1);
    EXPECT_TRUE(canConnect(firstPort));

    const quint16 secondPort = FreeListeningPort();
    // The running Server learns of the new port through the database alone: the row is changed
    // first, then REFRESHTABLE announces the change.
    db.run({QStringLiteral("UPDATE CONTROLS SET PAR11 = %1 WHERE ID = 1").arg(secondPort),
            QStringLiteral("EXECUTE PROCEDURE REFRESHTABLE(50)")});
    // Only the new row is waited for; the old one is then counted once, so it must be gone by the
    // time the new one is visible.
    ASSERT_TRUE(waitUntil([&] { return socketRows(secondPort) == 1; }, 20000));
    EXPECT_EQ(socketRows(firstPort), 0) << "monitors are not sent to the old port";
    EXPECT_TRUE(canConnect(secondPort));
    EXPECT_FALSE(canConnect(firstPort));

    // The order to close is this row: the test sends no signal, so the exit below has to come from
    // the Server reading it.
    db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (45, -1, 1, -1)")});
    ASSERT_TRUE(server.waitForFinished(20000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 4")).toInt(), 1);
    // No port is named here, unlike in socketRows, so a row left behind for either port fails the
    // test.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -4")).toInt(), 0);
}

// Headless (as a service runs it) a Server whose database cannot be opened
// says why and tries again, and serves once the file is back.
TEST(ServerProgram, ADatabaseThatCannotBeOpenedIsLoggedAndTriedAgain)
{
    PrivateSettings settings;
    TemplateDatabase db;
    SeedSite(db, FreeListeningPort());
    const QString away = db.path() + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(db.path(), away));

    QProcess server;
    // The test reads the error output itself; forwarded channels would leave it nothing to read.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray log;
    // Each read hands out only new bytes, so they are gathered in log and the whole text is
    // counted again; a message split between two reads is still found. The second message is what
    // proves a retry.
    const auto tries = [&] {
        log += server.readAllStandardError();
        return log.count("the database cannot be opened");
    };
    ASSERT_TRUE(waitUntil([&] { return tries() >= 2; }, 30000)) << log.toStdString();
    EXPECT_EQ(server.state(), QProcess::Running);
    EXPECT_TRUE(log.contains(QFile::encodeName(db.path()))) << "the log names the database";

    ASSERT_TRUE(QFile::rename(away, db.path()));
    const auto started = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt() == 1;
    };
    // A failure here does not leave the test, so the Server is still told to end below.
    EXPECT_TRUE(waitUntil(started, 30000))
        << "the start is journaled once the database is back";
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitCode(), 0);
}

// Told to end while it waits for its database, it ends at once, and with
// a failure's code: it never served.
TEST(ServerProgram, ASignalEndsTheWaitForTheDatabase)
{
    PrivateSettings settings;
    QTemporaryDir folder;
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QStringLiteral(GARDIX_SERVER_PROGRAM),
                 {QStringLiteral("-D") + folder.filePath(QStringLiteral("missing.gdb")), QStringLiteral("-k1")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray log;
    // The message is awaited before the signal, so that the signal meets the wait for the database
    // and not the program's start-up.
    ASSERT_TRUE(waitUntil(
        [&] {
            log += server.readAllStandardError();
            return log.contains("the database cannot be opened");
        },
        30000));
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    // QProcess reports a process killed by a signal as crashed, so a normal exit shows that the
    // Server handled the signal itself.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 1) << "a start that never reached its work is no success";
}

// A controller claimed by a Server of another machine: refused while that
// Server's attachment lives, taken over once the database server has ended it.
TEST(ServerProgram, AClaimOfAnotherMachineHoldsWhileItsAttachmentLives)
{
    PrivateSettings settings;
    TemplateDatabase db;
    SeedSite(db, FreeListeningPort());
    // Earlier claims are deleted first, leaving one row. Its text holds computer, process,
    // attachment and user: attachment 17 gives "guard-room 4242 17 " followed by the current
    // database user.
    const auto claim = [&](const QString &attachment) {
        db.run({QStringLiteral("DELETE FROM OUSERS WHERE OBJECTTYPE = -3"),
                QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T, OBJECTS) "
                               "VALUES (NULL, 0, 1, -3, 1, 0, 'guard-room 4242 %1 ' || CURRENT_USER)")
                    .arg(attachment)});
    };
    const auto runServer = [&](QProcess &server) {
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
        return server.waitForStarted();
    };

    // The test's own attachment plays the other Server's: it is open while the first Server runs,
    // so the claim counts as live.
    claim(db.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toString());
    QProcess refused;
    ASSERT_TRUE(runServer(refused));
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_THAT(QString::fromUtf8(refused.readAllStandardError()).toStdString(),
                ::testing::HasSubstr("Контроллер «Main» уже обслуживает сервер на компьютере guard-room (процесс 4242"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt(), 0);

    claim(QStringLiteral("987654321"));
    QProcess taking;
    ASSERT_TRUE(runServer(taking));
    EXPECT_TRUE(waitUntil([&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt() == 1; }, 30000))
        << taking.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -3 AND OBJECTS NOT LIKE 'guard-room%'")).toInt() == 1;
    }, 10000)) << "the claim is the new Server's";
    taking.terminate();
    EXPECT_TRUE(taking.waitForFinished(20000));
}
