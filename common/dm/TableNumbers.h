#pragma once

// The numbers of the tables whose changes the programs announce on the
// refresh bus (TDM::PutRefreshNumber); a dataset's tag is its table's number.
namespace TableNumber {
inline constexpr int Computers = 4;  // COMPS
inline constexpr int Cards = 10;     // CARDS
inline constexpr int Keys = 13;      // KEYS
inline constexpr int CardKeys = 14;  // CKEYS
inline constexpr int Panels = 18;    // PANELS
inline constexpr int PanelDevices = 19; // PDEVICES
inline constexpr int Controllers = 50; // CONTROLS
inline constexpr int MaketObjects = 17; // MOBJECTS
inline constexpr int ObjectImages = 21; // OIMAGES
inline constexpr int WParams = 61;   // WPARAMS
} // namespace TableNumber
