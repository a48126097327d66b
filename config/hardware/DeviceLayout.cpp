#include "DeviceLayout.h"

#include "CommonBridge.h"
#include "CommonPanels.h"
#include "HardwareKinds.h"

namespace {

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

void readerParts(const TDeviceState &d, QSet<QString> &parts)
{
    const int m = d.readerMode;
    const bool access = m == 0 || m == 3 || m == 4;
    if (access)
        parts << "TabReaderAccess" << "PanelAccessAfterGuard" << "PanelConfirmReader";
    if (m == 2 || m == 3)
        parts << "TabReaderOPS";
    if (m == 4)
        parts << "TabReaderGuard";
    if (access && d.confirmMode == 2)
        parts << "PanelConfirmDevices";
    if (inRange(d.ptype, 0, 5))
        parts << "PanelMultiReader";
    if (inRange(d.ptype, 20, 25))
        parts << "PanelRTEReader";
    if (d.ptype == 30)
        parts << "PanelPassReader";
    if (d.apbMode == 5 || d.apbMode == 6)
        parts << "PanelShuntAPB";
}

void inputParts(const TDeviceState &d, QSet<QString> &parts)
{
    if (d.ptype != 30) {
        parts << "PanelStateIn" << "PanelShuntIn" << "PanelCheckAlarmIn" << "TabInAccess" << "TabInGuard";
        if (d.checkDoor)
            parts << "PanelCheckDoorIn";
        return;
    }
    const int app = CommonLibID();
    const int nI = GetN_IN(app, 30), nR = GetN_READER(app, 30), a = d.addr;
    const bool door = a == nI + 1 || a == nI + 1 + nR;
    const bool alarm = a == nI + 2 || a == nI + 2 + nR;
    const bool type = a > nI;
    if (type)
        parts << "GroupTypeIn";
    if (door)
        parts << "PanelDoorUnlockIn" << "PanelDoorIn";
    if (alarm)
        parts << "PanelAlarmIn";
    if ((door || alarm) && type && d.inputType == 0)
        parts << "PanelGuardIn";
    if (door || alarm)
        parts << "TabInGuard";
}

void loopParts(const TDeviceState &d, QSet<QString> &parts)
{
    if (d.loopType == 1)
        parts << "PanelModeShleif";
    if (d.loopType != 0)
        return;
    parts << "PanelLogicShleif" << "PanelIntegrationShleif";
    if (d.loopLogic != 1)
        return;
    parts << "PanelTacticShleif" << "PanelGuardTimerIn";
    parts << (d.loopTactic == 1 ? "PanelGuardTimerOut" : "PanelGuardTimerPause");
}

} // namespace

QSet<QString> DeviceParts(const TDeviceState &device)
{
    QSet<QString> parts;
    switch (device.dtype) {
    case dkReader: readerParts(device, parts); break;
    case dkIn: inputParts(device, parts); break;
    case dkButton:
        if (device.ptype == 30)
            parts << "PanelAlarmButton";
        break;
    case dkShleif: loopParts(device, parts); break;
    default: break;
    }
    return parts;
}

QSet<QString> OptionalDeviceParts()
{
    return {"TabReaderAccess", "TabReaderOPS", "TabReaderGuard", "PanelAccessAfterGuard", "PanelConfirmReader",
            "PanelConfirmDevices", "PanelMultiReader", "PanelRTEReader", "PanelPassReader", "PanelShuntAPB",
            "PanelStateIn", "PanelShuntIn", "PanelCheckAlarmIn", "PanelCheckDoorIn", "TabInAccess", "TabInGuard",
            "GroupTypeIn", "PanelDoorUnlockIn", "PanelDoorIn", "PanelAlarmIn", "PanelGuardIn", "PanelAlarmButton",
            "PanelModeShleif", "PanelLogicShleif", "PanelIntegrationShleif", "PanelTacticShleif",
            "PanelGuardTimerIn", "PanelGuardTimerOut", "PanelGuardTimerPause"};
}
