// The children of a group setting, and the start moment the reports carry.
#include "ChildServer.h"
#include "ParentReports.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

TEST(ChildServer, PortOfAControllerInAGroupText)
{
    // Zero stands for no port, so an entry without digits or with port 0 gives the same answer as
    // a controller the text never names. The match is on the whole number before the slash.
    const struct { const char *params; int controller; int port; } cases[] = {
        {" 5/3 7/1 ", 5, 3},
        {" 5/3 7/1 ", 7, 1},
        {" 15/3 7/1 ", 5, 0},   // 15 is not 5
        {" 5/3 7/1 ", 3, 0},    // a port number is no controller
        {" 5/12x ", 5, 12},     // up to the first non-digit
        {" 5/ 7/1 ", 5, 0},
        {" 5/0 ", 5, 0},
        {"", 5, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GroupPort(QString::fromLatin1(c.params), c.controller), c.port) << c.params << " " << c.controller;
}

TEST(ChildServer, GroupChildrenAreTheControllersWithAPortInTheirOrder)
{
    // The result follows the controller list, not the text: 7 comes first in the text but second
    // here. Controller 6 has no entry and 9 has port 0, so neither becomes a child.
    const auto children = GroupChildren(QStringLiteral(" 7/1 5/3 9/0 "), {5, 6, 7, 9});
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].ControllerID, 5);
    EXPECT_EQ(children[0].Port, 3);
    EXPECT_EQ(children[1].ControllerID, 7);
    EXPECT_EQ(children[1].Port, 1);
    EXPECT_FALSE(children[0].Process);
    EXPECT_FALSE(children[0].LastReport) << "a new child is due at once";
}

TEST(ChildServer, ReadsTheGroupOverTheControllersAServerServes)
{
    TemplateDatabase db;
    // The names sort against the IDs, so an order by ID would fail the test. Controller 3, of type
    // 12, must be left out although the group gives it port 5, and controller 4 because the group
    // does not name it.
    db.run({QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'B door', 2)"),
            QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'A gate', 0)"),
            QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Cameras', 12)"),
            QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (4, 'Idle', 0)"),
            QStringLiteral("INSERT INTO WPARAMS (ID, APPLICATION, NAME, PARAMS) VALUES (8, 4, 'Group', ' 1/4 2/2 3/5 ')")});
    const auto children = ReadGroupChildren(db.db(), 8);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].ControllerID, 2) << "in the order of the controller list (by name)";
    EXPECT_EQ(children[1].ControllerID, 1);
    EXPECT_EQ(children[1].Port, 4);
    EXPECT_TRUE(ReadGroupChildren(db.db(), 99).empty());
}

TEST(ParentReports, StartMomentIsADayCountSince1899)
{
    // Day 0 is midnight of 30 December 1899, so noon of the next day is 1.5.
    const QDateTime moment(QDate(1899, 12, 31), QTime(12, 0));
    const QByteArray data = EncodeReportMoment(moment);
    EXPECT_EQ(data.toHex(), QByteArray("000000000000f83f")) << "1.5 as a little-endian double";
    EXPECT_EQ(DecodeReportMoment(data), moment);

    // The day count is about 46110 here, where a double still resolves less than a microsecond, so
    // the 250 ms must survive the round trip.
    const QDateTime now(QDate(2026, 3, 29), QTime(23, 30, 15, 250)); // a daylight-saving day
    EXPECT_EQ(DecodeReportMoment(EncodeReportMoment(now)), now);
    // One byte short of a double gives an invalid moment.
    EXPECT_FALSE(DecodeReportMoment(QByteArray(7, '\0')).isValid());
    EXPECT_FALSE(DecodeReportMoment(QByteArray::fromHex("000000000000f8ff")).isValid()) << "not a number";
}
