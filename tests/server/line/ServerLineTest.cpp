// The road of a controller event through the Server's core: the emulator's
// record fetched over TCP, decoded, journaled with its key, card and zones,
// written to EVIN and served to a monitor over the socket; the line lost and
// found again; the panel's clock set.
#include "CoreFixture.h"
#include "MonitorLink.h"

#include <QElapsedTimer>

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

// A reader that waits for the door's input (PAR13 = 2, the input linked
// with a ten-second window): the input within the window confirms the
// passage (the grant itself is journaled as waiting, comment type 80 and
// no zones; 116 follows with the key, card and the reader's zones, in the
// journal, EVIN and on the socket); a passage whose window runs out unconfirmed is
// journaled as 114 with comment type 79 at the next event.
TEST_F(ServerLineTest, ConfirmationFlow)
{
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-60);
    startEmulator({"--event", "1:" + OlderEvent(moment, 0, 0, 0), "--event", "1:" + OlderInputEvent(moment.addSecs(3), 0),
                   "--event", "1:" + OlderEvent(moment.addSecs(20), 0, 0, 0), "--event",
                   "1:" + OlderEvent(moment.addSecs(40), 8, 0, 0)});
    gardix::link::MonitorLink monitor;
    std::vector<gardix::link::TEventData> received;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) { received.push_back(record); });
    startCore({QStringLiteral("UPDATE PDEVICES SET PAR13 = 2 WHERE ID = 100"),
               QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (101, 10, 'Door sensor', 2, 0)"),
               QStringLiteral("INSERT INTO PCCDEVS (PDEVICE, PCDEVICE, T) VALUES (100, 101, '00:00:10')")});
    monitor.AddServerSocket(QStringLiteral("127.0.0.1"), monitorPort);
    monitor.setMonitoring(true);

    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 114")) == 1; }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PKEY, PCARD, PAZONEIN FROM EVENTS "
                                     "WHERE EVENT IN (100, 114, 116) ORDER BY D, T")),
              QStringList({"100|80|100|1|1|0", "116|null|100|1|1|1", "100|80|100|1|1|0", "114|79|100|1|1|0"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT IN (114, 116)")).toInt(), 2);
    ASSERT_TRUE(waitFor([&] {
        return std::count_if(received.begin(), received.end(), [](const auto &r) { return r.Event == 116; }) == 1;
    }));
    for (const auto &record : received)
        if (record.Event == 116) {
            EXPECT_EQ(int(record.PObject), 100);
            EXPECT_EQ(int(record.PCard), 1);
            EXPECT_EQ(record.LObject.text(), QStringLiteral("Door 1"));
        }
}

// A barcode line on a serial port: each scanned line is judged by the key
// list at the line's reader: the known key (of no access level) is refused
// as such, an unknown number is refused with the number as the comment;
// both reach EVIN and the socket. The lines are scanned repeatedly, as
// the first ones may pass before the Server has found the line.
TEST_F(ServerLineTest, BarcodeLine)
{
    startSerialEmulator({"--line", "11", "--scan-interval", "400", "--scan", "4660", "--scan", "777", "--scan", "4660",
                         "--scan", "777", "--scan", "4660", "--scan", "777"});
    gardix::link::MonitorLink monitor;
    std::vector<gardix::link::TEventData> received;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) { received.push_back(record); });
    startCore({QStringLiteral("UPDATE CONTROLS SET CTYPE = 11")});
    monitor.AddServerSocket(QStringLiteral("127.0.0.1"), monitorPort);
    monitor.setMonitoring(true);

    const QString rows = QStringLiteral("SELECT DISTINCT EVENT, COMMENTTYPE, POBJECT, PKEY, PCARD, COMMENT FROM EVENTS");
    ASSERT_TRUE(waitFor([&] { return db.rows(rows).size() == 2; }));
    EXPECT_EQ(db.rows(rows), QStringList({"101|81|100|1|1|null", "101|88|100|0|0|777"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT = 101")).toInt(),
              count(QStringLiteral("EVENT = 101")));
    EXPECT_TRUE(waitFor([&] {
        return std::any_of(received.begin(), received.end(), [](const auto &r) { return r.Event == 101 && r.PCard == 1; });
    }));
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
    QElapsedTimer sinceSet;
    sinceSet.start();
    startEmulator({"--clock", dayAgo.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()});
    startCore();
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 31")) == 1; }));
    EXPECT_EQ(count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 49 AND POBJECT = 10")), 1);
    const QDateTime old = GetDateTime(
        db.scalar(QStringLiteral("SELECT D FROM EVENTS WHERE EVENT = 90 AND COMMENTTYPE = 49")).toInt(),
        db.scalar(QStringLiteral("SELECT T FROM EVENTS WHERE EVENT = 90 AND COMMENTTYPE = 49")).toInt());
    // The panel's clock went on from the old time while the server started.
    EXPECT_GE(dayAgo.secsTo(old), -1) << "the first row stands at the panel's old time";
    EXPECT_LE(dayAgo.secsTo(old), sinceSet.elapsed() / 1000 + 1) << "the first row stands at the panel's old time";
}

} // namespace
