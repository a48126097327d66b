/*
 * Fills the controller tree from database rows and keeps the state that hangs on it: zone records,
 * device links, confirmations and current holders. Load reads the system row, then the
 * controller's row, then the tree, where panels come first, then devices, then zones and levels,
 * then links, as each stage looks up what an earlier one placed. The row loaders share the tree's
 * cursor (CurPanel, CurChild, CurDevice): a Find call moves it and the code after it works on
 * whatever it points to. Rows whose panel or device is not in the tree are mostly skipped.
 */
#include "SiteModel.h"

#include "CommaText.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "Win1251.h"
#include "ControllerSql.h"
#include "PanelSql.h"
#include "UserSql.h"
#include "ZoneSql.h"

#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace {

// The number of line addresses in one segment; a parent panel's place on the line is its address
// plus this size times its segment.
constexpr int SegmentSize = 128;

// Windows-1251 uses one byte for a character, so cutting the name to N characters first also
// limits the copy to N bytes. Length alone marks the end, as no terminator is written.
template <int N>
void setName(GXShortString<N> &target, const QString &name)
{
    const QByteArray bytes = toWin1251(name.left(N));
    target.Length = uint8_t(bytes.size());
    std::memcpy(target.Text, bytes.constData(), size_t(bytes.size()));
}

template <int N>
QString nameOf(const GXShortString<N> &name)
{
    return fromWin1251(QByteArray(name.Text, name.Length));
}

// Params[1..count-1] := PAR1, PAR2, ... as far as the row has them.
void readParams(const FBStatement &row, int32_t *params, int count)
{
    // Starts at 1 because Params[0] holds the place or address that the caller sets itself. A
    // column the row lacks leaves its parameter as it was, while a NULL clears it to 0.
    for (int n = 1; n < count; ++n) {
        const int column = row.columnIndex(QStringLiteral("PAR%1").arg(n));
        if (column >= 0)
            params[n] = row.isNull(column) ? 0 : row.asInt(column);
    }
}

// Several level rows can name the same zone for one device, so a value already in the list is not
// added again.
void addUnique(GXDynArray<int32_t> &list, int value)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == value)
            return;
    list.resize(list.size() + 1);
    list[list.size() - 1] = value;
}

bool contains(const GXDynArray<int32_t> &list, int value)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == value)
            return true;
    return false;
}

// The place of one device in a growing array; nullptr for a negative address.
TDevice *grow(GXDynArray<TDevice> &devices, int addr)
{
    if (addr < 0)
        return nullptr;
    // Addresses may come in any order. An address skipped so far gets an entry without a loaded
    // row, and for this reason the code that walks these arrays tests ID > 0.
    if (addr >= devices.size())
        devices.resize(addr + 1);
    return &devices[addr];
}

// The counterpart of grow for the panel's built-in arrays: an address outside the array gives
// nullptr, and the caller then drops the row.
TDevice *fixed(TDevice *devices, int count, int addr)
{
    return addr >= 0 && addr < count ? &devices[addr] : nullptr;
}

// A link map entry (linked device ID, mode) at [source][linked type][linked address].
void setLink(uint8_t *map, int source, int type, int addr, int deviceId, int mode)
{
    // The source index is not tested here, so callers must keep it within the map (0 to 7 for the
    // reader maps, 0 to 15 for the input map). A linked address above 15 is dropped.
    if (type < 0 || type > 7 || addr < 0 || addr > 15)
        return;
    // An entry takes 8 bytes. Source 2, linked type 3, address 5 is entry (2 * 8 + 3) * 16 + 5 =
    // 309, at byte 2472. ReaderLink below and the panel image builder compute the same position,
    // so the layout can only change in all of them together.
    const int32_t entry[2] = {deviceId, mode};
    std::memcpy(map + ((source * 8 + type) * 16 + addr) * sizeof entry, entry, sizeof entry);
}

void setConfirm(TParentPanel &panel, int row, int block, int addr, int deviceId, double delay)
{
    if (row < 0 || row > 15 || block < 0 || block > 7 || addr < 0 || addr > 15)
        return;
    // With block at most 7 and addr at most 15 the entry number stays below 128 and so within its
    // row: block 3, address 5 gives entry 53. The whole entry is replaced, which also clears its
    // key reference and end time.
    WriteConfirmEntry(panel, row, block * 16 + addr, TConfirmEntry{deviceId, 0, delay, 0, 0, 0.0});
}

// Prints Params[40] to Params[42] under fixed labels although their meaning depends on the device:
// for a reader 40 and 41 are the access zones of entry and exit, for a loop 40 is its guard zone,
// 41 its own level number and 42 that of its zone.
void dumpDevice(QStringList &lines, const QString &indent, const char *kind, const TDevice &device)
{
    if (device.ID <= 0)
        return;
    QStringList zones;
    for (int i = 0; i < device.GZones.size(); ++i)
        zones << QString::number(device.GZones[i]);
    lines << QStringLiteral("%1%2 %3 \"%4\" addr %5 type %6 in %7 out/level %8 zone-level %9 zones [%10]")
                 .arg(indent, QLatin1String(kind))
                 .arg(device.ID)
                 .arg(nameOf(device.Name))
                 .arg(device.Params[0])
                 .arg(device.DevType)
                 .arg(device.Params[40])
                 .arg(device.Params[41])
                 .arg(device.Params[42])
                 .arg(zones.join(','));
}

void dumpDevices(QStringList &lines, const QString &indent, const char *kind, const GXDynArray<TDevice> &devices)
{
    for (int i = 0; i < devices.size(); ++i)
        dumpDevice(lines, indent, kind, devices[i]);
}

void dumpChildren(QStringList &lines, const char *kind, const GXDynArray<TChildPanel> &children)
{
    for (int i = 0; i < children.size(); ++i) {
        const TChildPanel &child = children[i];
        if (child.ID <= 0)
            continue;
        lines << QStringLiteral("  %1[%2] %3 \"%4\" type %5 addr %6")
                     .arg(QLatin1String(kind))
                     .arg(i)
                     .arg(child.ID)
                     .arg(nameOf(child.Name))
                     .arg(child.PanelType)
                     .arg(child.Params[0]);
        const QString indent = QStringLiteral("    ");
        dumpDevices(lines, indent, "loop", child.Shleifs);
        dumpDevices(lines, indent, "out", child.Outs);
        dumpDevices(lines, indent, "reader", child.Readers);
        dumpDevices(lines, indent, "detector", child.Pyronixes);
    }
}

// A CONTROLS row by position (ID, NAME, CTYPE, PAR1, ...); zeros when there is none.
std::array<int, 32> controllerRow(FBDatabase &db, int controllerId)
{
    std::array<int, 32> values{};
    ReadRows(db, ControllerSql::ControllerRow(), {controllerId},
             [&values](FBStatement &row) { values = RowAsIntegers(row); });
    return values;
}

// PAR1 stands at position 3, after ID, NAME and CTYPE, hence the offset of 2. With 32 positions n
// must not exceed 29.
int controllerPar(const std::array<int, 32> &controller, int n) { return controller[n + 2]; }

} // namespace

std::pair<int, int> ReaderLink(const TParentPanel &panel, int reader, int type, int addr)
{
    // Out of range answers the same (0, 0) as an empty entry, so callers need not test the address
    // first.
    if (reader < 0 || reader > 7 || type < 0 || type > 7 || addr < 0 || addr > 15)
        return {0, 0};
    int32_t entry[2];
    std::memcpy(entry, panel.ConnectDevicesReader + ((reader * 8 + type) * 16 + addr) * sizeof entry, sizeof entry);
    return {entry[0], entry[1]};
}

std::array<int, 32> RowAsIntegers(const FBStatement &row)
{
    std::array<int, 32> values{};
    // The row may be wider or narrower than the array: further columns are ignored and missing
    // ones stay 0. Text such as NAME does not convert and also gives 0.
    for (int i = 0; i < row.columnCount() && i < int(values.size()); ++i) {
        bool ok = false;
        const int value = row.value(i).toInt(&ok);
        values[i] = ok ? value : 0;
    }
    return values;
}

// The controller's row must be in place before the tree is read, because LoadTree takes the
// controller type and the segment ports from it.
void TSiteModel::Load(FBDatabase &db, int controllerId, bool panelsOnly)
{
    ReadSystem(db);
    ReadController(db, controllerId);
    LoadTree(db, controllerId, panelsOnly);
}

void TSiteModel::ReadController(FBDatabase &db, int controllerId)
{
    Controller = controllerRow(db, controllerId);
}

void TSiteModel::LoadTree(FBDatabase &db, int controllerId, bool panelsOnly)
{
    Tree.Clear();
    // Works from the Controller row as last read. After a change to that row call ReadController
    // before LoadTree, or the panels are chosen and placed by the old settings.
    readPanels(db, controllerId, Controller, 0);
    PanelKeys.Clear();
    // Access zone rows are appended to this list, so without the clearing a second load would hold
    // every record twice.
    APBDevices.clear();
    if (panelsOnly)
        return;
    // The query is not limited to this controller; LoadDeviceRow skips devices whose panel was not
    // placed above. From here on the order matters, as the zone, level and link loaders find their
    // devices in the tree.
    ReadRows(db, PanelSql::AllDevices(), {},
             [this](FBStatement &row) { LoadDeviceRow(row); });
    ReadRows(db, ZoneSql::AccessZoneEntries(), {},
             [&](FBStatement &row) { LoadAccessZoneRow(row, true, db); });
    ReadRows(db, ZoneSql::AccessZoneExits(), {},
             [&](FBStatement &row) { LoadAccessZoneRow(row, false, db); });
    // Guard zones go before guard levels: a level row hands its number to the loops whose
    // Params[40] already holds the zone.
    ReadRows(db, ZoneSql::GuardZoneDevices(), {}, [this](FBStatement &row) { LoadGuardZoneRow(row); });
    ReadRows(db, ZoneSql::GuardLevelDevices(), {},
             [this](FBStatement &row) { LoadGuardLevelRow(row); });
    // Links come after the levels because a detector's link is placed by comparing the guard zones
    // that the level rows collected.
    ReadRows(db, PanelSql::DeviceLinks(), {}, [this](FBStatement &row) { LoadLinkRow(row); });
    ReadRows(db, PanelSql::DeviceConfirmations(), {}, [this](FBStatement &row) { LoadConfirmRow(row); });
}

void TSiteModel::LoadGroup(FBDatabase &db, const QList<int> &controllers)
{
    ReadSystem(db);
    // A group has no single controller, so the member row is zeroed and ControllerType() answers
    // 0. The row of each controller is read separately and passed along with its block's first
    // index.
    Controller.fill(0);
    Tree.Clear(int(controllers.size()));
    PanelKeys.Clear();
    APBDevices.clear();
    for (int n = 0; n < controllers.size(); ++n)
        readPanels(db, controllers[n], controllerRow(db, controllers[n]), TControllerTree::GroupIndex(n, 0));
}

void TSiteModel::ReadSystem(FBDatabase &db)
{
    // Zeroed first so that an empty table leaves zeros and not the values of an earlier read.
    // Later rows are passed over, not merged.
    System.fill(0);
    bool first = true;
    ReadRows(db, ControllerSql::SystemRows(), {}, [this, &first](FBStatement &row) {
        if (first)
            System = RowAsIntegers(row);
        first = false;
    });
}

// The panels of one controller (with its CONTROLS row by position), placed from indexBase on.
void TSiteModel::readPanels(FBDatabase &db, int controllerId, const std::array<int, 32> &controller, int indexBase)
{
    // Controller type 7 serves every panel of its line; the others only
    // panels with an address that are not switched off.
    const bool onlyServed = controller[2] != 7;
    // Parents first: a child row names its parent by ID.
    for (const PanelSql::PanelLevel level : {PanelSql::PanelLevel::Parents, PanelSql::PanelLevel::Children})
        ReadRows(db, PanelSql::ControllerPanels(level, onlyServed), {controllerId},
                 [&](FBStatement &row) { loadPanelRow(row, controller, indexBase); });
}

// Finds or creates the child's place in its parent. Types 6, 8 and 9 count addresses from 1, types
// 32 to 46 from 0, so type 8 at address 3 and type 34 at address 2 both mean place 2 of
// PanelGuards. Other types, and address 0 where counting starts at 1, give nullptr.
PChildPanel TSiteModel::placeChild(TParentPanel &parent, int type, int addr)
{
    GXDynArray<TChildPanel> *children = nullptr;
    int place = -1;
    if (type == 6) {
        children = &parent.PanelOuts;
        place = addr - 1;
    } else if (type == 8 || type == 9) {
        children = &parent.PanelGuards;
        place = addr - 1;
    } else if (type >= 32 && type <= 46) {
        children = &parent.PanelGuards;
        place = addr;
    }
    if (!children || place < 0)
        return nullptr;
    if (place >= children->size())
        children->resize(place + 1);
    (*children)[place].Params[0] = place;
    return &(*children)[place];
}

void TSiteModel::LoadPanelRow(const FBStatement &row)
{
    loadPanelRow(row, Controller, 0);
}

void TSiteModel::loadPanelRow(const FBStatement &row, const std::array<int, 32> &controller, int indexBase)
{
    // PAR3 has two meanings: a positive value is the ID of the parent panel, while 0 or a negative
    // value makes this a parent panel and gives its line segment, negated.
    const int par3 = row.asInt(QStringLiteral("PAR3"));
    const int type = row.asInt(QStringLiteral("PTYPE"));
    const int addr = row.asInt(QStringLiteral("ADDR"));
    if (par3 > 0) {
        // The parent must already be in the tree and be a top panel itself. If the search ends on
        // a child panel, CurChild is set and the row is dropped, since children do not nest.
        if (!Tree.FindPanelByID(par3) || Tree.CurChild)
            return;
        TChildPanel *child = placeChild(*Tree.CurPanel, type, addr);
        if (!child)
            return;
        child->ID = row.asInt(QStringLiteral("ID"));
        setName(child->Name, row.asString(QStringLiteral("NAME")));
        child->PanelType = type;
        child->Active = 1;
        readParams(row, child->Params, 32);
        return;
    }
    // With PAR3 = -2 and ADDR = 5 this gives 5 + 2 * 128 = 261, which lies in segment 2 and so
    // takes its port from the controller's PAR8.
    const int lineIndex = addr - par3 * SegmentSize;
    if (lineIndex < 0 || lineIndex > TControllerTree::MaxIndex)
        return; // not on this controller's line (and never in another child's block)
    const int index = indexBase + lineIndex;
    TParentPanel *panel = Tree.PlacePanel(index);
    if (!panel)
        return;
    // Holds the place in the whole tree, block offset included, and not the ADDR column. The
    // segment below is worked out from lineIndex instead, so a group's offset does not change the
    // port.
    panel->Params[0] = index;
    panel->ID = row.asInt(QStringLiteral("ID"));
    setName(panel->Name, row.asString(QStringLiteral("NAME")));
    panel->PanelType = type;
    panel->Active = 1;
    // Must run before the port is set below: a PAR9 column also lands in Params[9] and would
    // overwrite it.
    readParams(row, panel->Params, 32);
    // Panels of a further segment are reached at that segment's port (PAR7 to PAR9).
    if (const int segment = lineIndex / SegmentSize; segment >= 1 && segment <= 3)
        panel->Params[9] = controllerPar(controller, 7 + segment - 1);
}

// Expects the cursor on the panel that owns the device, as FindPanelByID leaves it. With CurChild
// set the child's arrays are used, otherwise the parent's. Inputs and buttons (2 and 4) exist just
// on parents, detectors (6) just on children.
TDevice *TSiteModel::placeDevice(int type, int addr)
{
    if (TChildPanel *child = Tree.CurChild) {
        switch (type) {
        case 1: return grow(child->Readers, addr);
        case 3: return grow(child->Outs, addr);
        case 5: return grow(child->Shleifs, addr);
        case 6: return grow(child->Pyronixes, addr);
        default: return nullptr;
        }
    }
    TParentPanel &panel = *Tree.CurPanel;
    switch (type) {
    case 1: return fixed(panel.Readers, 8, addr);
    case 2: return fixed(panel.Ins, 16, addr);
    case 3: return fixed(panel.Outs, 16, addr);
    case 4: return fixed(panel.Buttons, 16, addr);
    case 5: return grow(panel.Shleifs, addr);
    default: return nullptr;
    }
}

void TSiteModel::LoadDeviceRow(const FBStatement &row)
{
    if (!Tree.FindPanelByID(row.asInt(QStringLiteral("PPANEL"))))
        return;
    const int type = row.asInt(QStringLiteral("DTYPE"));
    const int addr = row.asInt(QStringLiteral("ADDR"));
    TDevice *device = placeDevice(type, addr);
    if (!device)
        return;
    // The address within its own kind, which the link and confirmation maps later use as an index.
    device->Params[0] = addr;
    device->ID = row.asInt(QStringLiteral("ID"));
    setName(device->Name, row.asString(QStringLiteral("NAME")));
    device->DevType = type;
    // The zone and level loaders write Params 34, 35 and 40 to 42 afterwards, so loading a device
    // row again calls for loading its zone and level rows again.
    readParams(row, device->Params, 64);
}

// Adds one record for the row, with either the entry or the exit device set. When the device is in
// the tree, its Params[40] (entry) or Params[41] (exit) also learns the zone, and the mode comes
// from its PAR4, so the device row must be loaded first.
void TSiteModel::LoadAccessZoneRow(const FBStatement &row, bool entry, FBDatabase &db)
{
    const int deviceId = row.asInt(QStringLiteral("PDEVICE"));
    const int zone = row.asInt(QStringLiteral("PAZONE"));
    TAPBDevice record;
    record.AZone = zone;
    (entry ? record.EntryDevice : record.ExitDevice) = deviceId;
    if (Tree.FindDeviceByID(deviceId)) {
        Tree.CurDevice->Params[entry ? 40 : 41] = zone;
        record.Mode = Tree.CurDevice->Params[4];
        record.PanelAddr = Tree.CurPanel->Params[0];
        record.DeviceAddr = Tree.CurDevice->Params[0];
    } else {
        // A device of another controller: its mode still rules the zone.
        ReadRows(db, PanelSql::DeviceMode(), {deviceId},
                 [&record](FBStatement &mode) { record.Mode = mode.asInt(0); });
    }
    APBDevices << record;
}

void TSiteModel::LoadGuardZoneRow(const FBStatement &row)
{
    // An entry row of an access zone writes Params[40] too, so the level loader's test for DevType
    // 5 matters before it reads this value as a guard zone.
    if (Tree.FindDeviceByID(row.asInt(QStringLiteral("PDEVICE"))))
        Tree.CurDevice->Params[40] = row.asInt(QStringLiteral("PGZONE"));
}

// Does two things with one row: it gives the named device its zones, level or options, and it
// passes the level number n (PAR2) to the loops of the zone. The second part also runs when the
// device is not in the tree.
void TSiteModel::LoadGuardLevelRow(const FBStatement &row)
{
    const int level = row.asInt(QStringLiteral("PGLEVEL"));
    const int zone = row.asInt(QStringLiteral("PGZONE"));
    const int usePin = row.asInt(QStringLiteral("PAR1"));
    const int n = row.isNull(QStringLiteral("PAR2")) ? 0 : row.asInt(QStringLiteral("PAR2"));
    if (Tree.FindDeviceByID(row.asInt(QStringLiteral("PDEVICE")))) {
        TDevice &device = *Tree.CurDevice;
        if (device.DevType == 1) {
            if (zone > 0)
                addUnique(device.GZones, zone);
            if (n > 0)
                device.Params[35] = n;
            // The bits gather over all rows of the reader: from a start of 0, rows with PAR1 = 0
            // and PAR1 = 2 leave 1 | 4 = 5. The mask keeps the shift within 32 bits.
            device.Params[34] |= int32_t(1u << (usePin & 31));
        } else if (device.DevType == 5 && n >= 1) {
            device.Params[41] = n;
        } else if (device.DevType == 6) {
            if (level > 0)
                addUnique(device.GLevels, level);
            if (zone > 0)
                addUnique(device.GZones, zone);
        }
    }
    // Without a level number there is nothing to pass on, and going on would overwrite the number
    // that another row gave these loops.
    if (n <= 0)
        return;
    // Every loop of the zone learns the zone's level number.
    Tree.ForEachPanel([&](TParentPanel &panel, int) {
        TControllerTree::ForEachDevice(panel, [&](TDevice &device, PChildPanel) {
            if (device.ID > 0 && device.DevType == 5 && device.Params[40] == zone)
                device.Params[42] = n;
            return false;
        });
        return false;
    });
}

void TSiteModel::LoadLinkRow(const FBStatement &row)
{
    const int linkedId = row.asInt(QStringLiteral("PCDEVICE"));
    if (!Tree.FindDeviceByID(row.asInt(QStringLiteral("PDEVICE"))))
        return;
    // A copy, because the search for the linked device moves CurDevice away from the source.
    const TDevice source = *Tree.CurDevice;
    if (!Tree.FindDeviceByID(linkedId) || row.isNull(QStringLiteral("MODE")))
        return;
    // The cursor now stands on the linked device, so the map written is that of the linked
    // device's panel.
    TParentPanel &panel = *Tree.CurPanel;
    const TDevice &linked = *Tree.CurDevice;
    const int type = row.asInt(QStringLiteral("CTYPE"));
    const int mode = row.asInt(QStringLiteral("MODE"));
    // The link type picks the map: 0 for access, 1 for guarding, 2 for unguarding, 3 for alarm.
    // Inputs accept type 0 and detectors 1 to 3, so other combinations store nothing.
    uint8_t *maps[] = {panel.ConnectDevicesReader, panel.ConnectDevicesGuard, panel.ConnectDevicesUnGuard,
                       panel.ConnectDevicesAlarm};
    const int sourceAddr = source.Params[0];
    if (source.DevType == 1 && type >= 0 && type <= 3 && sourceAddr >= 0 && sourceAddr < 8) {
        setLink(maps[type], sourceAddr, linked.DevType, linked.Params[0], linkedId, mode);
    } else if (source.DevType == 2 && type == 0 && sourceAddr >= 0 && sourceAddr < 16) {
        setLink(panel.ConnectDevicesIn, sourceAddr, linked.DevType, linked.Params[0], linkedId, mode);
    } else if (source.DevType == 6 && Tree.CurChild && type >= 1 && type <= 3) {
        // A detector acts through the highest reader that shares one of its guard zones.
        for (int f = 7; f >= 0; --f) {
            const TDevice &reader = panel.Readers[f];
            bool shares = false;
            // For a detector with zones 3 and 5, reader 2 with zone 5 and reader 6 with zones 5
            // and 9, the search from 7 down stops at reader 6 and reader 2 gets no entry.
            for (int z = 0; z < source.GZones.size() && !shares; ++z)
                shares = contains(reader.GZones, source.GZones[z]);
            if (reader.ID > 0 && shares) {
                setLink(maps[type], f, linked.DevType, linked.Params[0], linkedId, mode);
                return;
            }
        }
    }
}

void TSiteModel::LoadConfirmRow(const FBStatement &row)
{
    const int linkedId = row.asInt(QStringLiteral("PCDEVICE"));
    if (!Tree.FindDeviceByID(row.asInt(QStringLiteral("PDEVICE"))))
        return;
    // Copied for the same reason as in LoadLinkRow: the next search moves the cursor.
    const TDevice source = *Tree.CurDevice;
    if (!Tree.FindDeviceByID(linkedId))
        return;
    const TDevice &linked = *Tree.CurDevice;
    if (source.DevType == 1) {
        const QTime time = row.asTime(QStringLiteral("T"));
        // The time of day becomes a fraction of a day: 00:00:30 is 30000 / 86400000, about
        // 0.000347. A missing or invalid time means no delay.
        const double delay = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
        setConfirm(*Tree.CurPanel, source.Params[0], linked.DevType, linked.Params[0], linkedId, delay);
    } else if (source.DevType == 2) {
        // An input's entry goes to block 3 whatever the type of the linked device: input 4 linked
        // to address 2 lands in row 4, entry 3 * 16 + 2 = 50.
        setConfirm(*Tree.CurPanel, source.Params[0], 3, linked.Params[0], linkedId, 0.0);
    }
}

void TSiteModel::SetObjectUser(int objectId, int objectType, int user, int computer)
{
    if (objectType == -50) {
        ScanReaders << objectId;
        return;
    }
    // Type 0 searches the panels, type 1 the devices, and any other type ends here, as does an ID
    // that is not in the tree.
    if (objectType == 0 ? !Tree.FindPanelByID(objectId) : objectType == 1 ? !Tree.FindDeviceByID(objectId) : true)
        return;
    // Starts with the panel and narrows to what the search found. This relies on a panel search
    // leaving CurDevice unset; otherwise a panel's holder would be written to a device.
    int32_t *holder[2] = {&Tree.CurPanel->User, &Tree.CurPanel->Computer};
    if (Tree.CurDevice) {
        holder[0] = &Tree.CurDevice->User;
        holder[1] = &Tree.CurDevice->Computer;
    } else if (Tree.CurChild) {
        holder[0] = &Tree.CurChild->User;
        holder[1] = &Tree.CurChild->Computer;
    }
    *holder[0] = user;
    *holder[1] = computer;
}

void TSiteModel::LoadObjectUsers(FBDatabase &db)
{
    Tree.ResetPanels(true);
    // SetObjectUser appends to this list, so it has to be emptied before the rows are read again.
    ScanReaders.clear();
    ReadRows(db, UserSql::ObjectUsers(), {},
             [this](FBStatement &row) {
                 const int user = row.asInt(QStringLiteral("PUSER"));
                 const int computer = row.asInt(QStringLiteral("PCOMPUTER"));
                 // The table keeps the object's ID negated, so a POBJECT of -17 means object 17.
                 // The IDs in the OBJECTS text below are used as they stand.
                 SetObjectUser(-row.asInt(QStringLiteral("POBJECT")), row.asInt(QStringLiteral("OBJECTTYPE")), user,
                               computer);
                 // Further objects: 8 hexadecimal digits of ID, then 8 of type.
                 for (const QString &entry : FromCommaText(row.asString(QStringLiteral("OBJECTS")))) {
                     bool idOk = false, typeOk = false;
                     // Read as unsigned and then cast, since a negative number is written in its
                     // 32-bit form: "00000011FFFFFFCE" is object 17 with type -50. A signed
                     // conversion would refuse FFFFFFCE.
                     const int id = int(entry.left(8).toUInt(&idOk, 16));
                     const int type = int(entry.mid(8, 8).toUInt(&typeOk, 16));
                     // An entry of another length or with a digit that is not hexadecimal is
                     // skipped, and the rest of the list still counts.
                     if (entry.size() == 16 && idOk && typeOk)
                         SetObjectUser(id, type, user, computer);
                 }
             });
}

QString TSiteModel::Dump() const
{
    QStringList lines;
    for (const auto &panel : Tree.PanelList) {
        // The list has places without a panel, either null or with no ID, which are left out. With
        // no panels at all the result is a single line break.
        if (!panel || panel->ID <= 0)
            continue;
        lines << QStringLiteral("panel[%1] %2 \"%3\" type %4 port %5")
                     .arg(panel->Params[0])
                     .arg(panel->ID)
                     .arg(nameOf(panel->Name))
                     .arg(panel->PanelType)
                     .arg(panel->Params[9]);
        const QString indent = QStringLiteral("  ");
        for (const TDevice &device : panel->Readers)
            dumpDevice(lines, indent, "reader", device);
        for (const TDevice &device : panel->Ins)
            dumpDevice(lines, indent, "in", device);
        for (const TDevice &device : panel->Outs)
            dumpDevice(lines, indent, "out", device);
        for (const TDevice &device : panel->Buttons)
            dumpDevice(lines, indent, "button", device);
        dumpDevices(lines, indent, "loop", panel->Shleifs);
        dumpChildren(lines, "guard", panel->PanelGuards);
        dumpChildren(lines, "outs", panel->PanelOuts);
    }
    return lines.join('\n') + '\n';
}
