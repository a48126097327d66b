// Commands to single devices the whole way: an EVOUT row read by a Server
// core, the frames to the emulated panel, what the panel then holds, and
// the rows the clients see.
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonRights.h"
#include "EmulatorState.h"
#include "ExecutorFixture.h"
#include "Reg.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

constexpr int Operator = 1;
constexpr int OutputId = 101, LoopId = 102, KeypadId = 103, ReaderId = 100, GuardZoneId = 7;

// Beside the line's site: an operator who may write keys and command
// devices; the key may pass everywhere with a PIN and is guard user 1234 at
// every keypad; an output and a loop of the panel; a guard child panel with
// a keypad.
QStringList deviceRows()
{
    const int app = CommonLibID();
    const QString rights = QStringLiteral(" %1/0/2 %2/0/2 ")
                               .arg(GetRightIDByName(app, QStringLiteral("RIGHT_VISTOR_COMMANDS")))
                               .arg(GetRightIDByName(app, QStringLiteral("RIGHT_HARD_WRITE")));
    return {
        QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Operators', '%1')").arg(rights),
        QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (%1, 'operator', 1)").arg(Operator),
        QStringLiteral("INSERT INTO ALEVELS (ID, NAME) VALUES (2, 'Everywhere')"),
        QStringLiteral("INSERT INTO GLEVELS (ID, NAME) VALUES (2, 'Every keypad')"),
        QStringLiteral("UPDATE CKEYS SET PALEVEL=2, PIN=%1, PGLEVEL=2, PAR3=1234").arg(0x0315),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 10, 'Lock', 3, 2)").arg(OutputId),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 10, 'Window loop', 5, 3)").arg(LoopId),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (11, 1, 'Guard', 8, 1, 10)"),
        QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 11, 'Keypad', 6, 0)").arg(KeypadId),
    };
}

class DeviceCommandsRoadTest : public ExecutorFixture
{
protected:
    void start(int panelType = 0)
    {
        emulator = std::make_unique<EmulatorProcess>(
            state.with({"--tcp", "0", "--line", "2", "--panel", "1:" + std::to_string(panelType)}));
        startWithExecutor(deviceRows() << QStringLiteral("UPDATE PANELS SET PTYPE=%1 WHERE ID=10").arg(panelType));
    }
    void evOut(int event, int pObject, int info, int misc)
    {
        db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (%1, %2, %3, %4)")
                    .arg(event)
                    .arg(pObject)
                    .arg(info)
                    .arg(misc)});
    }
    int infoRows(int event)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT=%1").arg(event)).toInt();
    }

    EmulatorState state;
};

} // namespace

TEST_F(DeviceCommandsRoadTest, EachCommandChangesThePanel)
{
    struct Case
    {
        const char *what;
        int event, pObject, info, misc;
        QString device, held; // the emulated panel's device and what it holds afterwards
    };
    const std::vector<Case> cases{
        {"key written", 28, 1, Operator, -1, "1 slot:0", "1 slot:0 bits=0F pin=0315 rtz0=set tz=FFFFFFFF"},
        {"key deactivated", 138, 1, Operator, -1, "1 slot:0", "1 slot:0 bits=00 pin=0315 rtz0=set tz=FFFFFFFF"},
        {"key access only", 137, 1, Operator, -1, "1 slot:0", "1 slot:0 bits=0F pin=0315 rtz0=set tz=FFFFFFFF"},
        {"anti-passback set at the door", 122, 1, ReaderId, 0, "1 slot:0",
         "1 slot:0 apb=set:0 bits=0F pin=0315 rtz0=set tz=FFFFFFFF"},
        {"anti-passback cleared", 123, 1, ReaderId, 0, "1 slot:0",
         "1 slot:0 apb=clear:0 bits=0F pin=0315 rtz0=set tz=FFFFFFFF"},
        {"output on", 131, OutputId, Operator, -1, "1 output:2", "1 output:2 state=on"},
        {"output off", 132, OutputId, Operator, -1, "1 output:2", "1 output:2 state=off"},
        {"output pulsed", 133, OutputId, Operator, 5, "1 output:2", "1 output:2 state=pulse"},
        {"loop command 20", 156, LoopId, Operator, -1, "1 loop:3", "1 loop:3 command=20"},
        {"loop command 3", 157, LoopId, Operator, -1, "1 loop:3", "1 loop:3 command=3"},
        {"loop command 4", 158, LoopId, Operator, -1, "1 loop:3", "1 loop:3 command=4"},
        {"key removed", 29, 1, Operator, 215, "1 slot:0", "1 slot:0 apb=clear:0 bits=00 pin=0315 rtz0=set tz=FFFFFFFF"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        evOut(c.event, c.pObject, c.info, c.misc);
        EXPECT_TRUE(waitFor([&] { return state.device(c.device) == c.held; }, 10000)) << state.device(c.device).toStdString();
    }
    EXPECT_TRUE(waitFor([this] { return core->Queue().Commands().empty(); })) << "every command was carried out";

    // A keypad that last saw guard zone 7 disarmed as its zone number 3 arms it.
    ASSERT_TRUE(core->Model().Tree.FindDeviceByID(KeypadId));
    core->Model().Tree.CurDevice->Params[41] = GuardZoneId;
    core->Model().Tree.CurDevice->Params[42] = 3;
    evOut(120, GuardZoneId, Operator, -1);
    EXPECT_TRUE(waitFor([&] { return state.device(QStringLiteral("1 guardzone:0.3")) == "1 guardzone:0.3 state=224"; }));

    // Each key command is followed by the keypads' user upload.
    EXPECT_TRUE(state.device(QStringLiteral("1 users:0")).startsWith(QStringLiteral("1 users:0 count=64 1234FFFF FFFFFFFF")));
    // The clients hear of the key written and removed; the removal spent the key.
    EXPECT_EQ(infoRows(28), 1);
    EXPECT_EQ(infoRows(29), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT USE FROM KEYS WHERE ID=1")).toInt(), 2);
    // An old panel's outputs are journaled as switched on (twice: on and pulsed) and off.
    EXPECT_EQ(count(QStringLiteral("EVENT=103 AND POBJECT=%1").arg(OutputId)), 2);
    EXPECT_EQ(count(QStringLiteral("EVENT=105 AND POBJECT=%1").arg(OutputId)), 1);
}

// A type-30 panel keeps its keys in the key table of its memory: the key is
// added there (in administration mode, work mode after), written again over
// itself (the panel answers "already there": removed and added), and removed.
TEST_F(DeviceCommandsRoadTest, Type30KeysComeAndGoInTheKeyTable)
{
    start(30);
    const uint32_t code = uint32_t(IntToHID26(KnownKey)) & 0xFFFFFF;
    const QString entry = QStringLiteral("1 w26:%1").arg(QString::number(code, 16).toUpper().rightJustified(6, QLatin1Char('0')));
    evOut(28, 1, Operator, -1);
    EXPECT_TRUE(waitFor([&] { return state.device(entry) == entry + QStringLiteral(" tz=FF guard=0"); }))
        << state.lines().join(QLatin1Char('|')).toStdString();
    evOut(28, 1, Operator, -1);
    EXPECT_TRUE(waitFor([&] { return infoRows(28) == 2; }));
    EXPECT_EQ(state.lines().filter(QStringLiteral("w26:")), QStringList{entry + QStringLiteral(" tz=FF guard=0")});
    evOut(29, 1, Operator, -1);
    EXPECT_TRUE(waitFor([&] { return state.device(entry).isEmpty() && infoRows(29) == 1; }))
        << state.lines().join(QLatin1Char('|')).toStdString();
}

// A door command to a controller known not to answer is answered failed at
// once (within the door commands' bound, a setting), and never reaches the
// panel once the controller answers again: a door must not open a minute
// after it was asked. A command that must arrive eventually waits and goes
// through.
TEST_F(DeviceCommandsRoadTest, ADoorCommandToASilentControllerFailsAndNeverFiresLate)
{
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(AppRegKey, true));
        reg.WriteInteger(QStringLiteral("DoorCommandSeconds"), 2);
    }
    start();
    ASSERT_EQ(core->Queue().Limits().promptLimitMs, 2000);
    emulator->freeze();
    // The operator sees "Панель не отвечает" and gives the command.
    ASSERT_TRUE(waitFor([&] { return core->Model().Tree.PanelAt(1)->Active == 0; }, 60000));
    evOut(131, OutputId, Operator, -1);
    evOut(156, LoopId, Operator, -1);
    EXPECT_TRUE(waitFor([&] { return infoRows(-131) == 1; }, 60000)) << "the door command is answered failed";
    EXPECT_EQ(infoRows(-156), 0) << "the loop command waits its long limit";
    emulator->thaw();
    // The loop command queued after the door command goes through: the door
    // command, had it waited, would have gone first.
    EXPECT_TRUE(waitFor([&] { return state.device(QStringLiteral("1 loop:3")) == "1 loop:3 command=20"; }, 60000));
    EXPECT_EQ(state.device(QStringLiteral("1 output:2")), QString()) << "the output was never switched";
    EXPECT_TRUE(core->Queue().Commands().empty());
}

// The controller freezes in the middle of a burst while its next record is
// asked for beside a commit: the wait for that exchange lasts all its tries,
// and a door command queued meanwhile is still answered within the door
// commands' bound, not once the line gives up.
TEST_F(DeviceCommandsRoadTest, ADoorCommandToAControllerFrozenInABurstIsAnsweredInTime)
{
    constexpr int DoorSeconds = 1, FrozenAtRow = 30, Burst = 200;
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(AppRegKey, true));
        reg.WriteInteger(QStringLiteral("DoorCommandSeconds"), DoorSeconds);
    }
    emulator = std::make_unique<EmulatorProcess>(
        state.with({"--tcp", "0", "--line", "2", "--panel", "1:0", "--generate", "1:" + std::to_string(Burst)}));
    startWithExecutor(deviceRows());
    core->Cycle().SetAskAhead(TPollCycle::TAskAhead::Always);
    QElapsedTimer sinceQueued;
    qint64 answeredAfter = -1;
    // The answer is looked for by a timer of the program's own event loop:
    // the poll that drains the burst in one tick runs the loop only inside it.
    QTimer answerWatch;
    QObject::connect(&answerWatch, &QTimer::timeout, [&] {
        if (answeredAfter < 0 && infoRows(-131) == 1)
            answeredAfter = sinceQueued.elapsed();
    });
    int rows = 0;
    core->Recorder().SetRecordTimeHook([&](qint64) {
        if (++rows != FrozenAtRow)
            return;
        emulator->freeze();
        evOut(131, OutputId, Operator, -1);
        sinceQueued.start();
        answerWatch.start(20);
    });
    ASSERT_TRUE(waitFor([&] { return answeredAfter >= 0; }, 60000)) << "the door command is answered failed";
    EXPECT_LT(answeredAfter, 5 * DoorSeconds * 1000) << "answered only once the line gave up";
    emulator->thaw();
    EXPECT_TRUE(waitFor([&] { return core->Model().Tree.PanelAt(1)->Active != 0; }, 60000));
    EXPECT_EQ(state.device(QStringLiteral("1 output:2")), QString()) << "the output was never switched";
}
