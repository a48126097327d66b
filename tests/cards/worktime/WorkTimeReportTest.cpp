/*
 * Feeds made-up passes, graphs and declines to the work-time report and compares the totals it
 * books per category with values worked out by hand or summed again from its own rows. run()
 * carries one person through a one-day report and returns that person's totals, while the tests
 * that need more days, people or summary rows drive Begin, AddPerson and Finish themselves, in
 * that order. The model and params of the fixture are shared by run() and the test bodies, so a
 * test sets them before the run they are meant for. The odd millisecond in many expected values
 * comes from intervals that count both their first and their last millisecond.
 */
#include "WorkTimeFixtures.h"
#include "WorkTimeReport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>

namespace {

// The office day: 09:00 to 18:00, break 13:00 to 14:00, ten minutes'
// tolerance for late arrival and early leave, a quarter of an hour for an
// absence, four hours before an absence becomes truancy; evening 18:00 to
// 22:00, night 22:00 to 06:00.
TWGDaysData OfficeDay()
{
    TWGDaysData d = Shift(9 * H, 18 * H, 13 * H, 14 * H);
    d.TLIn = d.TEOut = d.TLOut = 10 * M;
    d.TAbsent = 15 * M;
    d.TLAbsent = 4 * H;
    d.EvenStart = 18 * H;
    d.EvenStop = 22 * H;
    d.NightStart = 22 * H;
    // An end earlier than its start puts the end on the next day, here 06:00 after 22:00.
    d.NightStop = 6 * H;
    return d;
}

struct ReportTest : ::testing::Test
{
    WorkTimeModel model;
    TWorkTimeParams params;

    ReportTest()
    {
        // Graphs 1 to 3 plan the same office day and differ only in number and mode, 0 to 2, so a
        // test picks the way presence is counted through the graph number: run(3, ...) counts by
        // mode 2.
        for (int mode : {0, 1, 2})
            model.graphs.push_back(Graph(1 + mode, {OfficeDay()}, S - 10, {5}, mode));
        // Graph 4 works from 20:00 to 08:00 with the break cleared, which leaves twelve full
        // hours.
        TWGDaysData night = OfficeDay();
        night.TFrom = 20 * H;
        night.TTo = 8 * H;
        night.TDinFrom = night.TDinTo = 0;
        model.graphs.push_back(Graph(4, {night}, S - 10));
        // The one decline type of these tests: a day under it counts as worked by plan, whatever
        // the journal says.
        model.decNames.push_back({1, "Командировка", "", 6, "К", 1, 0, 0, 0, 0});
    }

    // The person's values per category (ms; counts in `counts`) for one day S.
    std::map<int, qint64> run(int graph, const std::vector<JournalRow> &journal, std::map<int, qint64> *counts = nullptr,
                              std::vector<TWGDecRow> declines = {})
    {
        // Each call builds a new report, so params changed between two calls take effect in the
        // second.
        TWorkTimeReport report(model, params);
        report.Begin(S, S, {});
        report.AddPerson({Person(1, graph), std::move(declines), journal});
        report.Finish();
        std::map<int, qint64> values;
        // The tables also hold summary rows for firm and department, with PCard 0; the test for
        // PCard 1 keeps them from overwriting the person's values.
        for (const WTReportRow &row : report.tables().report)
            if (report.tables().persons[size_t(row.person)].PCard == 1)
                for (const auto &value : row.values)
                    if (value) {
                        // Categories with a time of 0 are kept, so a caller that compares whole
                        // maps has to expect or strip them.
                        values[value->Category] = value->T;
                        if (counts)
                            (*counts)[value->Category] = value->C;
                    }
        return values;
    }
};

using Values = std::map<int, qint64>;

TEST_F(ReportTest, StandardDayGoldens)
{
    struct Case { const char *what; std::vector<JournalRow> journal; bool dopusk; Values expected; };
    // In the case away over the break, the break splits the gap from 09:30 to 15:00 into 3 h 30
    // and 1 h. Together they are 4 h 30 of absence, yet neither part reaches the four hours of
    // truancy. Leaving 3 h 30 before the break and returning an hour after it each lose the ten
    // minutes' tolerance, which gives 3 h 20 and 50 minutes.
    const Case cases[] = {
        {"in time, early and stays late", {Pass(S, 8 * H + 55 * M, true), Pass(S, 18 * H + 20 * M, false)}, true,
         {{wtWorkTime, 8 * H + 1}, {wtEIn, 5 * M + 1}, {wtEInTFrom, 5 * M + 1}, {wtLOut, 10 * M + 1}, {wtLOutTTo, 10 * M + 1}}},
        {"late within tolerance", {Pass(S, 9 * H + 5 * M, true), Pass(S, 18 * H, false)}, true,
         {{wtWorkTime, 8 * H + 1}}},
        {"late beyond tolerance", {Pass(S, 9 * H + 20 * M, true), Pass(S, 18 * H, false)}, true,
         {{wtWorkTime, 7 * H + 40 * M + 1}, {wtLIn, 10 * M + 1}, {wtLInTFrom, 10 * M + 1}}},
        {"late, tolerance not deducted", {Pass(S, 9 * H + 20 * M, true), Pass(S, 18 * H, false)}, false,
         {{wtWorkTime, 7 * H + 40 * M + 1}, {wtLIn, 20 * M + 1}, {wtLInTFrom, 20 * M + 1}}},
        {"never came", {}, true, {{wtLAbsent, 8 * H + 1}, {wtLAbsentTFrom, 8 * H + 1}}},
        {"away over the break: absences, leave for and return from it",
         {Pass(S, 9 * H, true), Pass(S, 9 * H + 30 * M, false), Pass(S, 15 * H, true), Pass(S, 18 * H, false)}, true,
         {{wtWorkTime, 3 * H + 30 * M + 1}, {wtAbsent, 4 * H + 30 * M + 1}, {wtAbsentTFrom, 4 * H + 30 * M + 1},
          {wtEOut, 3 * H + 20 * M + 1}, {wtEOutDin, 3 * H + 20 * M + 1}, {wtLIn, 50 * M + 1}, {wtLInDin, 50 * M + 1}}},
        {"short absence counts as work",
         {Pass(S, 9 * H, true), Pass(S, 10 * H, false), Pass(S, 10 * H + 10 * M, true), Pass(S, 18 * H, false)}, true,
         {{wtWorkTime, 8 * H + 1}}},
    };
    for (const Case &c : cases) {
        // Decides whether the tolerance is taken off once it is exceeded: an arrival at 09:20 is
        // booked as 10 minutes late with it and as 20 without. Worked time is 7 h 40 either way.
        params.ExcludeDopusk = c.dopusk;
        const Values values = run(1, c.journal);
        Values relevant;
        // Zero entries are dropped, so the table above names just the categories that hold time.
        for (const auto &[category, ms] : values)
            if (ms != 0)
                relevant[category] = ms;
        EXPECT_EQ(relevant, c.expected) << c.what;
    }
}

TEST_F(ReportTest, LongAbsenceMakesTheShiftTruancy)
{
    // Without a break the gap from 09:30 to 14:00 is one stretch of 4 h 30, over the four-hour
    // limit. The usual break would cut it at 13:00 and leave 3 h 30.
    TWGDaysData noBreak = OfficeDay();
    noBreak.TDinFrom = noBreak.TDinTo = 0;
    model.graphs.push_back(Graph(5, {noBreak}, S - 10));
    const Values values = run(5, {Pass(S, 9 * H, true), Pass(S, 9 * H + 30 * M, false), Pass(S, 14 * H, true), Pass(S, 18 * H, false)});
    // The whole nine-hour shift is booked as truancy, and the hours spent present give no worked
    // time.
    EXPECT_EQ(values, (Values{{wtLAbsent, 9 * H + 1}, {wtLAbsentLA, 9 * H + 1}}));
}

TEST_F(ReportTest, LongerAbsenceIsBookedAsAbsence)
{
    std::map<int, qint64> counts;
    // One hour away lies between the quarter of an hour that still counts as work and the four
    // hours that make truancy.
    const Values values = run(1, {Pass(S, 9 * H, true), Pass(S, 10 * H, false), Pass(S, 11 * H, true), Pass(S, 18 * H, false)}, &counts);
    EXPECT_EQ(values.at(wtAbsent), 1 * H + 1);
    EXPECT_EQ(values.at(wtAbsentTFrom), 1 * H + 1);
    EXPECT_EQ(counts.at(wtAbsent), 1);
    EXPECT_EQ(values.count(wtLAbsent), 0u);
}

TEST_F(ReportTest, ByWorkTimeAndFirstInLastOut)
{
    const std::vector<JournalRow> day = {Pass(S, 9 * H, true), Pass(S, 13 * H, false), Pass(S, 14 * H, true), Pass(S, 18 * H, false)};
    EXPECT_EQ(run(3, day).at(wtWorkTime), 8 * H + 1); // two intervals of one day joined, the gap deducted
    params.UnionWTIntervals = false;
    // Left apart, the two four-hour intervals each bring their own extra millisecond, hence 2
    // instead of 1.
    EXPECT_EQ(run(3, day).at(wtWorkTime), 8 * H + 2);
    params.UnionWTIntervals = true;
    // First entry to last exit is 7 h 30, less the break 6 h 30. Half an hour late and an hour
    // early each lose the ten minutes' tolerance: 20 and 50 minutes.
    const Values filo = run(2, {Pass(S, 9 * H + 30 * M, true), Pass(S, 17 * H, false)});
    EXPECT_EQ(filo.at(wtWorkTime), 6 * H + 30 * M + 1);
    EXPECT_EQ(filo.at(wtLIn), 20 * M + 1);
    EXPECT_EQ(filo.at(wtEOut), 50 * M + 1);
}

TEST_F(ReportTest, DeclineWorkedByPlanIgnoresTheJournal)
{
    // The journal shows a single hour, but the nine planned hours less the break are booked, with
    // no lateness or early leave beside them.
    const Values values = run(1, {Pass(S, 11 * H, true), Pass(S, 12 * H, false)}, nullptr, {{1, S, S, 1, 0, "", {}, {}}});
    EXPECT_EQ(values.at(wtWorkTime), 8 * H + 1);
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(ReportTest, NightShiftEveningAndNight)
{
    TWorkTimeReport report(model, params);
    // The period takes in the day after S because the shift ends there at 08:00.
    report.Begin(S, S + 1, {});
    report.AddPerson({Person(1, 4), {}, {Pass(S, 20 * H, true), Pass(S + 1, 8 * H, false)}});
    report.Finish();
    const WTReportRow &row = report.tables().report.front();
    EXPECT_EQ(row.values[wtEvening]->T, 2 * H);               // 20:00 to 22:00
    EXPECT_EQ(row.values[wtNight]->T, 8 * H);                 // 22:00 to 06:00, split at midnight
    EXPECT_EQ(row.values[wtWorkTime]->T, 12 * H + 1);
}

// Random months of four people: each person's total is the sum of the
// person's day rows, evening and night hours stay within worked time, and
// the summary rows are the sums of their people.
TEST_F(ReportTest, InvariantsOverRandomMonths)
{
    // A fixed seed gives the same months on every run, so a failure can be repeated.
    QRandomGenerator random(17);
    for (const bool byTFrom : {false, true}) {
        params.ByTFrom = byTFrom;
        TWorkTimeReport report(model, params);
        report.Begin(S, S + 29, {});
        for (int id = 1; id <= 4; ++id) {
            std::vector<JournalRow> journal;
            // Passes reach one day beyond the period on either side, so that stays across its
            // borders can occur too.
            for (int day = S - 1; day <= S + 30; ++day) {
                // The first pass falls between 06:00 and 21:59, then up to three more follow one
                // to five hours apart, entry and exit in turn. Midnight cuts the sequence short,
                // so a day may end on an entry without its exit.
                qint64 t = random.bounded(6, 22) * H + random.bounded(60) * M;
                for (int pass = 0; pass < 4 && t < msPerDay; ++pass, t += random.bounded(1, 6) * H)
                    journal.push_back(Pass(day, t, pass % 2 == 0));
            }
            // The remainder gives ids 1 to 4 the graphs 2, 3, 4 and 1, so each graph is used once.
            // The departments come out as 2, 1, 2, 1, which leaves two people to add up in each.
            WTPerson person = Person(id, 1 + (id % 4));
            person.PDepartment = id % 2 + 1;
            report.AddPerson({person, {}, journal});
        }
        report.Finish();
        const WorkTimeReportTables &t = report.tables();
        std::map<std::pair<int, int>, qint64> dayTotals; // (person, category)
        for (const WTRDayRow &row : t.days)
            if (row.D != 0)
                for (const WTRValue &v : row.values)
                    dayTotals[{row.person, v.Category}] += v.T;
        std::map<std::pair<int, int>, qint64> firms, departments;
        for (const WTReportRow &row : t.report) {
            const WTRPersonColumns &p = t.persons[size_t(row.person)];
            for (const auto &v : row.values)
                if (v && p.PCard != 0) {
                    // A total without any day rows is compared with 0, since the map creates the
                    // missing entry.
                    EXPECT_EQ(v->T, (dayTotals[{row.person, v->Category}])) << int(v->Category);
                    firms[{p.PFirm, v->Category}] += v->T;
                    departments[{p.PDepartment, v->Category}] += v->T;
                }
        }
        // A second pass, because the sums for firms and departments are complete only after every
        // person's row has been added.
        for (const WTReportRow &row : t.report) {
            const WTRPersonColumns &p = t.persons[size_t(row.person)];
            for (const auto &v : row.values) {
                if (!v || p.PCard != 0)
                    continue;
                // Both kinds of summary have PCard 0; the firm's is told apart by
                // FirmSummaryDepartment in place of a department number.
                if (p.PDepartment == FirmSummaryDepartment) {
                    EXPECT_EQ(v->T, (firms[{p.PFirm, v->Category}]));
                } else {
                    EXPECT_EQ(v->T, (departments[{p.PDepartment, v->Category}]));
                }
            }
            if (p.PCard != 0 && row.values[wtWorkTime]) {
                const qint64 evening = row.values[wtEvening] ? row.values[wtEvening]->T : 0;
                const qint64 night = row.values[wtNight] ? row.values[wtNight]->T : 0;
                EXPECT_LE(evening + night, row.values[wtWorkTime]->T);
            }
        }
    }
}

TEST_F(ReportTest, SummariesTotalsAndIndex)
{
    params.SortByTabN = true;
    TWorkTimeReport report(model, params);
    report.Begin(S, S, {});
    report.AddPerson({Person(2, 1), {}, {Pass(S, 9 * H, true), Pass(S, 18 * H, false)}});
    // Two declines of one type, the second begun five days before the period. The summary filter
    // names person and type, so it fits both, and declineTypes lists the type once.
    report.AddPerson({Person(1, 1), {{1, S, S, 1, 0, "", {}, {}}, {1, S - 5, S, 1, 0, "", {}, {}}}, {}});
    report.AddPerson({Person(3, 0), {}, {}}); // no graph, no presence: no row
    report.Finish();
    const WorkTimeReportTables &t = report.tables();
    EXPECT_EQ(t.indexName, "NDepartments");
    EXPECT_EQ(t.report.size(), 4u); // two people, their firm and department
    EXPECT_EQ(t.value("TableWTReport", 0, 1).toInt(), 0); // summaries first in the order of names
    const auto &declines = t.declines;
    const auto summary = std::find_if(declines.begin(), declines.end(), [&](const WTRDeclineRow &r) { return !r.Filter.isEmpty(); });
    ASSERT_NE(summary, declines.end());
    EXPECT_EQ(summary->Filter, "((PCard=1)and(DType=1))");
    ASSERT_EQ(report.declineTypes().size(), 1u);
    EXPECT_EQ(report.declineTypes()[0].second, "Командировка");
}

} // namespace
