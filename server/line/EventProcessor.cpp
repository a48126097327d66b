#include "EventProcessor.h"

#include "CommandQueue.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "DM.h"
#include "EventRecorder.h"
#include "DeviceConstants.h"
#include "HwCodes.h"
#include "JournalRows.h"
#include "LineTime.h"
#include "ModelLookups.h"
#include "PanelFamilies.h"
#include "PanelInit.h"
#include "SiteModel.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using gardix::device::ReportsKeyNumbers;
// The first byte of a fetched frame: what the line handed over.
constexpr uint8_t BarcodeKind = gardix::device::LineText, ModemKind = gardix::device::ModemText,
                  PanelFrameKind = gardix::device::LongFrame;
constexpr uint8_t TakenMark = 0xFF;
constexpr int FrameHead = gardix::device::EventFrameHead;
constexpr int PrevBytes = gardix::device::EventFrameCopy;
constexpr uint8_t GuardUserRequest = 43;
constexpr int RecentRecords = 16;
constexpr qint64 MovedRowReach = 2000; // ms from a record's second within which its rows lie
constexpr int StampStepMs = 10;         // between the stamps of one second's records
constexpr int CarriageReturn = 13;
constexpr int BarcodeTextBytes = 31;
constexpr int ScannedKeyRow = 50, PanelCounterRow = -94;
constexpr quint32 ApbEntryModes = 24, ApbExitModes = 96;
using namespace ConfirmBlocks;

bool isPassageCode(int code)
{
    switch (code) {
    case HW_PASS: case 1: case HW_PASS_CODE2: case 4: case HW_NO_ENTRY: case 3841: case 4864: case 5120: return true;
    default: return false;
    }
}

// A key as the panel's key list holds it (slot + 1; 0: none) as a reference.
std::optional<TKeyRef> KeyRefOf(int panelIndex, int keyRef)
{
    return keyRef > 0 ? std::optional<TKeyRef>(TKeyRef{panelIndex, keyRef - 1}) : std::nullopt;
}

int bcd(int byte) { return (byte >> 4) * 10 + (byte & 15); }

// The user number a guard panel reports for a keypad: four bytes taken in
// reverse order, trailing F digits dropped, read as BCD from the low byte up.
int guardUserNumber(const uint8_t *answer)
{
    uint32_t value = uint32_t(answer[10]) << 24 | uint32_t(answer[9]) << 16 | uint32_t(answer[8]) << 8 | answer[7];
    for (int digits = 0; digits < 8 && (value & 15) == 15; ++digits)
        value >>= 4;
    return bcd(value & 255) + bcd(value >> 8 & 255) * 100 + bcd(value >> 16 & 255) * 10000
           + bcd(value >> 24 & 255) * 1000000;
}

} // namespace

struct TEventProcessor::TWork
{
    int code = 0;          // the hardware code, the journal code after mapping
    int commentType = 0;   // 0: none yet
    QVariant comment;
    QDateTime time;
    int keyRef = 0;        // slot + 1 in the panel's key list; 0: none
    QVariant obj;
    QString objName;
    int zoneIn = 0, zoneOut = 0;
    int video = 0;
    int user = 0;          // the user of the device (or of the panel)
    TDevice *device = nullptr;
    TChildPanel *child = nullptr;
    int deviceIndex = 0;

    // The journal value of the event as it stands.
    TJournalEvent value(int panelIndex) const
    {
        TJournalEvent event;
        event.event = code;
        if (commentType != 0)
            event.commentType = commentType;
        event.comment = comment;
        event.pObject = obj;
        event.lObject = objName;
        event.keyRef = KeyRefOf(panelIndex, keyRef);
        event.pAZoneIn = zoneIn;
        event.pAZoneOut = zoneOut;
        event.pVideo = video;
        event.moment = time;
        event.pUser = user;
        return event;
    }
};

TEventProcessor::Outcome TEventProcessor::Process(int panelIndex, uint8_t *buffer, const QDateTime &now, int &budget)
{
    TParentPanel *panel = m_ctx.model.Tree.PanelAt(panelIndex);
    if (!panel)
        return Outcome::Drained;
    m_pObjs.clear();
    TWork w;
    w.time = now;
    switch (buffer[0]) {
    case BarcodeKind:
        return barcode(*panel, panelIndex, w, buffer, budget);
    case ModemKind:
        // A modem's text carries no event the Server can judge; it must not
        // reach the journal as a granted passage.
        std::memcpy(panel->LastEvent, buffer, PrevBytes);
        return Outcome::Next;
    case PanelFrameKind:
        return panelFrame(*panel, panelIndex, w, buffer, budget);
    default:
        // A panel that never had an event has no current one to take: its
        // next fetches ask for new events.
        if (panel->LastEvent[0] == 0)
            panel->LastEvent[0] = TakenMark;
        ExpireConfirmations(panelIndex, -1, now, qint64(panel->Params[5]) * 1000);
        if (panel->GoodDT == 0) {
            m_init.InitPanels(panel->ID);
            panel->GoodDT = ToTDateTime(now);
        }
        return Outcome::Drained;
    }
}

TEventProcessor::Outcome TEventProcessor::barcode(TParentPanel &panel, int panelIndex, TWork &w, uint8_t *buffer,
                                                  int &budget)
{
    const auto *text = reinterpret_cast<const char *>(buffer + 1);
    const void *end = std::memchr(text, CarriageReturn, BarcodeTextBytes);
    if (!end) {
        panel.LastEvent[0] = TakenMark;
        return Outcome::Drained;
    }
    const QByteArray digits(text, int(static_cast<const char *>(end) - text));
    bool ok = false;
    qint64 number = digits.trimmed().toLongLong(&ok);
    if (!ok)
        number = 0;
    TDevice &reader = panel.Readers[0];
    w.deviceIndex = 0;
    w.code = barcodeDecision(panelIndex, number, w, reader);
    if (reader.ID > 0) {
        w.device = &reader;
        w.obj = reader.ID;
        w.objName = NameOf(reader.Name);
        w.user = reader.User;
        if (reader.Params[2] == 1)
            w.code = HW_SCAN_ONLY;
        if (w.code == HW_PASS) {
            w.zoneIn = reader.Params[40];
            w.zoneOut = reader.Params[41];
        }
        if (w.code == HW_UNKNOWN_KEY)
            w.comment = QString::number(number);
    }
    reportScannedKey(number, w.obj);
    if (w.code == HW_PASS && !m_ctx.recorder.ZoneLimitOK(w.value(panelIndex), qint64(panel.Params[2]) * 1000)) {
        w.code = HW_FULL_ZONE;
        w.zoneIn = w.zoneOut = 0;
    }
    if (reader.Params[13] != 0 && isPassageCode(w.code) && w.code != HW_NO_ENTRY)
        waitForConfirmation(w);
    if (w.code == HW_SCAN_ONLY) {
        panel.LastEvent[0] = TakenMark;
        return Outcome::Next;
    }
    journal(panel, panelIndex, w, budget, buffer);
    return Outcome::Next;
}

// The access decision the barcode line leaves to the Server: the key's
// state, its access level at the reader and the level's time zone.
int TEventProcessor::barcodeDecision(int panelIndex, qint64 number, TWork &w, const TDevice &reader)
{
    w.keyRef = keyReference(panelIndex, number);
    const std::vector<TPanelKey> *keys = m_ctx.model.PanelKeys.List(panelIndex);
    if (w.keyRef == 0 || !keys)
        return HW_UNKNOWN_KEY;
    const TPanelKey &key = (*keys)[size_t(w.keyRef - 1)];
    w.commentType = COMMENT_BARCODE_KEY;
    if (!key.Active || IsALevelNone(key.ALevelID))
        return HW_DENIED_KEY;
    if (IsALevelAll(key.ALevelID))
        return HW_PASS;
    const TALDevData *entry = FindALDevice(m_ctx.model.Lists.ALDevices, key.ALevelID, reader.ID);
    if (!entry)
        return HW_DENIED_KEY;
    if (IsTZNever(entry->PTimeZone))
        return HW_DENIED_TIME;
    if (IsTZAlways(entry->PTimeZone))
        return HW_PASS;
    return isTimeZone(entry->PTimeZone, w.time, &m_ctx.model.Lists.TZInts, &m_ctx.model.Lists.Holids) ? HW_PASS : HW_DENIED_TIME;
}

TEventProcessor::Outcome TEventProcessor::panelFrame(TParentPanel &panel, int panelIndex, TWork &w, uint8_t *buffer,
                                                     int &budget)
{
    if (lateRecord(panel, panelIndex, buffer))
        return Outcome::Next;
    TControllerTree &tree = m_ctx.model.Tree;
    TDecodedEvent event;
    event.Panel = &panel;
    const bool decoded = m_ctx.Port().DecodeEvent(buffer + FrameHead, event);
    tree.CurPanel = event.Panel ? event.Panel : &panel;
    tree.CurDevice = event.Device;
    tree.CurChild = event.Child;
    if (!decoded) {
        panel.LastEvent[0] = TakenMark;
        return Outcome::Drained;
    }
    if (event.Moment == 0) {
        if (panel.LastEvent[0] == 0) {
            panel.LastEvent[0] = TakenMark; // a record without its time: the next one is read
            return Outcome::Next;
        }
        const TDateTime now = ToTDateTime(w.time);
        std::memcpy(buffer + FrameHead, &now, sizeof now);
    } else {
        w.time = stepTime(FromTDateTime(event.Moment));
    }
    w.code = event.Code;
    w.keyRef = event.Key;
    w.deviceIndex = event.Index;
    w.child = event.Child;
    if (event.Device && event.Device->ID > 0) {
        w.device = event.Device;
        w.obj = event.Device->ID;
        w.objName = NameOf(event.Device->Name);
        w.user = event.Device->User;
    } else {
        w.obj = panel.ID;
        w.objName = NameOf(panel.Name);
        w.user = panel.User;
    }
    if (preHandle(panel, panelIndex, w, buffer))
        journal(panel, panelIndex, w, budget, buffer);
    return Outcome::Next;
}

// A record the panel handed out lately that comes again (the last one read
// twice included: a panel with nothing new answers without a record) is the
// answer to an earlier request, come late: a stalled controller answers what
// piled up, a line may replay. It must not move the panel's place: nothing
// is journaled, the last record stays the previous one, and as the panel
// may have moved on when it answered the request this record was taken for,
// its current record is read next. That read is taken as it comes.
bool TEventProcessor::lateRecord(TParentPanel &panel, int panelIndex, uint8_t *buffer)
{
    const QByteArray record(reinterpret_cast<const char *>(buffer + FrameHead), PrevBytes - FrameHead);
    QList<QByteArray> &recent = m_recentRecords[panelIndex];
    const bool rereading = m_rereading.remove(panelIndex);
    const bool readTwice = panel.LastEvent[0] == PanelFrameKind
                           && std::memcmp(panel.LastEvent + FrameHead, buffer + FrameHead, PrevBytes - FrameHead) == 0;
    if (!rereading && (readTwice || recent.contains(record))) {
        std::memcpy(buffer, panel.LastEvent, PrevBytes);
        panel.LastEvent[0] = 0;
        m_rereading.insert(panelIndex);
        return true;
    }
    recent.removeAll(record);
    recent.append(record);
    if (recent.size() > RecentRecords)
        recent.removeFirst();
    return false;
}

// A record's rows lie from its own second (the panel stamps whole seconds,
// the time step and a moved moment only add to it) to a second after that
// second. An earlier record of the same door, even one a second before,
// lies before it: the check must not take its row for this record's. Within
// one second only a later start (from) tells two records of one door apart.
bool TEventProcessor::journaledFrom(int event, const QVariant &pObject, int pKey, const QDateTime &from,
                                    const QDateTime &time)
{
    const QDateTime second = time.addMSecs(-time.time().msec());
    const QDateTime to = second.addMSecs(MovedRowReach - 1);
    if (from > to)
        return false;
    const QList<TJournalRow> rows = ReadJournalRows(m_ctx.dm.Database, event, from, to);
    return std::any_of(rows.cbegin(), rows.cend(), [&](const TJournalRow &row) {
        const bool sameObject = pObject.isNull() || (!row.PObject.isNull() && row.PObject.toInt() == pObject.toInt());
        return sameObject && row.PKey.toInt() == pKey;
    });
}

// Stamps of one second keep their order: 10, 20, ... 990 ms are added in turn.
QDateTime TEventProcessor::stepTime(const QDateTime &time)
{
    const QDateTime stepped = time.addMSecs(m_timeStep);
    m_timeStep += StampStepMs;
    if (m_timeStep >= 1000)
        m_timeStep = StampStepMs;
    return stepped;
}

// The handling a hardware code needs before its journal row; false when the
// record ends here without one.
bool TEventProcessor::preHandle(TParentPanel &panel, int panelIndex, TWork &w, const uint8_t *buffer)
{
    // Panels that report key numbers: the number is looked up in the panel's key list.
    const bool newer = ReportsKeyNumbers(panel.PanelType);
    const qint64 number = w.keyRef;
    const auto lookUp = [&] {
        reportScannedKey(number, w.obj);
        w.keyRef = keyReference(panelIndex, number);
    };
    TDevice *device = w.device;
    switch (w.code) {
    case HW_PASS: case 1: case HW_PASS_CODE2: case 4: case HW_NO_ENTRY: case 3841: case 4864: case 5120:
        if (device) {
            if (newer)
                lookUp();
            zoneEntry(panelIndex, w);
        }
        return true;
    case HW_DENIED_KEY: case 6: case 7: case HW_DENIED_TIME: case 10: case 3851: case 3852: case 3853: case 3854:
        if (device && newer)
            lookUp();
        return true;
    case HW_UNKNOWN_KEY:
        if (device && newer) {
            w.comment = GetKeyText(number, device->Params[3], 0);
            lookUp();
            if (w.keyRef != 0) {
                w.code = HW_DENIED_KEY;
                w.comment = QVariant();
            }
        }
        return true;
    case 11: case 12:
        if (device) {
            if (newer)
                lookUp();
            for (int i = 0; i < device->GZones.size(); ++i)
                if (device->GZones[i] != 0)
                    m_pObjs.append(device->GZones[i]);
        }
        return true;
    case HW_SCAN_ONLY:
        if (panel.LastEvent[0] != 0)
            reportScannedKey(number, w.obj);
        panel.LastEvent[0] = TakenMark;
        return false;
    case HW_USER_IDENTIFIED:
        if (!w.child || !device)
            return true;
        identifyUser(panelIndex, w, buffer[FrameHead + 5]);
        panel.LastEvent[0] = TakenMark;
        return false;
    case HW_ARMED_BY_USER: case HW_DISARMED_BY_USER: case HW_ARMED_BY_LOOP: case HW_DISARMED_BY_LOOP:
        if (w.child && device) {
            w.keyRef = device->Params[40];
            armingWalk(panel, w, buffer[FrameHead + 5], w.code == HW_ARMED_BY_LOOP || w.code == HW_DISARMED_BY_LOOP);
        }
        return true;
    default:
        return true;
    }
}

// A passage: the reader's zones, the zone's limit, and a reader that waits
// for a confirmation before the passage counts.
void TEventProcessor::zoneEntry(int panelIndex, TWork &w)
{
    const TDevice &device = *w.device;
    w.zoneIn = device.Params[40];
    w.zoneOut = device.Params[41];
    if (!m_ctx.recorder.ZoneLimitOK(w.value(panelIndex), qint64(device.Params[2]) * 1000)) {
        w.code = HW_FULL_ZONE;
        w.zoneIn = w.zoneOut = 0;
    }
    if (device.Params[13] != 0 && w.code != HW_NO_ENTRY)
        waitForConfirmation(w);
}

// A reader in confirmation mode: the passage counts only once its input
// confirms it, so it enters no zone yet.
void TEventProcessor::waitForConfirmation(TWork &w)
{
    w.commentType = w.code == HW_PASS_CODE2 ? COMMENT_WAITS_CONFIRM_CODE2 : COMMENT_WAITS_CONFIRM;
    w.zoneIn = w.zoneOut = 0;
}

// A key number as the panel's key list holds it: slot + 1, 0 when not there.
// The number is the key's code as the panel keeps it, which is the cached
// key's K (KEYS holds it with the top bit inverted).
int TEventProcessor::keyReference(int panelIndex, qint64 number) const
{
    const int slot = m_ctx.model.PanelKeys.FindKeySlotByK(panelIndex, int(uint32_t(number)));
    return slot >= 0 ? slot + 1 : 0;
}

// A user identified at a guard panel's keypad: the panel is asked for the
// user number, whose key the keypad keeps for the arming that follows.
void TEventProcessor::identifyUser(int panelIndex, TWork &w, int recordByte)
{
    TDevice &device = *w.device;
    device.Params[40] = 0;
    const int address = w.child->Params[0];
    const int cell = recordByte * 4;
    const char data[3] = {char(address), char(cell >> 8), char(cell)};
    TDA da{};
    m_ctx.model.Tree.MakeDA(panelIndex, address, da);
    TDeviceRequest request;
    request.Kind = gardix::device::ThreeByteFrame;
    request.Cmd = GuardUserRequest;
    request.Answer = GuardUserRequest;
    uint8_t answer[11] = {};
    if (!m_ctx.Port().Request(da, QByteArray(data, sizeof data), request, answer, sizeof answer))
        return;
    const int user = guardUserNumber(answer);
    if (const std::vector<TPanelKey> *keys = m_ctx.model.PanelKeys.List(panelIndex))
        for (size_t slot = 0; slot < keys->size(); ++slot)
            if ((*keys)[slot].GID == user && (*keys)[slot].KeyID != 0) {
                device.Params[40] = int(slot) + 1;
                break;
            }
}

// Arming or disarming a guard zone: the loops of the zone (matched by
// PAR42, or by PAR41 for the second kind) and the keypads that watch them.
void TEventProcessor::armingWalk(TParentPanel &panel, TWork &w, int zone, bool byZoneWord41)
{
    const int app = CommonLibID();
    const int guards = std::min<int>(GetN_GUARD(app, panel.PanelType), panel.PanelGuards.size());
    const int loops = GetN_SHLEIF(app, 9);
    for (int i = 0; i < guards; ++i) {
        TChildPanel &guard = panel.PanelGuards[i];
        for (int j = 0; j < std::min<int>(loops, guard.Shleifs.size()); ++j) {
            const TDevice &loop = guard.Shleifs[j];
            if (loop.ID <= 0 || loop.Params[40] == 0 || loop.Params[byZoneWord41 ? 41 : 42] != zone)
                continue;
            const int object = byZoneWord41 ? loop.ID : loop.Params[40];
            for (int k = 0; k < guards; ++k) {
                TChildPanel &watcher = panel.PanelGuards[k];
                for (int d = 0; d < watcher.Pyronixes.size(); ++d) {
                    TDevice &keypad = watcher.Pyronixes[d];
                    bool watches = false;
                    for (int z = 0; z < keypad.GZones.size(); ++z)
                        watches = watches || keypad.GZones[z] == loop.Params[40];
                    if (!watches)
                        continue;
                    if (!m_pObjs.contains(object))
                        m_pObjs.append(object);
                    keypad.Params[byZoneWord41 ? 41 : 43] = object;
                    keypad.Params[byZoneWord41 ? 42 : 44] = zone;
                    w.comment = QString::number(zone);
                }
            }
        }
    }
}

void TEventProcessor::reportScannedKey(qint64 key, const QVariant &pObject)
{
    if (!pObject.isNull() && m_ctx.model.ScanReaders.contains(pObject.toInt()))
        m_ctx.host.PostInfoEvent(ScannedKeyRow, pObject, int(key), -1);
}

void TEventProcessor::journal(TParentPanel &panel, int panelIndex, TWork &w, int &budget, uint8_t *buffer)
{
    if (!MapHwCode(w.code, w.commentType))
        return;
    const TPanelKey *key = m_ctx.model.PanelKeys.KeyAt(KeyRefOf(panelIndex, w.keyRef));
    if (!IsNewEvent(panelIndex, w.code, w.obj, key ? key->KeyID : 0, w.time, buffer, panel.LastEvent))
        return;
    w.video = m_ctx.recorder.TakeStillFrames(w.value(panelIndex), qint64(panel.Params[2]) * 1000);
    --budget;
    if (w.code > 0) {
        const TJournalEvent event = w.value(panelIndex);
        m_ctx.recorder.PropagateAntiPassback(event, ApbEntryModes);
        m_ctx.recorder.PropagateAntiPassback(event, ApbExitModes);
        w.time = record(panel, event);
        followUp(panel, panelIndex, w);
    }
    finish(panel, panelIndex, w);
}

// A row of the event; the result is the moment after it, where the rows
// that follow from the same record go.
QDateTime TEventProcessor::record(const TParentPanel &panel, TJournalEvent event)
{
    event.moment = inPanelOrder(panel.ID, event.moment);
    const QDateTime after = m_ctx.recorder.RecordEvent(event, qint64(panel.Params[5]) * 1000).addMSecs(1);
    QDateTime &latest = m_latestRow[panel.ID];
    latest = std::max(latest, after.addMSecs(-1));
    return after;
}

// A panel's rows keep the order of its records. A row moved past another
// line's rows would otherwise lie after the rows of the records that found
// their own stamps free, and the check after a restart ("a row of the
// record after the previous record's row") would take it for the next
// record's. A row that would go before the panel's latest row goes a stamp
// step after it instead (not 1 ms: another line that moved past the same
// rows takes the moments right after them). A record stamped before the
// reach of the latest row (a clock set back) keeps its own moment.
QDateTime TEventProcessor::inPanelOrder(int panelId, const QDateTime &requested) const
{
    const QDateTime latest = m_latestRow.value(panelId);
    const QDateTime second = requested.addMSecs(-requested.time().msec());
    if (!latest.isValid() || requested > latest || latest >= second.addMSecs(MovedRowReach))
        return requested;
    return latest.addMSecs(StampStepMs);
}

void TEventProcessor::finish(TParentPanel &panel, int panelIndex, TWork &w)
{
    w.time = ExpireConfirmations(panelIndex, -1, w.time, qint64(panel.Params[5]) * 1000);
    ++panel.Params[30];
    m_ctx.host.PostStateRow(PanelCounterRow, panel.ID, panel.Params[30], panel.Params[31]);
}

void TEventProcessor::followUp(TParentPanel &panel, int panelIndex, TWork &w)
{
    switch (w.code) {
    case EVENT_KEYRIGHT:
        afterGrant(panel, panelIndex, w);
        break;
    case EVENT_KEYDENIED:
        if (!w.obj.isNull() && w.device)
            afterDenial(panel, panelIndex, w);
        break;
    case EVENT_ACTIVE_IN:
        afterInput(panel, panelIndex, w);
        break;
    case EVENT_INPUT_FAULT:
        // Four faults are also the state of a guard zone's device.
        if (w.commentType >= COMMENT_INPUT_FAULT_FIRST && w.commentType <= COMMENT_INPUT_FAULT_FIRST + 3) {
            static constexpr int deviceComment[] = {101, 102, 103, 98};
            TJournalEvent device = w.value(panelIndex);
            device.event = EVENT_GZONE_DEVICE;
            device.commentType = deviceComment[w.commentType - COMMENT_INPUT_FAULT_FIRST];
            w.time = record(panel, device);
        }
        break;
    case EVENT_ARMED:
    case EVENT_DISARMED:
        afterArming(panel, panelIndex, w);
        break;
    default:
        break;
    }
}

// A granted passage: a counted key's use, the confirmation it now waits
// for, and the stamp of the grant at the linked devices.
void TEventProcessor::afterGrant(TParentPanel &panel, int panelIndex, TWork &w)
{
    if (!w.device || w.deviceIndex < 0 || w.deviceIndex > 7)
        return;
    const int q = w.deviceIndex;
    const TDevice &reader = *w.device;
    if (reader.Params[12] != 0)
        w.time = m_ctx.recorder.JournalKeyUse(w.value(panelIndex), qint64(panel.Params[2]) * 1000);
    if (reader.Params[13] == 2)
        for (int i = 0; i < 16; ++i) {
            if (ReadConfirmEntry(panel, q, WaitingPassages + i).Device == 0)
                continue;
            w.time = ExpireConfirmations(panelIndex, i, w.time, qint64(panel.Params[5]) * 1000);
            TConfirmEntry entry = ReadConfirmEntry(panel, q, WaitingPassages + i);
            entry.KeyRef = w.keyRef;
            entry.EndTime = ToTDateTime(w.time) + entry.Delay;
            WriteConfirmEntry(panel, q, WaitingPassages + i, entry);
        }
    for (int i = 0; i < 16; ++i) {
        const auto [linked, mode] = ReaderLink(panel, q, 2, i);
        if (linked == 0 || mode != 8)
            continue;
        TConfirmEntry stamp = ReadConfirmEntry(panel, q, GrantStamps + i);
        stamp.EndTime = ToTDateTime(w.time);
        WriteConfirmEntry(panel, q, GrantStamps + i, stamp);
    }
}

// A denied card that an operator allowed in advance: the reader lets it through.
void TEventProcessor::afterDenial(TParentPanel &panel, int panelIndex, TWork &w)
{
    const int q = w.deviceIndex;
    if (q < 0 || q > 15)
        return;
    const TPanelKey *key = m_ctx.model.PanelKeys.KeyAt(KeyRefOf(panelIndex, w.keyRef));
    for (int i = 0; i < 16; ++i) {
        TConfirmEntry entry = ReadConfirmEntry(panel, q, AllowedCards + i);
        if (entry.Device == 0 || !key || key->CardID.toInt() != entry.Device
            || (entry.KeyRef != 0 && entry.KeyRef != key->KeyID))
            continue;
        if (w.time <= FromTDateTime(entry.EndTime))
            m_ctx.host.LetThrough(TKeyRef{panelIndex, w.keyRef - 1}, w.obj.toInt(), w.user);
        entry.Device = 0;
        WriteConfirmEntry(panel, q, AllowedCards + i, entry);
    }
}

// An input: its own rows, the inputs it reports to, and the passages that
// waited for it.
void TEventProcessor::afterInput(TParentPanel &panel, int panelIndex, TWork &w)
{
    const int q = w.deviceIndex;
    if (q < 0 || q > 15)
        return;
    // The input's further rows carry neither key nor comment.
    const auto inputRow = [&](int event) {
        TJournalEvent row = w.value(panelIndex);
        row.event = event;
        row.keyRef.reset();
        row.comment = QVariant();
        return row;
    };
    if (panel.PanelType != 30) {
        if (w.device && w.device->Params[7] != 0)
            w.time = record(panel, inputRow(EVENT_INPUT_NOTED));
        for (int i = 0; i < 16; ++i) {
            const TDevice &input = panel.Ins[i];
            if (ReadConfirmEntry(panel, i, ReportingInputs + q).Device > 0 && input.Params[8] != 0) {
                TJournalEvent reported = inputRow(EVENT_INPUT_REPORTED);
                reported.commentType = QVariant();
                reported.pObject = input.ID;
                reported.lObject = NameOf(input.Name);
                reported.pAZoneIn = reported.pAZoneOut = 0;
                reported.pVideo = 0;
                w.time = record(panel, reported);
            }
        }
        if (w.device && (w.device->Params[22] != 0 || w.device->Params[12] != 0))
            if (const int code = InputAfterGrant(panelIndex, q, w.time); code > 0) {
                TJournalEvent afterGrant = inputRow(code);
                afterGrant.commentType = QVariant();
                w.time = record(panel, afterGrant);
            }
    }
    int keyRef = 0, reader = -1;
    for (int i = 0; i < 16; ++i) {
        TConfirmEntry entry = ReadConfirmEntry(panel, i, WaitingPassages + q);
        if (entry.Device <= 0 || entry.KeyRef <= 0 || FromTDateTime(entry.EndTime) < w.time)
            continue;
        keyRef = entry.KeyRef;
        reader = i;
        entry.KeyRef = 0;
        entry.EndTime = 0;
        WriteConfirmEntry(panel, i, WaitingPassages + q, entry);
    }
    if (keyRef == 0 || reader < 0 || reader > 7)
        return;
    const TDevice &confirmed = panel.Readers[reader];
    TJournalEvent passage = w.value(panelIndex);
    passage.event = EVENT_CONFIRMED;
    passage.commentType = QVariant();
    passage.comment = QVariant();
    passage.pObject = confirmed.ID;
    passage.lObject = NameOf(confirmed.Name);
    passage.keyRef = KeyRefOf(panelIndex, keyRef);
    passage.pAZoneIn = confirmed.Params[40];
    passage.pAZoneOut = confirmed.Params[41];
    passage.pVideo = 0;
    m_ctx.recorder.PropagateAntiPassback(passage, ApbEntryModes);
    m_ctx.recorder.PropagateAntiPassback(passage, ApbExitModes);
    w.time = record(panel, passage);
}

int TEventProcessor::InputAfterGrant(int panelIndex, int input, const QDateTime &now) const
{
    const TParentPanel *panel = m_ctx.model.Tree.PanelAt(panelIndex);
    if (!panel || input < 0 || input > 15)
        return 0;
    TDateTime lastGrant = 0;
    for (int i = 0; i < 8; ++i) {
        const auto [linked, mode] = ReaderLink(*panel, i, 2, input);
        if (linked > 0 && mode == 8)
            lastGrant = std::max(lastGrant, ReadConfirmEntry(*panel, i, GrantStamps + input).EndTime);
    }
    const TDevice &device = panel->Ins[input];
    const qint64 quantumMs = qRound64(GetTIMESW(panel->PanelType) * 1000);
    const QDateTime from = FromTDateTime(lastGrant).addMSecs(quantumMs * (device.Params[21] - 1));
    if (now >= from && now <= from.addMSecs(2000))
        return device.Params[22] != 0 ? EVENT_INPUT_IN_GRANT : 0;
    return device.Params[12] != 0 ? EVENT_INPUT_NO_GRANT : 0;
}

// Arming and disarming: a row for each guard zone or loop the event named,
// or on panels of type 30 for the two devices of the zone.
void TEventProcessor::afterArming(TParentPanel &panel, int panelIndex, TWork &w)
{
    const bool armed = w.code == EVENT_ARMED;
    const qint64 window = qint64(panel.Params[2]) * 1000;
    // A row for each zone or device, with the arming user's key and a still frame.
    const auto row = [&](int event, const QVariant &commentType, int id, const QString &name) {
        TJournalEvent zone = w.value(panelIndex);
        zone.event = event;
        zone.commentType = commentType;
        zone.comment = QVariant();
        zone.pObject = id;
        zone.lObject = name;
        zone.pAZoneIn = zone.pAZoneOut = 0;
        zone.pVideo = m_ctx.recorder.TakeStillFrames(zone, window);
        w.time = record(panel, zone);
    };
    if (panel.PanelType >= 0 && panel.PanelType <= 5) {
        for (const int id : std::as_const(m_pObjs))
            if (id > 0)
                row(armed ? EVENT_LOOP_ARMED : EVENT_LOOP_DISARMED, QVariant(), id, QString());
    } else if (panel.PanelType == 30) {
        const int app = CommonLibID();
        const int first = GetN_READER(app, 30) * w.deviceIndex + GetN_IN(app, 30);
        for (const int n : {first + 1, first + 2}) {
            const TDevice *device = n < 16 ? &panel.Ins[n] : n < 32 ? &panel.Outs[n - 16] : nullptr;
            if (device && device->ID > 0 && device->Params[1] == 0 && device->Params[20] == 0)
                row(EVENT_GZONE_DEVICE, armed ? COMMENT_DEVICE_ARMED : COMMENT_DEVICE_DISARMED, device->ID,
                    NameOf(device->Name));
        }
    }
}

bool TEventProcessor::IsNewEvent(int panelIndex, int event, const QVariant &pObject, int pKey, const QDateTime &time,
                                 const uint8_t *buffer, uint8_t *prev)
{
    const QDateTime second = time.addMSecs(-time.time().msec());
    const QDateTime after = m_checkAfter.take(panelIndex);
    if (prev[0] == 0) {
        std::memcpy(prev, buffer, PrevBytes);
        return !journaledFrom(event, pObject, pKey, second, time);
    }
    const bool isNew = !m_ctx.Port().SameEvent(buffer, prev);
    std::memcpy(prev, buffer, PrevBytes);
    if (isNew && after.isValid())
        return !journaledFrom(event, pObject, pKey, std::max(second, after.addMSecs(1)), time);
    return isNew;
}

void TEventProcessor::CheckJournalAfter(int panelIndex, const TEventMarks::Moment &moment)
{
    if (moment.d == 0)
        return;
    const QDateTime after = QDateTime(GetDateOfDay(moment.d), QTime::fromMSecsSinceStartOfDay(moment.t));
    m_checkAfter.insert(panelIndex, after);
    // The rows of the records that follow go after it, as before the restart.
    if (const TParentPanel *panel = m_ctx.model.Tree.PanelAt(panelIndex)) {
        QDateTime &latest = m_latestRow[panel->ID];
        latest = std::max(latest, after);
    }
}

QDateTime TEventProcessor::ExpireConfirmations(int panelIndex, int slot, const QDateTime &now, qint64 windowMs)
{
    TParentPanel *panel = m_ctx.model.Tree.PanelAt(panelIndex);
    if (!panel)
        return now;
    QDateTime time = now;
    for (int row = 0; row < 8; ++row)
        for (int i = 0; i < 16; ++i) {
            if (slot >= 0 && slot <= 15 && i != slot)
                continue;
            TConfirmEntry entry = ReadConfirmEntry(*panel, row, WaitingPassages + i);
            if (entry.Device <= 0 || entry.KeyRef <= 0 || (slot < 0 && time <= FromTDateTime(entry.EndTime)))
                continue;
            // The reader's row, written for the reader's user.
            const TDevice &reader = panel->Readers[row];
            TJournalEvent missed;
            missed.event = EVENT_UNCONFIRMED;
            missed.commentType = slot >= 0 ? COMMENT_CONFIRM_OVERTAKEN : COMMENT_CONFIRM_TIMED_OUT;
            missed.pObject = reader.ID;
            missed.lObject = NameOf(reader.Name);
            missed.keyRef = KeyRefOf(panelIndex, entry.KeyRef);
            missed.moment = time;
            missed.pUser = reader.User;
            time = m_ctx.recorder.RecordEvent(missed, windowMs).addMSecs(1);
            entry.KeyRef = 0;
            entry.EndTime = 0;
            WriteConfirmEntry(*panel, row, WaitingPassages + i, entry);
        }
    return time;
}
