/*
 * Builds, resets and searches the controller's tree of panels, child panels and devices. Searches
 * by ID run through ForEachPanel and ForEachDevice, where a visitor ends the walk by returning
 * true, and they leave their hit in CurPanel, CurChild and CurDevice. Those are raw pointers into
 * objects the tree owns, so they hold only while the objects stay in place. The reset functions
 * work from the devices outwards, and keepConfig decides whether only the holders go or the
 * configuration too.
 */
#include "ControllerTree.h"

#include <algorithm>

namespace {

template <class Devices>
void resetAll(Devices &devices, int count, bool keepConfig)
{
    for (int i = 0; i < count; ++i)
        ResetDevice(devices[i], keepConfig);
}

template <class Devices>
bool visitAll(Devices &devices, int count, PChildPanel child,
              const std::function<bool(TDevice &, PChildPanel)> &visit)
{
    // A true from visit ends this loop and, passed up through the || chains of the callers, the
    // whole walk.
    for (int i = 0; i < count; ++i)
        if (visit(devices[i], child))
            return true;
    return false;
}

bool visitChildren(GXDynArray<TChildPanel> &children, const std::function<bool(TDevice &, PChildPanel)> &visit)
{
    for (int c = 0; c < children.size(); ++c) {
        TChildPanel &child = children[c];
        // An unconfigured child is skipped together with its devices, so a device below it is not
        // found by ID.
        if (child.ID <= 0)
            continue;
        if (visitAll(child.Shleifs, child.Shleifs.size(), &child, visit)
            || visitAll(child.Outs, child.Outs.size(), &child, visit)
            || visitAll(child.Readers, child.Readers.size(), &child, visit)
            || visitAll(child.Pyronixes, child.Pyronixes.size(), &child, visit))
            return true;
    }
    return false;
}

// The identity and parameters that a child and a parent panel share.
template <class Panel>
void clearPanelConfig(Panel &panel)
{
    panel.ID = 0;
    panel.Name.Length = 0;
    panel.Active = 0;
    std::fill(std::begin(panel.Params), std::end(panel.Params), 0);
}

} // namespace

void ResetDevice(TDevice &device, bool keepConfig)
{
    // The holders go in both modes; everything below the keepConfig test is configuration.
    device.User = 0;
    device.Computer = 0;
    if (keepConfig)
        return;
    device.ID = 0;
    device.Name.Length = 0;
    device.GLevels.resize(0);
    device.GZones.resize(0);
    std::fill(std::begin(device.Params), std::end(device.Params), 0);
}

void ResetChildPanel(TChildPanel &child, bool keepConfig)
{
    // The entries have to be reset while the arrays still have their size: after the resize(0)
    // below, resetAll would visit nothing.
    for (auto *devices : {&child.Shleifs, &child.Outs, &child.Readers, &child.Pyronixes})
        resetAll(*devices, devices->size(), keepConfig);
    child.User = 0;
    child.Computer = 0;
    if (keepConfig)
        return;
    clearPanelConfig(child);
    for (auto *devices : {&child.Shleifs, &child.Outs, &child.Readers, &child.Pyronixes})
        devices->resize(0);
}

void ResetParentPanel(TParentPanel &panel, bool keepConfig)
{
    // The counts 8 and 16 of the fixed arrays are repeated in ForEachDevice; both places must
    // match the arrays' declared sizes.
    resetAll(panel.Readers, 8, keepConfig);
    resetAll(panel.Ins, 16, keepConfig);
    resetAll(panel.Outs, 16, keepConfig);
    resetAll(panel.Buttons, 16, keepConfig);
    resetAll(panel.Shleifs, panel.Shleifs.size(), keepConfig);
    for (auto *children : {&panel.PanelGuards, &panel.PanelOuts})
        for (int i = 0; i < children->size(); ++i)
            ResetChildPanel((*children)[i], keepConfig);
    panel.User = 0;
    panel.Computer = 0;
    if (keepConfig)
        return;
    clearPanelConfig(panel);
    panel.Shleifs.resize(0);
    panel.PanelGuards.resize(0);
    panel.PanelOuts.resize(0);
    // The loop sees the maps only as pointers, which carry no length, so 8192 is given by hand and
    // must match their declaration.
    for (auto *map : {panel.ConnectDevicesReader, panel.ConnectDevicesGuard, panel.ConnectDevicesUnGuard,
                      panel.ConnectDevicesAlarm})
        std::fill(map, map + 8192, uint8_t(0));
    std::fill(std::begin(panel.ConnectDevicesIn), std::end(panel.ConnectDevicesIn), uint8_t(0));
    std::fill(std::begin(panel.ConfirmDevices), std::end(panel.ConfirmDevices), uint8_t(0));
    std::fill(std::begin(panel.LastEvent), std::end(panel.LastEvent), uint8_t(0));
}

PParentPanel TControllerTree::PanelAt(int index) const
{
    // Covers an index past the list's end; an index inside it whose place is empty also yields
    // nullptr, from get().
    if (index < 0 || index >= int(PanelList.size()))
        return nullptr;
    return PanelList[index].get();
}

PParentPanel TControllerTree::PlacePanel(int index)
{
    // With one block the indexes 0 to 511 are accepted, with two 0 to 1023; panel 5 of the second
    // child lies at 1 * 512 + 5 = 517.
    if (index < 0 || index >= m_blocks * ChildBlock)
        return nullptr;
    // Growing moves only the unique_ptrs, so pointers to panels already placed stay valid. The
    // places in between stay null.
    if (index >= int(PanelList.size()))
        PanelList.resize(index + 1);
    if (!PanelList[index])
        PanelList[index] = std::make_unique<TParentPanel>(); // value-initialised: zeroed
    return PanelList[index].get();
}

void TControllerTree::Clear(int blocks)
{
    // The references go first, since destroying the panels would leave them dangling.
    clearCurrent();
    PanelList.clear();
    m_blocks = std::max(blocks, 1);
}

void TControllerTree::clearCurrent()
{
    CurPanel = nullptr;
    CurDevice = nullptr;
    CurChild = nullptr;
}

bool TControllerTree::ForEachPanel(const std::function<bool(TParentPanel &, int)> &visit)
{
    // A panel fresh from PlacePanel has ID 0 and is passed over until its ID is set.
    for (size_t i = 0; i < PanelList.size(); ++i)
        if (PanelList[i] && PanelList[i]->ID > 0 && visit(*PanelList[i], int(i)))
            return true;
    return false;
}

bool TControllerTree::FindPanelByID(int id)
{
    // Cleared before the ID is checked, so a failed search leaves all three references null.
    clearCurrent();
    if (id <= 0)
        return false;
    return ForEachPanel([&](TParentPanel &panel, int) {
        if (panel.ID == id) {
            CurPanel = &panel;
            return true;
        }
        for (auto *children : {&panel.PanelGuards, &panel.PanelOuts})
            for (int i = 0; i < children->size(); ++i)
                if ((*children)[i].ID == id) {
                    // For a child panel CurPanel is its parent, so a caller tells the two cases
                    // apart by CurChild.
                    CurChild = &(*children)[i];
                    CurPanel = &panel;
                    return true;
                }
        return false;
    });
}

bool TControllerTree::ForEachDevice(TParentPanel &panel, const std::function<bool(TDevice &, PChildPanel)> &visit)
{
    // This order decides which device wins when two in a panel carry the same ID: the first one
    // visited.
    return visitAll(panel.Readers, 8, nullptr, visit) || visitAll(panel.Ins, 16, nullptr, visit)
        || visitAll(panel.Outs, 16, nullptr, visit) || visitAll(panel.Buttons, 16, nullptr, visit)
        || visitAll(panel.Shleifs, panel.Shleifs.size(), nullptr, visit)
        || visitChildren(panel.PanelGuards, visit) || visitChildren(panel.PanelOuts, visit);
}

bool TControllerTree::FindDeviceByID(int id)
{
    clearCurrent();
    if (id <= 0)
        return false;
    return ForEachPanel([&](TParentPanel &panel, int) {
        // The inner visitor knows the device and its child panel but not the parent, which the
        // outer one records after a hit.
        const bool found = ForEachDevice(panel, [&](TDevice &device, PChildPanel child) {
            if (device.ID != id)
                return false;
            CurDevice = &device;
            CurChild = child;
            return true;
        });
        if (found)
            CurPanel = &panel;
        return found;
    });
}

void TControllerTree::ResetPanels(bool keepConfig)
{
    // Returning false keeps the walk going through the last panel. Without keepConfig each visited
    // panel ends with ID 0: its object stays at its place, but later walks skip it.
    ForEachPanel([keepConfig](TParentPanel &panel, int) {
        ResetParentPanel(panel, keepConfig);
        return false;
    });
}

void TControllerTree::MakeDA(int index, int objectDA, TDA &da) const
{
    const TParentPanel *panel = PanelAt(index);
    // Without a panel at the index the address still carries index and objectDA, with IP address
    // and port 0.
    da = DeviceAddress(index, panel ? panel->Params[6] : 0, panel ? panel->Params[9] : 0, objectDA);
}

TDA DeviceAddress(int address, int ipAddr, int ipPort, int objectDA)
{
    // Zeroed first, so that fields not set below are 0. The casts to uint16_t keep the low 16
    // bits, while the IPv4 word keeps all 32, also when it is negative as an int.
    TDA da{};
    da.DA = uint16_t(address);
    da.IPAddr.S_addr = uint32_t(ipAddr);
    da.IPPort = uint16_t(ipPort);
    da.ObjectDA = uint16_t(objectDA);
    return da;
}
