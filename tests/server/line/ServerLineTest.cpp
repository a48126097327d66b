// The road of a controller event through the Server's core: the emulator's
// record fetched over TCP, decoded, journaled with its key, card and zones,
// written to EVIN and served to a monitor over the socket; the line lost and
// found again; the panel's clock set.
#include "CoreFixture.h"
#include "MonitorLink.h"

using namespace gardix::testing;

namespace {

using ServerLineTest = CoreFixture;

// A granted card: the journal row names the reader, the key, the card and
// the zone entered; EVIN and a monitor on the socket get the same event.
TEST_F(ServerLineTest, GrantedCardReachesJournalEvinAndMonitor)
{
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-5);
    startEmulator({"--event", "1:" + OlderEvent(moment, 0, 0, 0)});
    startCore();
    gardix::link::MonitorLink monitor;
    std::vector<gardix::link::TEventData> received;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) { received.push_back(record); });
    monitor.AddServerSocket(QStringLiteral("127.0.0.1"), monitorPort);
    monitor.setMonitoring(true);

    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 100")) == 1; }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT POBJECT, PKEY, PCARD, PAZONEIN, PAZONEOUT, COMMENTTYPE FROM EVENTS "
                                     "WHERE EVENT = 100")),
              QStringList({"100|1|1|1|0|70"}));
    const QDateTime journaled =
        GetDateTime(db.scalar(QStringLiteral("SELECT D FROM EVENTS WHERE EVENT = 100")).toInt(),
                    db.scalar(QStringLiteral("SELECT T FROM EVENTS WHERE EVENT = 100")).toInt());
    EXPECT_LE(std::abs(journaled.secsTo(moment)), 1) << "the journal keeps the controller's moment";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT = 100")).toInt(), 1);

    ASSERT_TRUE(waitFor([&] {
        for (const auto &record : received)
            if (record.Event == 100)
                return true;
        return false;
    }));
    for (const auto &record : received)
        if (record.Event == 100) {
            EXPECT_EQ(int(record.PObject), 100);
            EXPECT_EQ(int(record.PCard), 1);
            EXPECT_EQ(int(record.PAZoneIn), 1);
            EXPECT_EQ(record.LObject.text(), QStringLiteral("Door 1"));
        }
}

// An unknown key and a refused one at the same reader.
TEST_F(ServerLineTest, UnknownAndRefusedKeys)
{
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-20);
    startEmulator({"--event", "1:" + OlderEvent(moment, 8, 0, 0), "--event",
                   "1:" + OlderEvent(moment.addSecs(5), 5, 0, 0)});
    startCore();
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 101")) == 2; }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT POBJECT, PKEY, PCARD, COMMENTTYPE, PAZONEIN FROM EVENTS WHERE EVENT = 101 "
                                     "ORDER BY D, T")),
              QStringList({"100|0|0|88|0", "100|1|1|85|0"}));
}

// The emulator gone: the panel stops answering and is journaled so; back on
// the same port: the panel answers again and is initialised anew.
TEST_F(ServerLineTest, LineLostAndFoundAgain)
{
    startEmulator({});
    const int port = emulator->tcpPort();
    startCore();
    ASSERT_TRUE(waitFor([&] { return !core->Line().NoLink(false) && core->Cycle().doGetSN > 0; }));
    emulator.reset();
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 51")) == 1; }));
    startEmulator({}, port);
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 52")) == 1; }));
    EXPECT_TRUE(waitFor([&] { return core->Model().Tree.PanelAt(1)->Active != 0; }));
}

// A panel clock a day behind is set and both moments are journaled.
TEST_F(ServerLineTest, ClockADayOffIsSetAndJournaled)
{
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1).addSecs(-60);
    startEmulator({"--clock", dayAgo.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()});
    startCore();
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 31")) == 1; }));
    EXPECT_EQ(count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 49 AND POBJECT = 10")), 1);
    const QDateTime old = GetDateTime(
        db.scalar(QStringLiteral("SELECT D FROM EVENTS WHERE EVENT = 90 AND COMMENTTYPE = 49")).toInt(),
        db.scalar(QStringLiteral("SELECT T FROM EVENTS WHERE EVENT = 90 AND COMMENTTYPE = 49")).toInt());
    EXPECT_LE(std::abs(old.secsTo(dayAgo)), 5) << "the first row stands at the panel's old time";
}

} // namespace
