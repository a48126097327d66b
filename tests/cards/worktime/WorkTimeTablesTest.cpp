// The work-time pages' in-memory tables filled from a selection and from a
// report run: their texts, total rows, row colours and filters.
#include "ClientDataSet.h"
#include "CommonNames.h"
#include "WorkTimeFixtures.h"
#include "WorkTimeReport.h"
#include "WorkTimeTables.h"

#include <gtest/gtest.h>

namespace {

// Fills a TWorkTimeTables in one of two ways, from a TWorkTimeSelector result or from the tables
// of a finished TWorkTimeReport, and reads the rows back through its client data sets. The
// fixture's model and params feed the selector, the report and the tables alike. A test usually
// moves a data set's cursor to a row, by stepping or with seek, and then compares the display text
// or the row colour of the row it stands on. Filters are checked by counting the rows that remain
// visible.
QString text(TClientDataSet *table, const char *field)
{
    return table->fieldByName(QString::fromLatin1(field))->displayText();
}

// Moves to the first row whose field has that value (and whose PCard is
// `card`, when given); false when none has.
bool seek(TClientDataSet *table, const char *field, const QVariant &value, std::optional<int> card = {})
{
    // Returning from inside the loop leaves the cursor on the found row, which text() and recNo()
    // then refer to; a failed search leaves the table at its end. The raw value is compared, not
    // the display text.
    for (table->first(); !table->eof(); table->next())
        if (table->fieldByName(QString::fromLatin1(field))->value() == value
            && (!card || table->fieldByName("PCard")->asInteger() == *card))
            return true;
    return false;
}

struct WorkTimeTablesTest : ::testing::Test
{
    WorkTimeModel model;
    TWorkTimeParams params;
    // Must stay below params: members are built in declaration order and this one is constructed
    // from it.
    TWorkTimeTables tables{params};

    WorkTimeTablesTest()
    {
        // Working Tuesday and a day off.
        model.graphs.push_back(Graph(1, {Shift(9 * H, 18 * H, 13 * H, 14 * H), Shift(0, 0)}));
        // Set on the graph already in the model, and on its first day only. The late arrivals used
        // below, 09:30 and 09:40, come 30 and 40 minutes after the 09:00 start, well past these
        // ten.
        model.graphs.front().WGDates.front().WGDays.front().TLIn = 10 * M;
    }

    WorkTimeSelection select(const std::vector<JournalRow> &journal)
    {
        // S and S + 1 are the first and last day, both included, so the two days of the graph give
        // two rows.
        return TWorkTimeSelector(model, params).SelectWorkTime(Person(1, 1), S, S + 1, {}, {}, journal);
    }
};

TEST_F(WorkTimeTablesTest, PersonTablesShowPlansAndMissingTimes)
{
    // In late on the first day and never out before the period ends.
    tables.FillSelection(select({Pass(S, 9 * H + 30 * M, true)}));
    TClientDataSet *graph = tables.TableWTGraph;
    ASSERT_EQ(graph->recordCount(), 2);
    graph->first();
    EXPECT_EQ(text(graph, "CSmena"), "09:00 - 18:00");
    EXPECT_EQ(text(graph, "CDin"), "13:00 - 14:00");
    EXPECT_EQ(text(graph, "D"), "01.12.2026");
    EXPECT_EQ(text(graph, "CDay"), GetDayOfWeekName(3)); // Tuesday
    graph->next();
    EXPECT_EQ(text(graph, "CSmena"), "") << "a day whose shift starts where it ends shows no shift";
    EXPECT_EQ(text(graph, "CDin"), "");

    TClientDataSet *intervals = tables.TableWorkTime;
    ASSERT_EQ(intervals->recordCount(), 1);
    intervals->first();
    EXPECT_EQ(text(intervals, "CTimeIn"), "09:30:00");
    // The single entry still makes one interval. Its missing end is shown as words instead of a
    // time, next to the last day of the period.
    EXPECT_EQ(text(intervals, "CTimeOut"), "не уходил");
    EXPECT_EQ(text(intervals, "CDateTimeOut"), "02.12.2026 не уходил");
    EXPECT_EQ(text(intervals, "CDateOut"), "02.12.2026");

    // The tables are not filled again after this change, so the text has to be made from params
    // when it is read.
    params.FloatHour = true; // the texts follow the settings at once
    EXPECT_FALSE(text(intervals, "WorkTime").contains(QStringLiteral("ч.")));
}

TEST_F(WorkTimeTablesTest, ReportTablesTotalsColoursAndFilters)
{
    TWorkTimeReport report(model, params);
    report.Begin(S, S + 1, {});
    // Person 1 comes at 09:40 and person 2 at 09:00, both leaving at 18:00, so only person 1 has a
    // late arrival for the filter below.
    for (int person : {1, 2})
        report.AddPerson({Person(person, 1), {},
                          {Pass(S, (person == 1 ? 9 * H + 40 * M : 9 * H), true), Pass(S, 18 * H, false)}});
    report.Finish();
    tables.FillReport(report.tables());

    TClientDataSet *days = tables.TableWTRDays;
    // A total row holds 0 in D and shows a word instead of a date. PCard then tells the person's
    // own total (1) from a summary over persons (0).
    ASSERT_TRUE(seek(days, "D", 0, 1)) << "the person's total row";
    EXPECT_EQ(text(days, "D"), "Итого:");
    // recNo counts from 1 and recordAt from 0, hence the minus one.
    EXPECT_EQ(tables.RowBackground(days, days->recordAt(days->recNo() - 1)), StoredColor(ColorPersonTotal));
    EXPECT_EQ(text(days, "CFIO"), "Фамилия1");
    ASSERT_TRUE(seek(days, "D", 0, 0)) << "a summary row";
    EXPECT_NE(tables.RowBackground(days, days->recordAt(days->recNo() - 1)), StoredColor(ColorPersonTotal));

    // The latecomers' page: only the rows with a late arrival.
    const int all = days->recordCount();
    // The count is taken before this, because recordCount covers only the rows that pass an active
    // filter. Summary rows, with PCard 0, must drop out too.
    days->setFilter("(not LInT is Null)");
    days->setFiltered(true);
    EXPECT_LT(days->recordCount(), all);
    for (days->first(); !days->eof(); days->next())
        EXPECT_EQ(days->fieldByName("PCard")->asInteger(), 1) << "only the late person";

    TClientDataSet *report0 = tables.TableWTReport;
    ASSERT_TRUE(seek(report0, "PCard", 0)) << "summary rows";
    const Record &summary = report0->recordAt(report0->recNo() - 1);
    EXPECT_TRUE(tables.RowBackground(report0, summary).has_value());
    ASSERT_TRUE(seek(report0, "PCard", 1));
    EXPECT_FALSE(tables.RowBackground(report0, report0->recordAt(report0->recNo() - 1)).has_value());
    EXPECT_EQ(text(report0, "LTabN"), "101");
}

TEST_F(WorkTimeTablesTest, DeclineSummariesFollowThePageChoice)
{
    // The leading 7 is the number that the decline's DType refers to below.
    model.decNames.push_back({7, "Отпуск", "", 9, "ОТ", 0, 1, 0, 0, 0});
    TWorkTimeReport report(model, params);
    report.Begin(S, S + 1, {});
    TWGDecRow vacation;
    vacation.PCard = 1;
    vacation.DFrom = vacation.DTo = S;
    vacation.DType = 7;
    report.AddPerson({Person(1, 1), {vacation}, {}});
    report.AddPerson({Person(2, 1), {}, {Pass(S, 9 * H, true), Pass(S, 18 * H, false)}});
    report.Finish();
    tables.FillReport(report.tables());
    TClientDataSet *declines = tables.TableWTRDeclines;
    const int all = declines->recordCount();
    ASSERT_GT(all, 1);
    // Counts what the current filter lets through, and moves the cursor while doing so.
    const auto summaries = [declines] {
        int count = 0;
        for (declines->first(); !declines->eof(); declines->next())
            count += declines->fieldByName("PCard")->asInteger() == 0 ? 1 : 0;
        return count;
    };
    const int shown = summaries();
    EXPECT_GT(shown, 0);
    WTDeclineChoice choice{1, 2, 0}; // "По человеку" for the person without declines
    // The function reads the local choice by reference, so a new choice takes effect at the next
    // RefilterDeclines.
    tables.declineChoice = [&choice] { return choice; };
    tables.RefilterDeclines();
    EXPECT_EQ(summaries(), 0) << "no summary counts a decline of person 2";
    choice = {1, 1, 0};
    tables.RefilterDeclines();
    EXPECT_EQ(summaries(), shown);
    // With 2 in front the third value, the decline type, is compared instead of the person; 3 is
    // not the 7 in the data.
    choice = {2, 1, 3}; // another type
    tables.RefilterDeclines();
    EXPECT_EQ(summaries(), 0);
    EXPECT_EQ(declines->recordCount(), all - shown) << "the persons' own rows stay";
}

} // namespace
