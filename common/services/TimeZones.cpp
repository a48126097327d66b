/*
 * Finds out whether a time zone is active at a moment by looking for one interval that belongs to
 * the zone, covers the time and applies on that day. The holiday rule is asked before the weekday
 * flags and can settle an interval either way. Intervals are alternatives: the first one that
 * applies ends the search.
 */
#include "TimeZones.h"

namespace {

bool inWindow(const TTZInterval &interval, const QTime &t)
{
    // With 22:00 to 06:00, 23:30 passes the first test and 05:00 the second, while 12:00 fails
    // both.
    if (interval.TFrom > interval.TTo)
        return t >= interval.TFrom || t <= interval.TTo;
    return interval.TFrom <= t && t <= interval.TTo;
}

enum class HolidayRule { None, Active, Skip };

HolidayRule holidayRule(const TTZInterval &interval, const QDate &day, const QList<THoliday> *holidays)
{
    if (!holidays || !(interval.Holiday1 || interval.Holiday2))
        return HolidayRule::None;
    for (const THoliday &holiday : *holidays) {
        if (HolidayDateInYear(holiday.D, day.year()) != day)
            continue;
        if (interval.Holiday1 && holiday.HType == 0)
            return HolidayRule::Active;
        if (holiday.HType == 1)
            return HolidayRule::Skip;
    }
    return HolidayRule::None;
}

} // namespace

bool isTimeZone(int tz, const QDateTime &onDate, const QList<TTZInterval> *intervals,
                const QList<THoliday> *holidays)
{
    if (tz == 0 || tz == 2)
        return true;
    if (tz == 1)
        return false;
    if (!intervals)
        return true;
    // Cutting the seconds keeps an interval open through its last minute: with TTo 18:00, 18:00:59
    // still counts.
    const QTime t(onDate.time().hour(), onDate.time().minute());
    const QDate day = onDate.date();
    for (const TTZInterval &interval : *intervals) {
        if (interval.PTZone != tz || !inWindow(interval, t))
            continue;
        switch (holidayRule(interval, day, holidays)) {
        case HolidayRule::Active: return true;
        case HolidayRule::Skip: continue;
        case HolidayRule::None: break;
        }
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, the array from 0.
        if (interval.Days[day.dayOfWeek() - 1])
            return true;
    }
    return false;
}
