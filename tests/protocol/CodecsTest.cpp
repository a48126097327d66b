#include "Codecs.h"

#include <gtest/gtest.h>

using namespace gardix;

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    TDateTime v = 0;
    DateParts p;
    p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
    EXPECT_TRUE(encodeDateTime(p, v));
    return v;
}

TEST(Codecs, Bcd)
{
    EXPECT_EQ(toBcd(59), 0x59);
    EXPECT_EQ(fromBcd(0x59), 59);
    EXPECT_EQ(fromBcd(0x07), 7);
}

TEST(Codecs, DateScaleAnchors)
{
    EXPECT_DOUBLE_EQ(at(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(at(1899, 12, 30), 0.0);
    TDateTime v;
    DateParts april31;
    april31.year = 2024, april31.month = 4, april31.day = 31;
    EXPECT_FALSE(encodeDateTime(april31, v));
    EXPECT_EQ(isoWeekday(at(2026, 12, 16)), 3); // a Wednesday
}

TEST(Codecs, SecondsSince2000)
{
    EXPECT_DOUBLE_EQ(fromSeconds2000(86400), 36527.0);
    EXPECT_EQ(fromSeconds2000(0), 0.0);
    EXPECT_EQ(toSeconds2000(at(2000, 1, 2, 0, 0, 1)), 86401u);
    EXPECT_EQ(toSeconds2000(fromSeconds2000(123456789)), 123456789u);
}

struct MonthCase
{
    int nowMonth, nowDay, eventMonth, eventDay, expectedYear;
};

// The year is the one that puts the event nearest before now: an event can
// never lie in the future (a day of grace covers a fast panel clock).
TEST(Codecs, MonthTimeTakesTheYearNearestBeforeNow)
{
    const MonthCase cases[] = {
        {1, 10, 12, 20, 2025},  // read in January, event in December: last year
        {12, 20, 1, 10, 2026},  // read in December, event in January: this year, not the next
        {6, 15, 6, 15, 2026},   // today
        {6, 15, 6, 16, 2026},   // tomorrow: within the grace day (a fast clock)
        {6, 15, 6, 17, 2025},   // two days ahead cannot be this year
        {3, 1, 2, 29, 2024},    // 29 February: the last leap year
    };
    for (const MonthCase &c : cases) {
        DateParts e;
        e.month = c.eventMonth, e.day = c.eventDay, e.hour = 8, e.minute = 30, e.second = 5;
        TDateTime decoded = fromMonthTime(toMonthTime(e), at(2026, c.nowMonth, c.nowDay, 12));
        DateParts d = decodeDateTime(decoded);
        EXPECT_EQ(d.year, c.expectedYear) << c.nowMonth << "/" << c.eventMonth << "-" << c.eventDay;
        EXPECT_EQ(d.month, c.eventMonth);
        EXPECT_EQ(d.second, 5);
    }
    // 31 April never exists.
    EXPECT_EQ(fromMonthTime((3 * 31 + 30) * 86400, at(2026, 6, 1)), 0.0);
    // The suspect stamps decode as their dates: 21 December 10:23:13 and 18 January 16:45:04.
    DateParts s = decodeDateTime(fromMonthTime(31227793, at(2026, 12, 22)));
    EXPECT_EQ(s.month, 12);
    EXPECT_EQ(s.day, 21);
    EXPECT_EQ(s.hour, 10);
    s = decodeDateTime(fromMonthTime(1529104, at(2026, 12, 22)));
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.day, 18);
    EXPECT_EQ(s.hour, 16);
    EXPECT_EQ(s.second, 4);
}

TEST(Codecs, ReaderClockRecord)
{
    uint8_t r[5];
    encodeReaderClock(at(2026, 12, 16, 21, 5, 9), r);
    EXPECT_EQ(r[0], 0x09);
    EXPECT_EQ(r[1], 0x05);
    EXPECT_EQ(r[2], 0x21);
    EXPECT_EQ(r[3], 0x16 | 2 << 6);   // 2026 = leap year 2024 + 2
    EXPECT_EQ(r[4], 0x12 | 2 << 5);   // December, Wednesday (0 = Monday)
    EXPECT_DOUBLE_EQ(decodeReaderClock(r, at(2026, 12, 17)), at(2026, 12, 16, 21, 5, 9));
    // Twelve-hour forms: 12 in the morning is 0, afternoon adds 12 except at 12.
    const uint8_t midnight[5] = {0, 0, 0x80 | 0x12, 0x01 | 2 << 6, 0x01};
    EXPECT_EQ(decodeDateTime(decodeReaderClock(midnight, at(2026, 3, 1))).hour, 0);
    const uint8_t afternoon[5] = {0, 0, 0xC0 | 0x03, 0x01 | 2 << 6, 0x01};
    EXPECT_EQ(decodeDateTime(decodeReaderClock(afternoon, at(2026, 3, 1))).hour, 15);
    // Year bits that would land after the current year go back one cycle.
    const uint8_t ahead[5] = {0, 0, 0x10, 0x01 | 3 << 6, 0x01};
    EXPECT_EQ(decodeDateTime(decodeReaderClock(ahead, at(2026, 3, 1))).year, 2023);
}

TEST(Codecs, Wiegand26)
{
    EXPECT_EQ(wiegand26(1), 2u);  // bit 0 = 0 (odd parity already), bit 1 = 1, bit 25 = 0
    EXPECT_EQ(wiegand26(0), 1u);  // odd parity over no 1-bits
    EXPECT_EQ(wiegand26(0x001000), 1u | 0x001000u << 1 | 1u << 25);
    EXPECT_EQ(wiegand26(0xFFFFFF), 0xFFFFFFu << 1 | 1u);
}

} // namespace

// The measured points of the curve, and a curve that never falls between them.
TEST(Codecs, BatteryCurve)
{
    const std::pair<uint8_t, int> points[] = {{0, 0},      {2, 80},     {3, 150},    {9, 510},    {18, 1000},
                                              {41, 2000},  {74, 3020},  {130, 4000}, {141, 4130}, {143, 4150}};
    for (auto [byte, mv] : points)
        EXPECT_EQ(batteryMillivolts(byte), mv) << int(byte);
    for (int b = 1; b <= 143; ++b)
        EXPECT_GE(batteryMillivolts(static_cast<uint8_t>(b)), batteryMillivolts(static_cast<uint8_t>(b - 1))) << b;
    EXPECT_EQ(batteryMillivolts(144), -1);
    EXPECT_EQ(batteryMillivolts(255), -1);
}
