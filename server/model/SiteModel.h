#pragma once
#include "ControllerTree.h"
#include "PanelKeys.h"
#include "ReferenceLists.h"
#include "SiteLists.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>

class FBDatabase;
class FBStatement;

// One anti-passback record: an AZIDEVS or AZODEVS row with where its device sits.
struct TAPBDevice
{
    int Mode = 0;          // the device's PAR4
    int AZone = 0;
    int EntryDevice = 0;   // 0 for an exit row
    int ExitDevice = 0;    // 0 for an entry row
    int PanelAddr = 0;     // 0 when the device is not on this controller
    int DeviceAddr = 0;
};

// One entry of a panel's confirmation table (TParentPanel::ConfirmDevices):
// 16 rows of 128 entries; an entry is found by (block * 16 + address).
#pragma pack(push, 4)
struct TConfirmEntry
{
    int32_t Device;
    int32_t Spare1;
    double Delay;
    int32_t KeyRef;
    int32_t Spare2;
    double EndTime;
};
#pragma pack(pop)
inline constexpr int ConfirmEntriesPerRow = 128;
// The blocks of a confirmation row used by event processing and commands:
// stamps of the last grant at the linked devices, passages waiting for a
// confirmation, inputs that report passages, and cards allowed in advance.
namespace ConfirmBlocks {
inline constexpr int GrantStamps = 16, WaitingPassages = 32, ReportingInputs = 48, AllowedCards = 64;
}
static_assert(sizeof(TConfirmEntry) * ConfirmEntriesPerRow * 16 == sizeof(TParentPanel::ConfirmDevices));

inline TConfirmEntry ReadConfirmEntry(const TParentPanel &panel, int row, int entry)
{
    TConfirmEntry value;
    std::memcpy(&value, panel.ConfirmDevices + (row * ConfirmEntriesPerRow + entry) * sizeof value, sizeof value);
    return value;
}

inline void WriteConfirmEntry(TParentPanel &panel, int row, int entry, const TConfirmEntry &value)
{
    std::memcpy(panel.ConfirmDevices + (row * ConfirmEntriesPerRow + entry) * sizeof value, &value, sizeof value);
}

// The served controller's site in memory: the SYSTEMS row, the controller's
// CONTROLS row, the controller tree filled from the configuration tables and
// the reference lists, so that events and commands are answered without
// asking the database. Each part can be read again on its own.
class TSiteModel
{
public:
    TControllerTree Tree;
    std::array<int, 32> System{};
    std::array<int, 32> Controller{};
    QList<TAPBDevice> APBDevices;
    TSiteLists Lists;
    TPanelKeys PanelKeys{Tree};
    QList<int> ScanReaders;        // readers whose keys clients want to see

    // Who holds which panel, device or reader (OUSERS types 0, 1 and -50, and
    // the objects listed in a row's OBJECTS text). Raises the database's errors.
    void LoadObjectUsers(FBDatabase &db);
    // One holder: a reader to scan (type -50), else the device, child panel or panel.
    void SetObjectUser(int objectId, int objectType, int user, int computer);

    // Reads SYSTEMS, the controller's row and its tree (LoadTree). Raises
    // the database's errors.
    void Load(FBDatabase &db, int controllerId, bool panelsOnly);
    // The first SYSTEMS row: the one place the Server reads it.
    void ReadSystem(FBDatabase &db);
    // The controller's CONTROLS row.
    void ReadController(FBDatabase &db, int controllerId);
    // The controller's panels; unless panelsOnly, also the devices, zones,
    // levels and links. The key lists are emptied (they name panels by
    // their place). Raises the database's errors.
    void LoadTree(FBDatabase &db, int controllerId, bool panelsOnly);
    // A master's site: the SYSTEMS row and the panels of each child
    // server's controller, the n-th child's in the n-th block of the tree
    // (TControllerTree::GroupIndex). Raises the database's errors.
    void LoadGroup(FBDatabase &db, const QList<int> &controllers);
    // CONTROLS columns by position: ID, NAME, CTYPE, PAR1, PAR2, ...
    int ControllerType() const { return Controller[2]; }
    int ControllerPar(int n) const { return Controller[n + 2]; }

    // A readable listing of the tree, one line per panel, child and device.
    QString Dump() const;

    // Row loaders, one row of their table each (columns by name).
    void LoadPanelRow(const FBStatement &row);
    void LoadDeviceRow(const FBStatement &row);
    void LoadAccessZoneRow(const FBStatement &row, bool entry, FBDatabase &db);
    void LoadGuardZoneRow(const FBStatement &row);
    void LoadGuardLevelRow(const FBStatement &row);
    void LoadLinkRow(const FBStatement &row);
    void LoadConfirmRow(const FBStatement &row);

private:
    void readPanels(FBDatabase &db, int controllerId, const std::array<int, 32> &controller, int indexBase);
    void loadPanelRow(const FBStatement &row, const std::array<int, 32> &controller, int indexBase);
    PChildPanel placeChild(TParentPanel &parent, int type, int addr);
    TDevice *placeDevice(int type, int addr);
};

// A link map entry of a reader: (linked device ID, mode) for the linked
// device of that type and address; (0, 0) when empty.
std::pair<int, int> ReaderLink(const TParentPanel &panel, int reader, int type, int addr);

// A row's values by column position as integers (0 where not a number).
std::array<int, 32> RowAsIntegers(const FBStatement &row);
