/*
 * Decides, from a plain snapshot of a device's columns, which parts of its page show and which
 * devices its link grids may offer. DeviceParts gathers part names by the device's kind, and
 * DeviceLinkSources takes that same set, so a reader's or an input's grid gets a source only where
 * its tab shows. No table is read and no state is kept: apart from the counts asked through
 * GetN_IN and GetN_READER, the result depends on the arguments alone.
 */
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
    // Mode 3 belongs to two sets, so a reader in it gets both TabReaderAccess and TabReaderOPS;
    // mode 4 gets the access tab together with TabReaderGuard.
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
    // These addresses lie past nI, and the second pair follows nR further on. Were nI 5 and nR 2,
    // door would hold at 6 and 8 and alarm at 7 and 9, the four addresses linkableDevices lets
    // through for dkIn.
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
    // A tactic other than 1 gets the pause timer, so exactly one of the two timers shows.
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
    // layoutDevicePage walks this list alone, so a name that DeviceParts returns but this list
    // lacks would be neither shown nor hidden.
    return {"TabReaderAccess", "TabReaderOPS", "TabReaderGuard", "PanelAccessAfterGuard", "PanelConfirmReader",
            "PanelConfirmDevices", "PanelMultiReader", "PanelRTEReader", "PanelPassReader", "PanelShuntAPB",
            "PanelStateIn", "PanelShuntIn", "PanelCheckAlarmIn", "PanelCheckDoorIn", "TabInAccess", "TabInGuard",
            "GroupTypeIn", "PanelDoorUnlockIn", "PanelDoorIn", "PanelAlarmIn", "PanelGuardIn", "PanelAlarmButton",
            "PanelModeShleif", "PanelLogicShleif", "PanelIntegrationShleif", "PanelTacticShleif",
            "PanelGuardTimerIn", "PanelGuardTimerOut", "PanelGuardTimerPause"};
}

namespace {

// Inputs, outputs and exit buttons; on model 30 only those of its own ports
// that can serve a door, and its two readers.
QString linkableDevices(int ptype)
{
    if (ptype != 30)
        return QStringLiteral("(DType=%1)or(DType=%2)or(DType=%3)").arg(dkIn).arg(dkOut).arg(dkButton);
    // The kinds are numbered in another order than in the general filter: here %1 is dkOut and %2
    // is dkIn, and the arg calls must keep to it.
    return QStringLiteral("(DType=%1 and(Addr=0 or Addr=1))or(DType=%2 and(Addr=6 or Addr=7 or Addr=8 or Addr=9))"
                          "or(DType=%3 and(Addr=3 or Addr=4))or(DType=%4 and(Addr=0 or Addr=1))")
        .arg(dkOut)
        .arg(dkIn)
        .arg(dkButton)
        .arg(dkReader);
}

const QString activeInputs = QStringLiteral("(Par1=0)and(DType=%1)").arg(dkIn);

} // namespace

TLinkSources DeviceLinkSources(const TDeviceState &device, const QSet<QString> &parts)
{
    using P = TLinkSource::Panel;
    // A member left unset makes narrowLinkSources leave that lookup as it is; an input on model 30
    // gets no TabInAccess, so its linked source stays unset.
    TLinkSources sources;
    switch (device.dtype) {
    case dkReader:
        if (parts.contains("TabReaderAccess") || parts.contains("TabReaderOPS"))
            sources.linked = TLinkSource{P::This, linkableDevices(device.ptype)};
        if (parts.contains("TabReaderAccess"))
            sources.confirming = TLinkSource{P::This, activeInputs};
        break;
    case dkIn:
        if (parts.contains("TabInAccess"))
            sources.linked = TLinkSource{P::This, linkableDevices(device.ptype)};
        if (parts.contains("TabInGuard"))
            sources.confirming = TLinkSource{P::This, activeInputs};
        break;
    case dkPyronix: sources.linked = TLinkSource{P::Parent, QString()}; break;
    case dkVideoCam:
    case dkWeight: sources.confirming = TLinkSource{P::Any, QStringLiteral("(Par1=0)")}; break;
    default: break;
    }
    return sources;
}
