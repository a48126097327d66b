#pragma once
// The one road of every event the Server learns of: the journal row, the
// monitors' record (kept for the socket and written as text into EVIN), the
// guard-zone events that follow from a device event, and the helpers that
// event processing asks before and after it (zone limits, still frames,
// anti-passback, key use, a panel that stopped answering).
#include "JournalEvent.h"
#include "JournalWriter.h"
#include "MonitorRecord.h"
#include "SocketRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class Clock;
class FBDatabase;
class TCommandQueue;
class TDM;
class TSiteModel;
class TVideoCams;
struct TAPBDevice;
struct TPanelKey;
namespace gardix::link { class MonitorServer; }

class TEventRecorder
{
public:
    // clock: "now" for the age limits (in the controller's time zone), the
    // command queue's stamps and the recording times.
    TEventRecorder(TDM &dm, TSiteModel &model, TCommandQueue &queue, const Clock &clock);

    // nullptr: the socket is off (EVIN rows only). The socket serves the
    // monitors of the site's computers (COMPS) only.
    void SetMonitorServer(gardix::link::MonitorServer *server);
    // The controller's time-zone code: "now" for the age limits is its time.
    void SetControllerTimeZone(int tzCode) { m_tzCode = tzCode; }
    // The cameras that give still frames; nullptr: none.
    void SetVideoCams(TVideoCams *cams) { m_cams = cams; }
    // The model's computers were read again: the monitor port serves the
    // site's computers as they are now.
    void AllowMonitorHosts();

    // State the core owns.
    void SetPausedQuery(std::function<bool()> paused) { m_paused = std::move(paused); }
    void SetStateReportingQuery(std::function<bool()> on) { m_stateReporting = std::move(on); }
    // Hooks: one processed event (the parent's report, kind 1034), the event
    // count (status panel 4), the milliseconds one recording took (the
    // diagnostics window's time-out chart).
    void SetEventProcessedHook(std::function<void()> hook) { m_onProcessed = std::move(hook); }
    void SetEventCountHook(std::function<void(int count)> hook) { m_onCount = std::move(hook); }
    void SetRecordTimeHook(std::function<void(qint64 ms)> hook) { m_onRecordTime = std::move(hook); }

    // Records one event, the value its maker made: the key it names completes
    // it (key, card, levels, card type, validity; the comment type of a
    // counted, visitor's or stopped key), the journal row is written and the
    // monitors get its record. maxAgeMs 0: no age limit. The result is the
    // moment written to the journal. A failure after the journal row was
    // written is raised again after it.
    QDateTime RecordEvent(TJournalEvent event, qint64 maxAgeMs = 0);

    // True when the key of a passage may enter the zone it enters
    // (pAZoneIn) under the zone limits.
    bool ZoneLimitOK(const TJournalEvent &passage, qint64 maxAgeMs);
    // Still frames of the cameras watching the event's object into one
    // EVVIDEO row: its ID, or 0 when no camera gave a frame.
    int TakeStillFrames(const TJournalEvent &event, qint64 maxAgeMs);
    // Sends the anti-passback codes of the zones a passage left and entered
    // to the devices of the chosen modes (bit n = mode n; 0 = every mode).
    void PropagateAntiPassback(const TJournalEvent &passage, quint32 modes);
    // One use of a counted key (card types 2 and 3) at a granted passage:
    // command 29 and journal event 29 for the grant's object, key and user.
    // The result is the next free moment (journal + 1 ms), or the grant's
    // moment when nothing was written.
    QDateTime JournalKeyUse(const TJournalEvent &grant, qint64 maxAgeMs);
    // The panel at that index stopped answering: inactive, journal 90/51.
    void PanelNoAnswer(int panelIndex);

private:
    QDateTime now() const;
    bool tooOld(qint64 maxAgeMs, const QDateTime &eventTime) const;
    // Fills in what the event's key (or card) says; the key found, if any.
    const TPanelKey *completeKey(TJournalEvent &event, const TCardKey *&owner);
    gardix::link::TMonitorFacts monitorFacts(const TJournalEvent &event, const TPanelKey *key,
                                             const TCardKey *owner) const;
    QDateTime writeJournal(const TJournalEvent &event, const std::optional<TLiveEvent> &live, qint64 started);
    QDateTime guardZoneFollowUp(const TJournalEvent &device, qint64 maxAgeMs, const QDateTime &moment);
    bool zoneDevicesInGroup(int zone, int commentType);
    int storeStillFrames(int event, int commentType, int object, const QDateTime &eventTime,
                         const QList<QByteArray> &frames);
    void sendAntiPassback(int code, int device, int value, bool delayed, const TAPBDevice &record, int keyId);
    int antiPassbackDelay(int device);

    TDM &m_dm;
    TSiteModel &m_model;
    TCommandQueue &m_queue;
    gardix::link::MonitorServer *m_socket = nullptr;
    // The computers last handed to m_socket: handing them again would drop
    // the monitors known by name until their names are looked up anew.
    std::optional<QStringList> m_allowedHosts;
    TVideoCams *m_cams = nullptr;
    int m_tzCode = 0;
    int m_eventCount = 0;
    const Clock &m_clock;
    std::function<bool()> m_paused;
    std::function<bool()> m_stateReporting;
    std::function<void()> m_onProcessed;
    std::function<void(int)> m_onCount;
    std::function<void(qint64)> m_onRecordTime;
};
