// Recording one event: the journal row, the monitors' record, the EVIN text
// and the guard-zone events that follow, against a real database; the
// monitor socket through a client that speaks the wire bytes itself.
#include "RecorderFixture.h"

#include "CRC.h"
#include "CommonTime.h"
#include "EventDataText.h"
#include "MonitorServer.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTcpSocket>

using gardix::link::MonitorServer;
using gardix::link::TEventData;

namespace {

class EventRecorderTest : public RecorderTest
{
protected:
    // The monitors' view of the EVIN rows, oldest first.
    std::vector<TEventData> evIn()
    {
        std::vector<TEventData> records;
        for (const QString &comment : db.rows(QStringLiteral("SELECT COMMENT FROM EVIN ORDER BY ID"))) {
            TEventData record = TEventData::make();
            EXPECT_TRUE(gardix::link::ParseEvInComment(record, comment)) << comment.toStdString();
            records.push_back(record);
        }
        return records;
    }
};

} // namespace

TEST_F(EventRecorderTest, AKeyEventCarriesTheKeyAndItsCardEverywhere)
{
    MonitorServer socket;
    ASSERT_TRUE(socket.listen(0));
    recorder.SetMonitorServer(&socket);
    int counted = 0;
    qint64 timed = -1;
    recorder.SetEventCountHook([&](int n) { counted = n; });
    recorder.SetRecordTimeHook([&](qint64 ms) { timed = ms; });

    TJournalEvent granted = keyEvent(100, 108, PlainKey);
    granted.pAZoneIn = 1;
    granted.comment = QStringLiteral("granted");
    const QDateTime moment = recorder.RecordEvent(granted);
    EXPECT_EQ(moment, now());
    EXPECT_EQ(counted, 1);
    EXPECT_GE(timed, 0);
    EXPECT_EQ(journal(QStringLiteral("EVENT, COMMENTTYPE, POBJECT, PKEY, PCARD, PALEVEL, PGLEVEL, PAZONEIN, "
                                     "LOBJECT, COMMENT")),
              QStringList{QStringLiteral("100|108|100|1|1|1|1|1|Door 1|granted")});

    const std::vector<TEventData> rows = evIn();
    ASSERT_EQ(rows.size(), 1u);
    const TEventData &r = rows[0];
    EXPECT_EQ(r.Event, 100);
    EXPECT_EQ(r.PObject, 100);
    EXPECT_EQ(r.PKey, 1);
    EXPECT_EQ(r.PCard, 1);
    EXPECT_EQ(uint32_t(r.LKey), 4660u) << "the key number as the journal keeps it";
    EXPECT_EQ(r.LKeyName.text(), QStringLiteral("Plain tag"));
    EXPECT_EQ(r.LTabN, 17);
    EXPECT_EQ(r.LName1.text(), QStringLiteral("Petrova"));
    EXPECT_EQ(r.PFirm, 5);
    EXPECT_EQ(r.LALevel.text(), QStringLiteral("Day shift"));
    EXPECT_EQ(r.LGLevel.text(), QStringLiteral("Guards"));
    EXPECT_EQ(r.LAZoneIn.text(), QStringLiteral("Hall"));
    EXPECT_EQ(r.LAZoneOut.text(), QString());
    EXPECT_EQ(r.LUser.text(), QStringLiteral("operator"));
    EXPECT_EQ(r.Comment.text(), QStringLiteral("granted"));
    EXPECT_EQ(r.D, GetDayNumber(now().date()));
    EXPECT_EQ(r.T, GetMilliseconds(now().time()));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT MISC FROM EVIN")).toInt(), 108);

    ASSERT_EQ(socket.VistorEvents().size(), 1u);
    EXPECT_EQ(socket.VistorEvents().front().PKey, 1);
    EXPECT_EQ(socket.VistorEvents().front().LName1.text(), QStringLiteral("Petrova"));
}

// The value's user is the one written, in the journal and for the monitors;
// a value without one is written for the operator logged in (user 1 here).
TEST_F(EventRecorderTest, AnEventIsWrittenForItsOwnUser)
{
    TJournalEvent guest = keyEvent(100, 108, PlainKey);
    guest.pUser = 2;
    recorder.RecordEvent(guest);
    recorder.RecordEvent(keyEvent(100, 108, PlainKey, now().addSecs(1)));
    EXPECT_EQ(journal(QStringLiteral("PUSER")), QStringList({"2", "1"}));
    const std::vector<TEventData> rows = evIn();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].PUser, 2);
    EXPECT_EQ(rows[0].LUser.text(), QStringLiteral("guest"));
    EXPECT_EQ(rows[1].LUser.text(), QStringLiteral("operator"));
    EXPECT_EQ(CurrentUserID, 1);
}

// The key's card type decides the comment type; a stopped key's event says
// so whatever its card type.
TEST_F(EventRecorderTest, TheKeyDecidesTheCommentType)
{
    const struct { KeySlot slot; int commentType; int cardType; } cases[] = {
        {PlainKey, 108, 0},
        {CountedKey, 111, 2},
        {VisitorKey, 109, 3},
        {StoppedCountedKey, 110, 2},
    };
    for (const auto &c : cases) {
        const QDateTime at = now().addSecs(c.slot);
        recorder.RecordEvent(keyEvent(100, 108, c.slot, at));
    }
    EXPECT_EQ(journal(QStringLiteral("PKEY, COMMENTTYPE, PCARDTYPE")),
              QStringList({"1|108|0", "2|111|2", "3|109|3", "4|110|2"}));
}

// Without a key the card number stands, and the card's owner is found
// through the panels' key lists; a number that is no card is dropped.
TEST_F(EventRecorderTest, ACardWithoutAKeyIsFoundThroughThePanels)
{
    TJournalEvent card = eventAt(101, 5, 100);
    card.pCard = 2;
    recorder.RecordEvent(card);
    TJournalEvent noKey = eventAt(101, 5, 100, now().addSecs(1));
    noKey.keyRef = KeyOf(98);
    recorder.RecordEvent(noKey);
    EXPECT_EQ(journal(QStringLiteral("PCARD, PKEY")), QStringList({"2|0", "0|0"}));
    const std::vector<TEventData> rows = evIn();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].LName1.text(), QStringLiteral("Sidorov"));
    EXPECT_EQ(rows[1].LName1.text(), QString());
}

// Which rows an event leaves: the journal always; EVIN for an object in
// time; the monitors' list only while the socket listens.
TEST_F(EventRecorderTest, WhatAnEventLeavesBehind)
{
    const struct {
        const char *name;
        bool socketOn;
        int event;
        QVariant object;
        qint64 maxAgeMs;
        qint64 ageMs;
        int evIn;
        int kept;
    } cases[] = {
        {"socket on", true, 102, 100, 0, 0, 1, 1},
        {"socket off", false, 102, 100, 0, 0, 1, 0},
        {"no object", true, 102, QVariant(), 0, 0, 0, 0},
        {"a panel's event without object", true, 90, QVariant(), 0, 0, 1, 1},
        {"in time", true, 102, 100, 5000, 4000, 1, 1},
        {"too old", true, 102, 100, 5000, 6000, 0, 0},
        {"portable reader", true, 91, 100, 0, 0, 0, 0},
    };
    int journalRows = 0;
    for (const auto &c : cases) {
        MonitorServer socket;
        if (c.socketOn) {
            ASSERT_TRUE(socket.listen(0));
        }
        recorder.SetMonitorServer(&socket);
        const int evInBefore = count(QStringLiteral("EVIN"));
        clock.advance(10000);
        record(c.event, 5, c.object, c.maxAgeMs, now().addMSecs(-c.ageMs));
        EXPECT_EQ(count(QStringLiteral("EVENTS WHERE EVENT NOT IN (3, 4)")), ++journalRows) << c.name;
        EXPECT_EQ(count(QStringLiteral("EVIN")) - evInBefore, c.evIn) << c.name;
        EXPECT_EQ(int(socket.VistorEvents().size()), c.kept) << c.name;
        recorder.SetMonitorServer(nullptr);
    }
}

// Quotes double in the comma text: an event whose texts would overflow the
// EVIN column is written cut to fit, every item still there.
TEST_F(EventRecorderTest, AnOverlongEvInTextIsCutToFit)
{
    const QString quotes(100, QLatin1Char('"'));
    const auto fill = [](int n) { return QString(n, QLatin1Char('"')); };
    db.run({QStringLiteral("UPDATE CARDS SET NAME1='%1', NAME2='%2', NAME3='%3' WHERE ID=1")
                .arg(fill(25), fill(15), fill(30)),
            QStringLiteral("UPDATE FIRMS SET NAME='%1' WHERE ID=5").arg(fill(50)),
            QStringLiteral("INSERT INTO DEPARTS (ID, NAME) VALUES (7, '%1')").arg(fill(50)),
            QStringLiteral("UPDATE CARDS SET PDEPARTMENT=7 WHERE ID=1"),
            QStringLiteral("UPDATE KEYS SET NAME='%1' WHERE ID=1").arg(fill(50)),
            QStringLiteral("UPDATE USERS SET NAME='%1' WHERE ID=1").arg(fill(30))});
    ASSERT_TRUE(model.PanelKeys.LoadPanelKeys(db.db(), 1, nullptr));
    model.Lists.Load(db.db());
    TJournalEvent quoted = keyEvent(100, 108, PlainKey);
    quoted.pAZoneIn = 1;
    quoted.lObject = QString(50, QLatin1Char('"'));
    quoted.comment = quotes;
    recorder.RecordEvent(quoted);
    const QString text = db.scalar(QStringLiteral("SELECT COMMENT FROM EVIN")).toString();
    EXPECT_LE(text.size(), 1000);
    const std::vector<TEventData> rows = evIn();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Comment.text(), quotes) << "the first texts are kept whole";
    EXPECT_EQ(rows[0].LObject.text().size(), 50);
    EXPECT_EQ(rows[0].LAZoneIn.text(), QString()) << "the last texts give way";
}

// A failure after the journal row's values are gathered still leaves the
// journal row, then reaches the caller; the follow-ups do not run.
TEST_F(EventRecorderTest, AFailedEvInRowStillLeavesTheJournalRow)
{
    db.run({QStringLiteral("CREATE EXCEPTION EVIN_REFUSED 'refused'"),
            QStringLiteral("CREATE TRIGGER REFUSE_EVIN FOR EVIN BEFORE INSERT AS BEGIN EXCEPTION EVIN_REFUSED; END")});
    TJournalEvent window = keyEvent(125, 95, PlainKey);
    window.pObject = 102;
    window.lObject = QStringLiteral("Window");
    EXPECT_ANY_THROW(recorder.RecordEvent(window));
    EXPECT_EQ(journal(QStringLiteral("EVENT, COMMENTTYPE, POBJECT, PKEY")), QStringList{"125|95|102|1"});
}

TEST_F(EventRecorderTest, AZoneWhoseDevicesAllArmFollowsOnceAMillisecondLater)
{
    const QDateTime moment = record(125, 95, 102);
    EXPECT_EQ(moment, now().addMSecs(1)) << "the follow-up's moment is the result";
    EXPECT_EQ(journal(QStringLiteral("EVENT, COMMENTTYPE, POBJECT, LOBJECT")),
              QStringList({"125|95|102|Door 1", "120|0|1|Store"}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT T FROM EVENTS WHERE EVENT IN (120, 125) ORDER BY T")),
              QStringList({QString::number(GetMilliseconds(now().time())),
                           QString::number(GetMilliseconds(now().time()) + 1)}));

    // Still armed: no second 120. Disarming (group B) follows with 121.
    record(125, 112, 102, 0, now().addSecs(5));
    record(125, 96, 102, 0, now().addSecs(10));
    EXPECT_EQ(journal(QStringLiteral("EVENT, COMMENTTYPE")),
              QStringList({"125|95", "120|0", "125|112", "125|96", "121|0"}));
}

// The comment type of a zone device's event picks the zone's follow-up.
TEST_F(EventRecorderTest, GuardZoneFollowUpsByCommentType)
{
    const struct { int commentType; bool otherDeviceArmed; QStringList followUps; } cases[] = {
        {95, false, {}},          // another device of the zone has not armed
        {95, true, {"120|1"}},
        {97, false, {"117|1"}},
        {99, false, {"119|1"}},
        {227, false, {"119|1"}},
        {106, false, {"124|1"}},
        {105, false, {"118|1"}},  // an alarm by its category
        {104, false, {}},         // a message: nothing follows
    };
    db.run({QStringLiteral("INSERT INTO GZDEVS (PDEVICE, PGZONE) VALUES (103, 1)")});
    for (const auto &c : cases) {
        db.run({QStringLiteral("DELETE FROM EVENTS"), QStringLiteral("DELETE FROM OSTATES")});
        clock.advance(60000);
        if (c.otherDeviceArmed) {
            record(125, 113, 103, 0, now().addSecs(-1));
            db.run({QStringLiteral("DELETE FROM EVENTS")});
        }
        record(125, c.commentType, 102);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT FROM EVENTS WHERE EVENT<>125")), c.followUps)
            << "comment type " << c.commentType;
    }
}

TEST_F(EventRecorderTest, ADeviceOutsideEveryGuardZoneHasNoFollowUp)
{
    record(125, 97, 100);
    EXPECT_EQ(journal(QStringLiteral("EVENT")), QStringList{"125"});
}

namespace {

// The monitor's side of the link, written from the wire layout: 25-byte
// requests, 892-byte event records, CRC-8 from byte 5 to 4 before the end,
// then the end mark 13.
QByteArray wireRequest(int32_t lastHeld, bool goodSeal = true)
{
    QByteArray bytes(25, '\0');
    bytes[0] = 2;
    for (int i = 0; i < 4; ++i)
        bytes[1 + i] = char(uint32_t(lastHeld) >> (8 * i));
    int crc = 0;
    for (int i = 5; i <= 20; ++i)
        crc = CRC8(uint8_t(bytes[i]), crc);
    bytes[21] = char(goodSeal ? crc : crc ^ 0x5A);
    bytes[23] = 13;
    return bytes;
}

int32_t wireInt(const QByteArray &bytes, int offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    return int32_t(value);
}

QByteArray wireShortString(const QByteArray &bytes, int offset)
{
    return bytes.mid(offset + 1, uint8_t(bytes[offset]));
}

// Sends one request and collects what comes back within the time given.
QByteArray exchange(QTcpSocket &client, const QByteArray &request, int expected, int timeoutMs = 3000)
{
    client.write(request);
    client.flush();
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (answer.size() < expected && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        client.waitForReadyRead(5);
        answer += client.readAll();
    }
    return answer;
}

} // namespace

// Events of one moment (a backlog read back alike) go to free moments in
// the journal; the monitors' record and the EVIN row of each carry its
// journal row's moment, so that the monitor tells them apart.
TEST_F(EventRecorderTest, EventsOfOneMomentReachTheMonitorsAtTheirJournalMoments)
{
    MonitorServer socket;
    ASSERT_TRUE(socket.listen(0));
    recorder.SetMonitorServer(&socket);
    for (int i = 0; i < 3; ++i)
        recorder.RecordEvent(keyEvent(100, 108, PlainKey, now()));
    const QStringList moments = journal(QStringLiteral("D, T"));
    ASSERT_EQ(moments.size(), 3);
    EXPECT_EQ(QSet<QString>(moments.begin(), moments.end()).size(), 3);
    QStringList kept;
    for (const TEventData &record : socket.VistorEvents())
        kept << QStringLiteral("%1|%2").arg(record.D).arg(record.T);
    EXPECT_EQ(kept, moments);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT D, T FROM EVIN ORDER BY ID")), moments);
}

TEST_F(EventRecorderTest, AMonitorClientReceivesTheRecordedEvent)
{
    MonitorServer socket;
    ASSERT_TRUE(socket.listen(0));
    recorder.SetMonitorServer(&socket);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, socket.port());
    ASSERT_TRUE(waitUntil([&] { return socket.connectionCount() == 1; }));

    const QByteArray echo = exchange(client, wireRequest(0x7FFFFFFF), 25);
    ASSERT_EQ(echo.size(), 25);
    EXPECT_EQ(wireInt(echo, 1), -1) << "nothing recorded yet";

    recorder.RecordEvent(keyEvent(100, 108, PlainKey));
    const QByteArray record = exchange(client, wireRequest(-1), 892);
    ASSERT_EQ(record.size(), 892);
    EXPECT_EQ(record[0], char(1));
    EXPECT_EQ(wireInt(record, 1), 0) << "its number";
    EXPECT_EQ(wireInt(record, 33), 100) << "Event";
    EXPECT_EQ(wireInt(record, 41), 100) << "PObject";
    EXPECT_EQ(wireInt(record, 45), 1) << "PKey";
    EXPECT_EQ(wireShortString(record, 228), QByteArray("Door 1"));
    EXPECT_EQ(wireShortString(record, 354), QByteArray("Petrova"));
    int crc = 0;
    for (int i = 5; i <= 887; ++i)
        crc = CRC8(uint8_t(record[i]), crc);
    EXPECT_EQ(uint8_t(record[888]), uint8_t(crc));
    EXPECT_EQ(record[890], char(13));

    // A request with a broken seal gets no answer.
    EXPECT_TRUE(exchange(client, wireRequest(-1, false), 1, 300).isEmpty());
}

TEST_F(EventRecorderTest, AMonitorOfAComputerNotInTheSiteIsTurnedAway)
{
    db.run({QStringLiteral("UPDATE COMPS SET NAME='elsewhere'")});
    model.Lists.Load(db.db());
    MonitorServer socket;
    ASSERT_TRUE(socket.listen(0));
    recorder.SetMonitorServer(&socket);
    int refused = 0;
    QObject::connect(&socket, &MonitorServer::peerRefused, [&] { ++refused; });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, socket.port());
    ASSERT_TRUE(waitUntil([&] { return refused == 1; }));
    EXPECT_EQ(socket.connectionCount(), 0);
    EXPECT_TRUE(exchange(client, wireRequest(0x7FFFFFFF), 1, 300).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
}
