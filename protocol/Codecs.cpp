/*
 * Converts between the date-time scale, where the whole part counts days and the fraction is the
 * time of day, and the packed forms of the devices. Calendar forms pass through DateParts:
 * encodeDateTime checks and joins the parts, decodeDateTime splits a value, and both rest on the
 * day-count helpers. The month time and the reader clock carry no full year, so their decoders
 * take the caller's now to choose one, and the same bytes can give another year later on. Decoders
 * of moments return 0.0 for no moment.
 */
#include "Codecs.h"

#include "Wiegand26.h"

#include <iterator>
#include <cmath>

namespace gardix {
namespace {

constexpr int64_t UnixDay0 = 25569; // 1970-01-01 on the date-time scale

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d)
{
    // January and February count as the end of the year before, so a leap day falls last and one
    // formula gives the month starts: 1 March is day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    // Integer division truncates toward zero, so negative day numbers are shifted first to make
    // the era round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// The latest leap year not after `year`, looked for at most four years back.
int leapYearAtOrBefore(int year)
{
    for (int y = year; y > year - 4; --y)
        if (isLeap(y))
            return y;
    return year - 3;
}

constexpr TDateTime OneDay = 1.0;

} // namespace

uint8_t toBcd(int value) { return static_cast<uint8_t>((value / 10) * 16 + value % 10); }
int fromBcd(uint8_t b) { return (b & 15) + (b >> 4) * 10; }

bool encodeDateTime(const DateParts &p, TDateTime &result)
{
    // The month test must come before daysInMonth, which indexes its table with month - 1. A
    // failed check leaves result untouched.
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month)
        || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59
        || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return false;
    double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) + UnixDay0);
    double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
    result = days + ms / 86400000.0;
    return true;
}

DateParts decodeDateTime(TDateTime value)
{
    // Round to the millisecond first so that 10:00:00 never reads 09:59:59.999.
    auto totalMs = static_cast<int64_t>(std::llround(value * 86400000.0));
    int64_t days = totalMs / 86400000;
    int64_t ms = totalMs % 86400000;
    // Moments before day 0 must round down: -0.25 leaves ms at -21600000, which becomes 18:00 on
    // day -1.
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    DateParts p;
    civilFromDays(days - UnixDay0, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

int isoWeekday(TDateTime value)
{
    // 1899-12-30 (day 0) was a Saturday.
    auto day = static_cast<int64_t>(std::floor(value + 1e-9));
    // The second modulo keeps negative days in range. Day 0 gives 5, returned as 6, Saturday.
    int64_t w = ((day + 5) % 7 + 7) % 7; // 0 Monday
    return static_cast<int>(w) + 1;
}

TDateTime fromSeconds2000(int64_t seconds)
{
    return seconds <= 0 ? 0.0 : static_cast<double>(seconds) / 86400.0 + Year2000;
}

uint32_t toSeconds2000(TDateTime value)
{
    // The extra millisecond keeps a whole second that floating point holds slightly low from being
    // truncated to the one before.
    double s = (value - Year2000 + 1.0 / 86400000.0) * 86400.0;
    return s <= 0 ? 0 : static_cast<uint32_t>(std::trunc(s));
}

TDateTime fromMonthTime(uint32_t t, TDateTime now)
{
    DateParts p;
    uint32_t dayIndex = t / 86400;
    uint32_t secondOfDay = t % 86400;
    // A stamp of 5443201 is day 63, second 1: 63 / 31 gives March and 63 % 31 the 2nd.
    p.month = static_cast<int>(dayIndex / 31) + 1;
    p.day = static_cast<int>(dayIndex % 31) + 1;
    p.hour = static_cast<int>(secondOfDay / 3600);
    p.minute = static_cast<int>(secondOfDay / 60 % 60);
    p.second = static_cast<int>(secondOfDay % 60);
    // The latest year that does not put the event after now (with a day of
    // grace); a leap day looks back through up to eight years.
    int nowYear = decodeDateTime(now).year;
    // Starts a year ahead because on 31 December a fast clock may already stamp 1 January. The
    // full eight years matter around 2100, which is no leap year: 29 February seen in January 2104
    // belongs to 2096.
    for (int y = nowYear + 1; y >= nowYear - 8; --y) {
        p.year = y;
        TDateTime candidate;
        if (encodeDateTime(p, candidate) && candidate <= now + OneDay)
            return candidate;
    }
    return 0.0;
}

uint32_t toMonthTime(const DateParts &p)
{
    return static_cast<uint32_t>(((p.month - 1) * 31 + (p.day - 1)) * 86400 + p.hour * 3600 + p.minute * 60 + p.second);
}

TDateTime decodeReaderClock(const uint8_t r[5], TDateTime now)
{
    DateParts p;
    p.second = fromBcd(r[0]);
    p.minute = fromBcd(r[1]);
    int hour = (r[2] & 15) + ((r[2] >> 4) & 3) * 10;
    // Bit 7 marks a 12-hour reading and bit 6 its afternoon: 0x92 is midnight, hour 0, and 0xC3 is
    // hour 15.
    if (r[2] & 0x80) {
        bool afternoon = (r[2] & 0x40) != 0;
        if (hour == 12)
            hour = afternoon ? 12 : 0;
        else if (afternoon)
            hour += 12;
    }
    p.hour = hour;
    p.day = (r[3] & 15) + ((r[3] >> 4) & 3) * 10;
    p.month = (r[4] & 15) + ((r[4] >> 4) & 1) * 10;
    int currentYear = decodeDateTime(now).year;
    // The two year bits count from a leap year. With now in 2025 the base is 2024, so bits of 3
    // give 2027, which lies ahead and becomes 2023.
    p.year = leapYearAtOrBefore(currentYear) + (r[3] >> 6);
    if (p.year > currentYear)
        p.year -= 4;
    TDateTime result;
    return encodeDateTime(p, result) ? result : 0.0;
}

void encodeReaderClock(TDateTime value, uint8_t r[5])
{
    DateParts p = decodeDateTime(value);
    int yearBits = p.year - leapYearAtOrBefore(p.year);
    int weekday = isoWeekday(value) - 1; // 0 Monday
    r[0] = toBcd(p.second);
    r[1] = toBcd(p.minute);
    // The hour is at most 23, so bits 6 and 7 stay clear and decodeReaderClock takes it as a
    // 24-hour reading.
    r[2] = static_cast<uint8_t>((p.hour % 10) | ((p.hour / 10) << 4));
    r[3] = static_cast<uint8_t>((p.day % 10) | ((p.day / 10) << 4) | (yearBits << 6));
    r[4] = static_cast<uint8_t>((p.month % 10) | ((p.month / 10) << 4) | (weekday << 5));
}

uint32_t wiegand26(uint32_t a) { return Wiegand26Frame(a); }

int batteryMillivolts(uint8_t b)
{
    // Measured points of the reader's battery curve (byte, 10 mV units);
    // between them the curve is taken as straight.
    struct Point
    {
        int byte, value;
    };
    static constexpr Point curve[] = {{0, 0},     {1, 0},     {2, 8},     {3, 15},    {4, 21},   {5, 27},
                                      {6, 34},    {7, 39},    {8, 45},    {9, 51},    {18, 100}, {41, 200},
                                      {74, 302},  {130, 400}, {141, 413}, {142, 414}, {143, 415}};
    // This bound also ends the search below, since the last point is then never under b.
    if (b > curve[std::size(curve) - 1].byte)
        return -1;
    const Point *hi = curve + 1;
    while (hi->byte < b)
        ++hi;
    const Point *lo = hi - 1;
    if (b <= lo->byte)
        return lo->value * 10;
    int span = hi->byte - lo->byte;
    // Half a span is added to round to the nearest unit: 20 lies between 18 and 41, (100 * 2 * 2 +
    // 23) / 46 is 9, so 1090 mV.
    int value = lo->value + ((hi->value - lo->value) * (b - lo->byte) * 2 + span) / (2 * span);
    return value * 10;
}

} // namespace gardix
