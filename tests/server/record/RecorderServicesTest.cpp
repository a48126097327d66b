// What event processing asks of the recorder besides the journal row: zone
// limits, still frames, anti-passback, counted keys and silent panels.
#include "RecorderFixture.h"

#include "CommonBridge.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "SnapshotServer.h"
#include "VideoCams.h"

namespace {

// Checks, against a seeded database, what a passage makes the recorder do beyond writing its own
// journal row. Each test builds an event with the fixture's helpers, calls one recorder service,
// then reads back the tables, the command queue or the panel's state. Lists and panel data sit in
// the model, so rows that tests add to those tables count only after a reload, while zone
// occupancy rows take effect at once. The clock moves only when a test advances it, so moments can
// be compared exactly. Most services take a maximum age in milliseconds, where 0 means no limit.
class RecorderServicesTest : public RecorderTest
{
protected:
    // ageMs moves the passage into the past while the clock stays put, so age and limit can be set
    // independently. Only the zone entered is filled in.
    bool zoneLimitOK(KeySlot slot, int zone, qint64 maxAgeMs = 0, qint64 ageMs = 0)
    {
        TJournalEvent passage = keyEvent(100, QVariant(), slot, now().addMSecs(-ageMs));
        passage.pAZoneIn = zone;
        return recorder.ZoneLimitOK(passage, maxAgeMs);
    }
    // Returns the first column of the first row, or an empty array when the query finds nothing.
    // The bytes are taken before the statement closes and the transaction commits.
    QByteArray blob(const QString &sql)
    {
        FBTransaction transaction(&db.db());
        transaction.start();
        FBStatement statement(&db.db(), &transaction);
        statement.setSQL(sql);
        statement.execute();
        const QByteArray contents = statement.fetch() ? statement.asBlob(0) : QByteArray();
        statement.close();
        transaction.commit();
        return contents;
    }
};

} // namespace

// Zone 1 takes one card without a firm (or of a firm without a limit of its
// own) and two of firm 5; zone 2 takes nobody.
TEST_F(RecorderServicesTest, ZoneLimits)
{
    db.run({QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (2, 'Vault')"),
            QStringLiteral("INSERT INTO AZONES (ID, NAME) VALUES (3, 'Yard')"),
            QStringLiteral("INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (1, 0, 1)"),
            QStringLiteral("INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (1, 5, 2)"),
            QStringLiteral("INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (2, 0, 0)")});
    // SetUp loaded the lists before these limits existed, so without this reload no new limit
    // would apply. The AZICARDS rows added later need no reload.
    model.Lists.Load(db.db());
    // Card 1 (firm 5) is inside zone 1; card 2 (no firm) is not.
    db.run({QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 1, 1, 1)")});

    // PlainKey belongs to card 1 of firm 5, CountedKey to card 2 without a firm. Card 1 inside
    // counts only against firm 5, so zone 1 stands at 1 of 2 for that firm and 0 of 1 for the
    // general limit. With a maximum age of 1000 ms, a passage 2000 ms old is let through even
    // where the limit is 0, while one 500 ms old is still refused.
    const struct { const char *name; KeySlot slot; int zone; qint64 maxAge; qint64 age; bool ok; } cases[] = {
        {"the firm's own limit, 1 of 2 inside", PlainKey, 1, 0, 0, true},
        {"no firm: the general limit, nobody of its kind inside", CountedKey, 1, 0, 0, true},
        {"limit 0", PlainKey, 2, 0, 0, false},
        {"no limit for the zone", PlainKey, 3, 0, 0, true},
        {"no zone", PlainKey, 0, 0, 0, true},
        {"too old to judge", PlainKey, 2, 1000, 2000, true},
        {"in time", PlainKey, 2, 1000, 500, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zoneLimitOK(c.slot, c.zone, c.maxAge, c.age), c.ok) << c.name;

    // A second card of firm 5 fills the firm's limit; a card without a firm
    // fills the general one.
    db.run({QStringLiteral("INSERT INTO CARDS (ID, N, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH) VALUES (3, 19, 0, 5, 0, 0, 0)"),
            QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 1, 2, 3)")});
    // Cards 1 and 3 now make 2 of 2 for firm 5; the general count is still 0 of 1.
    EXPECT_FALSE(zoneLimitOK(PlainKey, 1));
    EXPECT_TRUE(zoneLimitOK(CountedKey, 1));
    db.run({QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, 1, 3, 2)")});
    // Card 2 is itself the one inside, and it still counts: 1 of 1 is full.
    EXPECT_FALSE(zoneLimitOK(CountedKey, 1));
}

// The last matching entry wins: a firm's entry listed after the general one.
TEST_F(RecorderServicesTest, ALaterFirmLimitWinsOverTheGeneralOne)
{
    // The fields here run firm, zone, limit, unlike the column order of the inserts in the test
    // above. Firm 0 is the general entry, which matches firm 5 as well, so the order of the list
    // decides.
    model.Lists.AZLimits = {{0, 1, 0}, {5, 1, 3}};
    EXPECT_TRUE(zoneLimitOK(PlainKey, 1)) << "firm 5 may enter";
    EXPECT_FALSE(zoneLimitOK(CountedKey, 1)) << "others may not";
    model.Lists.AZLimits = {{5, 1, 3}, {0, 1, 0}};
    EXPECT_FALSE(zoneLimitOK(PlainKey, 1)) << "the general entry listed last wins";
}

TEST_F(RecorderServicesTest, StillFramesOfTheCamerasWatchingTheObject)
{
    SnapshotServer first;
    SnapshotServer second;
    second.body = SnapshotServer::picture('B');
    TVideoObjectData camera;
    camera.PCDevice = 100;
    camera.IPAddr = QStringLiteral("127.0.0.1");
    camera.PanelPar9 = first.port();
    TVideoObjectData other = camera;
    other.PanelPar9 = second.port();
    TVideoObjectData elsewhere = camera;
    // Shares the first camera's port but watches object 105. If it were picked by mistake, DATA3
    // would be filled.
    elsewhere.PCDevice = 105;
    TVideoCams cams;
    cams.Build({camera, other, elsewhere}, {QStringLiteral("/snapshot.jpg"), {50, 500, 2000}});
    recorder.SetVideoCams(&cams);
    // TakeStillFrames does not wait for a camera, so both must hold a frame before it is called,
    // or the row would lack a picture.
    ASSERT_TRUE(waitUntil([&] {
        for (TCamera *c : cams.CamerasOf(100)) {
            QByteArray frame;
            if (!c->GetStopCadr(frame))
                return false;
        }
        return true;
    }));

    const int video = recorder.TakeStillFrames(eventAt(100, 108, 100), 0);
    ASSERT_GT(video, 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ID, EVENT, POBJECT, COMMENTTYPE, D, T FROM EVVIDEO")),
              QStringList{QStringLiteral("%1|100|100|108|%2|%3")
                              .arg(video)
                              .arg(GetDayNumber(now().date()))
                              .arg(GetMilliseconds(now().time()))});
    EXPECT_EQ(blob(QStringLiteral("SELECT DATA1 FROM EVVIDEO")), SnapshotServer::picture('A'));
    EXPECT_EQ(blob(QStringLiteral("SELECT DATA2 FROM EVVIDEO")), SnapshotServer::picture('B'));
    // count() pastes its argument after FROM, so a WHERE clause can travel with the table name.
    EXPECT_EQ(count(QStringLiteral("EVVIDEO WHERE DATA3 IS NULL")), 1);

    // The recorder does not link the two rows by itself: the caller carries the returned ID into
    // the event's pVideo.
    TJournalEvent framed = eventAt(100, 108, 100);
    framed.pVideo = video;
    recorder.RecordEvent(framed);
    EXPECT_EQ(journal(QStringLiteral("PVIDEO")), QStringList{QString::number(video)});

    // Each refusal returns 0 and must add no row, which the final count of 1 confirms. The last
    // event is 10 s old against a limit of 5000 ms.
    EXPECT_EQ(recorder.TakeStillFrames(eventAt(100, 108, QVariant()), 0), 0) << "no object";
    EXPECT_EQ(recorder.TakeStillFrames(eventAt(100, 108, 101), 0), 0) << "no camera watches it";
    EXPECT_EQ(recorder.TakeStillFrames(eventAt(100, 108, 100, now().addSecs(-10)), 5000), 0) << "too old";
    EXPECT_EQ(count(QStringLiteral("EVVIDEO")), 1);
}

// A camera that is down costs the event nothing: no wait, no empty row.
TEST_F(RecorderServicesTest, ACameraThatIsDownGivesNoFrameAndNoRow)
{
    SnapshotServer hung;
    hung.hang = true;
    TVideoObjectData camera;
    camera.PCDevice = 100;
    camera.IPAddr = QStringLiteral("127.0.0.1");
    camera.PanelPar9 = hung.port();
    TVideoCams cams;
    cams.Build({camera}, {QStringLiteral("/snapshot.jpg"), {50, 60000, 2000}});
    recorder.SetVideoCams(&cams);
    // The request must already be hanging, otherwise the calls below would not show that they do
    // not wait for it.
    ASSERT_TRUE(waitUntil([&] { return hung.hungRequests == 1; }));

    EXPECT_EQ(recorder.TakeStillFrames(eventAt(100, 108, 100), 0), 0);
    record(100, 108, 100);
    EXPECT_EQ(hung.hungRequests, 1) << "recorded while the camera's request still hangs";
    EXPECT_EQ(count(QStringLiteral("EVVIDEO")), 0);
    EXPECT_EQ(journal(QStringLiteral("PVIDEO")), QStringList{"0"});
}

namespace {

// A panelAddr of 0 stands for a device on another controller, reached through EVOUT. A positive
// one is a panel of this controller, and the 7 then comes back as the queued command's SubIndex.
TAPBDevice apbRecord(int mode, int zone, int entry, int exit, int panelAddr)
{
    return {mode, zone, entry, exit, panelAddr, panelAddr > 0 ? 7 : 0};
}

} // namespace

// Each device of the zones crossed hears of the passage: through EVOUT when
// it sits on another controller, through this controller's queue otherwise.
TEST_F(RecorderServicesTest, AntiPassbackReachesTheDevicesOfTheChosenModes)
{
    // Expected MISC values are written as offsets from this packed time, so 0 means at once and a
    // positive number means later.
    const int misc = GetDateTimePack2000I(now());
    // Device 101's PAR21 is 4: the delayed reset waits 3 time quanta.
    db.run({QStringLiteral("UPDATE PDEVICES SET PAR21=4 WHERE ID=101")});
    // PAR21 was changed in the database only; the model and its panel keys are loaded again in the
    // order SetUp uses.
    model.Load(db.db(), 1, false);
    ASSERT_TRUE(model.PanelKeys.LoadPanelKeys(db.db(), 1, nullptr));
    const int delay = int(3 * GetTIMES(CommonLibID(), 20));

    // Bit n of modes selects records of mode n, as 1u << 3 does for mode 3, yet modes 1 and 2 act
    // with a mask of 0. In EVOUT the key's ID is POBJECT and the device is INFO; in the queue the
    // device is Info and the key's ID is PObject. So "123|100|0|5|1|7|5" is event 123 for device
    // 100, no delay, kind 5, panel 1, sub-index 7, key 5. The delayed reset differs from an
    // immediate one in its kind, 24 instead of 5, and in its later time.
    const struct {
        const char *name;
        KeySlot slot;
        quint32 modes;
        int zoneLeft, zoneEntered;
        QList<TAPBDevice> records;
        QStringList evOut;   // EVENT|POBJECT|INFO|MISC-misc
        QStringList queued;  // Event|Info|Misc-misc|Kind|Panel|SubIndex|PObject
    } cases[] = {
        {"entered, other controller", PlainKey, 0, 0, 1,
         {apbRecord(1, 1, 200, 0, 0), apbRecord(1, 1, 0, 201, 0)},
         {"122|1|200|0", "122|1|201|0"}, {}},
        {"left, other controller, no zone entered", PlainKey, 0, 1, 0,
         {apbRecord(2, 1, 200, 0, 0), apbRecord(2, 1, 0, 201, 0)},
         {"122|1|200|0", "122|1|201|0"}, {}},
        {"anti-passback key sets, this controller", ApbKey, 1u << 3, 0, 1,
         {apbRecord(3, 1, 100, 0, 1), apbRecord(3, 1, 0, 105, 3)},
         {}, {"123|100|0|5|1|7|5", "122|105|0|5|3|7|5"}},
        {"modes not chosen are left alone", ApbKey, 1u << 5 | 1u << 6, 0, 1,
         {apbRecord(3, 1, 100, 0, 1), apbRecord(4, 1, 0, 105, 3)}, {}, {}},
        {"mode 5: the delayed reset", ApbKey, 1u << 5 | 1u << 6, 0, 1,
         {apbRecord(5, 1, 101, 0, 1)},
         {}, {"123|101|0|5|1|7|5", QStringLiteral("122|101|%1|24|1|7|5").arg(delay)}},
        {"mode 5 without the key's flag resets at once", PlainKey, 1u << 5, 0, 1,
         {apbRecord(5, 1, 101, 0, 1), apbRecord(5, 1, 0, 105, 0)},
         {"122|1|105|0"}, {"122|101|0|5|1|7|1"}},
        {"zones of other passages are left alone", PlainKey, 0, 2, 3,
         {apbRecord(1, 1, 200, 201, 0)}, {}, {}},
        {"an unknown key sends nothing", UnknownKey, 0, 0, 1, {apbRecord(1, 1, 200, 0, 0)}, {}, {}},
    };
    for (const auto &c : cases) {
        // Both outputs are emptied for each case, since the comparison covers their whole
        // contents.
        db.run({QStringLiteral("DELETE FROM EVOUT")});
        queue.Clear();
        model.APBDevices = c.records;
        TJournalEvent passage = keyEvent(100, QVariant(), c.slot);
        passage.pAZoneOut = c.zoneLeft;
        passage.pAZoneIn = c.zoneEntered;
        recorder.PropagateAntiPassback(passage, c.modes);
        QStringList evOut;
        for (const QString &row : db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT ORDER BY ID"))) {
            QStringList v = row.split(QLatin1Char('|'));
            v[3] = QString::number(v[3].toInt() - misc);
            evOut << v.join(QLatin1Char('|'));
        }
        QStringList queued;
        for (const TQueuedCommand &q : queue.Commands())
            queued << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                          .arg(q.Event).arg(q.Info).arg(q.Misc - misc).arg(q.Kind).arg(q.Panel).arg(q.SubIndex)
                          .arg(q.PObject);
        EXPECT_EQ(evOut, c.evOut) << c.name;
        EXPECT_EQ(queued, c.queued) << c.name;
    }
}

TEST_F(RecorderServicesTest, ACountedKeyUseIsJournaledAndCountedDownEverywhere)
{
    // The returned moment is 1 ms after the key-use row, so an event recorded with it sorts behind
    // that row in the journal.
    const QDateTime next = recorder.JournalKeyUse(keyEvent(100, QVariant(), CountedKey), 0);
    EXPECT_EQ(next, now().addMSecs(1));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, MISC FROM EVOUT")), QStringList{"29|2|-1"});
    EXPECT_EQ(journal(QStringLiteral("EVENT, POBJECT, PKEY, PCARD, PCARDTYPE, PALEVEL, LOBJECT")),
              QStringList{"29|100|2|2|2|1|Door 1"});

    // A key that is not counted, a use 5000 ms old against a limit of 1000, and a key the panel
    // does not hold all return their own moment unchanged and write nothing to EVOUT.
    for (const auto &[slot, maxAge, age] : {std::tuple{PlainKey, 0, 0}, std::tuple{CountedKey, 1000, 5000},
                                            std::tuple{UnknownKey, 0, 0}}) {
        const QDateTime at = now().addMSecs(-age);
        EXPECT_EQ(recorder.JournalKeyUse(keyEvent(100, QVariant(), slot, at), maxAge), at);
    }
    EXPECT_EQ(count(QStringLiteral("EVOUT")), 1) << "nothing more was counted";
}

TEST_F(RecorderServicesTest, APanelThatStopsAnsweringIsJournaledAndReported)
{
    bool paused = true;
    bool reporting = false;
    // Both callbacks read the local flags by reference, so changing a flag below changes the
    // recorder's next answer without registering again.
    recorder.SetPausedQuery([&] { return paused; });
    recorder.SetStateReportingQuery([&] { return reporting; });
    TParentPanel *panel = model.Tree.PanelAt(1);
    ASSERT_NE(panel, nullptr);
    panel->Active = 1;

    recorder.PanelNoAnswer(1);
    EXPECT_EQ(panel->Active, 1) << "paused: nothing happens";
    EXPECT_TRUE(journal().isEmpty());

    paused = false;
    recorder.PanelNoAnswer(1);
    EXPECT_EQ(panel->Active, 0);
    EXPECT_EQ(journal(QStringLiteral("EVENT, COMMENTTYPE, POBJECT, LOBJECT")), QStringList{"90|51|10|Entrance"});
    EXPECT_EQ(count(QStringLiteral("EVINFO")), 0);

    reporting = true;
    clock.advance(1000);
    // The panel is already inactive here, yet the silence is journaled again; reporting only adds
    // the EVINFO row.
    recorder.PanelNoAnswer(1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVINFO")),
              QStringList{QStringLiteral("-95|10|0|%1").arg(dm.ComputerID())});
    recorder.PanelNoAnswer(77);
    // One row came from the first call after the pause and one from the call with reporting on;
    // index 77 added none.
    EXPECT_EQ(journal().size(), 2) << "no panel there";
}
