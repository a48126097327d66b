#pragma once
// The recorder over the test site of the server's tests, with keys of every
// kind on the first panel (index 1), a card with a firm and one without, and
// a clock the test sets.
#include "AppState.h"
#include "Clock.h"
#include "CommandQueue.h"
#include "DM.h"
#include "EventRecorder.h"
#include "SiteFixture.h"
#include "SiteModel.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

// Slots of the first panel's keys, and one the panel holds no key in.
enum KeySlot { PlainKey = 0, CountedKey, VisitorKey, StoppedCountedKey, ApbKey, UnknownKey = 9 };

inline TKeyRef KeyOf(int slot)
{
    return TKeyRef{1, slot};
}

inline void SeedKeys(TemplateDatabase &db)
{
    db.run({
        QStringLiteral("INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Acme')"),
        QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')"),
        QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (2, 'Counted')"),
        QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (3, 'Visitor')"),
        QStringLiteral("INSERT INTO ALEVELS (ID, NAME) VALUES (1, 'Day shift')"),
        QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                       "VALUES (1, 17, 'Petrova', 'Anna', 'Sergeevna', 0, 5, 0, 0, 0)"),
        QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) "
                       "VALUES (2, 18, 'Sidorov', 'Ivan', '', 0, 0, 0, 0, 0)"),
        QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (1, 4660, 'Plain tag')"),
        QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (2, 4661, 'Counted tag')"),
        QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (3, 4662, 'Visitor tag')"),
        QStringLiteral("INSERT INTO KEYS (ID, K, NAME, STOPCARD) VALUES (4, 4663, 'Stopped tag', 'T')"),
        QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (5, 4664, 'Guarded tag')"),
        QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PAR1, APB) VALUES (1, 1, 0, 1, 1, 1, 'F')"),
        QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PAR1, APB) VALUES (2, 2, 2, 1, 0, 1, 'F')"),
        QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PAR1, APB) VALUES (3, 2, 3, 0, 0, 1, 'F')"),
        QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PAR1, APB) VALUES (4, 1, 2, 0, 0, 1, 'F')"),
        QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PAR1, APB) VALUES (5, 1, 0, 0, 0, 1, 'T')"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 1, 4660, 0)"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 2, 4661, 1)"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 3, 4662, 2)"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 4, 4663, 3)"),
        QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 5, 4664, 4)"),
    });
}

class RecorderTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex, .userId = 1});
        SeedSite(db);
        SeedKeys(db);
        dm.Connect(db.params());
        model.Load(db.db(), 1, false);
        ASSERT_TRUE(model.PanelKeys.LoadPanelKeys(db.db(), 1, nullptr));
        model.Lists.Load(db.db());
    }
    void TearDown() override { dm.Disconnect(); }

    // Every journal row but the program's own, oldest first.
    QStringList journal(const QString &columns = QStringLiteral("EVENT, COMMENTTYPE, POBJECT"))
    {
        return db.rows(QStringLiteral("SELECT %1 FROM EVENTS WHERE EVENT NOT IN (3, 4) ORDER BY D, T").arg(columns));
    }
    QDateTime now() const { return clock.now(); }
    int count(const QString &table) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

    // An event at "Door 1" on an object, no key, at the test's moment.
    TJournalEvent eventAt(int event, const QVariant &commentType, const QVariant &object,
                          const QDateTime &at = QDateTime())
    {
        TJournalEvent value;
        value.event = event;
        value.commentType = commentType;
        value.pObject = object;
        value.lObject = QStringLiteral("Door 1");
        value.moment = at.isValid() ? at : now();
        return value;
    }
    // The same event recorded (no age limit by default).
    QDateTime record(int event, const QVariant &commentType, const QVariant &object, qint64 maxAgeMs = 0,
                     const QDateTime &at = QDateTime())
    {
        return recorder.RecordEvent(eventAt(event, commentType, object, at), maxAgeMs);
    }
    // An event of a key of the first panel.
    TJournalEvent keyEvent(int event, const QVariant &commentType, KeySlot slot, const QDateTime &at = QDateTime())
    {
        TJournalEvent value = eventAt(event, commentType, 100, at);
        value.keyRef = KeyOf(slot);
        return value;
    }

    TemplateDatabase db;
    TDM dm;
    TSiteModel model;
    TCommandQueue queue;
    // The controller's time (local: time-zone code 0) and the queue's ticks.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30, 250)), 1000};
    TEventRecorder recorder{dm, model, queue, clock};

};
