#pragma once
#include <QDate>

#include <optional>

// Holiday day numbers (HOLIDS.D): a day of year 1 (D below 366) recurs every
// year on its day and month; any later day is a one-off date.

bool IsYearlyHoliday(int d);
// The holiday's date in a year: a yearly one on its day and month there,
// a one-off one on its own date (invalid in any other year).
QDate HolidayDateInYear(int d, int year);
// The day number that keeps a date's day and month as a yearly holiday;
// none for 29 February, which year 1 does not have: such a holiday can only
// be kept as a one-off date.
std::optional<int> YearlyHolidayDay(const QDate &date);
