#include "EventRecorder.h"

#include "AppState.h"
#include "CommandQueue.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "DM.h"
#include "EventCategory.h"
#include "EventDataText.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ModelLookups.h"
#include "MonitorServer.h"
#include "SiteModel.h"
#include "VideoCams.h"

#include <exception>

using gardix::link::TEventData;

namespace {

// The portable reader's rows and two service rows carry no monitor record.
constexpr int EVENT_KORVANEL = 91;
// A guard-zone device event, and the zone events that follow from it.
constexpr int EVENT_GZONE_DEVICE = 125;
// EVVIDEO keeps DATA1 to DATA3.
constexpr int StillFramesPerRow = 3;
// EVIN.COMMENT holds this many characters.
constexpr int EvInCommentSize = 1000;

bool journalOnly(int event)
{
    return event == EVENT_KORVANEL || event == 137 || event == 138;
}

// The days-since-1899 value of a moment; 0 for none.
double dateTimeValue(const QDateTime &moment)
{
    if (!moment.isValid())
        return 0.0;
    return gardix::link::JoinDateTime(GetDayNumber(moment.date()), GetMilliseconds(moment.time()));
}

// Comment-type groups of the guard-zone devices: A ends in "zone armed"
// (120), B in "zone disarmed" (121).
bool inGroupA(int c)
{
    return c == 95 || c == 103 || (c >= 112 && c <= 116);
}

bool inGroupB(int c)
{
    return c == 96 || (c >= 117 && c <= 120);
}

void copyCard(TEventData &data, const TCardKey &card)
{
    data.LTabN = card.LTabN;
    data.LName1.setText(card.LName1);
    data.LName2.setText(card.LName2);
    data.LName3.setText(card.LName3);
    data.PGroup = card.PGroup;
    data.PFirm = card.PFirm;
    data.PDepartment = card.PDepartment;
    data.LGroup.setText(card.LGroup);
    data.LFirm.setText(card.LFirm);
    data.LDepartment.setText(card.LDepartment);
    data.LPost.setText(card.LPost);
    data.DCreate = dateTimeValue(card.DCreate);
    data.DModify = dateTimeValue(card.DModify);
    data.DPhoto = dateTimeValue(card.DPhoto);
    data.DSound = dateTimeValue(card.DSound);
    data.DFields = dateTimeValue(card.DFields);
    data.DDivorce = dateTimeValue(card.DDivorce);
    data.WeightMin = card.WeightMin;
    data.WeightMax = card.WeightMax;
}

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

TEventRecorder::TEventRecorder(TDM &dm, TSiteModel &model, TCommandQueue &queue)
    : m_dm(dm), m_model(model), m_queue(queue)
{
    m_ticks.start();
}

void TEventRecorder::SetMonitorServer(gardix::link::MonitorServer *server)
{
    if (server != m_socket)
        m_allowedHosts.reset();
    m_socket = server;
    allowMonitorHosts();
}

void TEventRecorder::LoadLists(FBDatabase &db)
{
    m_lists.Load(db);
    allowMonitorHosts();
}

void TEventRecorder::allowMonitorHosts()
{
    if (!m_socket)
        return;
    QStringList hosts;
    for (const TIDNameData &computer : m_lists.Computers)
        hosts << computer.Name;
    if (hosts == m_allowedHosts)
        return;
    m_allowedHosts = hosts;
    m_socket->setAllowedHosts(hosts);
}

QDateTime TEventRecorder::now() const
{
    return m_now ? m_now() : GetTZTime(m_tzCode);
}

bool TEventRecorder::tooOld(qint64 maxAgeMs, const QDateTime &eventTime) const
{
    return maxAgeMs > 0 && eventTime.msecsTo(now()) > maxAgeMs;
}

QDateTime TEventRecorder::RecordEvent(int event, const QVariant &commentType, int pMaket, int pGLevel, int pALevel,
                                      int pVideo, int pAZoneOut, int pAZoneIn, const QString &lObject,
                                      qint64 maxAgeMs, const QDateTime &eventTime, int pCard, int pKey,
                                      const QVariant &pObj, const QVariant &comment)
{
    QElapsedTimer started;
    started.start();
    ++m_eventCount;
    if (m_onCount)
        m_onCount(m_eventCount);
    if (m_onProcessed)
        m_onProcessed();
    TEventData data = TEventData::make();
    TRecordArgs a{.event = event,
                  .commentType = commentType,
                  .comment = comment,
                  .pObj = pObj,
                  .pMaket = pMaket,
                  .pGLevel = pGLevel,
                  .pALevel = pALevel,
                  .pVideo = pVideo,
                  .pAZoneOut = pAZoneOut,
                  .pAZoneIn = pAZoneIn,
                  .pCard = pCard,
                  .pKey = pKey,
                  .lObject = lObject,
                  .maxAgeMs = maxAgeMs,
                  .eventTime = eventTime};
    if (journalOnly(event))
        return writeJournal(a, started);

    // Whatever fails on the way, the journal row is written with what was
    // gathered; the failure goes on to the caller after it.
    std::exception_ptr failure;
    bool forMonitors = false;
    try {
        if (a.pObj.isNull() && GetEventType(CommonLibID(), event) == 2)
            a.pObj = 0;
        fillKeyAndCard(data, a);
        forMonitors = !a.pObj.isNull() && !tooOld(maxAgeMs, eventTime);
        if (forMonitors)
            a.live = fillMonitorRecord(data, a);
    } catch (...) {
        failure = std::current_exception();
    }
    const QDateTime moment = writeJournal(a, started);
    // The monitors learn of the event once it is in the journal: a recording
    // that fails is done again, and they must not see it twice.
    if (forMonitors && !failure && m_socket && m_socket->isListening()) {
        m_socket->setPanelCount(int(m_model.Tree.PanelList.size()));
        m_socket->addEvent(data);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (event == EVENT_GZONE_DEVICE && !a.pObj.isNull())
        return guardZoneFollowUp(a, moment);
    return moment;
}

void TEventRecorder::fillKeyAndCard(TEventData &data, TRecordArgs &a)
{
    const TCardKey *card = nullptr;
    if (const TPanelKey *key = m_model.PanelKeys.GetPanelKey(a.pCard, a.pKey)) {
        a.pKey = key->KeyID;
        a.pALevel = key->ALevelID;
        a.pGLevel = key->GLevelID;
        a.pMaket = key->MaketID;
        if (key->CardType == 2)
            a.commentType = 111;
        else if (key->CardType == 3)
            a.commentType = 109;
        if (key->StopCard)
            a.commentType = 110;
        data.LKey = int32_t(uint32_t(key->K) - 0x80000000u);
        data.LKeyName.setText(key->KeyName);
        data.LKeyType = key->KeyType;
        a.pCardType = key->CardType;
        a.dFrom = key->DFrom;
        a.dTo = key->DTo;
        a.pCard = key->CardID.isNull() ? 0 : key->CardID.toInt();
        card = key->CardID.isNull() ? nullptr : key->CardKey.get();
    } else if (a.pCard < 1) {
        a.pCard = 0;
        a.pKey = 0;
    } else {
        card = m_model.PanelKeys.GetPanelCard(a.pObj.isNull() ? 0 : -a.pObj.toInt(), a.pCard);
    }
    data.PCardType = a.pCardType;
    data.DFrom = dateTimeValue(a.dFrom);
    data.DTo = dateTimeValue(a.dTo);
    if (card)
        copyCard(data, *card);
}

TLiveEvent TEventRecorder::fillMonitorRecord(TEventData &data, const TRecordArgs &a)
{
    const int user = CurrentUserID;
    const int computer = m_dm.ComputerID();
    const int commentType = a.commentType.isNull() ? 0 : a.commentType.toInt();
    const int day = GetDayNumber(a.eventTime.date());
    const int ms = GetMilliseconds(a.eventTime.time());
    data.SDType = gardix::link::sdEvent;
    data.Priority = m_lists.Priority(a.event);
    data.D = day;
    data.T = ms;
    data.PUser = user;
    data.PComputer = computer;
    data.Application = m_dm.ApplicationNumber();
    data.Event = a.event;
    data.PObject = a.pObj.toInt();
    data.LObject.setText(a.lObject);
    data.PCard = a.pCard;
    data.PKey = a.pKey;
    data.PALevel = a.pALevel;
    data.PGLevel = a.pGLevel;
    data.PMaket = a.pMaket;
    data.PAZoneIn = a.pAZoneIn;
    data.PAZoneOut = a.pAZoneOut;
    data.PVideo = a.pVideo;
    data.LALevel.setText(GetListItemName(&m_lists.ALevels, a.pALevel));
    data.LGLevel.setText(GetListItemName(&m_lists.GLevels, a.pGLevel));
    data.LMaket.setText(GetListItemName(&m_lists.Makets, a.pMaket));
    data.LAZoneIn.setText(GetListItemName(&m_lists.AZones, a.pAZoneIn));
    data.LAZoneOut.setText(GetListItemName(&m_lists.AZones, a.pAZoneOut));
    data.LUser.setText(GetListItemName(&m_lists.Users, user));
    data.LComputer.setText(GetListItemName(&m_lists.Computers, computer));
    data.CommentType = commentType;
    data.Comment.setText(a.comment.isNull() ? QString() : a.comment.toString());
    return {day, ms, a.event, commentType, gardix::link::FitEventDataText(data, EvInCommentSize)};
}

QDateTime TEventRecorder::writeJournal(const TRecordArgs &a, const QElapsedTimer &started)
{
    TJournalEvent row;
    row.event = a.event;
    row.commentType = a.commentType;
    row.comment = a.comment;
    row.pObject = a.pObj;
    row.pKey = a.pKey;
    row.pCard = a.pCard;
    row.moment = a.eventTime;
    row.pAZoneIn = a.pAZoneIn;
    row.pAZoneOut = a.pAZoneOut;
    row.pVideo = a.pVideo;
    row.pALevel = a.pALevel;
    row.pGLevel = a.pGLevel;
    row.pCardType = a.pCardType;
    row.dFrom = a.dFrom;
    row.dTo = a.dTo;
    row.pMaket = a.pMaket;
    row.lObject = a.lObject;
    const QDateTime moment = m_dm.AddEvent(row, a.live);
    if (m_onRecordTime)
        m_onRecordTime(started.elapsed());
    return moment;
}

QDateTime TEventRecorder::guardZoneFollowUp(const TRecordArgs &a, const QDateTime &moment)
{
    int zone = 0;
    QString zoneName;
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT PGZONE, NAME FROM GZDEVS JOIN GZONES ON (PGZONE=ID) WHERE PDEVICE=?"),
             {a.pObj.toInt()}, [&](FBStatement &s) {
                 if (zone == 0) {
                     zone = s.asInt(0);
                     zoneName = s.asString(1);
                 }
             });
    if (zone == 0)
        return moment;
    const int c = a.commentType.toInt();
    int followUp = 0;
    if (inGroupA(c) || inGroupB(c)) {
        const int zoneEvent = inGroupA(c) ? 120 : 121;
        int stateEvent = 0;
        int stateComment = 0;
        QDateTime stateDate;
        const bool zoneHolds = m_dm.GetObjectState(zone, 6, stateEvent, stateComment, stateDate) &&
                               stateEvent == zoneEvent;
        if (zoneDevicesInGroup(zone, c) && !zoneHolds)
            followUp = zoneEvent;
    } else if (c == 97) {
        followUp = 117;
    } else if (c == 99 || c == 227) {
        followUp = 119;
    } else if (c == 106) {
        followUp = 124;
    } else if (gardix::link::GetEventCategory(EVENT_GZONE_DEVICE, c) == 3) {
        followUp = 118;
    }
    if (followUp == 0)
        return moment;
    return RecordEvent(followUp, 0, 0, 0, 0, 0, 0, 0, zoneName, a.maxAgeMs, moment.addMSecs(1), 0, 0, zone,
                       QVariant());
}

// Whether every device of the zone last reported a device event of the
// same comment-type group as c.
bool TEventRecorder::zoneDevicesInGroup(int zone, int c)
{
    QList<int> devices;
    ReadRows(m_dm.Database, QStringLiteral("SELECT PDEVICE FROM GZDEVS WHERE PGZONE=?"), {zone},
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

bool TEventRecorder::ZoneLimitOK(int key, int panelRef, qint64 maxAgeMs, const QDateTime &eventTime, int zone)
{
    if (m_lists.AZLimits.isEmpty() || zone == 0 || tooOld(maxAgeMs, eventTime))
        return true;
    const TPanelKey *found = m_model.PanelKeys.GetPanelKey(panelRef, key);
    int firm = found && !found->CardID.isNull() && found->CardKey ? found->CardKey->PFirm : 0;
    const TAZLimitData *limit = nullptr;
    for (auto it = m_lists.AZLimits.crbegin(); it != m_lists.AZLimits.crend() && !limit; ++it)
        if (it->PAZone == zone && (it->PFirm == firm || it->PFirm == 0))
            limit = &*it;
    if (!limit)
        return true;
    if (limit->Limit <= 0)
        return limit->Limit != 0;
    firm = limit->PFirm;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM AZICards A JOIN Cards C ON (PCard=ID) WHERE PAZone=?");
    QVariantList params{zone};
    if (firm != 0) {
        sql += QStringLiteral(" and PFirm=?");
        params << firm;
    } else {
        // Cards without a firm, or of firms that have no limit of their own.
        sql += QStringLiteral(" and (PFirm=0 or NOT EXISTS (SELECT * FROM AZLimits L "
                              "WHERE (L.PAZone=A.PAZone)and((L.PFirm=C.PFirm))))");
    }
    int present = 0;
    ReadRows(m_dm.Database, sql, params, [&](FBStatement &s) { present = s.asInt(0); });
    return present < limit->Limit;
}

void TEventRecorder::PropagateAntiPassback(int key, int panelRef, quint32 modes, const QDateTime &eventTime,
                                           int zoneLeft, int zoneEntered)
{
    if (m_model.APBDevices.isEmpty() || (zoneLeft == 0 && zoneEntered == 0))
        return;
    const TPanelKey *found = m_model.PanelKeys.GetPanelKey(panelRef, key);
    if (!found || found->KeyID == 0)
        return;
    const int keyId = found->KeyID;
    const bool apb = found->APB;
    const int code = apb ? 123 : 122;
    const int misc = GetDateTimePack2000I(eventTime);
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
                    sendAntiPassback(122, nearDevice, misc + antiPassbackDelay(nearDevice), true, r, keyId);
            } else if (resetFar && farDevice != 0) {
                sendAntiPassback(122, farDevice, misc, false, r, keyId);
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
    const qint64 ticks = m_ticksSource ? m_ticksSource() : m_ticks.elapsed();
    m_queue.QueueCommand(code, device, value, delayed ? 24 : 5, record.PanelAddr, record.DeviceAddr, keyId, ticks);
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

int TEventRecorder::TakeStillFrames(int event, int commentType, const QVariant &pObj, const QDateTime &eventTime,
                                    qint64 maxAgeMs)
{
    if (!m_cams || m_cams->IsEmpty() || pObj.isNull() || tooOld(maxAgeMs, eventTime))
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
        return storeStillFrames(event, commentType, pObj.toInt(), eventTime, frames);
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
    next.setSQL(QStringLiteral("SELECT GEN_ID(EVVIDEOID_GENERATOR, 1) FROM RDB$DATABASE"));
    next.execute();
    next.fetch();
    const int id = next.asInt(0);
    next.close();
    FBStatement insert(&m_dm.Database, &transaction);
    insert.setSQL(QStringLiteral("INSERT INTO EVVIDEO (ID, D, T, EVENT, POBJECT, COMMENTTYPE, DATA1, DATA2, DATA3) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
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

QDateTime TEventRecorder::JournalKeyUse(int key, int panelRef, const QString &lObject, qint64 maxAgeMs,
                                        const QDateTime &eventTime, int obj)
{
    const TPanelKey *found = m_model.PanelKeys.GetPanelKey(panelRef, key);
    if (!found || tooOld(maxAgeMs, eventTime) || (found->CardType != 2 && found->CardType != 3))
        return eventTime;
    // Every Server whose panels hold the key counts the use down.
    m_dm.OutEvent(29, found->KeyID, -1, -1);
    TJournalEvent row;
    row.event = 29;
    row.pObject = obj;
    row.pKey = found->KeyID;
    row.pCard = found->CardID.isNull() ? 0 : found->CardID.toInt();
    row.moment = eventTime;
    row.pALevel = found->ALevelID;
    row.pGLevel = found->GLevelID;
    row.pCardType = found->CardType;
    row.dFrom = found->DFrom;
    row.dTo = found->DTo;
    row.pMaket = found->MaketID;
    row.lObject = lObject;
    return m_dm.AddEvent(row).addMSecs(1);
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
    RecordEvent(90, 51, 0, 0, 0, 0, 0, 0, name, 0, now(), 0, 0, panel->ID, QVariant());
    if (m_stateReporting && m_stateReporting())
        m_dm.InfoEvent(-95, panel->ID, 0, m_dm.ComputerID());
}
