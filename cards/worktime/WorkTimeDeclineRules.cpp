/*
 * Checks a decline before it is stored, reads and describes a group decline's filter, and decides
 * whether a yearly decline falls into a period. The filter is handled as plain text:
 * GroupFilterNonePart gives the exact wording that GetFilterState and GroupDeclineParamsText
 * search for, and GroupFilterKinds supplies their field names and captions. YearlyDeclineShown
 * walks the decline's days and tests each with IsInPeriod.
 */
#include "WorkTimeDeclineRules.h"

#include "CommonTime.h"
#include "FilterExpression.h"

DeclineFault CheckDecline(int dType, int dFrom, int dTo)
{
    if (dType == 0)
        return DeclineFault::NoType;
    // The order matters: a start without an end is NoEnd, while both at 0 pass on to the next test
    // and come out as BadPeriod. A decline of one day (dFrom equal to dTo) is valid.
    if (dFrom != 0 && dTo == 0)
        return DeclineFault::NoEnd;
    if (dFrom == 0 || dTo < dFrom)
        return DeclineFault::BadPeriod;
    return DeclineFault::None;
}

QString DeclineFaultText(DeclineFault fault)
{
    switch (fault) {
    case DeclineFault::NoType: return QStringLiteral("Не указан тип отклонения!");
    case DeclineFault::NoEnd:
    case DeclineFault::BadPeriod: return QStringLiteral("Неверно указан период отклонения!");
    default: return {};
    }
}

const std::array<GroupFilterKind, 3> &GroupFilterKinds()
{
    // Built on the first call and shared by reference afterwards. The position in this array is
    // also the index into kindFlags, so the order must not change.
    static const std::array<GroupFilterKind, 3> kinds{{
        {"PWGraph", {}, "Без графика", "По графикам", "По графикам: ", "Любой"},
        {"PGroup", {}, "Без группы", "По группам", "По группам: ", "Любая"},
        {"PFirm", "PDepartment", "Без фирмы", "По фирмам", "По фирмам/отделам: ", "Любая"},
    }};
    return kinds;
}

QString GroupFilterNonePart(const QString &field)
{
    // Stored filters are searched for this text character by character, so even a changed space
    // would stop them being recognised.
    return QStringLiteral("(%1=0 or(%1 is Null))").arg(field);
}

GroupFilterKindState GetFilterState(const QString &params, bool kindFlag, const GroupFilterKind &kind)
{
    GroupFilterKindState state;
    state.set = kindFlag && params.contains(kind.field);
    if (!state.set)
        return state;
    // Both parts may be true together, and both may be false while set is true, as with a filter
    // that only lists single values.
    state.none = params.contains(GroupFilterNonePart(kind.field));
    state.all = params.contains(kind.field + QStringLiteral(">0"));
    return state;
}

QString GroupFilterRefusal(const QString &params)
{
    // The object is built only for the syntax error its constructor may throw, and is dropped at
    // once.
    try {
        FilterExpression(params, GroupDeclineFilterSyntax());
    } catch (const EFilterSyntax &error) {
        return error.why();
    }
    return {};
}

QString GroupDeclineParamsText(const QString &params, const std::array<bool, 3> &kindFlags, bool editing)
{
    if (params.isEmpty())
        return editing ? QString() : QStringLiteral("Для всех");
    QString text;
    for (size_t i = 0; i < GroupFilterKinds().size(); ++i) {
        if (!kindFlags[i])
            continue;
        const GroupFilterKind &kind = GroupFilterKinds()[i];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += kind.listCaption;
        QString rest = params;
        if (!rest.contains(kind.field)) {
            text += kind.anyWord;
            continue;
        }
        QStringList words;
        const QString none = GroupFilterNonePart(kind.field);
        // The none part has to go before the '=' test below: "(PGroup=0 or(PGroup is Null))"
        // itself contains "PGroup=" and would add "Выборочно" to "Без группы".
        if (rest.contains(none)) {
            words << kind.noneCaption;
            rest.remove(none);
        }
        if (rest.contains(kind.field + QStringLiteral(">0")))
            words << QStringLiteral("Все");
        if (rest.contains(kind.field + QLatin1Char('=')))
            words << QStringLiteral("Выборочно");
        text += words.join(QStringLiteral(", "));
    }
    return text;
}

bool IsInPeriod(int month, int day, int fromMonth, int fromDay, int toMonth, int toDay)
{
    // Month and day become one ordered number. For 25 December to 10 January, from is 1225 and to
    // is 110, so 1231 and 105 are inside and 601 is not.
    const int at = month * 100 + day, from = fromMonth * 100 + fromDay, to = toMonth * 100 + toDay;
    return from <= to ? at >= from && at <= to : at >= from || at <= to;
}

bool YearlyDeclineShown(int dFrom, int dTo, int periodFrom, int periodTo)
{
    const QDate pFrom = GetDateOfDay(periodFrom), pTo = GetDateOfDay(periodTo);
    // Both ends count, hence the + 1. A period of a full year, or a decline of 366 days, touches
    // every day and month, so no walk is needed.
    if (periodTo - periodFrom + 1 >= (QDate::isLeapYear(pFrom.year()) ? 366 : 365) || dTo - dFrom + 1 >= 366)
        return true;
    // The range in one leap year (so that 29 February has its place), its
    // end in the next year when it comes before the start by day and month.
    const QDate from = GetDateOfDay(dFrom), to = GetDateOfDay(dTo);
    const QDate start(2000, from.month(), from.day());
    // 20 December to 10 January first gives an end before the start and becomes 2000-12-20 to
    // 2001-01-10. As 2001 has no 29 February, such an end moves to the 28th.
    QDate end(2000, to.month(), to.day());
    if (end < start)
        end = QDate(2001, to.month(), to.day() == 29 && to.month() == 2 ? 28 : to.day());
    // At most 366 steps, both ends included; the first shared day settles it.
    for (QDate d = start; d <= end; d = d.addDays(1))
        if (IsInPeriod(d.month(), d.day(), pFrom.month(), pFrom.day(), pTo.month(), pTo.day()))
            return true;
    return false;
}
