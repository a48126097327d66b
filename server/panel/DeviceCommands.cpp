/*
 * Carries out one queued command on one panel. Execute looks the panel up, keeps its index,
 * pointer and address in members, and picks a handler by event number; the handlers read those
 * members, so they depend on Execute having set them. Handlers for a key find its slot, build
 * frames whose layout depends on the panel type, and send them through request(), which also
 * decides whether a refusal counts as success. A key's active mark in the database and the journal
 * entry of an output follow only after the panel took the request. Done also covers commands with
 * nothing to do, while NotNow stands for an inactive panel or a moment still ahead.
 */
#include "DeviceCommands.h"

#include "CommandQueue.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "DM.h"
#include "DeviceConstants.h"
#include "EventRecorder.h"
#include "KeyActivity.h"
#include "KeyImages.h"
#include "PanelKeys.h"
#include "PanelBytes.h"
#include "PanelFamilies.h"
#include "SiteModel.h"

#include <algorithm>

namespace {

using gardix::device::IsConnType4Panel;
using gardix::device::IsOlderPanel;
using gardix::device::LongFrame;
using gardix::device::ThreeByteFrame;
// Refusals that mean "already so": old panels answer 246, type-30 panels 248.
constexpr int OldPanelAlready = 246, Type30Already = 248;
// Combined with a command number by OR to give the answer expected: command 164 (0xA4) is answered
// by 0xF8A4, command 166 (0xA6) by 0xF8A6.
constexpr uint16_t Type30Answer = 0xF800;
constexpr int CmdPIN = 64, CmdTimeZones = 78, CmdReaderTZ = 73, CmdAccessBits = 67, CmdType30Add = 164,
              CmdType30AddGuard = 169, CmdType30Remove = 166, CmdAPBSet = 71, CmdAPBClear = 76, CmdGuardZone = 40,
              CmdGuardUser = 46;
constexpr int EveryGuardLevel = 2;
// Fills the records that no key takes. GuardUserRecord cannot yield it, since it packs decimal
// digits and its top four bits are at most 9.
constexpr uint32_t NoGuardUser = 0xFFFFFFFF;
constexpr int RowKeyWritten = 28, RowKeyRemoved = 29;
constexpr int UseSpent = 2, UseCancelled = 3;

// Two bytes carry slots 0 to 65535, so a caller has to rule out the -1 of a key that was not
// found.
QByteArray slotBytes(int slot) { return LittleEndianBytes(uint32_t(slot), 2); }

QByteArray codeBytes(const TPanelKey &key) { return LittleEndianBytes(uint32_t(key.K), 4); }

// The three-byte Wiegand-26 code a type-30 panel keeps for a key.
uint32_t wiegand(const TPanelKey &key) { return uint32_t(IntToHID26(key.K)); }

QByteArray bytes(std::initializer_list<int> values)
{
    // The cast keeps the low eight bits of each value: 0x1234 goes in as 0x34. Callers that need a
    // larger number split it into bytes themselves.
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Puts a type-30 panel back into work mode however the command ends.
struct TWorkModeAfter
{
    // Both references must outlive this object, because the destructor still uses them. It is
    // created before the panel is asked to change mode, so the return to work mode is sent even
    // when that change fails.
    TControllerPort &port;
    const TDA &da;
    // False makes the destructor do nothing, which lets output() declare the object for every
    // panel type and command.
    bool on;
    ~TWorkModeAfter()
    {
        if (on)
            port.SetMode(da, TPanelMode::Work);
    }
};

} // namespace

// Packs a user number as one decimal digit per four bits, then moves it to the top and fills the
// rest with F: 1234 becomes 0x1234 and then 0x1234FFFF. Digits past the eighth are dropped, so
// 123456789 is packed as 23456789.
uint32_t GuardUserRecord(int gid)
{
    uint32_t value = 0;
    for (int digit = 0; digit < 8; ++digit, gid /= 10)
        value |= uint32_t(gid % 10) << (4 * digit);
    // Without this return a zero would be filled up to 0xFFFFFFFF, the same value as an emptied
    // record.
    if (value == 0)
        return 0;
    while ((value >> 28) == 0)
        value = value << 4 | 0xF;
    return value;
}

// Gives the guard byte that closes a command's data, or 0 where the panel type has none for that
// command. The cases are the bare command numbers: 64 is CmdPIN, 78 is CmdTimeZones and 166 is
// CmdType30Remove, so a change to one of those constants has to be made here too.
uint8_t GuardByte(int command, int panelType)
{
    using namespace gardix::device;
    const bool family = gardix::device::TakesKeyAreas(panelType);
    switch (command) {
    case 16: return family || panelType == 30 ? OutputOnGuard : 0;
    case 8: return family || panelType == 30 ? OutputOffGuard : 0;
    case 21: return family || panelType == 30 ? OutputPulseGuard : 0;
    case 64: return family ? PinGuard : 0;
    case 78: return family ? TimeZoneGuard : 0;
    case 166: return panelType == 30 ? KeyRemovalGuard : 0;
    case 20: case 3: case 4: return family || panelType == 30 ? LoopGuard : 0;
    default: return 0;
    }
}

TDeviceCommands::TDeviceCommands(TLineWorkHost &host, TDM &dm, TSiteModel &model, TEventRecorder &recorder)
    : m_host(host), m_dm(dm), m_model(model), m_recorder(recorder)
{
}

TDeviceCommands::~TDeviceCommands() = default;

int TDeviceCommands::Execute(const TQueuedCommand &c)
{
    // These members describe the panel of the current command only, and are set anew each time
    // before a handler runs.
    m_index = c.Panel;
    m_panel = m_model.Tree.PanelAt(c.Panel);
    // A command for a panel that is not in the tree can never succeed, so it is finished here
    // instead of being kept for later.
    if (c.Panel < 0 || !m_panel)
        return Done;
    if (!m_panel->Active)
        return NotNow;
    m_model.Tree.MakeDA(c.Panel, 0, m_da);
    switch (c.Event) {
    // The second argument is the result the handler returns when the panel or the database fails
    // it.
    case 28: case 137: return writeKey(c, 2);
    case 29: case 138: return removeKey(c, 2);
    case 136: return reloadKeys(c);
    case 122: case 123: return antiPassback(c);
    case 120: case 121: case 125: return guardZone(c);
    case 131: case 132: case 133: case 139: case 156: case 157: case 158: case 163: return output(c);
    case 24: return uploadGuardUsers();
    default: return Done;
    }
}

bool TDeviceCommands::request(uint8_t kind, int command, const QByteArray &data, uint16_t answer, int accepted)
{
    TDeviceRequest r;
    r.Kind = kind;
    r.Cmd = uint8_t(command);
    // An answer of 0 means the panel is expected to reply with the command's own number.
    r.Answer = answer ? answer : uint16_t(command);
    // A refused request still succeeds when the panel's error equals the accepted code, so
    // repeating a command the panel has already carried out does no harm to the result. With
    // accepted at 0 every refusal is a failure.
    return m_host.Port().Request(m_da, data, r) || (accepted && m_host.Port().PanelError() == accepted);
}

bool TDeviceCommands::reloadKey(TPanelKey &key)
{
    // An exception from the database is reported like a failed read, so callers have a single
    // failure to handle.
    try {
        return m_model.PanelKeys.LoadPanelKeys(m_dm.Database, m_index, &key);
    } catch (const std::exception &) {
        return false;
    }
}

// The key's slot, reloaded from the database. Panels of types 16 and 30 take
// a key they do not hold yet in a new slot while their memory has room.
// With writesKeyTable, panels that keep their keys in memory areas get
// their key table written, which gives the key its slot in the order of the
// key numbers (a key the table leaves out is not for that panel). failed:
// the key could not be read or the panel did not take its table.
TPanelKey *TDeviceCommands::findOrAddSlot(int keyId, int info, bool writesKeyTable, int &slot, bool &failed)
{
    // Callers tell three outcomes apart: a pointer is the key, null with failed set is an error,
    // and null without it means the key has no place in this panel.
    failed = false;
    slot = m_model.PanelKeys.FindKeySlotByID(m_index, keyId);
    std::vector<TPanelKey> *list = m_model.PanelKeys.List(m_index);
    const int type = m_panel->PanelType;
    if (slot < 0 && writesKeyTable && gardix::device::TakesKeyAreas(type))
        return slotAfterKeyTableWrite(keyId, info, slot, failed);
    if (slot < 0) {
        // Other panel types get no slot here, and failed stays false, so writeKey ends with Done
        // and sends nothing.
        if ((type != 16 && type != 30) || !list)
            return nullptr;
        return addedSlot(keyId, slot, failed);
    }
    if (!reloadKey((*list)[size_t(slot)])) {
        failed = true;
        return nullptr;
    }
    return &(*list)[size_t(slot)];
}

// The key's row in the panel's key table, kept uncommitted until the panel
// took the key, and a new slot for it while the panel's memory has room.
TPanelKey *TDeviceCommands::addedSlot(int keyId, int &slot, bool &failed)
{
    try {
        // The row object outlives this method on purpose: writeKey commits it after the panel took
        // the key, or drops it uncommitted after a refusal.
        m_keyRow = std::make_unique<TKeyTableRebuild>(m_model.PanelKeys, m_dm.Database, *m_panel, m_index, keyId);
    } catch (const std::exception &) {
        failed = true;
        return nullptr;
    }
    std::vector<TPanelKey> &list = *m_model.PanelKeys.List(m_index);
    // Slots count from 0, so the present size is the number of the next one: a list of 12 keys
    // gets slot 12.
    const int fresh = int(list.size());
    TPanelKey *added = m_keyRow->Keys().empty()
                           ? nullptr // not a key of this panel
                           : m_model.PanelKeys.EnsurePanelKeySlot(m_panel->ID, m_index, 1, fresh);
    if (!added) {
        m_keyRow.reset(); // or the panel's memory is full
        return nullptr;
    }
    *added = m_keyRow->Keys().front();
    slot = fresh;
    return added;
}

TPanelKey *TDeviceCommands::slotAfterKeyTableWrite(int keyId, int info, int &slot, bool &failed)
{
    // With no callback set the table cannot be written, which is reported as a failure, not as a
    // key without a place.
    if (!writeKeyTable || !writeKeyTable(m_index, info)) {
        failed = true;
        return nullptr;
    }
    // The slot is looked up again because the table write may have placed the key; if it is still
    // absent, null goes back with failed unset.
    slot = m_model.PanelKeys.FindKeySlotByID(m_index, keyId);
    if (slot < 0)
        return nullptr;
    TPanelKey &key = (*m_model.PanelKeys.List(m_index))[size_t(slot)];
    if (!reloadKey(key)) {
        failed = true;
        return nullptr;
    }
    return &key;
}

int TDeviceCommands::writeKey(const TQueuedCommand &c, int failed)
{
    const bool full = c.Event == 28;
    int slot = -1;
    bool notTaken = false;
    // Only the key's own command gives it a slot: the others name keys the list holds.
    TPanelKey *key = findOrAddSlot(c.PObject, c.Info, full, slot, notTaken);
    if (notTaken)
        return failed;
    // A key the panel has no place for is not its key: nothing is written and nothing told.
    if (!key)
        return Done;
    key->Active = KeyValidAt(*key, m_host.ControllerTime());
    m_model.Lists.LoadAccess(m_dm.Database);
    TKeyAccess access = KeyAccess(*m_panel, *key, m_model.Lists);
    // A reader asks for the PIN only of a key that has one.
    const int readers = std::min(GetN_READER(CommonLibID(), m_panel->PanelType), 8);
    // Keeps just the lowest bit of each reader: with two readers the mask is (1 << 2) - 1 = 3, so
    // bits 2 and up are cleared.
    if (key->PIN <= 0)
        access.Bits &= (1 << readers) - 1;
    // The chain stops at the first refusal, and the access bits go last, after the PIN and time
    // zones they depend on have been taken. An event other than 28 sends the access bits alone,
    // and a key not valid now gets 0 for them.
    const bool sent = (!full || (sendPIN(*key, slot) && sendTimeZones(*key, slot, access.TZWord)))
                      && sendAccessBits(*key, slot, access.TZWord, key->Active ? access.Bits : 0);
    if (!sent) {
        key->Active = false;
        // Only a slot added by this command is taken back. It is the last one in the list, so
        // pop_back removes the right key; the key pointer is invalid from then on.
        if (m_keyRow) {
            m_keyRow.reset();
            m_model.PanelKeys.List(m_index)->pop_back(); // the slot added for the key
        }
        return failed;
    }
    // The row is committed before the key is marked active in the database, and only for a key
    // that got a new slot.
    if (m_keyRow) {
        m_keyRow->Commit();
        m_keyRow.reset();
    }
    m_dm.SetActiveKey(key->KeyID, key->Active ? 1 : 0);
    if (full)
        m_host.PostInfoEvent(RowKeyWritten, m_model.Controller[0], c.Info, -1);
    return Done;
}

bool TDeviceCommands::sendPIN(const TPanelKey &key, int slot)
{
    // The PIN travels as its low 16 bits. 1234 is 0x04D2, which type 4 gets as 04 D2 and the other
    // older panels as D2 04. Panels in neither group have no PIN request, so nothing is sent and
    // the step counts as done.
    const int type = m_panel->PanelType;
    const int lo = key.PIN & 0xFF, hi = (key.PIN >> 8) & 0xFF;
    QByteArray data;
    if (IsOlderPanel(type))
        data = slotBytes(slot) + (type == 4 ? bytes({hi, lo}) : bytes({lo, hi})) + bytes({GuardByte(CmdPIN, type)});
    else if (IsConnType4Panel(type))
        data = codeBytes(key) + bytes({hi, lo});
    else
        return true;
    return request(LongFrame, CmdPIN, data, 0, OldPanelAlready);
}

bool TDeviceCommands::sendTimeZones(const TPanelKey &key, int slot, uint32_t tzWord)
{
    const int type = m_panel->PanelType;
    const uint8_t guard = GuardByte(CmdTimeZones, type);
    QByteArray word;
    AppendNumber(word, tzWord, 4);
    // Type 4 takes only the first two bytes of the word, and in swapped order.
    if (type == 4)
        return request(LongFrame, CmdTimeZones, slotBytes(slot) + bytes({word[1], word[0], guard}), 0, OldPanelAlready);
    // Both requests have to pass, so a refusal of the second fails the whole step even though the
    // panel already took the time zones.
    if (IsOlderPanel(type))
        return request(LongFrame, CmdTimeZones, slotBytes(slot) + word + bytes({guard}), 0, OldPanelAlready)
               && request(ThreeByteFrame, CmdReaderTZ, slotBytes(slot) + bytes({0}), 0, OldPanelAlready);
    if (type == 24)
        return request(LongFrame, CmdTimeZones, codeBytes(key) + word.left(2));
    if (!IsConnType4Panel(type))
        return true;
    if (!request(LongFrame, CmdTimeZones, codeBytes(key) + word))
        return false;
    // One request per reader follows, numbered from 0 and for at most eight readers; the first
    // refusal ends the step.
    const int readers = std::min(GetN_READER(CommonLibID(), type), 8);
    for (int x = 0; x < readers; ++x)
        if (!request(LongFrame, CmdReaderTZ, codeBytes(key) + bytes({x})))
            return false;
    return true;
}

bool TDeviceCommands::sendAccessBits(const TPanelKey &key, int slot, uint32_t tzWord, int bits)
{
    const int type = m_panel->PanelType;
    if (IsOlderPanel(type))
        return request(ThreeByteFrame, CmdAccessBits, slotBytes(slot) + bytes({bits}), 0, OldPanelAlready);
    if (IsConnType4Panel(type))
        return request(LongFrame, CmdAccessBits, codeBytes(key) + bytes({bits}));
    if (type != 30)
        return true;
    TWorkModeAfter work{m_host.Port(), m_da, true};
    if (!work.port.SetMode(m_da, TPanelMode::Admin))
        return false;
    // The code fills the low 24 bits and the low byte of the time zone word the top eight: code
    // 0x123456 with word 0x05 gives 0x05123456.
    const uint32_t w = wiegand(key) | (tzWord & 0xFF) << 24;
    // A type-30 panel is not sent a key with empty access bits: such a key is removed, and the
    // three bytes written leave out the time zone.
    if (!key.Active || bits == 0) {
        QByteArray data;
        AppendNumber(data, w, 3);
        return request(LongFrame, CmdType30Remove, data + bytes({GuardByte(CmdType30Remove, type)}),
                       Type30Answer | CmdType30Remove);
    }
    return type30KeyAdd(w, key.Guard);
}

// Adds a key to a type-30 panel; one it already holds is removed and added again.
bool TDeviceCommands::type30KeyAdd(uint32_t w, bool guard)
{
    const int command = guard ? CmdType30AddGuard : CmdType30Add;
    QByteArray data;
    AppendNumber(data, w, 4);
    if (!request(LongFrame, command, data, uint16_t(Type30Answer | command)))
        return false;
    // The error is checked even after a successful request, because that is how a key already held
    // shows itself here.
    if (m_host.Port().PanelError() != Type30Already)
        return true;
    // The first three of the four bytes are the code without the time zone, which is what a
    // removal names.
    const QByteArray removal = data.left(3) + bytes({GuardByte(CmdType30Remove, 30)});
    if (!request(LongFrame, CmdType30Remove, removal, Type30Answer | CmdType30Remove))
        return false;
    // After the removal the same refusal no longer has an excuse, so a second "already" counts as
    // failure.
    return request(LongFrame, command, data, uint16_t(Type30Answer | command))
           && m_host.Port().PanelError() != Type30Already;
}

bool TDeviceCommands::sendRemoval(const TPanelKey &key, int slot)
{
    const int type = m_panel->PanelType;
    if (IsOlderPanel(type))
        return request(ThreeByteFrame, CmdAccessBits, slotBytes(slot) + bytes({0}), 0, OldPanelAlready);
    if (IsConnType4Panel(type))
        return request(LongFrame, CmdAccessBits, codeBytes(key) + bytes({0}));
    if (type != 30)
        return true;
    TWorkModeAfter work{m_host.Port(), m_da, true};
    if (!work.port.SetMode(m_da, TPanelMode::Admin))
        return false;
    QByteArray data;
    AppendNumber(data, wiegand(key), 3);
    // Refusal 248 is accepted here, so removing a key the panel does not hold succeeds and the
    // command can finish.
    return request(LongFrame, CmdType30Remove, data + bytes({GuardByte(CmdType30Remove, type)}), 0, Type30Already);
}

int TDeviceCommands::removeKey(const TQueuedCommand &c, int failed)
{
    int slot = m_model.PanelKeys.FindKeySlotByID(m_index, c.PObject);
    // The panel may still hold a key its list no longer places: it gets its
    // key table anew, and the key is taken out of whatever slot that leaves it.
    if (slot < 0 && gardix::device::TakesKeyAreas(m_panel->PanelType)) {
        if (!writeKeyTable || !writeKeyTable(m_index, c.Info))
            return failed;
        slot = m_model.PanelKeys.FindKeySlotByID(m_index, c.PObject);
    }
    // A key still without a slot skips the panel and the database, yet event 29 posts its row
    // below all the same.
    if (slot >= 0) {
        TPanelKey &key = (*m_model.PanelKeys.List(m_index))[size_t(slot)];
        if (!sendRemoval(key, slot))
            return failed; // the panel still holds the key: it stays active here too
        // Event 29 takes the card off the key and stores -1 as its active mark; event 138 leaves
        // the card in place and stores 0, so the key can be written again.
        if (c.Event == 29) {
            key.CardID = QVariant();
            key.CardType = -1;
            m_dm.SetActiveKey(key.KeyID, -1);
            // Misc tells why the card went: 215 records the use as spent, 217 as cancelled, and
            // other values leave the use as it was.
            if (c.Misc == 215 || c.Misc == 217) {
                key.Use = c.Misc == 215 ? UseSpent : UseCancelled;
                m_dm.SetKeyUse(key.KeyID, key.Use);
            }
        } else {
            m_dm.SetActiveKey(key.KeyID, 0);
        }
        key.Active = false;
    }
    if (c.Event == 29)
        m_host.PostInfoEvent(RowKeyRemoved, QVariant(), c.Info, -1);
    return Done;
}

int TDeviceCommands::reloadKeys(const TQueuedCommand &c)
{
    // Object 0 asks for the panel's whole list, which the null key pointer stands for. Nothing is
    // sent to the panel; only the list in memory is refreshed.
    if (c.PObject == 0) {
        try {
            return m_model.PanelKeys.LoadPanelKeys(m_dm.Database, m_index, nullptr) ? Done : 2;
        } catch (const std::exception &) {
            return 2;
        }
    }
    const int slot = m_model.PanelKeys.FindKeySlotByID(m_index, c.PObject);
    if (slot < 0)
        return Done;
    return reloadKey((*m_model.PanelKeys.List(m_index))[size_t(slot)]) ? Done : 2;
}

int TDeviceCommands::antiPassback(const TQueuedCommand &c)
{
    // Misc holds a packed moment, and 0 means none: the command then goes out at once, without
    // being compared with or stored as the key's last moment.
    const QDateTime moment = c.Misc ? GetDateTimePack2000(c.Misc) : QDateTime();
    if (c.Misc && m_host.ControllerTime() < moment)
        return NotNow;
    const int slot = m_model.PanelKeys.FindKeySlotByID(m_index, c.PObject);
    if (slot < 0)
        return Done;
    TPanelKey &key = (*m_model.PanelKeys.List(m_index))[size_t(slot)];
    // Keeps a late command from undoing a newer one: after a state of 10:00 was sent, one of 09:50
    // is dropped as done. An equal moment is sent again.
    if (c.Misc && key.DTAPB.isValid() && moment < key.DTAPB)
        return Done; // a later state was sent already
    const int type = m_panel->PanelType;
    const int command = c.Event == 122 ? CmdAPBSet : CmdAPBClear;
    bool sent;
    if (IsOlderPanel(type)) {
        sent = request(ThreeByteFrame, command, slotBytes(slot) + bytes({c.SubIndex}), 0, OldPanelAlready);
    } else if (type == 30) {
        QByteArray data;
        AppendNumber(data, wiegand(key), 3);
        sent = request(LongFrame, command, data + bytes({c.SubIndex}), 0, Type30Already);
    } else {
        sent = request(LongFrame, command, codeBytes(key) + bytes({c.SubIndex}));
    }
    if (!sent)
        return Failed;
    // Stored only after the panel took the state, so a failed command can be tried again without
    // being held for outdated.
    if (c.Misc)
        key.DTAPB = moment;
    return Done;
}

int TDeviceCommands::guardZone(const TQueuedCommand &c)
{
    int state = 0, mark = 0x7000;
    if (c.Event == 120 || c.Event == 121) {
        // Events 120 and 121 fix the state themselves, while event 125 takes it from Info; an Info
        // outside the listed values ends as Done with nothing sent.
        state = c.Event == 120 ? 224 : 225;
    } else if (c.Info == 95 || (c.Info >= 112 && c.Info <= 116)) {
        state = 226, mark = 0x4000;
    } else if (c.Info == 96 || (c.Info >= 117 && c.Info <= 120)) {
        state = 227, mark = 0x4000;
    } else {
        return Done;
    }
    // The mark is set in the high bits of the 16-bit zone and the result goes high byte first:
    // zone 5 is sent as 70 05 for events 120 and 121, and as 40 05 for event 125.
    const int zone = (c.Kind & 0xFFFF) | mark;
    return request(LongFrame, CmdGuardZone, bytes({c.SubIndex, state, zone >> 8, zone & 0xFF})) ? Done : Failed;
}

int TDeviceCommands::output(const TQueuedCommand &c)
{
    const int type = m_panel->PanelType;
    const int v = c.SubIndex;
    int command = 0, journal = 0;
    QByteArray data;
    switch (c.Event) {
    case 131: command = 16, journal = EVENT_OUTPUT_ON; break;
    case 132: case 139: command = 8, journal = EVENT_OUTPUT_OFF; break;
    case 133: command = 21, journal = EVENT_OUTPUT_ON; break;
    case 156: command = 20; break;
    case 157: case 163: command = 3; break;
    default: command = 4; break;
    }
    // A nonzero journal also marks the commands whose second byte carries a value. SubIndex 0x0305
    // gives the bytes 05 03, except that command 21 on type 30 takes its second byte from Misc;
    // the remaining commands send 0 there.
    if (journal)
        data = bytes({v & 0xFF, type == 30 && command == 21 ? c.Misc & 0xFF : (v >> 8) & 0xFF});
    else
        data = bytes({v & 0xFF, 0});
    data += bytes({GuardByte(command, type)});
    // Service mode is needed only by the type-30 commands that have no journal event; for the
    // others the object stays off and no mode is changed.
    TWorkModeAfter work{m_host.Port(), m_da, type == 30 && !journal};
    if (work.on && !work.port.SetMode(m_da, TPanelMode::Service))
        return Failed;
    if (!request(ThreeByteFrame, command, data))
        return Failed;
    // Written only after the panel accepted the command. Events 132 and 139 share comment type
    // 132, while 133 keeps its own although it is journalled as switched on.
    if (journal && IsOlderPanel(type))
        journalOutput(journal, c.Event == 133 ? 133 : c.Event == 131 ? 131 : 132, c.PObject, c.Info);
    return Done;
}

// Every keypad of the guard panels gets the user numbers of the keys it
// serves, from its first record on; the records left over are emptied.
int TDeviceCommands::uploadGuardUsers()
{
    const int app = CommonLibID();
    const int guards = std::min<int>(GetN_GUARD(app, m_panel->PanelType), m_panel->PanelGuards.size());
    const std::vector<TPanelKey> *keys = m_model.PanelKeys.List(m_index);
    for (int i = 0; i < guards; ++i) {
        const TChildPanel &guard = m_panel->PanelGuards[i];
        const int records = GetN_DD5(app, guard.PanelType);
        for (int d = 0; d < guard.Pyronixes.size(); ++d) {
            const TDevice &keypad = guard.Pyronixes[d];
            if (keypad.ID <= 0)
                continue;
            int r = 0;
            // r advances only for a key that is written, so skipped keys leave no gap: with 10
            // records and two matching keys, 0 and 1 are filled and 2 to 9 emptied. Keys beyond
            // the last record are not sent, and a missing list empties every record.
            for (size_t k = 0; keys && k < keys->size() && r < records; ++k)
                if (servesKeypad((*keys)[k], keypad) && !writeGuardUser(i, r++, GuardUserRecord((*keys)[k].GID)))
                    return Failed;
            for (; r < records; ++r)
                if (!writeGuardUser(i, r, NoGuardUser))
                    return Failed;
        }
    }
    return Done;
}

bool TDeviceCommands::servesKeypad(const TPanelKey &key, const TDevice &keypad)
{
    // A key without a positive user number is left out even if its level matches.
    if (key.GID < 1)
        return false;
    if (key.GLevelID == EveryGuardLevel)
        return true;
    for (int l = 0; l < keypad.GLevels.size(); ++l)
        if (keypad.GLevels[l] == key.GLevelID)
            return true;
    return false;
}

bool TDeviceCommands::writeGuardUser(int guard, int record, uint32_t value)
{
    // A record is four bytes long, so record 70 starts at cell 280, sent as 01 18. The value
    // follows from its top byte down: 0x1234FFFF goes out as 12 34 FF FF.
    const int cell = record * 4;
    return request(LongFrame, CmdGuardUser,
                   bytes({guard, cell >> 8, cell & 0xFF, int(value >> 24), int(value >> 16 & 0xFF),
                          int(value >> 8 & 0xFF), int(value & 0xFF)}));
}

void TDeviceCommands::journalOutput(int event, int commentType, int object, int user)
{
    QString name;
    // An object that is not found is still journalled, with an empty name and its number.
    if (m_model.Tree.FindDeviceByID(object) && m_model.Tree.CurDevice)
        name = NameOf(m_model.Tree.CurDevice->Name);
    TJournalEvent output;
    output.event = event;
    output.commentType = commentType;
    output.pObject = object;
    output.lObject = name;
    output.moment = m_host.ControllerTime();
    output.pUser = user;
    m_recorder.RecordEvent(output);
}
