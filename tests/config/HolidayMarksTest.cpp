// Holidays in the year calendar: which day each marks in a year, and the
// day numbers a holiday is kept under.
#include "HolidayMarks.h"

#include "CommonTime.h"
#include "TimeZones.h"

#include <gtest/gtest.h>

namespace {

int day(int y, int m, int d) { return GetDayNumber(QDate(y, m, d)); }

TEST(HolidayMarks, YearlyHolidaysRecurAndOneOffHolidaysStayInTheirYear)
{
    // The year of the stored date decides: a date in year 1 recurs, any other belongs to its own
    // year. The last value is the holiday's type, which sets the colour.
    const QList<THolidayRow> rows = {{1, "Новый год", day(1, 1, 1), 0},
                                     {2, "Ремонт", day(2026, 7, 15), 1},
                                     {3, "Учения", day(2027, 3, 3), 2}};
    struct Case
    {
        int year;
        QList<QDate> days;
    };
    const Case cases[] = {
        {2026, {QDate(2026, 1, 1), QDate(2026, 7, 15)}},
        {2027, {QDate(2027, 1, 1), QDate(2027, 3, 3)}},
        {1999, {QDate(1999, 1, 1)}},
    };
    for (const Case &c : cases) {
        QList<QDate> marked;
        for (const THolidayMark &mark : HolidayMarks(rows, c.year, QStringLiteral("Тип")))
            marked << mark.day;
        EXPECT_EQ(marked, c.days) << c.year;
    }
    const QList<THolidayMark> marks = HolidayMarks(rows, 2026, QStringLiteral("Тип"));
    EXPECT_EQ(marks[0].info, QStringLiteral("ежег."));
    EXPECT_TRUE(marks[0].hint.startsWith(QStringLiteral("Новый год (ежегодный)\nТип: ")));
    EXPECT_EQ(marks[0].color, QColor(0x80, 0xFF, 0x80));
    EXPECT_TRUE(marks[1].info.isEmpty());
    EXPECT_TRUE(marks[1].hint.contains(QStringLiteral("(разовый)")));
    EXPECT_EQ(marks[1].color, QColor(0xFF, 0x80, 0x80));
    // Index 1 is the third row here, because the 2026 holiday is skipped in 2027; its type 2 gets
    // the yellow shared by types other than 0 and 1.
    EXPECT_EQ(HolidayMarks(rows, 2027, QString())[1].color, QColor(0xFF, 0xFF, 0x80)) << "other types";
}

TEST(HolidayMarks, DayNumbersOfYearlyAndOneOffHolidays)
{
    EXPECT_EQ(YearlyHolidayDay(QDate(2026, 1, 1)), 1);
    // Counted in year 1, which is not a leap year: 31 + 28 + 8 = 67.
    EXPECT_EQ(YearlyHolidayDay(QDate(2026, 3, 8)), 67);
    EXPECT_EQ(YearlyHolidayDay(QDate(2026, 12, 31)), 365);
    EXPECT_FALSE(YearlyHolidayDay(QDate(2028, 2, 29)).has_value()) << "year 1 has no 29 February";
    EXPECT_TRUE(IsYearlyHoliday(365));
    // Year 1 ends at day 365, so 366 is already 1 January of year 2 and counts as one-off.
    EXPECT_FALSE(IsYearlyHoliday(366));
    // A one-off 29 February is marked in its leap year only.
    const QList<THolidayRow> leap = {{1, "Високосный", day(2028, 2, 29), 0}};
    EXPECT_EQ(HolidayMarks(leap, 2028, QString()).size(), 1);
    EXPECT_TRUE(HolidayMarks(leap, 2029, QString()).isEmpty());
}

TEST(HolidayMarks, TheHolidayOfADayIsTheOneOffDateFirst)
{
    const QList<THolidayRow> rows = {{1, "Ежегодный", day(1, 5, 9), 0}, {2, "Разовый", day(2026, 5, 9), 1}};
    // The result is an index into rows, not an ID: 1 is the row with ID 2. Without a one-off date
    // the yearly row 0 answers, and -1 means no holiday.
    EXPECT_EQ(FindHolidayOfDay(rows, QDate(2026, 5, 9)), 1);
    EXPECT_EQ(FindHolidayOfDay(rows, QDate(2027, 5, 9)), 0);
    EXPECT_EQ(FindHolidayOfDay(rows, QDate(2027, 5, 10)), -1);
}

TEST(HolidayMarks, TheYearEditCountsEmptyAndZeroAsYearOne)
{
    // Leading blanks and zeros are accepted, so " 0042" gives 42. QDate has no year 0, so "0000"
    // becomes 1 like the empty text.
    const std::pair<const char *, int> cases[] = {{"2026", 2026}, {" 0042", 42}, {"", 1}, {"0000", 1}};
    for (const auto &[text, year] : cases)
        EXPECT_EQ(HolidayCalendarYear(QString::fromLatin1(text)), year) << text;
}

} // namespace
