// A guard zone armed at a guard panel's keypad by a user who first keyed in
// a user number: the panel reports the user (no journal row), the Server asks
// the guard panel for the number behind the record, finds the key of that
// guard user, and the arming that follows is journaled with that key and
// card, in EVIN and on the monitor socket, followed by the guard zone's row.
#include "CoreFixture.h"
#include "MonitorLink.h"

using namespace gardix::testing;

namespace {

constexpr int GuardZoneId = 1, LoopId = 102, KeypadId = 103, ZoneNumber = 3, UserRecord = 2;

// An event of a guard panel behind a type-0 panel: the code's high byte and
// the record byte (the user record or the zone number) as the panel stores them.
std::string GuardEvent(const QDateTime &moment, int code)
{
    return OlderEvent(moment, 15, 0, (code >> 8) | (code & 0xFF) << 8);
}

// Guard child 'Guard' (number 0) behind the panel: its loop 'Window' in guard
// zone 'Store', which its keypad arms as zone number 3; the site's key is
// guard user 1234 at every keypad.
const QStringList GuardRows{
    QStringLiteral("INSERT INTO GLEVELS (ID, NAME) VALUES (2, 'Every keypad')"),
    QStringLiteral("UPDATE CKEYS SET PGLEVEL=2, PAR3=1234"),
    QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (11, 1, 'Guard', 8, 1, 10)"),
    QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 11, 'Window', 5, 3)").arg(LoopId),
    QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (%1, 11, 'Keypad', 6, 0)").arg(KeypadId),
    QStringLiteral("INSERT INTO GZONES (ID, NAME) VALUES (%1, 'Store')").arg(GuardZoneId),
    QStringLiteral("INSERT INTO GZDEVS (PDEVICE, PGZONE) VALUES (%1, %2)").arg(LoopId).arg(GuardZoneId),
    QStringLiteral("INSERT INTO GLDEVS (PGLEVEL, PDEVICE, PGZONE, PAR2) VALUES (2, %1, %2, %3)")
        .arg(KeypadId)
        .arg(GuardZoneId)
        .arg(ZoneNumber),
};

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
