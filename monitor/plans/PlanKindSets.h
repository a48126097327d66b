#pragma once
#include <QtGlobal>

#include <initializer_list>

// Sets of object kinds by which the monitor looks plan objects up: bit k for
// kind k; kinds 32 and above and negative kinds belong to no set.
namespace PlanKindSets {

using TKinds = quint32;

constexpr TKinds Of(std::initializer_list<int> kinds)
{
    TKinds set = 0;
    for (int kind : kinds)
        if (kind >= 0 && kind < 32)
            set |= TKinds(1) << kind;
    return set;
}

constexpr bool Contains(TKinds set, int kind)
{
    return kind >= 0 && kind < 32 && (set >> kind & 1) != 0;
}

constexpr TKinds Panels = Of({0});
constexpr TKinds DeviceLike = Of({1, 5, 8, 24, 25, 26, 27, 28});
constexpr TKinds DeviceOutputs = Of({1, 24, 26});
constexpr TKinds DeviceLinks = Of({1, 5, 24, 26});
constexpr TKinds SoundDevices = Of({1, 8, 24});
constexpr TKinds AccessZones = Of({3});
constexpr TKinds GuardZones = Of({6});
// Photo frames and card layouts: shown only while they have a person.
constexpr TKinds PhotoFrames = Of({5, 27});
constexpr TKinds CardLayouts = Of({26, 28});
// Frames that stand for an object group and every device in it.
constexpr TKinds GroupFrames = Of({27, 28});
// The pictures a device is looked up among from a menu or an object group.
constexpr TKinds DevicePictures = Of({1, 5, 24, 25, 26});

} // namespace PlanKindSets
