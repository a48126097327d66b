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

    std::vector<std::unique_ptr<TParentPanel>> PanelList;
    PParentPanel CurPanel = nullptr;
    PDevice CurDevice = nullptr;
    PChildPanel CurChild = nullptr;

    // The panel at an index, or nullptr.
    PParentPanel PanelAt(int index) const;
    // The panel at an index, created (zeroed) when the place is empty; nullptr
    // for an index outside 0..MaxIndex.
    PParentPanel PlacePanel(int index);
    void Clear();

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
};

void ResetDevice(TDevice &device, bool keepConfig);
void ResetChildPanel(TChildPanel &child, bool keepConfig);
void ResetParentPanel(TParentPanel &panel, bool keepConfig);
