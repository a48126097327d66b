#pragma once
#include "GXTypes.h"

#include <functional>
#include <memory>
#include <vector>

// The panels of the served controller with their child panels and devices,
// indexed by the panel's place on the line (address + 128 per segment;
// index 0 is the controller itself). The lookups set the current references,
// which stay valid until the next lookup.
class TControllerTree
{
public:
    static constexpr int MaxIndex = 511;
    // A master's tree holds each child server's panels in a block of their
    // own, as large as one controller's index range, so that the panels of
    // a controller with several segments never reach into the next block.
    static constexpr int ChildBlock = MaxIndex + 1;
    static int GroupIndex(int childPosition, int index) { return childPosition * ChildBlock + index; }

    std::vector<std::unique_ptr<TParentPanel>> PanelList;
    PParentPanel CurPanel = nullptr;
    PDevice CurDevice = nullptr;
    PChildPanel CurChild = nullptr;

    // The panel at an index, or nullptr.
    PParentPanel PanelAt(int index) const;
    // The panel at an index, created (zeroed) when the place is empty; nullptr
    // for an index outside the tree's blocks.
    PParentPanel PlacePanel(int index);
    // Empties the tree, which then holds that many blocks of ChildBlock
    // indexes (one for a single controller, one per child for a master).
    void Clear(int blocks = 1);

    bool FindPanelByID(int id);
    bool FindDeviceByID(int id);

    // The address of the panel at index for the protocol library: its IPv4
    // address (word 6) and port (word 9) when a panel is there.
    void MakeDA(int index, int objectDA, TDA &da) const;

    // Forgets the holders of every object; without keepConfig also the configuration.
    void ResetPanels(bool keepConfig);

    // Every configured panel (ID > 0) with its index; stops when visit answers true.
    bool ForEachPanel(const std::function<bool(TParentPanel &, int)> &visit);

    // Every device of a panel (fixed arrays, loops, then the children's
    // devices) with its child panel or nullptr; stops when visit answers true.
    static bool ForEachDevice(TParentPanel &panel,
                              const std::function<bool(TDevice &, PChildPanel)> &visit);

private:
    void clearCurrent();
    int m_blocks = 1;
};

// A device address for the protocol library: the device's address on the
// line, an IPv4 address and port (network lines), and the object behind it
// (a child panel; the local UDP port in the controller's own address).
TDA DeviceAddress(int address, int ipAddr, int ipPort, int objectDA);

void ResetDevice(TDevice &device, bool keepConfig);
void ResetChildPanel(TChildPanel &child, bool keepConfig);
void ResetParentPanel(TParentPanel &panel, bool keepConfig);
