#pragma once
#include "HolidayDates.h"

#include <QDateTime>
#include <QList>
#include <QTime>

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


// Whether time zone tz is active at onDate. Zones 0 and 2 are always active,
// 1 never; without an interval list (none given) a zone counts as active.
// Seconds of onDate are ignored. An interval with TFrom > TTo runs over
// midnight. On a holiday, HOLIDAY1 makes the interval active on type-0
// holidays and inapplicable on type-1 ones; HOLIDAY2 makes it inapplicable on
// type-1 holidays.
bool isTimeZone(int tz, const QDateTime &onDate, const QList<TTZInterval> *intervals,
                const QList<THoliday> *holidays);
