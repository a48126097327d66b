#include "EventRecorder.h"

#include "AppState.h"
#include "Clock.h"
#include "CommandQueue.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "DM.h"
#include "EFBError.h"
#include "EventCategory.h"
#include "EventDataText.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ModelLookups.h"
#include "MonitorServer.h"
#include "SiteModel.h"
#include "VideoCams.h"
#include "JournalSql.h"
#include "ZoneSql.h"

#include <ibase.h>

#include <algorithm>
#include <exception>

using gardix::link::TEventData;

namespace {

// The anti-passback commands: the key's side reset, or set for a key with
// its anti-passback flag.
constexpr int ApbReset = 122, ApbSet = 123;
// EVVIDEO keeps DATA1 to DATA3.
constexpr int StillFramesPerRow = 3;
// EVIN.COMMENT holds this many characters.
constexpr int EvInCommentSize = 1000;

// The portable reader's rows and two service rows carry no monitor record.
bool journalOnly(int event)
{
    return event == EVENT_KORVANEL || event == EVENT_PASS || event == EVENT_APB_BREACH;
}

// Comment-type groups of the guard-zone devices: A ends in "zone armed",
// B in "zone disarmed".
bool inGroupA(int c)
{
    return c == COMMENT_DEVICE_ARMED || c == 103 || (c >= 112 && c <= 116);
}

bool inGroupB(int c)
{
    return c == COMMENT_DEVICE_DISARMED || (c >= 117 && c <= 120);
}

// A device's comment type that the zone's own event follows whatever its
// other devices say.
struct TZoneFollowUp
{
    int deviceComment, zoneEvent;
};
constexpr TZoneFollowUp zoneFollowUps[] = {
    {97, EVENT_FIRE}, {99, EVENT_ZONE_FAULT}, {227, EVENT_ZONE_FAULT}, {106, EVENT_NOTON},
};

// Keeps the controller tree's current references across a lookup.
class CurrentRefsGuard
{
public:
    explicit CurrentRefsGuard(TControllerTree &tree)
        : m_tree(tree), m_panel(tree.CurPanel), m_device(tree.CurDevice), m_child(tree.CurChild) {}
    ~CurrentRefsGuard()
    {
        m_tree.CurPanel = m_panel;
        m_tree.CurDevice = m_device;
        m_tree.CurChild = m_child;
    }

private:
    TControllerTree &m_tree;
    PParentPanel m_panel;
    PDevice m_device;
    PChildPanel m_child;
};

} // namespace

TEventRecorder::TEventRecorder(TDM &dm, TSiteModel &model, TCommandQueue &queue, const Clock &clock)
    : m_dm(dm), m_model(model), m_queue(queue), m_clock(clock)
{
}

void TEventRecorder::SetMonitorServer(gardix::link::MonitorServer *server)
{
    if (server != m_socket)
        m_allowedHosts.reset();
    m_socket = server;
    AllowMonitorHosts();
}

void TEventRecorder::AllowMonitorHosts()
{
    if (!m_socket)
        return;
    QStringList hosts;
    for (const TIDNameData &computer : m_model.Lists.Computers)
        hosts << computer.Name;
    if (hosts == m_allowedHosts)
        return;
    m_allowedHosts = hosts;
    m_socket->setAllowedHosts(hosts);
}

QDateTime TEventRecorder::now() const
{
    return GetTZTime(m_tzCode, m_clock.now());
}

bool TEventRecorder::tooOld(qint64 maxAgeMs, const QDateTime &eventTime) const
{
    return maxAgeMs > 0 && eventTime.msecsTo(now()) > maxAgeMs;
}

QDateTime TEventRecorder::RecordEvent(TJournalEvent event, qint64 maxAgeMs)
{
    const qint64 started = m_clock.ticks();
    ++m_eventCount;
    if (m_onCount)
        m_onCount(m_eventCount);
    if (m_onProcessed)
        m_onProcessed();
    if (journalOnly(event.event))
        return writeJournal(event, std::nullopt, started);

    // Whatever fails on the way, the journal row is written with what was
    // gathered; the failure goes on to the caller after it.
    std::exception_ptr failure;
    std::optional<TEventData> record;
    std::optional<TLiveEvent> live;
    try {
        if (event.pObject.isNull() && GetEventType(CommonLibID(), event.event) == 2)
            event.pObject = 0;
        const TCardKey *owner = nullptr;
        const TPanelKey *key = completeKey(event, owner);
        if (!event.pObject.isNull() && !tooOld(maxAgeMs, event.moment)) {
            event.pUser = TDM::UserOf(event);
            record = gardix::link::MonitorRecord(event, monitorFacts(event, key, owner));
            live = TLiveEvent{record->D, record->T, event.event, record->CommentType,
                              gardix::link::FitEventDataText(*record, EvInCommentSize)};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const QDateTime moment = writeJournal(event, live, started);
    // The monitors learn of the event once it is in the journal: a recording
    // that fails is done again, and they must not see it twice. They learn
    // it at the journal row's moment, as EVIN carries it: events of one
    // moment (a backlog stamped alike) are moved apart there, and the
    // monitor tells events apart by their moments.
    if (record && !failure && m_socket && m_socket->isListening()) {
        record->D = GetDayNumber(moment.date());
        record->T = GetMilliseconds(moment.time());
        m_socket->setPanelCount(int(m_model.Tree.PanelList.size()));
        m_socket->addEvent(*record);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (event.event == EVENT_GZONE_DEVICE && !event.pObject.isNull())
        return guardZoneFollowUp(event, maxAgeMs, moment);
    return moment;
}

const TPanelKey *TEventRecorder::completeKey(TJournalEvent &event, const TCardKey *&owner)
{
    owner = nullptr;
    const TPanelKey *key = m_model.PanelKeys.KeyAt(event.keyRef);
    if (!key) {
        event.pKey = 0;
        if (event.pCard < 1)
            event.pCard = 0;
        else
            owner = m_model.PanelKeys.GetPanelCard(event.pObject.isNull() ? 0 : -event.pObject.toInt(), event.pCard);
        return nullptr;
    }
    FillKeyFacts(event, *key);
    if (key->CardType == 2)
        event.commentType = COMMENT_COUNTED_KEY;
    else if (key->CardType == 3)
        event.commentType = COMMENT_VISITOR_KEY;
    if (key->StopCard)
        event.commentType = COMMENT_STOPPED_KEY;
    owner = key->CardID.isNull() ? nullptr : key->CardKey.get();
    return key;
}

gardix::link::TMonitorFacts TEventRecorder::monitorFacts(const TJournalEvent &event, const TPanelKey *key,
                                                          const TCardKey *owner) const
{
    gardix::link::TMonitorFacts facts;
    facts.priority = m_model.Lists.Priority(event.event);
    facts.computer = m_dm.ComputerID();
    facts.application = m_dm.ApplicationNumber();
    facts.userName = GetListItemName(&m_model.Lists.Users, event.pUser.value_or(0));
    facts.computerName = GetListItemName(&m_model.Lists.Computers, facts.computer);
    facts.aLevelName = GetListItemName(&m_model.Lists.ALevels, event.pALevel);
    facts.gLevelName = GetListItemName(&m_model.Lists.GLevels, event.pGLevel);
    facts.maketName = GetListItemName(&m_model.Lists.Makets, event.pMaket);
    facts.zoneInName = GetListItemName(&m_model.Lists.AZones, event.pAZoneIn);
    facts.zoneOutName = GetListItemName(&m_model.Lists.AZones, event.pAZoneOut);
    if (key) {
        facts.keyNumber = int32_t(uint32_t(key->K) - 0x80000000u);
        facts.keyName = key->KeyName;
        facts.keyType = key->KeyType;
    }
    facts.owner = owner;
    return facts;
}

QDateTime TEventRecorder::writeJournal(const TJournalEvent &event, const std::optional<TLiveEvent> &live,
                                       qint64 started)
{
    // The data module passes over a row while it has no attachment; a record
    // taken so would be confirmed to its panel with no row anywhere.
    if (!m_dm.Database.isConnected())
        throw EFBError(QStringLiteral("The journal row cannot be written: no database attachment"), 0,
                       isc_bad_db_handle);
    const QDateTime moment = m_dm.AddEvent(event, live);
    if (m_onRecordTime)
        m_onRecordTime(m_clock.ticks() - started);
    return moment;
}

QDateTime TEventRecorder::guardZoneFollowUp(const TJournalEvent &device, qint64 maxAgeMs, const QDateTime &moment)
{
    int zone = 0;
    QString zoneName;
    ReadRows(m_dm.Database,
             ZoneSql::ZonesOfDevice(),
             {device.pObject.toInt()}, [&](FBStatement &s) {
                 if (zone == 0) {
                     zone = s.asInt(0);
                     zoneName = s.asString(1);
                 }
             });
    if (zone == 0)
        return moment;
    const int c = device.commentType.toInt();
    int followUp = 0;
    if (inGroupA(c) || inGroupB(c)) {
        const int zoneEvent = inGroupA(c) ? EVENT_ZONE_ARMED : EVENT_ZONE_DISARMED;
        int stateEvent = 0;
        int stateComment = 0;
        QDateTime stateDate;
        const bool zoneHolds = m_dm.GetObjectState(zone, 6, stateEvent, stateComment, stateDate) &&
                               stateEvent == zoneEvent;
        if (zoneDevicesInGroup(zone, c) && !zoneHolds)
            followUp = zoneEvent;
    } else if (const auto *fixed = std::find_if(std::begin(zoneFollowUps), std::end(zoneFollowUps),
                                                [c](const TZoneFollowUp &f) { return f.deviceComment == c; });
               fixed != std::end(zoneFollowUps)) {
        followUp = fixed->zoneEvent;
    } else if (gardix::link::GetEventCategory(EVENT_GZONE_DEVICE, c) == 3) {
        followUp = EVENT_ZONE_ALARM;
    }
    if (followUp == 0)
        return moment;
    TJournalEvent zoneEvent;
    zoneEvent.event = followUp;
    zoneEvent.commentType = 0;
    zoneEvent.pObject = zone;
    zoneEvent.lObject = zoneName;
    zoneEvent.moment = moment.addMSecs(1);
    zoneEvent.pUser = device.pUser;
    return RecordEvent(zoneEvent, maxAgeMs);
}

// Whether every device of the zone last reported a device event of the
// same comment-type group as c.
bool TEventRecorder::zoneDevicesInGroup(int zone, int c)
{
    QList<int> devices;
    ReadRows(m_dm.Database, ZoneSql::DevicesOfZone(), {zone},
             [&](FBStatement &s) { devices.append(s.asInt(0)); });
    const auto sameGroup = inGroupA(c) ? inGroupA : inGroupB;
    for (const int device : devices) {
        int event = 0;
        int commentType = 0;
        QDateTime onDate;
        if (!m_dm.GetObjectState(device, 1, event, commentType, onDate) || event != EVENT_GZONE_DEVICE ||
            !sameGroup(commentType))
            return false;
    }
    return true;
}

bool TEventRecorder::ZoneLimitOK(const TJournalEvent &passage, qint64 maxAgeMs)
{
    const int zone = passage.pAZoneIn;
    if (m_model.Lists.AZLimits.isEmpty() || zone == 0 || tooOld(maxAgeMs, passage.moment))
        return true;
    const TPanelKey *found = m_model.PanelKeys.KeyAt(passage.keyRef);
    int firm = found && !found->CardID.isNull() && found->CardKey ? found->CardKey->PFirm : 0;
    const TAZLimitData *limit = nullptr;
    for (auto it = m_model.Lists.AZLimits.crbegin(); it != m_model.Lists.AZLimits.crend() && !limit; ++it)
        if (it->PAZone == zone && (it->PFirm == firm || it->PFirm == 0))
            limit = &*it;
    if (!limit)
        return true;
    if (limit->Limit <= 0)
        return limit->Limit != 0;
    firm = limit->PFirm;
    // Without a firm: the cards of no firm or of firms without a limit of their own.
    QVariantList params{zone};
    if (firm != 0)
        params << firm;
    int present = 0;
    ReadRows(m_dm.Database, ZoneSql::CardsInAccessZone(firm != 0), params,
             [&](FBStatement &s) { present = s.asInt(0); });
    return present < limit->Limit;
}

void TEventRecorder::PropagateAntiPassback(const TJournalEvent &passage, quint32 modes)
{
    const int zoneLeft = passage.pAZoneOut, zoneEntered = passage.pAZoneIn;
    if (m_model.APBDevices.isEmpty() || (zoneLeft == 0 && zoneEntered == 0))
        return;
    const TPanelKey *found = m_model.PanelKeys.KeyAt(passage.keyRef);
    if (!found || found->KeyID == 0)
        return;
    const int keyId = found->KeyID;
    const bool apb = found->APB;
    const int code = apb ? ApbSet : ApbReset;
    const int misc = GetDateTimePack2000I(passage.moment);
    const auto chosen = [modes](int mode) {
        return modes == 0 || (mode >= 0 && mode < 32 && (modes & (1u << mode)) != 0);
    };
    // The devices on the side of the zone that was crossed hear the code;
    // those on the other side are reset (or, for a flagged key in modes 5
    // and 6, the crossing side is reset after the device's delay).
    const auto crossZone = [&](int zone, int TAPBDevice::*nearSide, int TAPBDevice::*farSide, bool resetFar) {
        for (const TAPBDevice &r : m_model.APBDevices) {
            if (zone == 0 || r.AZone != zone || !chosen(r.Mode))
                continue;
            const int nearDevice = r.*nearSide;
            const int farDevice = r.*farSide;
            if (nearDevice != 0)
                sendAntiPassback(code, nearDevice, misc, false, r, keyId);
            if (apb && (r.Mode == 5 || r.Mode == 6)) {
                if (nearDevice != 0)
                    sendAntiPassback(ApbReset, nearDevice, misc + antiPassbackDelay(nearDevice), true, r, keyId);
            } else if (resetFar && farDevice != 0) {
                sendAntiPassback(ApbReset, farDevice, misc, false, r, keyId);
            }
        }
    };
    crossZone(zoneLeft, &TAPBDevice::ExitDevice, &TAPBDevice::EntryDevice, zoneEntered == 0);
    crossZone(zoneEntered, &TAPBDevice::EntryDevice, &TAPBDevice::ExitDevice, true);
}

// A device on another controller gets the code through EVOUT (its own
// Server carries it out); one of this controller's panels through the queue.
void TEventRecorder::sendAntiPassback(int code, int device, int value, bool delayed, const TAPBDevice &record,
                                      int keyId)
{
    if (record.PanelAddr <= 0) {
        m_dm.OutEvent(code, keyId, device, value);
        return;
    }
    m_queue.QueueCommand(code, device, value, delayed ? 24 : 5, record.PanelAddr, record.DeviceAddr, keyId,
                         m_clock.ticks());
}

// Seconds the delayed reset waits: the device's time (PAR21) less one
// quantum of its panel type; 0 for a device outside this controller.
int TEventRecorder::antiPassbackDelay(int device)
{
    CurrentRefsGuard keep(m_model.Tree);
    if (!m_model.Tree.FindDeviceByID(device) || !m_model.Tree.CurDevice || !m_model.Tree.CurPanel)
        return 0;
    const double quantum = GetTIMES(CommonLibID(), m_model.Tree.CurPanel->PanelType);
    return int((m_model.Tree.CurDevice->Params[21] - 1) * quantum);
}

int TEventRecorder::TakeStillFrames(const TJournalEvent &event, qint64 maxAgeMs)
{
    const QVariant &pObj = event.pObject;
    if (!m_cams || m_cams->IsEmpty() || pObj.isNull() || tooOld(maxAgeMs, event.moment))
        return 0;
    // Up to three pictures in one row; a camera without a frame adds none.
    QList<QByteArray> frames;
    QByteArray videoStream;
    for (TCamera *camera : m_cams->CamerasOf(pObj.toInt())) {
        if (frames.size() == StillFramesPerRow)
            break;
        videoStream.clear();
        if (camera->GetStopCadr(videoStream) && !videoStream.isEmpty())
            frames.append(videoStream);
    }
    if (frames.isEmpty())
        return 0;
    try {
        return storeStillFrames(event.event, event.commentType.toInt(), pObj.toInt(), event.moment, frames);
    } catch (const std::exception &) {
        return 0; // the event is recorded without its frame
    }
}

int TEventRecorder::storeStillFrames(int event, int commentType, int object, const QDateTime &eventTime,
                                     const QList<QByteArray> &frames)
{
    FBTransaction transaction(&m_dm.Database);
    transaction.start();
    FBStatement next(&m_dm.Database, &transaction);
    next.setSQL(JournalSql::NextStillFrameId());
    next.execute();
    next.fetch();
    const int id = next.asInt(0);
    next.close();
    FBStatement insert(&m_dm.Database, &transaction);
    insert.setSQL(JournalSql::InsertStillFrames());
    const QVariantList values{id, GetDayNumber(eventTime.date()), GetMilliseconds(eventTime.time()), event,
                              object, commentType};
    for (int i = 0; i < values.size(); ++i)
        insert.setParam(i, values[i]);
    for (int i = 0; i < StillFramesPerRow; ++i)
        insert.setParam(int(values.size()) + i, i < frames.size() ? QVariant(frames[i]) : QVariant());
    insert.execute();
    transaction.commit();
    return id;
}

QDateTime TEventRecorder::JournalKeyUse(const TJournalEvent &grant, qint64 maxAgeMs)
{
    const TPanelKey *found = m_model.PanelKeys.KeyAt(grant.keyRef);
    if (!found || tooOld(maxAgeMs, grant.moment) || (found->CardType != 2 && found->CardType != 3))
        return grant.moment;
    // Every Server whose panels hold the key counts the use down.
    m_dm.OutEvent(EVENT_KEYUSE, found->KeyID, TDM::UserOf(grant), -1);
    TJournalEvent use;
    use.event = EVENT_KEYUSE;
    use.pObject = grant.pObject;
    use.moment = grant.moment;
    use.lObject = grant.lObject;
    use.pUser = grant.pUser;
    FillKeyFacts(use, *found);
    return m_dm.AddEvent(use).addMSecs(1);
}

void TEventRecorder::PanelNoAnswer(int panelIndex)
{
    if (m_paused && m_paused())
        return;
    TParentPanel *panel = m_model.Tree.PanelAt(panelIndex);
    if (!panel || panel->ID <= 0)
        return;
    panel->Active = 0;
    const QString name = fromWin1251(QByteArray(panel->Name.Text, panel->Name.Length));
    TJournalEvent silent;
    silent.event = EVENT_PANEL;
    silent.commentType = COMMENT_PANEL_SILENT;
    silent.pObject = panel->ID;
    silent.lObject = name;
    silent.moment = now();
    RecordEvent(silent);
    if (m_stateReporting && m_stateReporting())
        m_dm.InfoEvent(-95, panel->ID, 0, m_dm.ComputerID());
}
