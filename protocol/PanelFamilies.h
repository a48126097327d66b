#pragma once
// The families of panel types, shared by the Gardix library, the controller
// emulator and the Server: which types lay out their memory like the older
// panels, which report key numbers in their events, which take keys through
// memory areas. A type can belong to several families.
namespace gardix::device {

// The older panels (types 0 to 5): 32-byte pages in 256-byte blocks, keys
// named by their slot in the panel's list.
constexpr bool IsOlderPanel(int type) { return type >= 0 && type <= 5; }

// The panels of connection type 4 (types 20 to 25): the older panels' areas
// (20 like 0, 21 like 1 and so on) in 256-byte pages, their 16-bit and key
// values stored high byte first.
constexpr bool IsConnType4Panel(int type) { return type >= 20 && type <= 25; }

// Panels whose event records carry the key's number (types 10, 20 to 25 and
// 30); the older panels' records carry the key's slot instead.
constexpr bool ReportsKeyNumbers(int type) { return type == 10 || type == 30 || IsConnType4Panel(type); }

// Panels whose keys, PINs and access bits go to memory areas (the older
// panels and those of connection type 4); type 30 takes keys one request
// at a time.
constexpr bool TakesKeyAreas(int type) { return IsOlderPanel(type) || IsConnType4Panel(type); }

} // namespace gardix::device
