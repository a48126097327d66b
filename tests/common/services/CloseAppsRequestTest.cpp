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
const QDateTime readerStart = GetDateTime(739951, 36000000);
constexpr int admin = 1, guest = 2;

void seed(TemplateDatabase &db)
{
    const int users = GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_USERS"));
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Admins', ' %1/0/2 ')").arg(users),
            QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Guests', ' %1/0/1 ')").arg(users),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'admin', 1)"),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'guest', 2)"),
            QStringLiteral("INSERT INTO EVENTS (D, T, PUSER, APPLICATION, EVENT) VALUES (739951, 28800000, 1, 4, 3)"),
            QStringLiteral("INSERT INTO EVENTS (D, T, PUSER, APPLICATION, EVENT) VALUES (739951, 32400000, 2, 4, 3)")});
}

} // namespace

TEST(CloseAppsRequest, RowValuesOfTheWriter)
{
    const TCloseAppsRow self = MakeCloseAppsRow(-1, true, admin, adminStart);
    EXPECT_EQ(self.delayMs, -1);
    EXPECT_EQ(self.info, admin);
    EXPECT_EQ(self.misc, -1);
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
    const Case cases[] = {
        {MakeCloseAppsRow(-1, true, admin, adminStart), adminStart, true, true, "the writer closes too"},
        {MakeCloseAppsRow(0, false, admin, adminStart), adminStart, true, false, "the writer's own row"},
        {MakeCloseAppsRow(0, false, admin, adminStart), readerStart, true, true, "another configurator"},
        {MakeCloseAppsRow(0, false, admin, adminStart), adminStart, false, true, "a program that never writes"},
        {MakeCloseAppsRow(-1, true, guest, guestStart), readerStart, true, false, "state 1 grants nothing"},
        {MakeCloseAppsRow(-1, false, guest, guestStart), readerStart, false, false, "the guest found by its start"},
        {MakeCloseAppsRow(-1, false, admin, readerStart), adminStart, false, false, "no start row: writer unknown"},
        {TCloseAppsRow{-1, 0, 0}, readerStart, false, false, "a row written by hand"},
        {TCloseAppsRow{-1, 99, -1}, readerStart, false, false, "no such user"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MustObeyCloseApps(db.db(), c.row, c.ownStart, c.canWrite), c.obey) << c.why;

    db.run({QStringLiteral("UPDATE RTYPES SET RIGHTS=' ' WHERE ID=1")});
    EXPECT_TRUE(MustObeyCloseApps(db.db(), MakeCloseAppsRow(-1, true, guest, guestStart), readerStart, false))
        << "while no right type holds the right, every operator may ask";
}
