/*
 * Pins the number forms in which dates and times are kept: a day number with milliseconds of the
 * day, and seconds since the start of 2000. Most conversions are checked in both directions or
 * against a known date. The rest covers comparison within a tolerance, the SQL condition for a
 * period, and the text forms of durations and dates typed into masked fields.
 */
#include "CommonTime.h"

#include <gtest/gtest.h>

#include <limits>

TEST(CommonTime, DayNumbersCountFromTheFirstDayOfYearOne)
{
    EXPECT_EQ(GetDayNumber(QDate(2000, 1, 1)), 730120);
    EXPECT_EQ(GetDayNumber(QDate(1, 1, 1)), 1);
    EXPECT_EQ(GetDateOfDay(730120), QDate(2000, 1, 1));
    EXPECT_EQ(GetDateTime(730120, 0), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    // 9 hours, 7 minutes and 3045 milliseconds make 09:07:03.045.
    EXPECT_EQ(GetDateTime(GetDayNumber(QDate(2018, 3, 5)), 9 * 3600000 + 7 * 60000 + 3045),
              QDateTime(QDate(2018, 3, 5), QTime(9, 7, 3, 45)));
    // Milliseconds past a day move on to the next.
    EXPECT_EQ(GetDateTime(730120, 86400000 + 1000), QDateTime(QDate(2000, 1, 2), QTime(0, 0, 1)));
    // A leap day survives the round trip.
    EXPECT_EQ(GetDateOfDay(GetDayNumber(QDate(2024, 2, 29))), QDate(2024, 2, 29));
}

TEST(CommonTime, AnInvalidOrFarDateGivesADayWithoutOverflow)
{
    EXPECT_EQ(GetDayNumber(QDate()), 0);
    EXPECT_EQ(GetDayNumber(QDate(31, 13, 40)), 0);
    // A day number too large for an int is held at the largest int instead of wrapping to a
    // negative one.
    EXPECT_EQ(GetDayNumber(QDate::fromJulianDay(Q_INT64_C(400000000000))), std::numeric_limits<int>::max());
}

TEST(CommonTime, PackedSecondsSince2000)
{
    const QDateTime moment(QDate(2000, 1, 2), QTime(0, 0, 1));
    // One full day of 86400 seconds plus one second.
    EXPECT_EQ(GetDateTimePack2000I(moment), 86401);
    EXPECT_EQ(GetDateTimePack2000(86401), moment);
    const QDateTime later(QDate(2026, 12, 16), QTime(23, 59, 59));
    EXPECT_EQ(GetDateTimePack2000(GetDateTimePack2000I(later)), later);
}

TEST(CommonTime, CompareWithinAPrecision)
{
    const QDateTime a(QDate(2020, 1, 1), QTime(12, 0, 0));
    // The tolerance is exclusive: 8999 ms apart counts as equal under 9000, but 9000 ms apart does
    // not. A precision of 1 therefore compares to the exact millisecond.
    EXPECT_EQ(CmpDateTime(a, a.addMSecs(8999), 9000), 0);
    EXPECT_EQ(CmpDateTime(a, a.addMSecs(9000), 9000), -1);
    EXPECT_EQ(CmpDateTime(a.addSecs(10), a, 9000), 1);
    EXPECT_EQ(CmpDateTime(a, a.addMSecs(1), 1), -1);
    EXPECT_EQ(CmpDateTime(a, a, 1), 0);
}

TEST(CommonTime, CorrectDateIsTheLastMillisecondOfTheDay)
{
    EXPECT_EQ(CorrectDate(QDateTime(QDate(2020, 5, 1), QTime(8, 0))),
              QDateTime(QDate(2020, 5, 1), QTime(23, 59, 59, 999)));
}

TEST(CommonTime, PeriodConditionSpansBothEnds)
{
    const QString sql = GetDateTimePeriod(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)),
                                          QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    // Day and time are separate columns, so the time is tested only on the edge days: T>=1000
    // applies on day 730120 and T<=0 on day 730121, while days between them would pass whatever
    // their time.
    EXPECT_EQ(sql, QStringLiteral("(D>=730120)and(D<=730121)and((D>730120)or(T>=1000))and((D<730121)or(T<=0))"));
}

TEST(CommonTime, DurationsReadAndWriteTheMaskForm)
{
    struct Case { QString text; int seconds; };
    // Two fields are read as hours and minutes, so "1:30" is 3600 + 1800 = 5400 seconds. Unfilled
    // mask positions count as zero, and a leading minus applies to the whole duration.
    const Case cases[] = {
        {"001:30:15", 5415}, {"  1:30:15", 5415}, {"1:30", 5400}, {"", 0}, {"___:__:__", 0},
        {"-0:00:10", -10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SetDurationI(c.text), c.seconds) << c.text.toStdString();
    // The mask sets the width of the hours: 999 pads them to three digits, and 90 in the next case
    // to two.
    EXPECT_EQ(GetDurationI(5415, QStringLiteral("999:99:99")), QStringLiteral("001:30:15"));
    EXPECT_EQ(GetDurationI(5415, QStringLiteral("!90:00:00;1;_")), QStringLiteral("01:30:15"));
    EXPECT_EQ(GetDurationS(QStringLiteral("000:05:00")), QStringLiteral("0:05:00"));
    EXPECT_TRUE(GetDurationS(QStringLiteral("000:00:00")).isEmpty());
    // One and a half days are 36 hours, and 5.0 / 1440 of a day is five minutes.
    EXPECT_EQ(GetDuration(1.5 + 5.0 / 1440, QStringLiteral("%dч. %2.2dм.")), QStringLiteral("36ч. 05м."));
}

TEST(CommonTime, MaskedTextLosesItsPlaceholders)
{
    // A mask with only its separators left counts as no date at all.
    EXPECT_TRUE(GetMaskDate(QStringLiteral("  .  .    ")).isEmpty());
    EXPECT_EQ(GetMaskDate(QStringLiteral("05.03.2018")), QStringLiteral("05.03.2018"));
    EXPECT_EQ(GetMaskDate(QStringLiteral("05.03.2018 09:07:03")), QStringLiteral("05.03.2018 09:07:03"));
    EXPECT_EQ(GetMaskDate(QStringLiteral("5 .03.2018")), QStringLiteral("5.03.2018"));
    EXPECT_EQ(GetMaskDatePos(QStringLiteral("001:30:15"), 6), 5);
    EXPECT_EQ(GetMaskDatePos(QStringLiteral("001:30:15"), 2), 1);
}

TEST(CommonTime, ControllerTimeZones)
{
    EXPECT_EQ(TZOffsetHours(0), 0);
    // Zones 1 and 16 both give their number minus 13, but 0 gives no offset and 28 has no value.
    EXPECT_EQ(TZOffsetHours(1), -12);
    EXPECT_EQ(TZOffsetHours(16), 3);
    EXPECT_FALSE(TZOffsetHours(28).has_value());
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const QDateTime moscow = GetTZTime(16);
    // The UTC date and time are rebuilt without their zone, so that secsTo compares the two clock
    // readings. The five seconds allow for the time between reading one clock and the other.
    EXPECT_LT(std::abs(QDateTime(utc.date(), utc.time()).secsTo(moscow) - 3 * 3600), 5);
}
