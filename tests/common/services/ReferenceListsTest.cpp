/*
 * Fills a TemplateDatabase in each test, reads it back through the list functions and compares the
 * records. The inserts make a wrong join, filter or order show up: some go in out of order, some
 * refer to id 0 or to a missing parent. List sizes are asserted before elements are indexed,
 * because ASSERT_EQ ends the test there while EXPECT_EQ would go on and index past a short list.
 */
#include "ReferenceLists.h"

#include "CommonConvert.h"
#include "CommonTime.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// Turns each record into ID|NAME, such as 1|Вход, so one comparison covers ids, names, order and
// count. TemplateDatabase::rows has to join its columns with the same bar to be comparable.
QStringList idNames(const QList<TIDNameData> &list)
{
    QStringList rows;
    for (const TIDNameData &item : list)
        rows << QStringLiteral("%1|%2").arg(item.ID).arg(item.Name);
    return rows;
}

} // namespace

TEST(ReferenceLists, NamedListsEqualADirectReadWithoutTheZeroRows)
{
    TemplateDatabase test;
    // Level 2 goes in before level 1, so the expected order does not follow from the inserts.
    test.run({"INSERT INTO ALEVELS (ID, NAME) VALUES (2, 'Склад')", "INSERT INTO ALEVELS (ID, NAME) VALUES (1, 'Вход')",
              "INSERT INTO AZONES (ID, NAME) VALUES (3, 'Цех')", "INSERT INTO COMPS (ID, NAME) VALUES (4, 'pc-4')",
              "INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (5, 'Иванов', 0)"});
    EXPECT_EQ(idNames(GetALevels(test.db())), QStringList({"1|Вход", "2|Склад"}));
    EXPECT_EQ(idNames(GetAZones(test.db())), test.rows("SELECT ID, NAME FROM AZONES WHERE ID<>0 ORDER BY ID"));
    EXPECT_EQ(idNames(GetComputers(test.db())), QStringList({"4|pc-4"}));
    EXPECT_EQ(idNames(GetUsers(test.db())), QStringList({"5|Иванов"}));
    EXPECT_TRUE(GetGLevels(test.db()).isEmpty()) << "the ID-0 row is left out";
    EXPECT_TRUE(GetMakets(test.db()).isEmpty());
}

TEST(ReferenceLists, TimeZoneListsCarryTimesFlagsAndHolidays)
{
    TemplateDatabase test;
    // Both intervals belong to zone 3 and the one starting at 22:00 is inserted first, yet the
    // 08:00 one must come out first. Interval 11 gives no HOLIDAY2 value and must read as false.
    test.run({"INSERT INTO TZONES (ID, NAME) VALUES (3, 'Ночь')",
              "INSERT INTO TZINTS (ID, PTZONE, TFROM, TTO, MO, SU, HOLIDAY1, HOLIDAY2) "
              "VALUES (10, 3, '22:00', '06:00', 'T', 'T', 'F', 'T')",
              "INSERT INTO TZINTS (ID, PTZONE, TFROM, TTO, TU, HOLIDAY1) VALUES (11, 3, '08:00', '09:30', 'T', 'T')",
              "INSERT INTO HOLIDS (ID, NAME, D, HTYPE) VALUES (1, 'Рождество', 7, 1)",
              "INSERT INTO HOLIDS (ID, NAME, D, HTYPE) VALUES (2, 'Суббота', 739981, 0)"});
    EXPECT_EQ(GetTZones(test.db()), QList<int>({3}));
    const QList<TTZInterval> intervals = GetTZInts(test.db());
    ASSERT_EQ(intervals.size(), 2);
    EXPECT_EQ(intervals[0].ID, 11) << "ordered by zone, then start";
    EXPECT_EQ(intervals[0].TTo, QTime(9, 30));
    // Days counts from Monday at 0, so TU lands in Days[1], MO in Days[0] and SU in Days[6].
    EXPECT_TRUE(intervals[0].Days[1]);
    EXPECT_TRUE(intervals[0].Holiday1);
    EXPECT_FALSE(intervals[0].Holiday2);
    EXPECT_EQ(intervals[1].TFrom, QTime(22, 0));
    EXPECT_TRUE(intervals[1].Days[0] && intervals[1].Days[6] && !intervals[1].Days[2]);
    EXPECT_TRUE(intervals[1].Holiday2);
    const QList<THoliday> holidays = GetHolids(test.db());
    ASSERT_EQ(holidays.size(), 2);
    EXPECT_EQ(holidays[0].D, 7);
    EXPECT_EQ(holidays[0].HType, 1);
    EXPECT_EQ(holidays[1].D, 739981);
}

TEST(ReferenceLists, LimitsGroupsAndLevelDevicesKeepTheirFilters)
{
    TemplateDatabase test;
    // The group links go in as group 2, then group 1 with zone 0, so finding group 1 at index 0
    // proves both the sorting and that the zone 0 link survives. The row with device 0 is filtered
    // out, which leaves device 7 as the only one of level 1.
    test.run({"INSERT INTO AZONES (ID, NAME) VALUES (1, 'Цех')", "INSERT INTO FIRMS (ID, NAME) VALUES (1, 'Фирма')",
              "INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (1, 1, 20)",
              "INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (1, 0, NULL)",
              "INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (0, 1, 5)",
              "INSERT INTO AGZONES (PAGROUP, PAZONE) VALUES (2, 1)", "INSERT INTO AGZONES (PAGROUP, PAZONE) VALUES (1, 0)",
              "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE, ISPIN) VALUES (1, 7, 3, 'T')",
              "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE, ISPIN) VALUES (1, 0, 3, 'F')"});
    const QList<TAZLimitData> limits = GetAZLimits(test.db());
    ASSERT_EQ(limits.size(), 1) << "no limit (NULL) and zone 0 are left out";
    EXPECT_EQ(limits[0].PFirm, 1);
    EXPECT_EQ(limits[0].Limit, 20);
    const QList<TGroupZoneData> groups = GetAGroups(test.db());
    ASSERT_EQ(groups.size(), 2) << "group links keep zone 0";
    EXPECT_EQ(groups[0].PGroup, 1);
    const QList<TALDevData> devices = GetALDevs(test.db());
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].PDevice, 7);
    EXPECT_TRUE(devices[0].IsPin);
}

TEST(ReferenceLists, CamerasAndScalesComeWithTheirPanelAndLink)
{
    TemplateDatabase test;
    // The expected text comes from IntToIP4 applied to the same number, so this checks that the
    // panel's PAR6 reaches IPAddr, not how the text is formatted.
    const int address = 0x0A00000B;
    // Devices 5 and 6 share panel 1, which belongs to controller 1. Device 5 is listed as a camera
    // and 6 as a scale; the PCDEVS row links 6 to 5, so only the scale gets a PCDevice. PAR9 is 44
    // on the controller and 55 on the panel, which tells the two joins apart.
    test.run({"INSERT INTO CONTROLS (ID, NAME, PAR9) VALUES (1, 'Линия', 44)",
              QString("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR6, PAR9) VALUES (1, 1, 'P', 9, 3, %1, 55)")
                  .arg(address),
              "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR23, PAR24, PAR33) VALUES (5, 1, 'cam', 7, 0, 1, 2, 1)",
              "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (6, 1, 'scale', 8, 2)",
              "INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE, PAR1) VALUES (6, 5, 1, 2, 77)"});
    const QList<TVideoObjectData> cameras = GetVideoObjects(test.db());
    ASSERT_EQ(cameras.size(), 1);
    EXPECT_EQ(cameras[0].ID, 5);
    EXPECT_EQ(cameras[0].PCDevice, 0) << "no link row";
    EXPECT_EQ(cameras[0].IPAddr, IntToIP4(address));
    EXPECT_EQ(cameras[0].PanelPar9, 55);
    EXPECT_EQ(cameras[0].Addr, 1) << "a stored address 0 is device 1";
    EXPECT_TRUE(cameras[0].Par33);
    EXPECT_EQ(cameras[0].PanelType, 9);
    const QList<TWeightObjectData> scales = GetWeightObjects(test.db());
    ASSERT_EQ(scales.size(), 1);
    EXPECT_EQ(scales[0].PCDevice, 5);
    EXPECT_EQ(scales[0].Mode, 2);
    EXPECT_EQ(scales[0].Par1, 77);
    EXPECT_EQ(scales[0].ControllerPar9, 44);
    EXPECT_EQ(scales[0].PanelAddr, 3);
    // The device address is reported one higher than stored, so 2 becomes 3. PanelAddr above is
    // the panel's stored 3, unchanged.
    EXPECT_EQ(scales[0].Addr, 3);
}

TEST(ReferenceLists, WorkGraphsGatherZonesDatesAndDaysAndSkipOrphans)
{
    TemplateDatabase test;
    // Graph 2 does not exist, so its zone 9, its date 11 and the day of that date are orphans. By
    // key they fall between the rows of graphs 1 and 3, so they must be skipped without losing
    // zones 5 and 6 or date 12 of graph 3.
    test.run({"INSERT INTO WGRAPHS (ID, NAME, PAR1) VALUES (1, 'Пятидневка', 2)",
              "INSERT INTO WGRAPHS (ID, NAME, PAR1) VALUES (3, 'Сутки', 0)",
              "INSERT INTO WGZONES (PWGRAPH, PAZONE) VALUES (1, 4)", "INSERT INTO WGZONES (PWGRAPH, PAZONE) VALUES (2, 9)",
              "INSERT INTO WGZONES (PWGRAPH, PAZONE) VALUES (3, 5)", "INSERT INTO WGZONES (PWGRAPH, PAZONE) VALUES (3, 6)",
              "INSERT INTO WGDATES (ID, PWGRAPH, DFROM) VALUES (10, 1, 739000)",
              "INSERT INTO WGDATES (ID, PWGRAPH, DFROM) VALUES (11, 2, 739000)",
              "INSERT INTO WGDATES (ID, PWGRAPH, DFROM) VALUES (12, 3, 739100)",
              "INSERT INTO WGDAYS (PWDATE, ID, TFROM, TTO, NIGHTSTOP) VALUES (10, 1, '09:00', '18:00', '06:00')",
              "INSERT INTO WGDAYS (PWDATE, ID, TFROM) VALUES (11, 1, '10:00')",
              "INSERT INTO WGDAYS (PWDATE, ID, TFROM) VALUES (12, 1, '08:00')",
              "INSERT INTO WGDAYS (PWDATE, ID, TFROM) VALUES (12, 2, '20:00')"});
    const QList<TWGraphicsData> graphs = GetWGraphics(test.db());
    ASSERT_EQ(graphs.size(), 2);
    EXPECT_EQ(graphs[0].CalcMode, 2);
    EXPECT_EQ(graphs[0].WGZones, QList<int>({4}));
    EXPECT_EQ(graphs[1].WGZones, QList<int>({5, 6})) << "rows after an orphan graph's row still find theirs";
    ASSERT_EQ(graphs[0].WGDates.size(), 1);
    EXPECT_EQ(graphs[0].WGDates[0].DFrom, GetDateTime(739000, 0));
    ASSERT_EQ(graphs[0].WGDates[0].WGDays.size(), 1);
    EXPECT_EQ(graphs[0].WGDates[0].WGDays[0].TTo, QTime(18, 0));
    EXPECT_EQ(graphs[0].WGDates[0].WGDays[0].NightStop, QTime(6, 0));
    ASSERT_EQ(graphs[1].WGDates.size(), 1);
    ASSERT_EQ(graphs[1].WGDates[0].WGDays.size(), 2);
    EXPECT_EQ(graphs[1].WGDates[0].WGDays[1].TFrom, QTime(20, 0));
}
