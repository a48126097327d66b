// The Server program on a type-7 line: the reader on the base is found (or,
// new, registered), and the touches it holds reach the journal without
// anybody asking.
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "TemplateDatabase.h"
#include "WaitUntil.h"

#include <QDateTime>
#include <QProcess>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

// The Server program on line 7, whose base holds a reader set up yesterday
// with one touch of yesterday's morning.
class PortableReaderServer : public ::testing::Test
{
protected:
    static constexpr int ComPort = 7;

    void SetUp() override
    {
        mapComPort(ComPort, pty.hostEnd());
        const QDate yesterday = QDate::currentDate().addDays(-1);
        emulator = std::make_unique<EmulatorProcess>(std::vector<std::string>{
            "--serial", pty.deviceEnd(), "--line", "7", "--serial-number", "01020304050607080000000000000000",
            "--reader-set-up", yesterday.toString(QStringLiteral("yyyy-MM-dd 08:00:00")).toStdString(),
            "--reader-event", "00001234@" + yesterday.toString(QStringLiteral("yyyy-MM-dd 09:30")).toStdString()});
    }

    void TearDown() override
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        EXPECT_TRUE(server.waitForFinished(20000));
    }

    // Starts the Server and waits for its first reading of the base to end.
    void serveUntilTheReadingIsDone()
    {
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        server.start(QStringLiteral(GARDIX_SERVER_PROGRAM),
                     {QStringLiteral("-D") + db.path(), QStringLiteral("-k1"), QStringLiteral("-COM%1").arg(ComPort)});
        ASSERT_TRUE(server.waitForStarted());
        EXPECT_TRUE(waitUntil(
            [&] {
                return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = 15 AND POBJECT = 0")).toInt()
                       == 1;
            },
            30000));
    }

    // The touches of the tag journaled for a panel.
    int touchesOf(int panel)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 91 AND COMMENTTYPE = 194 "
                                        "AND POBJECT = %1 AND PKEY = 1")
                             .arg(panel))
            .toInt();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    PtyPair pty;
    std::unique_ptr<EmulatorProcess> emulator;
    QProcess server;
};

} // namespace

TEST_F(PortableReaderServer, TouchesOfAKnownReaderAreJournaled)
{
    db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
            QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR13, PAR17) "
                           "VALUES (1, 'Base', 7, 50, 1000, 1, 0)"),
            QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR2, PAR3, PAR8, PAR11, "
                           "PAR12, PAR13) VALUES (20, 1, 'Reader A', 11, 1, 0, 10, 0, 0, %1, %2, 1)")
                .arg(0x04030201)
                .arg(0x08070605),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Tag', 3)").arg(int(0x80001234u))});
    serveUntilTheReadingIsDone();
    EXPECT_EQ(touchesOf(20), 1);
}

// A reader set up elsewhere that nobody here knows, on a line that adds
// unknown readers (PAR14 0): it becomes a panel of the line, and its
// touches are read for that panel.
TEST_F(PortableReaderServer, ANewReaderIsRegisteredAndRead)
{
    db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
            QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR13, PAR14, PAR17) "
                           "VALUES (1, 'Base', 7, 50, 1000, 0, 0, 0)"),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Tag', 3)").arg(int(0x80001234u))});
    serveUntilTheReadingIsDone();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PCONTROLLER, PTYPE, ADDR, PAR11, PAR12 FROM PANELS WHERE ID > 0")),
              QStringList(QStringLiteral("1|11|1|%1|%2").arg(0x04030201).arg(0x08070605)));
    const int panel = db.scalar(QStringLiteral("SELECT ID FROM PANELS WHERE ID > 0")).toInt();
    EXPECT_EQ(touchesOf(panel), 1)
        << db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PKEY, COMMENT FROM EVENTS")).join(' ').toStdString();
}
