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
// The tables the Server's site model is read from, and its queues.
inline constexpr int Users = 3;          // USERS
inline constexpr int Firms = 6;          // FIRMS
inline constexpr int Makets = 16;        // MAKETS
inline constexpr int Holidays = 24;      // HOLIDS
inline constexpr int TimeZones = 25;     // TZONES
inline constexpr int TZIntervals = 26;   // TZINTS
inline constexpr int AccessLevels = 27;  // ALEVELS
inline constexpr int ALDevices = 28;     // ALDEVS
inline constexpr int AccessZones = 29;   // AZONES
inline constexpr int AZInDevices = 30;   // AZIDEVS
inline constexpr int AZOutDevices = 31;  // AZODEVS
inline constexpr int EventNames = 32;    // ENAMES
inline constexpr int AccessGroups = 42;  // AGROUPS
inline constexpr int AGZones = 43;       // AGZONES
inline constexpr int EventOut = 48;      // EVOUT
inline constexpr int PanelLinks = 51;    // PCDEVS of readers' and inputs' links
inline constexpr int Systems = 52;       // SYSTEMS
inline constexpr int EventInfo = 53;     // EVINFO
inline constexpr int ObjectUsers = 60;   // OUSERS
inline constexpr int PanelConfirmDevices = 62; // PCCDEVS
inline constexpr int AZLimits = 63;      // AZLIMITS
inline constexpr int PanelKeys = 64;     // PKEYS
inline constexpr int GuardLevels = 66;   // GLEVELS
inline constexpr int GLDevices = 67;     // GLDEVS
inline constexpr int GZDevices = 69;     // GZDEVS
inline constexpr int PanelLinksGuard = 70;   // PCDEVS acting on arming
inline constexpr int PanelLinksUnGuard = 71; // PCDEVS acting on disarming
inline constexpr int PanelLinksAlarm = 72;   // PCDEVS acting on alarm
inline constexpr int PanelLinksVideo = 73;   // PCDEVS of cameras
inline constexpr int GuardGroups = 74;   // GGROUPS
inline constexpr int GGZones = 75;       // GGZONES
// The event tables the database's events mark.
inline constexpr int Events = 5;         // EVENTS
inline constexpr int AZInCards = 40;     // AZICARDS
inline constexpr int EventIn = 49;       // EVIN
inline constexpr int Repls = 99;         // REPLS
} // namespace TableNumber
