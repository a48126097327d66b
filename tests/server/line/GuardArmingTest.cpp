// A guard zone armed at a guard panel's keypad by a user who first keyed in
// a user number: the panel reports the user (no journal row), the Server asks
// the guard panel for the number behind the record, finds the key of that
// guard user, and the arming that follows is journaled with that key and
// card, in EVIN and on the monitor socket, followed by the guard zone's row.
#include "CoreFixture.h"
#include "GuardSite.h"
#include "MonitorLink.h"

using namespace gardix::testing;

namespace {

using namespace guard_site;

using GuardArmingTest = CoreFixture;

TEST_F(GuardArmingTest, ArmingByAUserNumberCarriesTheUsersKey)
{
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-30);
    EmulatorTrace trace;
    // Guard panel 0 holds user 1234 in its third record.
    startEmulator(trace.with({"--guard-users", "1:0:FFFFFFFFFFFFFFFF1234FFFF", "--event",
                              "1:" + GuardEvent(moment, 0x8000 | UserRecord), "--event",
                              "1:" + GuardEvent(moment.addSecs(2), 0x9000 | ZoneNumber)}));
    gardix::link::MonitorLink monitor;
    std::vector<gardix::link::TEventData> received;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) { received.push_back(record); });
    startCore(GuardRows);
    monitor.AddServerSocket(QStringLiteral("127.0.0.1"), monitorPort);
    monitor.setMonitoring(true);

    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 139")) == 1; }));
    // The user's record was asked for: guard panel 0, record 2 (four bytes each).
    const std::vector<std::string> requests = shownRequests(trace.requests());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "T 43 000008"), requests.end());

    // Identifying the user writes no row; the arming names the keypad, the
    // user's key and card and the zone number; the guard zone follows.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PKEY, PCARD, PAZONEIN, PAZONEOUT, COMMENT "
                                     "FROM EVENTS ORDER BY D, T")),
              QStringList({QStringLiteral("122|129|%1|1|1|0|0|3").arg(KeypadId),
                           QStringLiteral("139|null|%1|1|1|0|0|null").arg(GuardZoneId)}));
    const QDateTime armed =
        GetDateTime(db.scalar(QStringLiteral("SELECT D FROM EVENTS WHERE EVENT = 122")).toInt(),
                    db.scalar(QStringLiteral("SELECT T FROM EVENTS WHERE EVENT = 122")).toInt());
    EXPECT_LE(std::abs(armed.secsTo(moment.addSecs(2))), 1) << "the journal keeps the panel's moment";
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, MISC FROM EVIN ORDER BY ID")),
              QStringList({QStringLiteral("122|129"), QStringLiteral("139|0")}));

    ASSERT_TRUE(waitFor([&] {
        return std::count_if(received.begin(), received.end(), [](const auto &r) { return r.Event == 122 || r.Event == 139; })
               == 2;
    }));
    for (const auto &record : received) {
        if (record.Event == 122) {
            EXPECT_EQ(int(record.PObject), KeypadId);
            EXPECT_EQ(record.LObject.text(), QStringLiteral("Keypad"));
            EXPECT_EQ(int(record.PKey), 1);
            EXPECT_EQ(int(record.PCard), 1);
            EXPECT_EQ(int(record.CommentType), 129);
            EXPECT_EQ(record.Comment.text(), QStringLiteral("3"));
            EXPECT_EQ(int(record.PAZoneIn), 0);
        } else if (record.Event == 139) {
            EXPECT_EQ(int(record.PObject), GuardZoneId);
            EXPECT_EQ(int(record.PKey), 1);
            EXPECT_EQ(int(record.PCard), 1);
        }
    }
}

} // namespace
