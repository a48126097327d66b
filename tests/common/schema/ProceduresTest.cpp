// The stored procedures that programs call: the panel key tables, the change
// counters, the state store and the queue clean-up.
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// Keys: 1..3 plain (type 0), 4 of type 2, 5 barred from panel 1 by KUSES,
// 6 a control point key of the portable reader (USE 4), 7 without a number
// (numberless keys are unique per type, and the row 0 is one of type 0).
const QStringList keySetup = {
    "INSERT INTO KEYS (K, KTYPE) VALUES (300, 0)",
    "INSERT INTO KEYS (K, KTYPE) VALUES (100, 0)",
    "INSERT INTO KEYS (K, KTYPE, USE) VALUES (200, 0, 1)",
    "INSERT INTO KEYS (K, KTYPE) VALUES (150, 2)",
    "INSERT INTO KEYS (K, KTYPE, KUSES) VALUES (50, 0, ' 7  1 ')",
    "INSERT INTO KEYS (K, KTYPE, USE) VALUES (60, 0, 4)",
    "INSERT INTO KEYS (K, KTYPE) VALUES (NULL, 2)",
};

// One call of the procedure with the rows it must leave for panel 1. The call is complete SQL
// text, so a case can vary any argument, including NULL.
struct PanelKeysCase
{
    const char *name;
    QString call;
    QStringList keys; // PKEY|K|N in the order of N
};

void PrintTo(const PanelKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

class CreatePanelKeys : public ::testing::TestWithParam<PanelKeysCase>
{
};

// The keys are inserted into a fresh database in the order of keySetup, so their ids run from 1
// and the expected rows can name them.
TEST_P(CreatePanelKeys, FillsThePanelsKeyTable)
{
    TemplateDatabase db;
    db.run(keySetup);
    db.run({GetParam().call});
    EXPECT_EQ(db.rows("SELECT PKEY, K, N FROM PKEYS WHERE PPANEL = 1 ORDER BY N"), GetParam().keys);
}

// N counts from 0 in the order of the key number K: keys 2, 3 and 1 hold 100, 200 and 300 and so
// get 0, 1 and 2. The second argument is looked up in KUSES with its spaces, so ' 1 ' bars key 5
// while ' 2 ' lets it in as the first, with K 50. The third lists the key types as digits, NULL
// taking any type, and the fourth limits the call to one key id.
INSTANTIATE_TEST_SUITE_P(
    Procedures, CreatePanelKeys,
    ::testing::Values(
        PanelKeysCase{"type0", "EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', '0', NULL)", {"2|100|0", "3|200|1", "1|300|2"}},
        PanelKeysCase{"types0and2", "EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', '02', NULL)",
                      {"2|100|0", "4|150|1", "3|200|2", "1|300|3"}},
        PanelKeysCase{"anyType", "EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', NULL, NULL)",
                      {"2|100|0", "4|150|1", "3|200|2", "1|300|3"}},
        PanelKeysCase{"otherPanelSeesBarredKey", "EXECUTE PROCEDURE CreatePanelKeys(1, ' 2 ', '0', NULL)",
                      {"5|50|0", "2|100|1", "3|200|2", "1|300|3"}},
        PanelKeysCase{"oneKeyOnly", "EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', '0', 3)", {"3|200|0"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CreatePanelKeys, ForOneKeyReplacesOnlyThatKeysRow)
{
    TemplateDatabase db;
    db.run(keySetup);
    db.run({"EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', '0', NULL)",
            "EXECUTE PROCEDURE CreatePanelKeys(2, ' 2 ', '0', NULL)",
            "EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', '0', 1)"});
    // After the full call key 1 stood at N 2. The call for it alone counts from 0 again, so it now
    // shares N 0 with key 2, and the rows of keys 2 and 3 are not renumbered.
    EXPECT_EQ(db.rows("SELECT PKEY, N FROM PKEYS WHERE PPANEL = 1 ORDER BY PKEY"),
              (QStringList{"1|0", "2|0", "3|1"}));
    // Panel 2 was filled with ' 2 ', which does not bar key 5, hence four rows; the later call for
    // panel 1 must leave them alone.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM PKEYS WHERE PPANEL = 2").toInt(), 4);
}

TEST(GetMaxPanelKey, FindsTheLargestMisplacedKey)
{
    TemplateDatabase db;
    db.run(keySetup);
    // The returned K is the id of a key, not its number: the first answer is 3, whose number is
    // 200. NULL means that the table agrees with the keys. The steps build on each other, so the
    // bar on key 2 is lifted before key 6 is tried, which leaves one difference at a time.
    const QString ask = "SELECT K FROM GetMaxPanelKey(1, ' 1 ', '0')";
    EXPECT_EQ(db.scalar(ask).toInt(), 3) << "usable keys missing from the table";
    db.run({"EXECUTE PROCEDURE CreatePanelKeys(1, ' 1 ', '0', NULL)"});
    EXPECT_TRUE(db.scalar(ask).isNull()) << "a current table";
    db.run({"UPDATE KEYS SET KUSES = ' 1 ' WHERE ID = 2"});
    EXPECT_EQ(db.scalar(ask).toInt(), 2) << "a key now barred but still in the table";
    db.run({"UPDATE KEYS SET KUSES = NULL WHERE ID = 2", "UPDATE KEYS SET USE = 0 WHERE ID = 6"});
    EXPECT_EQ(db.scalar(ask).toInt(), 6) << "a key that became usable";
}

TEST(RefreshTable, CountsPerTableAndCreatesMissingRows)
{
    TemplateDatabase db;
    // Reading R through the procedure also counts, so the same query gives 1 and then 2.
    EXPECT_EQ(db.scalar(" SELECT R FROM RefreshTable(10)").toInt(), 1);
    EXPECT_EQ(db.scalar(" SELECT R FROM RefreshTable(10)").toInt(), 2);
    db.run({"EXECUTE PROCEDURE RefreshTable(52)"});
    EXPECT_EQ(db.rows("SELECT ID, R FROM REFRESH ORDER BY ID"), (QStringList{"10|2", "52|1"}));
    EXPECT_ANY_THROW(db.run({"INSERT INTO REFRESH (ID, R) VALUES (10, 5)"})) << "one row per table";
}

TEST(ClearEv, EmptiesTheQueuesAndRestartsTheirIds)
{
    TemplateDatabase db;
    // Two rows in EVOUT move its id past 1, so the row added after CLEAREV can have id 1 only if
    // the generator was reset as well.
    db.run({"INSERT INTO EVOUT (EVENT) VALUES (1)", "INSERT INTO EVOUT (EVENT) VALUES (2)",
            "INSERT INTO EVINFO (EVENT) VALUES (1)", "INSERT INTO EVIN (EVENT) VALUES (1)",
            "INSERT INTO EVENTS (D, T, EVENT) VALUES (1, 1, 5)", "EXECUTE PROCEDURE CLEAREV",
            "INSERT INTO EVOUT (EVENT) VALUES (3)", "INSERT INTO EVINFO (EVENT) VALUES (3)",
            "INSERT INTO EVIN (EVENT) VALUES (3)"});
    EXPECT_EQ(db.rows("SELECT ID, EVENT FROM EVOUT"), QStringList{"1|3"});
    EXPECT_EQ(db.rows("SELECT ID, EVENT FROM EVINFO"), QStringList{"1|3"});
    EXPECT_EQ(db.rows("SELECT ID, EVENT FROM EVIN"), QStringList{"1|3"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), 1) << "the journal stays";
}

// For type 5 the arguments are owner, type, zone entered, zone left, day and time. Owner 1 leaves
// zone 7 at 500: the row of 100 goes, the one of 900 is newer and stays, and zone 3 is not
// touched.
TEST(SaveObjectState, OwnerLeavingAZoneLosesOnlyOlderRowsOfThatZone)
{
    TemplateDatabase db;
    db.run({"INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (7, 1, 100, 1)",
            "INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (7, 1, 900, 1)",
            "INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (3, 1, 100, 1)",
            "EXECUTE PROCEDURE SaveObjectState(1, 5, 0, 7, 1, 500)"});
    EXPECT_EQ(db.rows("SELECT PAZONE, T FROM AZICARDS ORDER BY PAZONE, T"), (QStringList{"3|100", "7|900"}));
}

TEST(SaveObjectState, UsersAndTheirObjectsAreRegisteredOnce)
{
    TemplateDatabase db;
    db.run({"EXECUTE PROCEDURE SaveObjectState(-6, -6, 1, 2, 10, 20)",
            "EXECUTE PROCEDURE SaveObjectState(-6, -6, 1, 2, 10, 20)",
            // the reader chosen for scanning: a new choice at the same moment replaces the old
            "EXECUTE PROCEDURE SaveObjectState(-11, -50, 1, 2, 10, 20)",
            "EXECUTE PROCEDURE SaveObjectState(-12, -50, 1, 2, 10, 20)",
            "EXECUTE PROCEDURE SaveObjectState(0, 3, 1, 2, 10, 20)"});
    // For these objects the third and fourth arguments are the user and the computer. The repeated
    // -6 leaves one row, -12 has taken the place of -11 under type -50, and object 0 of type 3 is
    // stored as well.
    EXPECT_EQ(db.rows("SELECT PUSER, PCOMPUTER, POBJECT, OBJECTTYPE FROM OUSERS ORDER BY OBJECTTYPE, POBJECT"),
              (QStringList{"1|2|-12|-50", "1|2|-6|-6", "1|2|0|3"}));
    EXPECT_EQ(db.rows("SELECT D, T, EVENT, COMMENTTYPE FROM GetObjectState(-6, -6)"), QStringList{"10|20|1|2"});
}

TEST(GetObjectState, ListsTheOwnersInsideAZoneAndAnObjectsState)
{
    TemplateDatabase db;
    // Owner 2 is saved first but entered later, so the zone's list shows owner 1 at 100 ahead of
    // owner 2 at 300. The second state of object 9 has time 50, older than the stored 100, and is
    // ignored.
    db.run({"EXECUTE PROCEDURE SaveObjectState(2, 5, 4, 0, 1, 300)",
            "EXECUTE PROCEDURE SaveObjectState(1, 5, 4, 0, 1, 100)",
            "EXECUTE PROCEDURE SaveObjectState(9, 1, 100, 12, 1, 100)",
            "EXECUTE PROCEDURE SaveObjectState(9, 1, 101, 13, 1, 50)"});
    // For a zone, EVENT carries the owner and COMMENTTYPE the zone, unlike the plain object state
    // below.
    EXPECT_EQ(db.rows("SELECT D, T, EVENT, COMMENTTYPE FROM GetObjectState(4, 5)"),
              (QStringList{"1|100|1|4", "1|300|2|4"}));
    EXPECT_EQ(db.rows("SELECT D, T, EVENT, COMMENTTYPE FROM GetObjectState(9, 1)"), QStringList{"1|100|100|12"});
}

} // namespace
