// The decline editor's rules without its window: the check before storing,
// the group filter's description and reading, and yearly declines.
#include "CommonTime.h"
#include "WorkTimeDeclineRules.h"

#include <gtest/gtest.h>

namespace {

// Turns a calendar date into the integer day number that the yearly rule below takes for its four
// bounds.
int day(int y, int m, int d)
{
    return GetDayNumber(QDate(y, m, d));
}

TEST(WorkTimeDeclineRules, CheckBeforeStoring)
{
    struct Case
    {
        int type, from, to;
        DeclineFault fault;
    };
    // Zero stands for a day that was not given. A missing start outranks a missing end, so 0 to 0
    // is BadPeriod and not NoEnd, while 100 to 0 is NoEnd. One and the same day at both ends, 100
    // to 100, is a valid period.
    const Case cases[] = {
        {1, 100, 100, DeclineFault::None},  {1, 100, 120, DeclineFault::None},
        {0, 100, 120, DeclineFault::NoType}, {1, 100, 0, DeclineFault::NoEnd},
        {1, 0, 120, DeclineFault::BadPeriod}, {1, 0, 0, DeclineFault::BadPeriod},
        {1, 120, 100, DeclineFault::BadPeriod},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckDecline(c.type, c.from, c.to), c.fault) << c.type << " " << c.from << " " << c.to;
    EXPECT_EQ(DeclineFaultText(DeclineFault::NoType), "Не указан тип отклонения!");
    // NoEnd and BadPeriod share one message, so only the enum value tells the two faults apart.
    EXPECT_EQ(DeclineFaultText(DeclineFault::NoEnd), "Неверно указан период отклонения!");
    EXPECT_EQ(DeclineFaultText(DeclineFault::BadPeriod), "Неверно указан период отклонения!");
}

TEST(WorkTimeDeclineRules, GroupFilterInTheList)
{
    struct Case
    {
        QString params;
        std::array<bool, 3> kinds;
        bool editing;
        QString text;
    };
    // The flags stand for graphs, groups and firms with departments, in that order, and decide
    // which kinds are named; the text decides what is said of each. With all three on and only
    // "((PGroup=3))" stored, graphs and firms have no part of their own and read as any. With no
    // flag on, the decline is for everybody. The row being edited gets an empty text although its
    // graph flag is on.
    const Case cases[] = {
        {"", {false, false, false}, false, "Для всех"},
        {"", {true, false, false}, true, ""},
        {"((PWGraph=0 or(PWGraph is Null)))", {true, false, false}, false, "По графикам: Без графика"},
        {"((PWGraph>0))", {true, false, false}, false, "По графикам: Все"},
        {"((PGroup=3)or(PGroup=7))", {false, true, false}, false, "По группам: Выборочно"},
        {"((PGroup=0 or(PGroup is Null))or(PGroup=3))", {false, true, false}, false, "По группам: Без группы, Выборочно"},
        {"((PGroup=3))", {true, true, true}, false, "По графикам: Любой; По группам: Выборочно; По фирмам/отделам: Любая"},
        {"((PWGraph>0))and((PFirm=5 and PDepartment=7))", {true, false, true}, false,
         "По графикам: Все; По фирмам/отделам: Выборочно"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupDeclineParamsText(c.params, c.kinds, c.editing), c.text) << c.params.toStdString();
}

TEST(WorkTimeDeclineRules, StoredFilterReadPerKind)
{
    const GroupFilterKind &graphs = GroupFilterKinds()[gfGraphs];
    const QString none = "((PWGraph=0 or(PWGraph is Null)))";
    // A kind counts as set only when its flag is on and the text holds a part for it; the two
    // checks after this one take away one condition each. Graph 0 or null means people without a
    // graph, which is "none", while PWGraph>0 means "all".
    GroupFilterKindState state = GetFilterState(none, true, graphs);
    EXPECT_TRUE(state.set);
    EXPECT_TRUE(state.none);
    EXPECT_FALSE(state.all);
    EXPECT_FALSE(GetFilterState(none, false, graphs).set) << "the kind's flag is off";
    EXPECT_FALSE(GetFilterState("((PGroup=3))", true, graphs).set) << "the text holds no graph part";
    state = GetFilterState("((PWGraph>0))", true, graphs);
    EXPECT_TRUE(state.set && state.all && !state.none);
}

TEST(WorkTimeDeclineRules, StrictReaderRefusesWhatTheEditorNeverWrites)
{
    // An empty refusal means that the filter is accepted, and an empty filter is accepted too.
    for (const QString &good : {QString(), QString("((PGroup=3)or(PGroup=7))"),
                                QString("((PWGraph=0 or(PWGraph is Null)))and((PFirm=5 and PDepartment=7))")})
        EXPECT_EQ(GroupFilterRefusal(good), "") << good.toStdString();
    // Each text breaks the form in its own way: an unclosed bracket, a quoted value, words after a
    // semicolon, a comparison of two constants, an unknown field. Only the presence of a refusal
    // is checked, so its wording may change freely.
    for (const QString &bad : {QString("((PGroup=3)"), QString("(NAME1='x')"), QString("(PGroup=3);DROP TABLE CARDS"),
                               QString("(PGroup=3 or 1=1) --"), QString("(PSecret=1)")})
        EXPECT_NE(GroupFilterRefusal(bad), "") << bad.toStdString();
}

TEST(WorkTimeDeclineRules, YearlyDeclinesByDayAndMonth)
{
    struct Case
    {
        int from, to, periodFrom, periodTo;
        bool shown;
        const char *why;
    };
    // Only day and month count, so a decline entered in 2020 is matched against periods of 2026 to
    // 2028. One from 25 December to 10 January wraps over the year's end and must be found from
    // both sides. 1 January to 30 December 2028 is 365 days, yet 31 December lies outside it, so a
    // year may not be recognised by a length of 365 alone.
    const Case cases[] = {
        {day(2020, 12, 25), day(2021, 1, 10), day(2026, 1, 1), day(2026, 1, 31), true, "over the new year, into January"},
        {day(2020, 12, 25), day(2021, 1, 10), day(2026, 2, 1), day(2026, 11, 30), false, "February to November"},
        {day(2020, 12, 25), day(2021, 1, 10), day(2026, 12, 31), day(2026, 12, 31), true, "its own December"},
        {day(2020, 6, 1), day(2020, 6, 5), day(2027, 6, 5), day(2027, 6, 20), true, "the last day touches"},
        {day(2020, 6, 1), day(2020, 6, 5), day(2027, 6, 6), day(2027, 6, 20), false, "a day later"},
        {day(2020, 6, 1), day(2020, 6, 5), day(2026, 1, 1), day(2026, 12, 31), true, "a whole year shows everything"},
        {day(2020, 12, 31), day(2020, 12, 31), day(2028, 1, 1), day(2028, 12, 30), false, "365 days of a leap year are no year"},
        {day(2020, 2, 29), day(2020, 2, 29), day(2026, 2, 28), day(2026, 3, 1), true, "29 February in a common year"},
        {day(2020, 6, 1), day(2020, 6, 5), day(2026, 12, 20), day(2027, 1, 10), false, "a period over the new year"},
        {day(2020, 12, 30), day(2021, 1, 2), day(2026, 12, 20), day(2027, 1, 10), true, "both over the new year"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YearlyDeclineShown(c.from, c.to, c.periodFrom, c.periodTo), c.shown) << c.why;
}

} // namespace
