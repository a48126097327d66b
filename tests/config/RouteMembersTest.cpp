// What the route wizard stores: member texts, the duplicate check, the
// rewrite of a route in one transaction and the route from a portable
// reader's last round, on a real database.
#include "RouteMembers.h"

#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own database object
// and the rows of SetUp, and nothing a test saves reaches the next one.
class RouteMembersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The groups are inserted without ids; the members and the tests count on them becoming 1
        // and 2, and on the next one becoming 3. Route 1 visits key 7 twice, and its first member
        // has neither time nor tolerance. The member of route 2 has N = 4, so N need not start at
        // 1.
        db.run({"INSERT INTO OGROUPS (NAME, RES1) VALUES ('Обход этажа', 1)",
                "INSERT INTO OGROUPS (NAME, RES1) VALUES ('Обход склада', 1)",
                "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, RES3, RES4) VALUES (1, 7, 1, 30, NULL, NULL)",
                "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, RES3, RES4) VALUES (1, 8, 2, 30, 60000, 5000)",
                "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, RES3, RES4) VALUES (1, 7, 3, 30, 60000, 5000)",
                "INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE) VALUES (2, 9, 4, 30)"});
        for (int key : {11, 12, 13})
            db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME, USE) VALUES (%1, %1, 'Точка %1', 4)").arg(key)});
    }
    // Gives one string per member with the columns joined by '|' and NULL spelled "null", in the
    // order of N, so that a whole route is compared at once.
    QStringList members(int route)
    {
        return db.rows(QStringLiteral("SELECT POBJECT, N, RES3, RES4 FROM OGOBJS WHERE POGROUP = %1 ORDER BY N").arg(route));
    }
    // A journal row of the portable reader (panel 5): day, ms after midnight.
    QString event(int day, int ms, int comment, int key = 0)
    {
        // Application, event and panel are the same in every row; only COMMENTTYPE tells a read of
        // the reader from a touched point. A key of 0 is written as NULL.
        return QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT, PKEY, COMMENTTYPE) "
                              "VALUES (%1, %2, 3, 1, 5, %3, %4)")
            .arg(day).arg(ms).arg(key ? QString::number(key) : QStringLiteral("NULL")).arg(comment);
    }

    TemplateDatabase db;
};

TEST_F(RouteMembersTest, MemberTextsFindTheRouteThatStoresThem)
{
    const TPathesList list = ReadPathesList(db.db(), 1);
    // A member reads key/N/type/RES3/RES4, and a NULL in the last two columns appears as 0.
    EXPECT_EQ(list.membersOf(1), QStringLiteral(" 7/1/30/0/0 8/2/30/60000/5000 7/3/30/60000/5000 "));
    EXPECT_EQ(list.membersOf(2), QStringLiteral(" 9/4/30/0/0 "));
    EXPECT_EQ(list.duration, 60000) << "the last member with a value wins";
    EXPECT_EQ(list.tolerance, 5000);
    EXPECT_EQ(list.routeWith(list.membersOf(1)), 1);
    EXPECT_EQ(list.routeWith(RouteMemberText({{9, 1, 0, 0}})), 0) << "N is part of the member text";
    EXPECT_EQ(RouteMemberKeys(list.membersOf(1)), (QList<int>{7, 8, 7}));
    // Key 7 stands first and third, and the first place is returned, counted from 1; 0 means the
    // key is not in the route.
    EXPECT_EQ(RouteMemberPosition(list.membersOf(1), 7), 1);
    EXPECT_EQ(RouteMemberPosition(list.membersOf(1), 9), 0);
}

TEST_F(RouteMembersTest, SavingRewritesTheRouteOrAppendsANewOne)
{
    // The members are numbered anew without a gap: key 9 is third in the list but gets N = 2,
    // because the 0 before it is dropped.
    EXPECT_EQ(SaveRoute(db.db(), {.route = 1, .keys = {8, 0, 9}, .duration = 30000}), 1);
    EXPECT_EQ(members(1), (QStringList{"8|1|30000|null", "9|2|30000|null"})) << "a key of 0 is skipped, tolerance 0 is null";
    EXPECT_EQ(SaveRoute(db.db(), {.route = 99, .keys = {8}}), 0) << "a route gone meanwhile is not recreated";
    // The new id is returned and also appended to the name, so "Новый" is stored as "Новый 3".
    const int appended = SaveRoute(db.db(), {.append = true, .keys = {7}, .newName = "Новый"});
    EXPECT_EQ(appended, 3);
    EXPECT_EQ(db.rows("SELECT NAME, RES1 FROM OGROUPS WHERE ID = 3"), QStringList{"Новый 3|1"});
    EXPECT_EQ(members(appended), QStringList{"7|1|null|null"});
}

TEST_F(RouteMembersTest, AFailingSaveLeavesTheRouteAsItWas)
{
    // The trigger refuses only key 666, which lets a save fail in the middle: key 8 comes before
    // it in the list, and the old members must still be there afterwards.
    db.run({"CREATE EXCEPTION E_REFUSED 'refused'",
            "CREATE TRIGGER REFUSE_POINT FOR OGOBJS BEFORE INSERT AS BEGIN "
            "IF (NEW.POBJECT = 666) THEN EXCEPTION E_REFUSED; END"});
    const QStringList before = members(1);
    EXPECT_ANY_THROW(SaveRoute(db.db(), {.route = 1, .keys = {8, 666}}));
    EXPECT_EQ(members(1), before);
    EXPECT_ANY_THROW(SaveRoute(db.db(), {.append = true, .keys = {666}, .newName = "Новый"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OGROUPS").toInt(), 2) << "no empty route is left behind";
}

TEST_F(RouteMembersTest, TheLastRoundBecomesTheRouteWithWholeSecondsBetweenTouches)
{
    const int day = 739951;
    // The last read is at 9:00 of the day itself. Key 13 was touched after the older read but
    // before this one, so it must stay out. The gaps of 299600 and 300400 ms both round to 300000,
    // and the route's own RES3 holds their sum in seconds, 600.
    db.run({event(day, 9 * 3600000, CommentReadEvents), event(day - 1, 8 * 3600000, CommentReadEvents),
            event(day, 10 * 3600000, CommentPointTouched, 11),
            event(day, 10 * 3600000 + 299600, CommentPointTouched, 12),
            event(day, 10 * 3600000 + 600000, CommentPointTouched, 11),
            event(day - 1, 10 * 3600000, CommentPointTouched, 13)}); // before the last read
    ASSERT_TRUE(CreateRouteFromRound(db.db(), {.route = 1, .panel = 5, .tolerance = 2000}));
    EXPECT_EQ(members(1), (QStringList{"11|1|null|2000", "12|2|300000|2000", "11|3|300000|2000"}));
    EXPECT_EQ(db.scalar("SELECT RES3 FROM OGROUPS WHERE ID = 1").toInt(), 600);

    // Leaving the times out also drops the tolerance, though 2000 is passed, and clears the total
    // of the route.
    ASSERT_TRUE(CreateRouteFromRound(db.db(), {.route = 2, .panel = 5, .withTimes = false, .tolerance = 2000}));
    EXPECT_EQ(members(2), (QStringList{"11|1|null|null", "12|2|null|null", "11|3|null|null"})) << "without times nothing is timed";
    EXPECT_TRUE(db.scalar("SELECT RES3 FROM OGROUPS WHERE ID = 2").isNull());
}

TEST_F(RouteMembersTest, ARoundOverMidnightCountsFullDays)
{
    const int day = 739951;
    // From 23:59 to 00:01 is 120000 ms, which the times of day alone would make negative, so the
    // day has to count. The next touch comes at the same time one day later and gives 86400000.
    db.run({event(day, 23 * 3600000, CommentReadEvents), event(day, 23 * 3600000 + 3540000, CommentPointTouched, 11),
            event(day + 1, 60000, CommentPointTouched, 12), event(day + 2, 60000, CommentPointTouched, 13)});
    ASSERT_TRUE(CreateRouteFromRound(db.db(), {.route = 1, .panel = 5}));
    EXPECT_EQ(members(1), (QStringList{"11|1|null|null", "12|2|120000|null", "13|3|86400000|null"}));
    EXPECT_EQ(db.scalar("SELECT RES3 FROM OGROUPS WHERE ID = 1").toInt(), 120 + 86400);
}

TEST_F(RouteMembersTest, WithoutAReadOfTheReaderNothingChanges)
{
    const QStringList before = members(1);
    db.run({event(739951, 3600000, CommentPointTouched, 11)});
    EXPECT_FALSE(CreateRouteFromRound(db.db(), {.route = 1, .panel = 5}));
    // This read lies before the touch already stored, so there is now a round to take; the second
    // call fails only because route 99 does not exist.
    db.run({event(739951, 0, CommentReadEvents)});
    EXPECT_FALSE(CreateRouteFromRound(db.db(), {.route = 99, .panel = 5}));
    EXPECT_EQ(members(1), before);
}

} // namespace
