/*
 * Checks isTimeZone, which tells whether a zone is active at a moment, given lists of intervals
 * and holidays. Zones 0, 1 and 2 have fixed answers; the others are decided by the hours, weekday
 * flags and holiday flags of their intervals.
 */
#include "TimeZones.h"

#include "CommonTime.h"

#include <gtest/gtest.h>

namespace {

// Days run from 1 for Monday to 7 for Sunday and are stored at day - 1, so 0 must not be passed.
// Days not listed keep the default of TTZInterval.
TTZInterval interval(int zone, QTime from, QTime to, QList<int> days, bool holiday1 = false, bool holiday2 = false)
{
    TTZInterval result;
    result.PTZone = zone;
    result.TFrom = from;
    result.TTo = to;
    for (int day : days)
        result.Days[day - 1] = true;
    result.Holiday1 = holiday1;
    result.Holiday2 = holiday2;
    return result;
}

const QList<int> everyDay = {1, 2, 3, 4, 5, 6, 7};
const QList<int> workDays = {1, 2, 3, 4, 5};

QDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

TEST(TimeZones, ActivityAtMomentsFollowsIntervalsWeekdaysAndHolidays)
{
    const QList<TTZInterval> intervals = {
        interval(5, QTime(22, 0), QTime(6, 0), everyDay),                       // over midnight
        interval(6, QTime(9, 0), QTime(18, 0), workDays, false, true),          // HOLIDAY2
        interval(7, QTime(8, 0), QTime(12, 0), {}, true),                       // HOLIDAY1, no weekdays
        interval(8, QTime(0, 0), QTime(23, 59), everyDay, true),                // HOLIDAY1, every day
    };
    // The yearly holiday is stored under year 1 and has to match 7 January in 2027 and 2028 alike.
    const QList<THoliday> holidays = {
        {GetDayNumber(QDate(1, 1, 7)), 1},        // yearly, a day off
        {GetDayNumber(QDate(2026, 12, 31)), 0},   // once, a working holiday
        {GetDayNumber(QDate(2026, 12, 16)), 0},
    };
    struct Case { int zone; QDateTime moment; bool active; const char *why; };
    // 7 January falls on a Thursday in 2027 and a Friday in 2028, so for zone 6 the holiday alone
    // makes those rows inactive. The end minute belongs to the interval: 06:00:59 is still active,
    // 06:01 is not.
    const Case cases[] = {
        {0, at(2026, 12, 19, 3, 0), true, "zone 0 always"},
        {2, at(2026, 12, 19, 3, 0), true, "zone 2 always"},
        {1, at(2026, 12, 14, 10, 0), false, "zone 1 never"},
        {5, at(2026, 12, 14, 23, 30), true, "over midnight, evening"},
        {5, at(2026, 12, 15, 5, 59, 59), true, "over midnight, morning"},
        {5, at(2026, 12, 15, 6, 0, 59), true, "seconds ignored at the end"},
        {5, at(2026, 12, 15, 6, 1), false, "after the end"},
        {5, at(2026, 12, 15, 12, 0), false, "midday"},
        {6, at(2026, 12, 14, 10, 0), true, "Monday in hours"},
        {6, at(2026, 12, 19, 10, 0), false, "Saturday"},
        {6, at(2027, 1, 7, 10, 0), false, "yearly day off recurs in 2027"},
        {6, at(2028, 1, 7, 10, 0), false, "and in 2028"},
        {6, at(2027, 1, 8, 10, 0), true, "the day after the holiday"},
        {6, at(2026, 12, 16, 10, 0), true, "HOLIDAY2 ignores a working holiday"},
        {7, at(2026, 12, 31, 9, 0), true, "HOLIDAY1 on a working holiday, whatever the weekdays"},
        {7, at(2026, 12, 31, 13, 0), false, "HOLIDAY1 outside its hours"},
        {7, at(2026, 12, 30, 9, 0), false, "no weekday flags on an ordinary day"},
        {8, at(2027, 1, 7, 9, 0), false, "HOLIDAY1 on a day off"},
        {8, at(2027, 1, 6, 9, 0), true, "HOLIDAY1 interval on an ordinary day"},
        {9, at(2027, 1, 6, 9, 0), false, "a zone without intervals"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTimeZone(c.zone, c.moment, &intervals, &holidays), c.active) << c.why;
}

TEST(TimeZones, MissingListsFollowTheirRules)
{
    // The interval has no weekday flags, so only HOLIDAY1 could make it active, and without a
    // holiday list 31 December is an ordinary day.
    const QList<TTZInterval> intervals = {interval(7, QTime(8, 0), QTime(12, 0), {}, true)};
    EXPECT_TRUE(isTimeZone(7, at(2026, 12, 31, 9, 0), nullptr, nullptr)) << "no interval list: active";
    EXPECT_FALSE(isTimeZone(7, at(2026, 12, 31, 9, 0), &intervals, nullptr)) << "no holiday list: no holiday decides";
    // Zone 1 stays inactive although a missing interval list makes zone 7 active, so its fixed
    // answer comes before the rule for missing lists.
    EXPECT_FALSE(isTimeZone(1, at(2026, 12, 31, 9, 0), nullptr, nullptr));
}
