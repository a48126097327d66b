#pragma once
#include <QDateTime>
#include <QList>
#include <QTime>

#include <optional>

// Time zones: daily intervals by weekday with holiday rules (TZINTS, HOLIDS).

// One TZINTS row.
struct TTZInterval
{
    int ID = 0;
    int PTZone = 0;
    QTime TFrom;
    QTime TTo;
    bool Days[7] = {};   // MO .. SU
    bool Holiday1 = false;
    bool Holiday2 = false;
};

// One HOLIDS row: D is a day number; a day of year 1 recurs every year.
struct THoliday
{
    int D = 0;
    int HType = 0;
};

// Holidays with a day number of year 1 (D below 366) recur every year.
bool IsYearlyHoliday(int d);
// The holiday's date in a year: a yearly one on its day and month there,
// a one-off one on its own date (invalid in any other year).
QDate HolidayDateInYear(int d, int year);
// The day number that keeps a date's day and month as a yearly holiday;
// none for 29 February, which year 1 does not have: such a holiday can only
// be kept as a one-off date.
std::optional<int> YearlyHolidayDay(const QDate &date);

// Whether time zone tz is active at onDate. Zones 0 and 2 are always active,
// 1 never; without an interval list (none given) a zone counts as active.
// Seconds of onDate are ignored. An interval with TFrom > TTo runs over
// midnight. On a holiday, HOLIDAY1 makes the interval active on type-0
// holidays and inapplicable on type-1 ones; HOLIDAY2 makes it inapplicable on
// type-1 holidays.
bool isTimeZone(int tz, const QDateTime &onDate, const QList<TTZInterval> *intervals,
                const QList<THoliday> *holidays);
