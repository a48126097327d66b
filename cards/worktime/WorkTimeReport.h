#pragma once
// A work-time report run: for every person of the run the selection, the
// copies of presence intervals, declines and first-in/last-out days into
// the report tables, the day classification, and the merged intervals
// written into the person's row and day rows, with person totals and firm
// and department summaries.
#include "WorkTimeDayClassifier.h"
#include "WorkTimeReportTables.h"

#include <QHash>

#include <utility>

// What the run needs of one person besides the card: the person's own
// decline rows and journal rows of the period (one day more on each side).
struct WTRPersonInput
{
    WTPerson person;
    std::vector<TWGDecRow> ownDeclines;
    std::vector<JournalRow> journal;
};

class TWorkTimeReport
{
public:
    TWorkTimeReport(const WorkTimeModel &model, const TWorkTimeParams &params, bool kandrelOn = false);

    // Empties the tables and starts a run over the days dFrom .. dTo.
    void Begin(int dFrom, int dTo, std::vector<TWGroupDecline> groupDeclines);
    // Computes one person; a person with no planned day, interval or
    // first-in/last-out day gets no row.
    void AddPerson(const WTRPersonInput &input);
    // The days' summary rows and the tables' order.
    void Finish();
    // Drops everything of a stopped run.
    void Stop();

    const WorkTimeReportTables &tables() const { return m_tables; }
    WorkTimeReportTables &tables() { return m_tables; }
    // The decline types met in the run, in order of first occurrence.
    const std::vector<std::pair<int, QString>> &declineTypes() const { return m_declineTypes; }
    // The period of the run (day numbers).
    int dFrom() const { return m_dFrom; }
    int dTo() const { return m_dTo; }

private:
    bool summaries() const { return m_params.FirmSummary || m_params.DepSummary; }
    int personColumns(const WTPerson &person);
    void copyWorkTime(WorkTimeSelection &selection, int person);
    void copyDeclines(const WorkTimeSelection &selection, int person);
    void copyFILO(const WorkTimeSelection &selection, int person);
    void writeIntervals(int person, WTReportRow &report);
    void addDayValue(int person, WTReportRow &report, const TWTInterval &interval);
    // The firm and department summary rows of a person (as the settings ask).
    std::vector<int> summaryPersons(int person);
    int summaryPerson(int person, bool firm);
    template <typename Row> Row &summaryRow(std::deque<Row> &rows, QHash<int, size_t> &index, int summary);
    void appendDaysTotal(const WTReportRow &report);

    const WorkTimeModel &m_model;
    TWorkTimeParams m_params;
    bool m_kandrelOn;
    TWorkTimeSelector m_selector;
    int m_dFrom = 0, m_dTo = 0;
    std::vector<TWGroupDecline> m_groupDeclines;
    WorkTimeReportTables m_tables;
    TWTIntervals m_intervals;
    std::vector<std::pair<int, QString>> m_declineTypes;
    QHash<QPair<int, int>, int> m_summaryPersons; // (firm, department) -> person index
    QHash<int, size_t> m_reportSummaries, m_workTimeSummaries, m_declineSummaries, m_filoSummaries;
};
