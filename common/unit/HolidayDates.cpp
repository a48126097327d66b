/*
 * Converts between holiday day numbers and calendar dates, with year 1 carrying the yearly
 * holidays.
 */
#include "HolidayDates.h"

#include "CommonTime.h"

namespace {

constexpr int firstYearDays = 366;

} // namespace

bool IsYearlyHoliday(int d) { return d < firstYearDays; }

QDate HolidayDateInYear(int d, int year)
{
    const QDate stored = GetDateOfDay(d);
    if (!IsYearlyHoliday(d))
        return stored.year() == year ? stored : QDate();
    return QDate(year, stored.month(), stored.day());
}

std::optional<int> YearlyHolidayDay(const QDate &date)
{
    // Year 1 is not a leap year, so 29 February makes an invalid date here.
    const QDate inFirstYear(1, date.month(), date.day());
    if (!inFirstYear.isValid())
        return std::nullopt;
    return GetDayNumber(inFirstYear);
}
