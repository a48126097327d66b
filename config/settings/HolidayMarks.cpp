/*
 * Turns holiday rows into calendar marks for one year and finds the row that belongs to a given
 * day. Both work on plain row lists and leave the database alone. The stored day number alone
 * tells yearly holidays from one-off ones.
 */
#include "HolidayMarks.h"

#include "CommonNames.h"
#include "CommonTime.h"
#include "TimeZones.h"

namespace {

// Colours by holiday type, as the database keeps colour values (blue in
// the high byte): light green, light red, light yellow for other types.
QColor typeColor(int type)
{
    switch (type) {
    case 0:
        return QColor(0x80, 0xFF, 0x80);
    case 1:
        return QColor(0xFF, 0x80, 0x80);
    default:
        return QColor(0xFF, 0xFF, 0x80);
    }
}

} // namespace

QList<THolidayMark> HolidayMarks(const QList<THolidayRow> &holidays, int year, const QString &typeLabel)
{
    QList<THolidayMark> marks;
    for (const THolidayRow &holiday : holidays) {
        const QDate day = HolidayDateInYear(holiday.d, year);
        // A one-off holiday of another year has no day in this one.
        if (!day.isValid())
            continue;
        const bool yearly = IsYearlyHoliday(holiday.d);
        THolidayMark mark{day, typeColor(holiday.hType), QString(), QString()};
        mark.hint = holiday.name + ' ' + (yearly ? QStringLiteral("(ежегодный)") : QStringLiteral("(разовый)"));
        // Other types get the default colour and no type line in the hint.
        if (holiday.hType == 0 || holiday.hType == 1)
            mark.hint += '\n' + typeLabel + QStringLiteral(": ") + GetHolidayTypeName(CommonAppMain, holiday.hType);
        if (yearly)
            mark.info = QStringLiteral("ежег.");
        marks << mark;
    }
    return marks;
}

int FindHolidayOfDay(const QList<THolidayRow> &holidays, const QDate &day)
{
    const int oneOff = GetDayNumber(day);
    for (int i = 0; i < holidays.size(); ++i)
        if (holidays[i].d == oneOff)
            return i;
    // Searched only after all one-off rows, so a one-off holiday wins wherever it stands in the
    // list. For 29 February there is no yearly number and the loop never runs.
    const std::optional<int> yearly = YearlyHolidayDay(day);
    for (int i = 0; yearly && i < holidays.size(); ++i)
        if (holidays[i].d == *yearly)
            return i;
    return -1;
}

int HolidayCalendarYear(const QString &text)
{
    // Text that is not a number also converts to 0 and so gives year 1.
    const int year = text.trimmed().toInt();
    return year > 0 ? year : 1;
}
