#pragma once
// The road of one panel event inside the Server: the record the panel
// handed out, decoded, judged where the panel leaves the judgement to the
// Server, journaled through the recorder, with the passages it confirms and
// the rows that follow from it.
#include "EventMarks.h"
#include "JournalEvent.h"
#include "LineContext.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>

class TPanelInit;
struct TChildPanel;
struct TDevice;
struct TParentPanel;

class TEventProcessor
{
public:
    enum class Outcome { Next, Drained };

    TEventProcessor(TLineContext &context, TPanelInit &init) : m_ctx(context), m_init(init) {}

    // Processes the record a fetch left in buffer (frame kind first, the
    // record from byte 6). Drained: the panel has nothing new (or the record
    // cannot be read); the poll ends. budget goes down for every event
    // that is not a repeat.
    Outcome Process(int panelIndex, uint8_t *buffer, const QDateTime &now, int &budget);

    // The repeat filter: false for an event already recorded. Without a
    // previous record (after a restart whose marks were lost) the journal is
    // asked whether it holds the record: a row of the event, object and key
    // (KEYS.ID, 0 for none) from the record's own second on. Either way the
    // record is kept as the previous one.
    bool IsNewEvent(int panelIndex, int event, const QVariant &pObject, int pKey, const QDateTime &time,
                    const uint8_t *buffer, uint8_t *prev);
    // After a restart: the panel's next record, though it differs from the
    // previous one, is taken for journaled when the journal holds a row of it
    // later than the moment (the previous record's first row; all zero: none
    // known).
    void CheckJournalAfter(int panelIndex, const TEventMarks::Moment &moment);
    // The panel's next record is one handed in again on purpose (its journal
    // row failed or was cut off): it is no late answer, though it came before.
    void TakeAgain(int panelIndex) { m_rereading.insert(panelIndex); }
    // Passages waiting for a confirmation (entries 32-47) whose time ran out
    // (slot < 0: all) or that a later passage ends (slot 0-15): journal 114.
    QDateTime ExpireConfirmations(int panelIndex, int slot, const QDateTime &now, qint64 windowMs);
    // An input (0-15) that follows a grant at a reader linked to it for
    // the door (mode 8): 110 when it came within two seconds after the
    // input's delay (and PAR22 asks for it), 111 when it came outside that
    // window (and PAR12 asks for it), else 0.
    int InputAfterGrant(int panelIndex, int input, const QDateTime &now) const;

private:
    struct TWork;
    Outcome barcode(TParentPanel &panel, int panelIndex, TWork &w, uint8_t *buffer, int &budget);
    int barcodeDecision(int panelIndex, qint64 number, TWork &w, const TDevice &reader);
    Outcome panelFrame(TParentPanel &panel, int panelIndex, TWork &w, uint8_t *buffer, int &budget);
    QDateTime stepTime(const QDateTime &time);
    bool preHandle(TParentPanel &panel, int panelIndex, TWork &w, const uint8_t *buffer);
    void zoneEntry(int panelIndex, TWork &w);
    static void waitForConfirmation(TWork &w);
    int keyReference(int panelIndex, qint64 number) const;
    void identifyUser(int panelIndex, TWork &w, int recordByte);
    void armingWalk(TParentPanel &panel, TWork &w, int zone, bool byZoneWord41);
    void reportScannedKey(qint64 key, const QVariant &pObject);
    bool lateRecord(TParentPanel &panel, int panelIndex, uint8_t *buffer);
    bool journaledFrom(int event, const QVariant &pObject, int pKey, const QDateTime &from, const QDateTime &time);
    void journal(TParentPanel &panel, int panelIndex, TWork &w, int &budget, uint8_t *buffer);
    QDateTime record(const TParentPanel &panel, TJournalEvent event);
    QDateTime inPanelOrder(int panelId, const QDateTime &requested) const;
    void finish(TParentPanel &panel, int panelIndex, TWork &w);
    void followUp(TParentPanel &panel, int panelIndex, TWork &w);
    void afterGrant(TParentPanel &panel, int panelIndex, TWork &w);
    void afterDenial(TParentPanel &panel, int panelIndex, TWork &w);
    void afterInput(TParentPanel &panel, int panelIndex, TWork &w);
    void afterArming(TParentPanel &panel, int panelIndex, TWork &w);

    TLineContext &m_ctx;
    TPanelInit &m_init;
    QHash<int, QList<QByteArray>> m_recentRecords; // per panel index, the newest last
    QSet<int> m_rereading; // panels whose current record is read again after a late one
    QHash<int, QDateTime> m_checkAfter; // per panel index, see CheckJournalAfter
    QHash<int, QDateTime> m_latestRow;  // per panel ID: the moment of its latest row
    int m_timeStep = 10; // ms added to the stamps of one second, so that they keep their order
    QList<int> m_pObjs;  // guard zones and loops an event names
};
