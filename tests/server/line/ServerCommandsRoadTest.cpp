// Commands the whole way through a real Server to the emulated panel, where
// nobody at a monitor gave them: the reaction's step to an output (queued
// as nobody), the journal writer's guard-zone row after a zone's journal row
// (its comment type where others keep the user), and a command to a device
// that no line serves, which is answered failed.
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "DM.h"
#include "EmulatorState.h"
#include "FreeListeningPort.h"
#include "GuardSite.h"
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerRun.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

constexpr int LockId = 101, LockAddress = 2;
constexpr int OffLoopId = 104;

class ServerCommandsRoad : public ::testing::Test
{
protected:
    // The emulated panel (with the extra arguments) and the line's site.
    void startSite(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--tcp", "0", "--line", "2", "--panel", "1:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        emulator = std::make_unique<EmulatorProcess>(state.with(args));
        SeedLineSite(db, emulator->tcpPort(), FreeListeningPort(), 20);
    }
    void startServer()
    {
        server = std::make_unique<ServerRun>(QStringLiteral(GARDIX_SERVER_PROGRAM), db);
        ASSERT_TRUE(server->started());
        ASSERT_TRUE(server->waitUntilReadingCommands());
    }
    std::string refusals()
    {
        return db.rows(QStringLiteral("SELECT COMMENT FROM EVENTS WHERE EVENT = 8")).join(' ').toStdString();
    }

    ProgramStateGuard programState;
    PrivateSettings settings;
    EmulatorState state;
    std::unique_ptr<EmulatorProcess> emulator;
    TemplateDatabase db;
    std::unique_ptr<ServerRun> server;
};

} // namespace

TEST_F(ServerCommandsRoad, AReactionsOutputStepSwitchesTheOutput)
{
    // A pass at the door (journal event 100) switches on the lock at output 2.
    startSite();
    db.run({QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 10, 'Lock', 3, %2)")
                .arg(LockId)
                .arg(LockAddress),
            QStringLiteral("INSERT INTO ACTIONS (ID, NAME, EVENT) VALUES (1, 'Open the lock', 100)"),
            QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT, PAR3, PAR4) VALUES (1, 1, 5, %1, 131)").arg(LockId)});
    startServer();
    db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (48, 100, 1, -1)")});

    EXPECT_TRUE(waitUntil(
        [&] { return state.device(QStringLiteral("1 output:%1").arg(LockAddress)).contains(QStringLiteral("state=on")); },
        60000))
        << "queued: " << db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVOUT")).join(' ').toStdString()
        << "; refused: " << refusals();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVOUT WHERE EVENT = 131")),
              QStringList(QStringLiteral("131|%1|0").arg(LockId)));
    EXPECT_EQ(refusals(), "");
}

// The keypad of guard panel 0 arms guard zone "Store" as its zone number 3
// (the panel's events: the user, then the arming); the zone's journal row
// 120 that follows (written here as any program's journal writer writes
// it) is forwarded to that keypad, which arms the zone at the guard panel.
TEST_F(ServerCommandsRoad, AGuardZonesJournalRowReachesTheKeypadThatArmedIt)
{
    using namespace guard_site;
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-30);
    startSite({"--guard-users", "1:0:FFFFFFFFFFFFFFFF1234FFFF", "--event", "1:" + GuardEvent(moment, 0x8000 | UserRecord),
               "--event", "1:" + GuardEvent(moment.addSecs(2), 0x9000 | ZoneNumber)});
    db.run(GuardRows);
    startServer();
    ASSERT_TRUE(waitUntil(
        [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 139")).toInt() == 1; }, 60000));

    ChangeProgramState({.appIndex = 5});
    TDM client;
    client.Connect(db.params());
    TJournalEvent armed;
    armed.event = 120;
    armed.commentType = 117;
    armed.pObject = GuardZoneId;
    client.AddEvent(armed);
    client.Disconnect();

    const QString zone = QStringLiteral("1 guardzone:0.%1").arg(ZoneNumber);
    EXPECT_TRUE(waitUntil([&] { return state.device(zone) == zone + QStringLiteral(" state=224"); }, 60000))
        << state.device(zone).toStdString() << "; queued: "
        << db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVOUT")).join(' ').toStdString()
        << "; refused: " << refusals();
    EXPECT_EQ(refusals(), "");
}

// The monitor's command to a loop of a security panel switched off: no line
// serves it, and the monitor hears it failed.
TEST_F(ServerCommandsRoad, ACommandToALoopNoLineServesIsAnsweredFailed)
{
    startSite();
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Guards', ' %1/0/2 ')")
                .arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_VISTOR_COMMANDS"))),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'guard', 1)"),
            QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR3) "
                           "VALUES (12, 1, 'Office alarm', 8, 2, 1, 10)"),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 12, 'Window', 5, 0)")
                .arg(OffLoopId)});
    startServer();
    db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (156, %1, 1, -1)").arg(OffLoopId)});
    EXPECT_TRUE(waitUntil(
        [&] {
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = -156 AND POBJECT = %1 AND INFO = 1")
                                 .arg(OffLoopId))
                       .toInt()
                   == 1;
        },
        60000))
        << "refused: " << refusals();
}
