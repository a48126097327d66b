// The commands the system queues itself, the whole way: a real Server
// journals a controller's event, runs the reaction it starts, reads the
// reaction's command row (queued as nobody) and switches the output in the
// emulated panel.
#include "EmulatorState.h"
#include "FreeListeningPort.h"
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerRun.h"
#include "WaitUntil.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

constexpr int LockId = 101, LockAddress = 2;

TEST(SystemCommandsRoad, AReactionsOutputStepSwitchesTheOutput)
{
    PrivateSettings settings;
    EmulatorState state;
    // The card passes a little after the Server started: its reaction runs
    // on a fresh event.
    EmulatorProcess emulator{state.with({"--tcp", "0", "--line", "2", "--panel", "1:0"})};
    TemplateDatabase db;
    SeedLineSite(db, emulator.tcpPort(), FreeListeningPort(), 20);
    // A granted pass (journal event 100) switches on the lock at output 2.
    db.run({QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 10, 'Lock', 3, %2)")
                .arg(LockId)
                .arg(LockAddress),
            QStringLiteral("INSERT INTO ACTIONS (ID, NAME, EVENT) VALUES (1, 'Open the lock', 100)"),
            QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PAR3, PAR4) VALUES (1, 1, 5, %1, 131)").arg(LockId)});

    ServerRun server(QStringLiteral(GARDIX_SERVER_PROGRAM), db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitUntilReadingCommands());
    db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (48, 100, 1, -1)")});

    EXPECT_TRUE(waitUntil(
        [&] { return state.device(QStringLiteral("1 output:%1").arg(LockAddress)).contains(QStringLiteral("state=on")); },
        60000))
        << "queued: " << db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVOUT")).join(' ').toStdString()
        << "; refused: " << db.rows(QStringLiteral("SELECT COMMENT FROM EVENTS WHERE EVENT = 8")).join(' ').toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVOUT WHERE EVENT = 131")),
              QStringList(QStringLiteral("131|%1|0").arg(LockId)));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 8")).toInt(), 0);
}

} // namespace
