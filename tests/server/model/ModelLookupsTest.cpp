// Lookups over reference lists and the controller tree.
#include "ModelLookups.h"

#include <gtest/gtest.h>

namespace {

// Builds an interval on whole hours; the flag goes to the first day only.
TTZInterval interval(int id, int from, int to, bool monday)
{
    TTZInterval i;
    i.ID = id;
    i.TFrom = QTime(from, 0);
    i.TTo = QTime(to, 0);
    i.Days[0] = monday;
    return i;
}

} // namespace

TEST(ModelLookups, TimeZoneIndexCountsOrdinaryZones)
{
    // Zones 1 and 2 are fixed, so 7, 9 and 12 are numbered from 1. The last of them and a zone
    // that is not found both give 3, so the result alone does not tell the two apart.
    const QList<int> zones{1, 2, 7, 9, 12};
    EXPECT_EQ(TZoneIndex(zones, 12), 3);
    EXPECT_EQ(TZoneIndex(zones, 7), 1);
    EXPECT_EQ(TZoneIndex(zones, 2), 3) << "a fixed zone gives the count";
    EXPECT_EQ(TZoneIndex(zones, 44), 3);
}

TEST(ModelLookups, EqualIntervalsShareTheirNumber)
{
    // Intervals 5 and 7 are equal but for their ID and share number 1. Interval 8 differs from
    // them only in its day flag and still gets a number of its own, 3. An unknown ID gives 4, one
    // past the three distinct intervals.
    const QList<TTZInterval> intervals{interval(5, 8, 17, true), interval(6, 9, 18, true), interval(7, 8, 17, true),
                                       interval(8, 8, 17, false)};
    EXPECT_EQ(TZIntervalIndex(intervals, 5), 1);
    EXPECT_EQ(TZIntervalIndex(intervals, 6), 2);
    EXPECT_EQ(TZIntervalIndex(intervals, 7), 1);
    EXPECT_EQ(TZIntervalIndex(intervals, 8), 3);
    EXPECT_EQ(TZIntervalIndex(intervals, 99), 4);
}

TEST(ModelLookups, ListsAndFixedLevels)
{
    const QList<TIDNameData> names{{3, QStringLiteral("Hall")}, {4, QStringLiteral("Store")}};
    EXPECT_EQ(GetListItemName(&names, 4), QStringLiteral("Store"));
    EXPECT_EQ(GetListItemName(&names, 5), QString());
    EXPECT_EQ(GetListItemName(nullptr, 4), QString());

    const QList<TALDevData> devices{{1, 10, 2, false}, {1, 11, 3, true}};
    ASSERT_NE(FindALDevice(devices, 1, 11), nullptr);
    EXPECT_EQ(FindALDevice(devices, 1, 11)->PTimeZone, 3);
    EXPECT_EQ(FindALDevice(devices, 2, 11), nullptr);

    EXPECT_TRUE(IsTZNever(1));
    EXPECT_FALSE(IsTZNever(2));
    EXPECT_TRUE(IsTZAlways(2));
    EXPECT_TRUE(IsALevelNone(0));
    EXPECT_TRUE(IsALevelAll(2));
    EXPECT_TRUE(IsGLevelAll(2));
}

TEST(ModelLookups, PortableReaderFoundBySerialNumber)
{
    TControllerTree tree;
    TParentPanel *panel = tree.PlacePanel(4);
    panel->ID = 40;
    // Parameters 11 and 12 hold the two words of the serial number that the search compares.
    panel->Params[11] = 0x01020304;
    panel->Params[12] = 77;
    TSN serial{};
    serial.SN_l[0] = 0x01020304;
    serial.SN_l[1] = 77;
    // ID 0 and -1 match no panel here, which leaves the serial number to decide.
    ASSERT_TRUE(FindPanel(tree, 0, -1, serial));
    EXPECT_EQ(tree.CurPanel, panel);
    serial.SN_l[1] = 78;
    EXPECT_FALSE(FindPanel(tree, 0, -1, serial));
    EXPECT_EQ(tree.CurPanel, nullptr);
    // The serial number is still the wrong one, so the ID alone finds the panel.
    EXPECT_TRUE(FindPanel(tree, 40, 0, serial));
}
