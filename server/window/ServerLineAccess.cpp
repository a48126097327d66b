/*
 * Builds the set of functions through which the diagnostics window reaches the running line, its
 * polling cycle and a master's children. The functions hold the core by reference and ask it at
 * each call, so they show its present state and must not outlive it. The children's functions are
 * added only when a master getter is given; otherwise they stay empty.
 */
#include "ServerLineAccess.h"

#include "LineTime.h"
#include "MonitorServer.h"
#include "ServerCore.h"
#include "ServerMaster.h"

namespace {

// The children's pieces answer as "none" until the master exists.
void addMaster(TServerLineAccess &access, std::function<const TServerMaster *()> master)
{
    // The getter is asked anew each time, so children appear as soon as the master exists. The
    // pointer leads into the master's own list and is meant for use at once, not for keeping.
    const auto child = [master](int index) -> const TChildServer * {
        const TServerMaster *group = master();
        if (!group || index < 0 || index >= int(group->Servers().size()))
            return nullptr;
        return &group->Servers()[size_t(index)];
    };
    access.childCount = [master] {
        const TServerMaster *group = master();
        return group ? int(group->Servers().size()) : 0;
    };
    access.childSerialSpeed = [child](int index) { return child(index) ? child(index)->SerialSpeed : 0; };
    access.childNetSpeed = [child](int index) { return child(index) ? child(index)->NetSpeed : 0; };
    access.childController = [child](int index) { return child(index) ? child(index)->ControllerID : 0; };
}

} // namespace

TServerLineAccess ServerLineAccess(TServerCore &core, std::function<const TServerMaster *()> master)
{
    TServerLineAccess access;
    access.stopCOM = [&core] { core.Cycle().StopCOM(); };
    access.startCOM = [&core](bool refresh) { core.Cycle().StartCOM(refresh); };
    // Reports held or not held as 1 or 0, not the number of holds.
    access.lineHolds = [&core] { return core.Cycle().IsHeld() ? 1 : 0; };
    access.refreshPanels = [&core] { core.Cycle().doRefreshPanels = 0; };
    access.initPanels = [&core](int panelId) {
        // The usability test comes first, so panels are not initialised over a line that cannot be
        // used.
        return core.Line().Usable() && core.Cycle().PanelInit().InitPanels(panelId);
    };
    access.setDeviceClock = [&core](TDA &da, QDateTime &timeSet) {
        if (!core.Line().Usable())
            return 0;
        // The time is filled in before the attempt, so the caller has it even when the result is
        // 0. Success is turned into -1, any nonzero value being success to the host.
        timeSet = core.ControllerTime();
        return core.Line().Port().SetClock(da, ToTDateTime(timeSet)) ? -1 : 0;
    };
    access.serialSpeed = [&core] { return core.Line().SerialSpeed(); };
    access.setSerialSpeed = [&core](int speed) { core.Line().SetSerialSpeed(speed); };
    access.netSpeed = [&core] { return core.Line().NetSpeed(); };
    access.monitorConnections = [&core] {
        const gardix::link::MonitorServer *socket = core.MonitorSocket();
        // A socket that exists but does not listen answers -1, the same as no socket.
        return socket && socket->isListening() ? socket->connectionCount() : -1;
    };
    if (master)
        addMaster(access, std::move(master));
    return access;
}
