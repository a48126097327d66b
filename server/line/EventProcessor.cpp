#include "EventProcessor.h"

#include "AppState.h"
#include "CommandQueue.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "DM.h"
#include "EventRecorder.h"
#include "JournalRows.h"
#include "Gardix.h"
#include "HwCodes.h"
#include "LineTime.h"
#include "ModelLookups.h"
#include "PanelInit.h"
#include "SiteModel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t BarcodeKind = 2, ModemKind = 65, PanelFrameKind = 0x68;
constexpr uint8_t TakenMark = 0xFF;
constexpr int FrameHead = 6;
constexpr int PrevBytes = 16;
constexpr int RecentRecords = 16;
constexpr int CarriageReturn = 13;
constexpr int BarcodeTextBytes = 31;
constexpr int FullZoneCode = 3855, NoEntryCode = 3840;
constexpr int ScannedKeyRow = 50, PanelCounterRow = -94;
constexpr quint32 ApbEntryModes = 24, ApbExitModes = 96;
using namespace ConfirmBlocks;

bool isNewerPanel(int type) { return type == 10 || type == 30 || (type >= 20 && type <= 25); }

bool isPassageCode(int code)
{
    switch (code) {
    case 0: case 1: case 2: case 4: case 3840: case 3841: case 4864: case 5120: return true;
    default: return false;
    }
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
    TDevice *device = nullptr;
    TChildPanel *child = nullptr;
    int deviceIndex = 0;
};

void TEventProcessor::LoadLists(FBDatabase &db)
{
    m_alDevices = GetALDevs(db);
    m_tzInts = GetTZInts(db);
    m_holidays = GetHolids(db);
}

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
        CurrentUserID = reader.User;
        if (reader.Params[2] == 1)
            w.code = 14;
        if (w.code == 0) {
            w.zoneIn = reader.Params[40];
            w.zoneOut = reader.Params[41];
        }
        if (w.code == 8)
            w.comment = QString::number(number);
    }
    reportScannedKey(number, w.obj);
    if (w.code == 0
        && !m_ctx.recorder.ZoneLimitOK(-w.keyRef, -panelIndex, qint64(panel.Params[2]) * 1000, w.time, w.zoneIn)) {
        w.code = FullZoneCode;
        w.zoneIn = w.zoneOut = 0;
    }
    if (reader.Params[13] != 0 && isPassageCode(w.code) && w.code != NoEntryCode) {
        w.commentType = w.code == 2 ? 78 : 80;
        w.zoneIn = w.zoneOut = 0;
    }
    if (w.code == 14) {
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
        return 8;
    const TPanelKey &key = (*keys)[size_t(w.keyRef - 1)];
    w.commentType = 81;
    if (!key.Active || IsALevelNone(key.ALevelID))
        return 5;
    if (IsALevelAll(key.ALevelID))
        return 0;
    const TALDevData *entry = FindALDevice(m_alDevices, key.ALevelID, reader.ID);
    if (!entry)
        return 5;
    if (IsTZNever(entry->PTimeZone))
        return 9;
    if (IsTZAlways(entry->PTimeZone))
        return 0;
    return isTimeZone(entry->PTimeZone, w.time, &m_tzInts, &m_holidays) ? 0 : 9;
}

TEventProcessor::Outcome TEventProcessor::panelFrame(TParentPanel &panel, int panelIndex, TWork &w, uint8_t *buffer,
                                                     int &budget)
{
    if (lateRecord(panel, panelIndex, buffer))
        return Outcome::Next;
    TControllerTree &tree = m_ctx.model.Tree;
    PParentPanel decodedPanel = &panel;
    PDevice device = nullptr;
    PChildPanel child = nullptr;
    TDateTime moment = 0;
    int32_t code = 0, index = 0, key = 0;
    const bool decoded = DecodeEvent(buffer + FrameHead, &decodedPanel, &device, &child, &moment, &code, &index, &key) != 0;
    tree.CurPanel = decodedPanel ? decodedPanel : &panel;
    tree.CurDevice = device;
    tree.CurChild = child;
    if (!decoded) {
        panel.LastEvent[0] = TakenMark;
        return Outcome::Drained;
    }
    if (moment == 0) {
        if (panel.LastEvent[0] == 0) {
            panel.LastEvent[0] = TakenMark; // a record without its time: the next one is read
            return Outcome::Next;
        }
        const TDateTime now = ToTDateTime(w.time);
        std::memcpy(buffer + FrameHead, &now, sizeof now);
    } else {
        w.time = stepTime(FromTDateTime(moment));
    }
    w.code = code;
    w.keyRef = key;
    w.deviceIndex = index;
    w.child = child;
    if (device && device->ID > 0) {
        w.device = device;
        w.obj = device->ID;
        w.objName = NameOf(device->Name);
        CurrentUserID = device->User;
    } else {
        w.obj = panel.ID;
        w.objName = NameOf(panel.Name);
        CurrentUserID = panel.User;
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

// Stamps of one second keep their order: 10, 20, ... 990 ms are added in turn.
QDateTime TEventProcessor::stepTime(const QDateTime &time)
{
    const QDateTime stepped = time.addMSecs(m_timeStep);
    m_timeStep += 10;
    if (m_timeStep >= 1000)
        m_timeStep = 10;
    return stepped;
}

// The handling a hardware code needs before its journal row; false when the
// record ends here without one.
bool TEventProcessor::preHandle(TParentPanel &panel, int panelIndex, TWork &w, const uint8_t *buffer)
{
    const bool newer = isNewerPanel(panel.PanelType);
    const qint64 number = w.keyRef;
    const auto lookUp = [&] {
        reportScannedKey(number, w.obj);
        w.keyRef = keyReference(panelIndex, number);
    };
    TDevice *device = w.device;
    switch (w.code) {
    case 0: case 1: case 2: case 4: case 3840: case 3841: case 4864: case 5120:
        if (device) {
            if (newer)
                lookUp();
            zoneEntry(panelIndex, w);
        }
        return true;
    case 5: case 6: case 7: case 9: case 10: case 3851: case 3852: case 3853: case 3854:
        if (device && newer)
            lookUp();
        return true;
    case 8:
        if (device && newer) {
            w.comment = GetKeyText(number, device->Params[3], 0);
            lookUp();
            if (w.keyRef != 0) {
                w.code = 5;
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
    case 14:
        if (panel.LastEvent[0] != 0)
            reportScannedKey(number, w.obj);
        panel.LastEvent[0] = TakenMark;
        return false;
    case 0x8000:
        if (!w.child || !device)
            return true;
        identifyUser(panelIndex, w, buffer[FrameHead + 5]);
        panel.LastEvent[0] = TakenMark;
        return false;
    case 0x9000: case 0xB000: case 0xA000: case 0xC000:
        if (w.child && device) {
            w.keyRef = device->Params[40];
            armingWalk(panel, w, buffer[FrameHead + 5], w.code == 0xA000 || w.code == 0xC000);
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
    if (!m_ctx.recorder.ZoneLimitOK(-w.keyRef, -panelIndex, qint64(device.Params[2]) * 1000, w.time, w.zoneIn)) {
        w.code = FullZoneCode;
        w.zoneIn = w.zoneOut = 0;
    }
    if (device.Params[13] != 0 && w.code != NoEntryCode) {
        w.commentType = w.code == 2 ? 78 : 80;
        w.zoneIn = w.zoneOut = 0;
    }
}

// A key number as the panel's key list holds it: slot + 1, 0 when not there.
int TEventProcessor::keyReference(int panelIndex, qint64 number) const
{
    const int slot = m_ctx.model.PanelKeys.FindKeySlotByK(panelIndex, int(uint32_t(number) ^ 0x80000000u));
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
    const uint8_t data[3] = {uint8_t(address), uint8_t(cell >> 8), uint8_t(cell)};
    TDA da{};
    m_ctx.model.Tree.MakeDA(panelIndex, address, da);
    const auto *answer = static_cast<const uint8_t *>(ReadData(&da, data, 3, 0xA2, 43, 43, 1000, 0, 0, 10, 0));
    if (!answer)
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
    if (!IsNewEvent(w.code, w.obj, w.time, buffer, panel.LastEvent))
        return;
    w.video = m_ctx.recorder.TakeStillFrames(w.code, w.commentType, w.obj, w.time, qint64(panel.Params[2]) * 1000);
    --budget;
    if (w.code > 0) {
        m_ctx.recorder.PropagateAntiPassback(-w.keyRef, -panelIndex, ApbEntryModes, w.time, w.zoneOut, w.zoneIn);
        m_ctx.recorder.PropagateAntiPassback(-w.keyRef, -panelIndex, ApbExitModes, w.time, w.zoneOut, w.zoneIn);
        w.time = record(panel, panelIndex, w, w.code, w.commentType ? QVariant(w.commentType) : QVariant(), w.obj,
                        w.objName, w.keyRef, w.zoneOut, w.zoneIn, w.comment, w.video)
                     .addMSecs(1);
        followUp(panel, panelIndex, w);
    }
    finish(panel, panelIndex, w);
}

QDateTime TEventProcessor::record(const TParentPanel &panel, int panelIndex, const TWork &w, int event,
                                  const QVariant &commentType, const QVariant &pObj, const QString &name,
                                  int keyRef, int zoneOut, int zoneIn, const QVariant &comment, int video)
{
    return m_ctx.recorder.RecordEvent(event, commentType, 0, 0, 0, video, zoneOut, zoneIn, name,
                                      qint64(panel.Params[5]) * 1000, w.time, -panelIndex, -keyRef, pObj, comment);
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
    case 100:
        afterGrant(panel, panelIndex, w);
        break;
    case 101:
        if (!w.obj.isNull() && w.device)
            afterDenial(panel, panelIndex, w);
        break;
    case 102:
        afterInput(panel, panelIndex, w);
        break;
    case 106:
        if (w.commentType >= 60 && w.commentType <= 63) {
            static constexpr int secondType[] = {101, 102, 103, 98};
            w.time = record(panel, panelIndex, w, 125, secondType[w.commentType - 60], w.obj, w.objName, w.keyRef,
                            w.zoneOut, w.zoneIn, w.comment, w.video)
                         .addMSecs(1);
        }
        break;
    case 122:
    case 123:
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
        w.time = m_ctx.recorder.JournalKeyUse(-w.keyRef, -panelIndex, w.objName, qint64(panel.Params[2]) * 1000,
                                              w.time, w.obj.toInt());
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
    const TPanelKey *key = w.keyRef > 0 ? m_ctx.model.PanelKeys.GetPanelKey(panelIndex, -w.keyRef) : nullptr;
    for (int i = 0; i < 16; ++i) {
        TConfirmEntry entry = ReadConfirmEntry(panel, q, AllowedCards + i);
        if (entry.Device == 0 || !key || key->CardID.toInt() != entry.Device
            || (entry.KeyRef != 0 && entry.KeyRef != key->KeyID))
            continue;
        if (w.time <= FromTDateTime(entry.EndTime))
            m_ctx.host.DispatchCommand(48, -panelIndex, -w.keyRef, w.obj.toInt());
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
    if (panel.PanelType != 30) {
        if (w.device && w.device->Params[7] != 0)
            w.time = record(panel, panelIndex, w, 109, w.commentType ? QVariant(w.commentType) : QVariant(), w.obj,
                            w.objName, 0, w.zoneOut, w.zoneIn, QVariant(), w.video)
                         .addMSecs(1);
        for (int i = 0; i < 16; ++i) {
            const TDevice &input = panel.Ins[i];
            if (ReadConfirmEntry(panel, i, ReportingInputs + q).Device > 0 && input.Params[8] != 0)
                w.time = record(panel, panelIndex, w, 112, QVariant(), input.ID, NameOf(input.Name), 0, 0, 0,
                                QVariant(), 0)
                             .addMSecs(1);
        }
        if (w.device && (w.device->Params[22] != 0 || w.device->Params[12] != 0))
            if (const int code = InputAfterGrant(panelIndex, q, w.time); code > 0)
                w.time = record(panel, panelIndex, w, code, QVariant(), w.obj, w.objName, 0, w.zoneOut, w.zoneIn,
                                QVariant(), w.video)
                             .addMSecs(1);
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
    const int zoneIn = confirmed.Params[40], zoneOut = confirmed.Params[41];
    m_ctx.recorder.PropagateAntiPassback(-keyRef, -panelIndex, ApbEntryModes, w.time, zoneOut, zoneIn);
    m_ctx.recorder.PropagateAntiPassback(-keyRef, -panelIndex, ApbExitModes, w.time, zoneOut, zoneIn);
    w.time = record(panel, panelIndex, w, 116, QVariant(), confirmed.ID, NameOf(confirmed.Name), keyRef, zoneOut,
                    zoneIn, QVariant(), 0)
                 .addMSecs(1);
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
        return device.Params[22] != 0 ? 110 : 0;
    return device.Params[12] != 0 ? 111 : 0;
}

// Arming and disarming: a row for each guard zone or loop the event named,
// or on panels of type 30 for the two devices of the zone.
void TEventProcessor::afterArming(TParentPanel &panel, int panelIndex, TWork &w)
{
    const bool armed = w.code == 122;
    const qint64 window = qint64(panel.Params[2]) * 1000;
    const auto row = [&](int event, const QVariant &commentType, int id, const QString &name) {
        const int video = m_ctx.recorder.TakeStillFrames(event, commentType.toInt(), id, w.time, window);
        w.time = record(panel, panelIndex, w, event, commentType, id, name, w.keyRef, 0, 0, QVariant(), video)
                     .addMSecs(1);
    };
    if (panel.PanelType >= 0 && panel.PanelType <= 5) {
        for (const int id : std::as_const(m_pObjs))
            if (id > 0)
                row(armed ? 139 : 140, QVariant(), id, QString());
    } else if (panel.PanelType == 30) {
        const int app = CommonLibID();
        const int first = GetN_READER(app, 30) * w.deviceIndex + GetN_IN(app, 30);
        for (const int n : {first + 1, first + 2}) {
            const TDevice *device = n < 16 ? &panel.Ins[n] : n < 32 ? &panel.Outs[n - 16] : nullptr;
            if (device && device->ID > 0 && device->Params[1] == 0 && device->Params[20] == 0)
                row(125, armed ? 95 : 96, device->ID, NameOf(device->Name));
        }
    }
}

bool TEventProcessor::IsNewEvent(int event, const QVariant &pObject, const QDateTime &time, const uint8_t *buffer,
                                 uint8_t *prev)
{
    if (prev[0] == 0) {
        std::memcpy(prev, buffer, PrevBytes);
        const QList<TJournalRow> near =
            ReadJournalRows(m_ctx.dm.Database, event, time.addMSecs(-1000), time.addMSecs(1000));
        return std::none_of(near.cbegin(), near.cend(), [&pObject](const TJournalRow &row) {
            return pObject.isNull() || (!row.PObject.isNull() && row.PObject.toInt() == pObject.toInt());
        });
    }
    const bool isNew = LastEvent(buffer, prev) == 0;
    std::memcpy(prev, buffer, PrevBytes);
    return isNew;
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
            const TDevice &reader = panel->Readers[row];
            const int user = CurrentUserID;
            CurrentUserID = reader.User;
            QDateTime stamp;
            try {
                stamp = m_ctx.recorder.RecordEvent(114, slot >= 0 ? 83 : 79, 0, 0, 0, 0, 0, 0, NameOf(reader.Name),
                                                   windowMs, time, -panelIndex, -entry.KeyRef, reader.ID, QVariant());
            } catch (...) {
                CurrentUserID = user;
                throw;
            }
            CurrentUserID = user;
            time = stamp.addMSecs(1);
            entry.KeyRef = 0;
            entry.EndTime = 0;
            WriteConfirmEntry(*panel, row, WaitingPassages + i, entry);
        }
    return time;
}
