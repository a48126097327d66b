/*
 * Turns stored values into the texts, colours and filter strings that the work-time tables show or
 * apply. Most functions stand alone and keep no state, and a missing value usually gives an empty
 * text or no colour. The filter functions form a chain: AddTreeFilterPart collects conditions,
 * WorkTimeTreeFilter joins them by kind, and WorkTimeGridFilter adds a page's own restriction.
 * DeclinesPageFilter lets the total rows through under its choices, and DeclineSummaryShown then
 * decides on each of them.
 */
#include "WorkTimeDisplay.h"

#include "CommonNames.h"
#include "CommonTime.h"
#include "WorkTimeData.h"


#include <cmath>

QString WorkTimeDurationText(const QVariant &days, bool floatHour, QChar separator)
{
    if (days.isNull() || !days.isValid())
        return {};
    if (!floatHour)
        return GetDuration(days.toDouble(), QStringLiteral("%dч. %2.2dм."));
    // Hundredths of an hour; nearbyint rounds halves to even.
    const qint64 hundredths = qint64(std::nearbyint(days.toDouble() * 2400.0));
    // The sign is taken off here and put back by hand, as minus half an hour has a whole part of 0
    // that could not carry it: -50 hundredths give "-0,5". For 0.3125 days there are 750
    // hundredths, so 7 and 50, shown as "7,5".
    const qint64 whole = std::llabs(hundredths) / 100, part = std::llabs(hundredths) % 100;
    QString text = (hundredths < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (part != 0) {
        // Padding to two digits keeps 5 hundredths as "05" rather than "5", which would read as a
        // half. Since part is not 0, at most one trailing zero is left to cut.
        QString digits = QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += separator + digits;
    }
    return text;
}

QString WorkTimeDurationText(const QVariant &days, bool floatHour)
{
    // Hours as the Russian form writes them, whatever the machine's locale.
    return WorkTimeDurationText(days, floatHour, QLatin1Char(','));
}

QString WorkTimeDayText(const QVariant &day)
{
    if (day.isNull() || !day.isValid())
        return {};
    if (day.toInt() == 0)
        return QStringLiteral("Итого:");
    return GetDateOfDay(day.toInt()).toString(QStringLiteral("dd.MM.yyyy"));
}

QString WorkTimeWeekDay(const QVariant &day)
{
    // An invalid value converts to 0, so it leaves by the second test together with the 0 of a
    // total row.
    if (day.isNull() || day.toInt() < 1)
        return {};
    // Qt counts Monday 1 to Sunday 7; the names run Sunday 1 to Saturday 7.
    return GetDayOfWeekName(GetDateOfDay(day.toInt()).dayOfWeek() % 7 + 1);
}

QString PersonnelNumberText(const QVariant &number)
{
    return number.isNull() || number.toInt() == 0 ? QString() : QString::number(number.toInt());
}

QString PresenceText(PresenceColumn column, const QString &ownText, const QString &dateText, bool timeMissing,
                     bool arrival)
{
    if (!timeMissing)
        return ownText;
    const QString missing = arrival ? QStringLiteral("уже был") : QStringLiteral("не уходил");
    switch (column) {
    case PresenceColumn::Time: return missing;
    case PresenceColumn::DateAndTime: return dateText + QLatin1Char(' ') + missing;
    // The date column keeps its own text even when the time is missing.
    default: return ownText;
    }
}

QString FILOTimeText(bool hasDay, const QVariant &time, bool arrival, bool nullByGraph)
{
    if (!hasDay)
        return {};
    if (!time.isNull() && time.isValid())
        return time.toDateTime().time().toString(QStringLiteral("hh:mm:ss"));
    // Reached only when the time is missing, so nullByGraph never hides a known time.
    if (nullByGraph)
        return {};
    return arrival ? QStringLiteral("уже был") : QStringLiteral("не уходил");
}

QColor StoredColor(int color)
{
    // The lowest byte is red: 0xCCFFFF gives red 255, green 255 and blue 204, a light yellow.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::optional<int> ReportRowColor(int pCard, int pDepartment, const QVariant &date, bool hasDateColumn)
{
    // Tested before the date, so a firm or department total keeps its colour whatever its date
    // column holds. The largest int as department marks the firm's total.
    if (pCard == 0)
        return pDepartment == 2147483647 ? ColorFirmTotal : ColorDepartmentTotal;
    // A null date would also convert to 0, so it must be ruled out before the comparison or
    // ordinary rows would be coloured as totals.
    if (hasDateColumn && !date.isNull() && date.isValid() && date.toInt() == 0)
        return ColorPersonTotal;
    return std::nullopt;
}

std::optional<int> OwnRowColor(int color, int fontColor)
{
    // A background in the font's colour would make the text unreadable. As 0 means no colour,
    // black cannot be chosen as a background.
    if (color == 0 || color == fontColor)
        return std::nullopt;
    return color;
}

QString GetNotEmptyFilter(const std::vector<WTGridColumn> &columns, bool allColumns)
{
    QStringList parts;
    // allColumns lifts only the visibility condition; calculated columns and those that hold no
    // date or time stay out.
    for (const WTGridColumn &column : columns)
        if ((allColumns || column.visible) && column.data && column.dateTime)
            parts << QStringLiteral("(not %1 is Null)").arg(column.field);
    // Two columns give "(not A is Null)or(not B is Null)". The whole has no outer parentheses;
    // WorkTimeGridFilter adds them when it joins it to a tree filter.
    return parts.join(QStringLiteral("or"));
}

void AddTreeFilterPart(QStringList &kind, const QString &part)
{
    // An empty part would leave an "or" with nothing beside it once the list is joined. Equal
    // parts are found by exact text.
    if (!part.isEmpty() && !kind.contains(part))
        kind << part;
}

QString WorkTimeTreeFilter(const QString &base, const WTTreeFilterParts &parts)
{
    QString filter = base;
    for (const QStringList *kind : {&parts.groups, &parts.firms, &parts.departments, &parts.posts, &parts.graphs}) {
        if (kind->isEmpty())
            continue;
        // The parentheses keep the alternatives of one kind together under the "and": groups A, B
        // and post C give "(AorB)and(C)" when the base is empty. The base is put in as it stands,
        // so an "or" at its outer level needs parentheses of its own.
        const QString part = QLatin1Char('(') + kind->join(QStringLiteral("or")) + QLatin1Char(')');
        filter = filter.isEmpty() ? part : filter + QStringLiteral("and") + part;
    }
    return filter;
}

QString WorkTimeGridFilter(const QString &treeFilter, const QString &extra)
{
    if (extra.isEmpty())
        return treeFilter;
    if (treeFilter.isEmpty())
        return extra;
    return QLatin1Char('(') + treeFilter + QStringLiteral(")and(") + extra + QLatin1Char(')');
}

QString DeclinesPageFilter(const WTDeclineChoice &choice)
{
    // Total rows have PCard 0 and are kept beside the chosen rows, for the person as for the type.
    if (choice.item == 1)
        return QStringLiteral("((PCard=%1)or(PCard=0))").arg(choice.card);
    if (choice.item > 1)
        return QStringLiteral("((DType=%1)or(PCard=0))").arg(choice.typeId);
    return {};
}

bool DeclineSummaryShown(const WTDeclineChoice &choice, const QString &filter)
{
    if (choice.item == 0)
        return true;
    // The closing parenthesis is part of the search, so card 1 is not found in "(PCard=12)".
    if (choice.item == 1)
        return filter.contains(QStringLiteral("(PCard=%1)").arg(choice.card));
    return filter.contains(QStringLiteral("(DType=%1)").arg(choice.typeId));
}

std::optional<WTColumnGroup> WorkTimeColumnGroup(const QString &fieldName)
{
    struct Group
    {
        int first, last;
        const char *caption;
        int image;
    };
    // Ranges of category numbers with both ends included. They do not overlap, so their order does
    // not affect the result; 18 lies in no range and gives no group.
    static const Group groups[] = {{0, 0, "Отработанное время", -999}, {1, 1, "Переработки", -1006},
                                   {2, 4, "Опоздания", -1000},         {5, 7, "Ранние уходы", -1001},
                                   {8, 10, "Ранние приходы", -1002},   {11, 13, "Поздние уходы", -1003},
                                   {14, 15, "Отсутствия", -1004},      {16, 17, "Прогулы", -1005},
                                   {19, 21, "Вечерние часы", -1007},   {22, 24, "Ночные часы", -1008}};
    const int category = GetWorkTimeCategory(fieldName);
    for (const Group &group : groups)
        if (category >= group.first && category <= group.last)
            return WTColumnGroup{QString::fromUtf8(group.caption), group.image};
    return std::nullopt;
}

WTCalendarMark CalendarDayMark(const WTGraphRow &row)
{
    WTCalendarMark mark;
    mark.color = row.Color;
    const auto time = [](Moment moment) {
        return GetDateTime(DayOf(moment), int(TimeOfDay(moment))).time().toString(QStringLiteral("hh:mm"));
    };
    // A working day without a graph start or without a shift leaves the short text empty.
    if (row.IsWork == 0)
        mark.info = row.ChCode;
    else if (row.WGFrom != 0 && row.hasShift())
        mark.info = time(row.Plan.TFrom) + QLatin1Char(' ') + time(row.Plan.TTo);
    mark.hint = row.LWGraph;
    // The decline goes on a second line of the hint, below the graph, and only when it has a type
    // name.
    if (!row.LDType.isEmpty())
        mark.hint += QLatin1Char('\n') + row.LDType + QStringLiteral(" с ") + WorkTimeDayText(row.DFrom)
                     + QStringLiteral(" по ") + WorkTimeDayText(row.DTo);
    return mark;
}
