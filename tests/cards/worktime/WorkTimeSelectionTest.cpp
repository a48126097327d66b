/*
 * Checks the selection that turns a person, graphs, declines and journal rows into planned days
 * and intervals of presence. The fixture's select() hands its model and params to a selector and
 * returns one WorkTimeSelection: graph holds the planned days, declines the absences and changes
 * found, workTime the single intervals and filo the span from first entry to last exit. Params
 * have to be set before the call that should see them. Planned times and those in filo are moments
 * made of day and time, while workTime holds times within the day.
 */
#include "WorkTimeFixtures.h"

#include <gtest/gtest.h>

namespace {

struct SelectionTest : ::testing::Test
{
    WorkTimeModel model;
    TWorkTimeParams params;

    SelectionTest()
    {
        std::vector<TWGDaysData> week;
        // Graph 1 repeats seven days: five office shifts, then two days without times, which count
        // as days off.
        for (int i = 0; i < 7; ++i)
            week.push_back(i < 5 ? Shift(9 * H, 18 * H, 13 * H, 14 * H) : Shift(0, 0));
        model.graphs.push_back(Graph(1, week));
        // Graph 2 alternates two nights from 20:00 to 08:00. The break at 00:30 falls inside the
        // shift after midnight, the one at 10:00 outside it.
        model.graphs.push_back(Graph(2, {Shift(20 * H, 8 * H, 30 * M, 1 * H), Shift(20 * H, 8 * H, 10 * H, 11 * H)}));
        // Type 1 is an absence that marks the day with its code; type 2 changes the shift and
        // brings its own colour.
        model.decNames.push_back({1, "Отпуск", "Отпуск", 9, "ОТ", 0, 1, 0, 0, 0});
        model.decNames.push_back({2, "Смена", "Смена графика", 0, "", 0, 0, 0, 1, 0x123456});
    }

    WorkTimeSelection select(const WTPerson &person, int from, int to, const std::vector<JournalRow> &journal = {},
                             const std::vector<TWGDecRow> &own = {}, const std::vector<TWGroupDecline> &groups = {})
    {
        return TWorkTimeSelector(model, params).SelectWorkTime(person, from, to, own, groups, journal);
    }
};

TEST(WorkTimeCategory, FirstTextFoundDecides)
{
    // 25 is what a name without a known text gets, as LName1 shows; upworkc is found although
    // written in lower case.
    const std::pair<const char *, int> cases[] = {
        {"LInDinIn", 4}, {"EOutTDinFrom", 5}, {"WorkTimeIn", 0}, {"LAbsentTLA", 16}, {"EveningTFrom", 19},
        {"upworkc", 1}, {"AbsentTFrom", 15}, {"NightOut", 22}, {"LName1", 25}, {"", 25}};
    for (const auto &[name, category] : cases)
        EXPECT_EQ(GetWorkTimeCategory(name), category) << name;
}

TEST_F(SelectionTest, PlansTheCycleDayOfTheBlockAndNothingBeforeIt)
{
    // Two days before the block and ten from its start make 12 rows. S + 9 is cycle day 2 because
    // 9 leaves 2 when divided by 7, and S + 5 is the first day off.
    const auto result = select(Person(1, 1), S - 2, S + 9);
    ASSERT_EQ(result.graph.size(), 12u);
    const WTGraphRow &before = result.graph[0];
    EXPECT_EQ(before.WGFrom, 0); // a day before the block: a row without times
    EXPECT_EQ(before.Plan.TFrom, 0);
    const WTGraphRow *day9 = result.plannedDay(S + 9); // cycle day 2
    EXPECT_EQ(day9->Plan.TFrom, MomentOf(S + 9, 9 * H));
    EXPECT_EQ(day9->Color, ColorWorkDay);
    const WTGraphRow *saturday = result.plannedDay(S + 5);
    EXPECT_TRUE(saturday->Plan.isDayOff());
    EXPECT_EQ(saturday->Color, ColorDayOff);
}

TEST_F(SelectionTest, NightShiftEndsNextDayAndAnOutsideBreakIsDropped)
{
    const auto result = select(Person(1, 2), S, S + 1);
    EXPECT_EQ(result.graph[0].Plan.TTo, MomentOf(S + 1, 8 * H));
    // 00:30 is earlier than the start at 20:00, so the break moves to the next day together with
    // the end of the shift.
    EXPECT_EQ(result.graph[0].Plan.TDinFrom, MomentOf(S + 1, 30 * M));
    EXPECT_EQ(result.graph[0].Plan.TDinTo, MomentOf(S + 1, 1 * H));
    EXPECT_EQ(result.graph[1].Plan.TDinFrom, 0); // 10:00 lies outside 20:00 to 08:00
}

TEST_F(SelectionTest, ValidityAndDefaultGraph)
{
    WTPerson p = Person(1, 1);
    // Both border days count: S + 2, S + 3 and S + 4 make the three rows out of the seven days
    // asked for.
    p.DCreate = S + 2;
    p.DDivorce = S + 4;
    const auto valid = select(p, S, S + 6);
    ASSERT_EQ(valid.graph.size(), 3u);
    EXPECT_EQ(valid.graph.front().D, S + 2);

    // Graph 0 means none: with the default switched off there are no planned days, with it on
    // graph 2 fills the whole week.
    params.UseDefWG = false;
    EXPECT_TRUE(select(Person(1, 0), S, S + 6).graph.empty());
    params.UseDefWG = true;
    params.DefaultWG = 2;
    EXPECT_EQ(select(Person(1, 0), S, S + 6).graph.size(), 7u);
    EXPECT_EQ(select(Person(1, 99), S, S).graph.at(0).PWGraph, 2); // a graph that is gone
}

TEST_F(SelectionTest, YearlyDeclineOccurrences)
{
    const int from = GetDay(2015, 12, 25), to = GetDay(2030, 1, 10);
    // The dates give the first start and the last end. The yearly mark, the 1 in fifth place,
    // makes of them a stretch from 25 December to 10 January in each winter, so an occurrence ends
    // in the year after it began.
    TWGDecRow row{1, from, to, 1, 0, "", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {}};
    const auto result = select(Person(1, 1), GetDay(2020, 1, 1), GetDay(2020, 1, 31), {}, {row});
    // The list runs on past the January asked for, up to the occurrence that ends on 10 January
    // 2022.
    ASSERT_EQ(result.declines.size(), 3u);
    EXPECT_EQ(result.declines[0].DFrom, GetDay(2019, 12, 25));
    EXPECT_EQ(result.declines[0].DTo, GetDay(2020, 1, 10));
    EXPECT_EQ(result.declines[2].DTo, GetDay(2022, 1, 10));
}

TEST_F(SelectionTest, DeclinesChangeGraphPlanAndMarks)
{
    // An absence (vacation) over days 1-2, a work decline to graph 2 on day 3
    // with its shift replaced and its plan taken from another date.
    TWGDecRow vacation{1, S + 1, S + 2, 1, 0, "", {}, {}};
    TWGDecRow change{1, S + 3, S + 3, 2, 2, "", {0, 0, 0, 0, 0, 3, 0, 0, 0, 0}, Shift(7 * H, 15 * H)};
    const auto result = select(Person(1, 1), S, S + 3, {}, {vacation, change});
    EXPECT_EQ(result.plannedDay(S + 1)->ChCode, "ОТ");
    EXPECT_EQ(result.plannedDay(S + 1)->IsWork, 0);
    EXPECT_EQ(result.plannedDay(S + 1)->Color, ColorAbsence);
    const WTGraphRow *changed = result.plannedDay(S + 3);
    EXPECT_EQ(changed->PWGraph, 2);
    EXPECT_EQ(changed->Color, 0x123456);
    // The day belongs to graph 2, but the decline's own shift wins over the night hours of that
    // graph.
    EXPECT_EQ(changed->Plan.TFrom, MomentOf(S + 3, 7 * H));
    EXPECT_EQ(changed->Plan.TTo, MomentOf(S + 3, 15 * H));
    EXPECT_EQ(changed->PCard, 1);
}

TEST_F(SelectionTest, GroupDeclinesByStrictFilter)
{
    const auto group = [](const QString &filter) { return MakeGroupDecline({0, S, S, 1, 0, filter, {}, {}}); };
    const std::pair<QString, bool> cases[] = {
        {"", true}, {"((PGroup=1)or(PGroup=7))", true}, {"(PGroup=3)", false},
        {"(PFirm=1 and(PDepartment=0 or(PDepartment is Null)))", false}, {"(PWGraph>0)and not(PPost=4)", true}};
    for (const auto &[filter, applies] : cases)
        EXPECT_EQ(select(Person(1, 1), S, S, {}, {}, {group(filter)}).declines.size(), applies ? 1u : 0u)
            << filter.toStdString();

    // Refused as a whole: a second statement, an unknown column, a column compared with a column,
    // a fraction, an open parenthesis, a list, a number too large for int. A refused decline tells
    // why and then applies to nobody, not to everybody.
    for (const QString bad : {"PGroup=1; drop table CARDS", "(NAME1='x')", "PGroup=PFirm", "PGroup=1.5", "(PGroup=1",
                              "PGroup in (1,2)", "PGroup=2147483648999999999999"}) {
        QString why;
        const TWGroupDecline refused = MakeGroupDecline({0, S, S, 1, 0, bad, {}, {}}, &why);
        EXPECT_FALSE(refused.readable) << bad.toStdString();
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(select(Person(1, 1), S, S, {}, {}, {refused}).declines.empty());
    }
}

TEST_F(SelectionTest, EachPersonPlansWithOwnDeclines)
{
    // One selector serves both people, so anything it kept from the first person's decline would
    // show in the second person's plan.
    const TWorkTimeSelector selector(model, params);
    TWGDecRow anna{1, S, S, 1, 0, "", {}, {}};
    const auto first = selector.SelectWorkTime(Person(1, 1), S, S, {anna}, {}, {});
    const auto second = selector.SelectWorkTime(Person(2, 1), S, S, {}, {}, {}, true);
    EXPECT_EQ(first.graph[0].IsWork, 0);
    EXPECT_EQ(second.graph[0].IsWork, 1);
    EXPECT_TRUE(second.declines.empty());
}

TEST_F(SelectionTest, DirectionsFromTheGraphZones)
{
    params.NullInByWGFromFIFO = params.NullOutByWGToFIFO = false;
    // The pair 5, 3 and its reverse 3, 5 make the entry and the exit. The five later rows count as
    // neither: an exit among them would have moved the last exit in filo past 09:00, and an entry
    // would have added an interval.
    const std::vector<JournalRow> journal = {{S, int(8 * H), 5, 3, 100, 0},  {S, int(9 * H), 3, 5, 100, 0},
                                             {S, int(10 * H), 4, 3, 100, 0}, {S, int(11 * H), 5, 5, 100, 0},
                                             {S, int(12 * H), 0, 0, 100, 80}, {S, int(13 * H), 0, 0, 100, 79},
                                             {S, int(14 * H), 5, 0, 17, 0}};
    const auto result = select(Person(1, 1), S, S, journal);
    ASSERT_EQ(result.workTime.size(), 1u); // 08:00 in, 09:00 out
    EXPECT_EQ(result.workTime[0].WorkTime, 1 * H + 1);
    ASSERT_EQ(result.filo.size(), 1u);
    EXPECT_EQ(result.filo[0].TimeIn, MomentOf(S, 8 * H));
    EXPECT_EQ(result.filo[0].TimeOut, MomentOf(S, 9 * H));
}

TEST_F(SelectionTest, IntervalsAtThePeriodBorders)
{
    // Without an entry the stay counts from the start of the period, 00:00 to 17:00.
    const auto onlyExit = select(Person(1, 1), S, S + 1, {Pass(S, 17 * H, false)});
    ASSERT_EQ(onlyExit.workTime.size(), 1u);
    EXPECT_FALSE(onlyExit.workTime[0].TimeIn);
    EXPECT_EQ(onlyExit.workTime[0].WorkTime, 17 * H + 1);

    const auto onlyEntry = select(Person(1, 1), S, S + 1, {Pass(S + 1, 9 * H, true)});
    ASSERT_EQ(onlyEntry.workTime.size(), 1u);
    EXPECT_FALSE(onlyEntry.workTime[0].TimeOut);
    // Without an exit the stay runs to the end of the period. From 09:00 to the last millisecond
    // of the day is 15 hours exactly, hence no extra millisecond.
    EXPECT_EQ(onlyEntry.workTime[0].WorkTime, 15 * H);

    // Of two entries in a row the first counts by default, 08:50; with In1In2AsIn1 off it is the
    // second, 09:10.
    const std::vector<JournalRow> twice = {Pass(S, 8 * H + 50 * M, true), Pass(S, 9 * H + 10 * M, true), Pass(S, 12 * H, false)};
    EXPECT_EQ(select(Person(1, 1), S, S, twice).workTime.at(0).TimeIn, 8 * H + 50 * M);
    params.In1In2AsIn1 = false;
    EXPECT_EQ(select(Person(1, 1), S, S, twice).workTime.at(0).TimeIn, 9 * H + 10 * M);
}

TEST_F(SelectionTest, FirstInLastOut)
{
    const auto day = select(Person(1, 1), S, S, {Pass(S, 8 * H + 55 * M, true), Pass(S, 18 * H + 20 * M, false)});
    ASSERT_EQ(day.filo.size(), 1u);
    EXPECT_FALSE(day.filo[0].LInT);
    EXPECT_FALSE(day.filo[0].EOutT);
    // 08:55 to 18:20 is 9 h 25, which leaves 8 h 25.
    EXPECT_EQ(day.filo[0].WorkTime, 9 * H + 25 * M + 1 - 1 * H); // less the break
    params.ExcludeDinnerFIFO = false;
    EXPECT_EQ(select(Person(1, 1), S, S, {Pass(S, 8 * H + 55 * M, true), Pass(S, 18 * H + 20 * M, false)}).filo[0].WorkTime,
              9 * H + 25 * M + 1);

    // With no exit in the journal the planned end at 18:00 takes its place; lateness is the plain
    // half hour since 09:00.
    const auto late = select(Person(1, 1), S, S, {Pass(S, 9 * H + 30 * M, true)});
    EXPECT_EQ(late.filo[0].TimeOut, MomentOf(S, 18 * H));
    EXPECT_EQ(late.filo[0].LInT, 30 * M);

    // The exit in the morning closes the entry of the evening before, and the one row is dated by
    // the day the shift began.
    const auto night = select(Person(1, 2), S, S + 1, {Pass(S, 19 * H + 50 * M, true), Pass(S + 1, 8 * H + 10 * M, false)});
    ASSERT_EQ(night.filo.size(), 1u);
    EXPECT_EQ(night.filo[0].D, S);
}

} // namespace
