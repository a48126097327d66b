/*
 * Checks which optional parts of the device page DeviceParts picks for a given device state. Small
 * builders make reader, input and loop states, a table pairs each state with the part names
 * expected, and one loop compares them as sorted lists. The same loop requires each name returned
 * to be known to OptionalDeviceParts. Alarm buttons are checked separately after the table.
 */
#include "DeviceLayout.h"
#include "HardwareKinds.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A QSet has no fixed order, so its names are sorted before they are compared with a list.
QStringList sorted(const QSet<QString> &parts)
{
    QStringList list(parts.begin(), parts.end());
    list.sort();
    return list;
}

} // namespace

// VM3100NET has four inputs and two readers: ports 5 and 7 are the door
// sensors, 6 and 8 the alarm sensors.
TEST(DeviceLayout, ShowsThePartsOfEachKindModeAndPort)
{
    struct Case
    {
        const char *what;
        TDeviceState device;
        QStringList parts;
    };
    // Arguments left out are 0, so a row names just the settings that it is about.
    const auto reader = [](int ptype, int mode, int apb = 0, int confirm = 0) {
        TDeviceState d;
        d.dtype = dkReader;
        d.ptype = ptype;
        d.readerMode = mode;
        d.apbMode = apb;
        d.confirmMode = confirm;
        return d;
    };
    // The input type defaults to 1; the rows that pass 0 do so on purpose, to test the other type.
    const auto input = [](int ptype, int addr, int type = 1, bool checkDoor = false) {
        TDeviceState d;
        d.dtype = dkIn;
        d.ptype = ptype;
        d.addr = addr;
        d.inputType = type;
        d.checkDoor = checkDoor;
        return d;
    };
    // Loops are tested on one panel type, 8, and vary by type, logic and tactic alone.
    const auto loop = [](int type, int logic = 0, int tactic = 0) {
        TDeviceState d;
        d.dtype = dkShleif;
        d.ptype = 8;
        d.loopType = type;
        d.loopLogic = logic;
        d.loopTactic = tactic;
        return d;
    };
    // These three parts appear together in modes 0, 3 and 4. The rows for modes 1 and 2 leave them
    // out.
    const QStringList access = {"PanelAccessAfterGuard", "PanelConfirmReader", "TabReaderAccess"};
    // Rows that differ in one value show what it decides. With logic 1, tactic 1 brings
    // PanelGuardTimerOut and tactic 0 brings PanelGuardTimerPause. Ports are counted from 1: four
    // inputs and two sensors for each of two readers end at port 8, so port 9 gets neither sensor
    // part.
    const Case cases[] = {
        {"reader in mode 1 shows none of its tabs", reader(0, 1), {"PanelMultiReader"}},
        {"reader in mode 0", reader(20, 0), QStringList(access) << "PanelRTEReader"},
        {"mode 3: access and OPS", reader(30, 3), QStringList(access) << "PanelPassReader" << "TabReaderOPS"},
        {"mode 2: OPS only", reader(10, 2), {"TabReaderOPS"}},
        {"mode 4: access and guard", reader(10, 4), QStringList(access) << "TabReaderGuard"},
        {"confirmation by devices", reader(10, 0, 0, 2), QStringList(access) << "PanelConfirmDevices"},
        {"anti-passback with shunting", reader(10, 1, 5), {"PanelShuntAPB"}},
        {"input of an access panel", input(0, 1),
         {"PanelCheckAlarmIn", "PanelShuntIn", "PanelStateIn", "TabInAccess", "TabInGuard"}},
        {"closing checked", input(0, 1, 1, true),
         {"PanelCheckAlarmIn", "PanelCheckDoorIn", "PanelShuntIn", "PanelStateIn", "TabInAccess", "TabInGuard"}},
        {"VM3100 general input", input(30, 2), {}},
        {"VM3100 door sensor", input(30, 5), {"GroupTypeIn", "PanelDoorIn", "PanelDoorUnlockIn", "TabInGuard"}},
        {"VM3100 second alarm sensor, resistive", input(30, 8, 0),
         {"GroupTypeIn", "PanelAlarmIn", "PanelGuardIn", "TabInGuard"}},
        {"VM3100 input past the sensors", input(30, 9, 0), {"GroupTypeIn"}},
        {"loop of type 1", loop(1), {"PanelModeShleif"}},
        {"standard loop", loop(0), {"PanelIntegrationShleif", "PanelLogicShleif"}},
        {"entry/exit loop armed by time", loop(0, 1, 1),
         {"PanelGuardTimerIn", "PanelGuardTimerOut", "PanelIntegrationShleif", "PanelLogicShleif",
          "PanelTacticShleif"}},
        {"entry/exit loop armed by the door", loop(0, 1, 0),
         {"PanelGuardTimerIn", "PanelGuardTimerPause", "PanelIntegrationShleif", "PanelLogicShleif",
          "PanelTacticShleif"}},
    };
    for (const Case &c : cases) {
        // The rows append to the shared access list and are not in order themselves, so the
        // expected names are sorted the same way as the result.
        QStringList expected = c.parts;
        expected.sort();
        EXPECT_EQ(sorted(DeviceParts(c.device)), expected) << c.what;
        // A part missing from OptionalDeviceParts fails here, even if the table expects the same
        // name.
        for (const QString &part : DeviceParts(c.device))
            EXPECT_TRUE(OptionalDeviceParts().contains(part)) << part.toStdString();
    }
    TDeviceState button;
    button.dtype = dkButton;
    button.ptype = 30;
    EXPECT_EQ(sorted(DeviceParts(button)), QStringList{"PanelAlarmButton"});
    // Only the panel type changes on the same state, so the alarm part must depend on the panel
    // and not on the button alone.
    button.ptype = 0;
    EXPECT_TRUE(DeviceParts(button).isEmpty());
}
