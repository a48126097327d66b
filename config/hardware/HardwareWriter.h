#pragma once
#include <QString>

#include <optional>

class TDM;
class TDMTables;
class TFTable;
class FBStatement;
class FBTransaction;

// The configurator's writes of hardware rows. Every action writes all its
// rows in one transaction (a panel with its devices and links, a panel moved
// with the panels behind it), so that a failure leaves nothing half-made;
// then each table written gets one journal row and one refresh signal, and
// CONTROLS one more, so that every program rebuilds its hardware tree.
// Database failures propagate after the rollback.
class THardwareWriter
{
public:
    THardwareWriter(TDM &dm, TDMTables &tables) : m_dm(dm), m_tables(tables) {}

    // A controller of the kind with its name and values; its ID. None for a
    // kind that cannot be added.
    std::optional<int> AddController(int ctype);

    // Where a new panel goes (PAR3): the port chosen, or the access panel it
    // stands behind; the warning when it cannot be added there.
    struct TPanelPlace
    {
        int parent = 0;
        QString refusal;
    };
    // port: 0..2, the port node of an Ethernet controller selected (else 0);
    // current: the panel selected (its ID, model and PAR3), when any.
    struct TCurrentPanel
    {
        int id = 0;
        int ptype = -1;
        int parent = 0;
    };
    static TPanelPlace PlaceNewPanel(int ptype, int ctype, int port, const TCurrentPanel &current);

    // A panel of the model under the controller with its devices and links;
    // its ID, or the warning (nothing written).
    struct TAdded
    {
        int id = 0;
        QString refusal;
    };
    TAdded AddPanel(int ptype, int controllerId, int port, const TCurrentPanel &current);
    // The name of another panel at this address on the same line (the
    // controller's, or behind the same parent panel or port); empty: free.
    QString PanelAtAddress(int controllerId, int parent, int address, int except) const;

    // A device of the kind added by hand: named after its kind, on the
    // lowest port no device of its kind on the panel uses.
    int AddDevice(int panelId, int dtype);

    // The panel and every panel behind it go to the controller; false when
    // the controller's kind does not take it or nothing is to move.
    bool MovePanel(int panelId, int controllerId);

    // Zone links of a device: at most one row per device and table.
    enum TZoneLink { AccessIn, AccessOut, Guard };
    // The device's zone; 0 for none.
    int ZoneOf(TZoneLink link, int deviceId);
    // Links the device to the zone (replacing its row); false when it already was.
    bool SetZone(TZoneLink link, int deviceId, int zoneId);
    // Removes the device's link; false when there was none.
    bool ClearZone(TZoneLink link, int deviceId);

private:
    struct TWork;
    int controllerKind(int controllerId);
    void announce(TFTable *table, int changeKind, const QString &text);
    TFTable *zoneTable(TZoneLink link) const;

    TDM &m_dm;
    TDMTables &m_tables;
};
