#pragma once
// Value codecs of the device protocol: BCD, date-times, the clock records of
// the panels and the portable reader, and the Wiegand-26 key form.
#include "GardixClock.h"

#include <cstdint>

namespace gardix {

constexpr TDateTime Year2000 = 36526.0; // 2000-01-01 on the date-time scale

struct DateParts
{
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

uint8_t toBcd(int value);
int fromBcd(uint8_t b);

// False for an impossible date or time (31 April, hour 24).
bool encodeDateTime(const DateParts &parts, TDateTime &result);
DateParts decodeDateTime(TDateTime value);
// 1 Monday .. 7 Sunday.
int isoWeekday(TDateTime value);

// Seconds since 2000-01-01 (panel types 10, 20-25, 30); s <= 0 is no moment.
TDateTime fromSeconds2000(int64_t seconds);
uint32_t toSeconds2000(TDateTime value);

// Month time of the older panels: a 25-bit count of seconds from the start
// of the year on a 31-day month grid. The year is not stored: the event is
// dated into the year that puts it nearest before now (a stamp up to a day
// ahead of now counts as now's year, for clocks that run a little fast).
// An impossible date gives 0.
TDateTime fromMonthTime(uint32_t t, TDateTime now);
uint32_t toMonthTime(const DateParts &parts);

// The portable reader's five-byte clock record.
TDateTime decodeReaderClock(const uint8_t record[5], TDateTime now);
void encodeReaderClock(TDateTime value, uint8_t record[5]);

// Wiegand-26 form of a 24-bit number.
uint32_t wiegand26(uint32_t number);

// The portable reader's battery: millivolts for its measurement byte, -1
// for a byte beyond the table (above 143).
int batteryMillivolts(uint8_t measurement);

} // namespace gardix
