/*
 * Checks who is obeyed when a row asks the running programs to close. A row names its writer
 * either by user number or by the moment the writer started, and in the second case the user is
 * found through the journal. The tests therefore write a journal row before the request they
 * judge, and the order of those rows decides whom a request belongs to.
 */
#include "CloseAppsRequest.h"

#include "CommonBridge.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// Day 739951 is 1 December 2026; the writers started at 08:00 and 09:00.
const QDateTime adminStart = GetDateTime(739951, 28800000);
const QDateTime guestStart = GetDateTime(739951, 32400000);
// 10:00, later than both writers and also later than the requests journaled below.
const QDateTime readerStart = GetDateTime(739951, 36000000);
constexpr int admin = 1, guest = 2;

// The last number of a right is its state: 2 for the administrators and 1 for the guests. The
// right's number is looked up by name, so the test does not depend on its value.
void seed(TemplateDatabase &db)
{
    const int users = GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_USERS"));
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Admins', ' %1/0/2 ')").arg(users),
            QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Guests', ' %1/0/1 ')").arg(users),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'admin', 1)"),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'guest', 2)")});
}

// The journal row a writer puts before its request (event 30, comment type
// 45); no writer here journals its start, as the database manager does not.
void journalRequest(TemplateDatabase &db, int user, int ms)
{
    db.run({QStringLiteral("INSERT INTO EVENTS (D, T, PUSER, APPLICATION, EVENT, COMMENTTYPE) "
                           "VALUES (739951, %1, %2, 13, 30, 45)")
                .arg(ms)
                .arg(user)});
}

} // namespace

TEST(CloseAppsRequest, RowValuesOfTheWriter)
{
    // A writer that closes too leaves its user number in info and -1 in misc, since nobody has to
    // recognise the row as his own later.
    const TCloseAppsRow self = MakeCloseAppsRow(-1, true, admin, adminStart);
    EXPECT_EQ(self.delayMs, -1);
    EXPECT_EQ(self.info, admin);
    EXPECT_EQ(self.misc, -1);
    // A writer that stays open leaves its start instead: day 739951 and 28800000 ms, which is 8
    // hours after midnight.
    const TCloseAppsRow stays = MakeCloseAppsRow(60000, false, admin, adminStart);
    EXPECT_EQ(stays.delayMs, 60000);
    EXPECT_EQ(stays.info, 739951);
    EXPECT_EQ(stays.misc, 28800000);
    EXPECT_TRUE(IsOwnCloseAppsRow(stays, adminStart));
    EXPECT_FALSE(IsOwnCloseAppsRow(stays, guestStart)) << "another instance started at another moment";
    EXPECT_FALSE(IsOwnCloseAppsRow(self, adminStart)) << "MISC -1 never matches";
}

TEST(CloseAppsRequest, ReadersObeyOnlyWritersWhoHoldTheRight)
{
    TemplateDatabase db;
    seed(db);
    struct Case {
        TCloseAppsRow row;
        QDateTime ownStart;
        bool canWrite;
        bool obey;
        const char *why;
    };
    EXPECT_FALSE(MustObeyCloseApps(db.db(), TCloseAppsRow{-1, 0, 0}, readerStart, false))
        << "a row written by hand while no request was journaled: writer unknown";
    // The administrator asked at 08:30:00.
    journalRequest(db, admin, 30600000);
    // The request stands at 08:30:00. A start at 08:30:00.400 is still matched to it, because the
    // fraction is not counted, while a start at 10:00 finds no request after it. A program's own
    // row is skipped only when that program can write such rows.
    const Case adminCases[] = {
        {MakeCloseAppsRow(-1, true, admin, adminStart), adminStart, true, true, "the writer closes too"},
        {MakeCloseAppsRow(0, false, admin, adminStart), adminStart, true, false, "the writer's own row"},
        {MakeCloseAppsRow(0, false, admin, adminStart), readerStart, true, true, "another configurator"},
        {MakeCloseAppsRow(0, false, admin, adminStart), adminStart, false, true, "a program that never writes"},
        {MakeCloseAppsRow(0, false, admin, adminStart.addMSecs(30600000 - 28800000 + 400)), readerStart, false, true,
         "journal rows keep whole seconds"},
        {MakeCloseAppsRow(-1, false, admin, readerStart), adminStart, false, false,
         "no request journaled since the writer's start: writer unknown"},
        {MakeCloseAppsRow(-1, true, guest, guestStart), readerStart, true, false, "state 1 grants nothing"},
        {TCloseAppsRow{-1, 99, -1}, readerStart, false, false, "no such user"},
    };
    for (const Case &c : adminCases)
        EXPECT_EQ(MustObeyCloseApps(db.db(), c.row, c.ownStart, c.canWrite), c.obey) << c.why;

    // The guest asks later: the newest request row names him, not the administrator.
    journalRequest(db, guest, 34200000);
    EXPECT_FALSE(MustObeyCloseApps(db.db(), MakeCloseAppsRow(-1, false, guest, guestStart), readerStart, false));

    // Only the administrators' right type is emptied; the guests keep state 1, which does not
    // count as holding the right.
    db.run({QStringLiteral("UPDATE RTYPES SET RIGHTS=' ' WHERE ID=1")});
    EXPECT_TRUE(MustObeyCloseApps(db.db(), MakeCloseAppsRow(-1, true, guest, guestStart), readerStart, false))
        << "while no right type holds the right, every operator may ask";
}
