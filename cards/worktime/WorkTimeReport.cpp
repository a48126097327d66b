/*
 * Turns each person's selected work time into rows of the report tables and adds those rows up
 * into firm and department summaries. Begin sets the period, AddPerson runs once for each person,
 * and Finish closes the run with the summaries' day totals and the sort order. In AddPerson the
 * selection is first copied, then classified into m_intervals, which are merged and written as the
 * person's row and day rows. Rows name their person by index into m_tables.persons, and the hashes
 * give the row index of each summary, so later persons add to rows made earlier.
 */
#include "WorkTimeReport.h"

#include <algorithm>

// The model is held by reference, so it must outlive the report.
TWorkTimeReport::TWorkTimeReport(const WorkTimeModel &model, const TWorkTimeParams &params, bool kandrelOn)
    : m_model(model), m_params(params), m_kandrelOn(kandrelOn), m_selector(model, params, kandrelOn),
      m_intervals(params.ByTFrom, params.UnionWTIntervals)
{
}

void TWorkTimeReport::Begin(int dFrom, int dTo, std::vector<TWGroupDecline> groupDeclines)
{
    // The row-index hashes have to be emptied together with the tables, because they hold
    // positions in them.
    Stop();
    m_dFrom = dFrom;
    m_dTo = dTo;
    m_groupDeclines = std::move(groupDeclines);
}

void TWorkTimeReport::Stop()
{
    m_tables.clear();
    m_declineTypes.clear();
    m_summaryPersons.clear();
    m_reportSummaries.clear();
    m_workTimeSummaries.clear();
    m_declineSummaries.clear();
    m_filoSummaries.clear();
    m_intervals.clear();
}

void TWorkTimeReport::AddPerson(const WTRPersonInput &input)
{
    // The selection reaches one day past each end of the period; the copies and writeIntervals cut
    // the rows back to dFrom .. dTo.
    WorkTimeSelection selection = m_selector.SelectWorkTime(input.person, m_dFrom - 1, m_dTo + 1, input.ownDeclines,
                                                            m_groupDeclines, input.journal);
    if (selection.graph.empty() && selection.workTime.empty() && selection.filo.empty())
        return;
    // This comes after the early return, so a person without data leaves no entry in persons, and
    // before the copies, because each row stores the index.
    const int person = personColumns(input.person);
    WTReportRow report{person, {}};
    // This has to run before the classification: it fills the open ends in the selection itself,
    // and the classifier reads the same selection.
    copyWorkTime(selection, person);
    copyDeclines(selection, person);
    copyFILO(selection, person);
    // The interval list is a member reused from person to person, so the previous person's
    // intervals must go first.
    m_intervals.clear();
    TWorkTimeDayClassifier(m_params, m_intervals, m_kandrelOn).ClassifyDays(selection);
    m_intervals.Merge();
    writeIntervals(person, report);
    m_tables.report.push_back(report);
    // The total goes in behind the person's day rows and stays there, because applyIndex keeps the
    // stored order within a person.
    if (m_params.CardSummary)
        appendDaysTotal(report);
    for (const int summary : summaryPersons(person)) {
        WTReportRow &total = summaryRow(m_tables.report, m_reportSummaries, summary);
        for (size_t c = 0; c < report.values.size(); ++c) {
            if (!report.values[c])
                continue;
            // The summary value is created by the first person who has the category, so a category
            // nobody has stays empty instead of showing zero.
            WTRValue &value = total.values[c] ? *total.values[c] : total.values[c].emplace(WTRValue{quint8(c)});
            value.T += report.values[c]->T;
            value.C += report.values[c]->C;
        }
    }
}

void TWorkTimeReport::Finish()
{
    if (summaries())
        for (const WTReportRow &row : std::deque<WTReportRow>(m_tables.report))
            if (m_tables.persons[size_t(row.person)].PCard == 0)
                appendDaysTotal(row);
    // The finest grouping wins: departments before firms before names. DepSummary with SortByTabN
    // gives NDepartments, which applyIndex reads as sorting by number within each department. With
    // none of the three settings the index is IDs and SortByTabN has no effect.
    QString index;
    if (m_params.DepSummary)
        index = QStringLiteral("Departments");
    else if (m_params.FirmSummary)
        index = QStringLiteral("Firms");
    else if (m_params.CardSummary)
        index = QStringLiteral("FIOs");
    m_tables.indexName = index.isEmpty() ? QStringLiteral("IDs") : (m_params.SortByTabN ? QStringLiteral("N") : QString()) + index;
    // The order must be computed after the last row is added, since value() ignores an order whose
    // size differs from the row count.
    m_tables.applyIndex();
}

// Entries are only appended during a run, so the returned index stays valid until Stop.
int TWorkTimeReport::personColumns(const WTPerson &p)
{
    m_tables.persons.push_back({p.ID, p.PGroup, p.PFirm, p.PDepartment, p.PPost, p.PWGraph, p.N, p.Name1, p.Name2,
                                p.Name3, p.LGroup, p.LFirm, p.LDepartment, p.LPost, p.LWGraph});
    return int(m_tables.persons.size()) - 1;
}

// The list is empty when no summary is asked for, so the callers' loops then do nothing; with
// both, the firm comes before the department.
std::vector<int> TWorkTimeReport::summaryPersons(int person)
{
    std::vector<int> list;
    if (m_params.FirmSummary)
        list.push_back(summaryPerson(person, true));
    if (m_params.DepSummary)
        list.push_back(summaryPerson(person, false));
    return list;
}

// The person columns of a firm or department summary: those of the first
// person counted, without the card.
int TWorkTimeReport::summaryPerson(int person, bool firm)
{
    // This refers into the container that grows below, so its fields are copied before the
    // push_back.
    const WTRPersonColumns &p = m_tables.persons[size_t(person)];
    // FirmSummaryDepartment takes the department's place in the key, so a firm's summary and those
    // of its departments share one hash without meeting.
    const QPair<int, int> key(p.PFirm, firm ? FirmSummaryDepartment : p.PDepartment);
    if (const auto found = m_summaryPersons.constFind(key); found != m_summaryPersons.constEnd())
        return *found;
    WTRPersonColumns summary;
    summary.PGroup = p.PGroup;
    summary.PFirm = p.PFirm;
    summary.LFirm = p.LFirm;
    summary.PPost = p.PPost;
    summary.PWGraph = p.PWGraph;
    summary.PDepartment = key.second;
    if (!firm)
        summary.LDepartment = p.LDepartment;
    m_tables.persons.push_back(summary);
    return m_summaryPersons[key] = int(m_tables.persons.size()) - 1;
}

// Finds the summary's row or appends an empty one. The hash keeps positions, which hold because
// rows are only appended, and a deque's push_back leaves references to its elements valid.
template <typename Row> Row &TWorkTimeReport::summaryRow(std::deque<Row> &rows, QHash<int, size_t> &index, int summary)
{
    if (const auto found = index.constFind(summary); found != index.constEnd())
        return rows[*found];
    Row row{};
    row.person = summary;
    rows.push_back(row);
    index[summary] = rows.size() - 1;
    return rows.back();
}

void TWorkTimeReport::copyWorkTime(WorkTimeSelection &selection, int person)
{
    qint64 sum = 0;
    for (WorkTimeRow &interval : selection.workTime) {
        // Open ends become the day's bounds for the classification too.
        if (!interval.TimeIn)
            interval.TimeIn = 0;
        if (!interval.TimeOut)
            interval.TimeOut = msPerDay - 1;
        if ((interval.DateIn < m_dFrom && interval.DateOut < m_dFrom) || (interval.DateIn > m_dTo && interval.DateOut > m_dTo))
            continue;
        WTRWorkTimeRow row{person, interval.DateIn, interval.DateOut, interval.TimeIn, interval.TimeOut, 0};
        Moment start = interval.start(), end = interval.end();
        // An interval begun before the period is counted from the first day's midnight; its empty
        // TimeIn shows that the arrival lies outside.
        if (interval.DateIn < m_dFrom) {
            start = MomentOf(m_dFrom, 0);
            row.DateIn = m_dFrom;
            row.TimeIn.reset();
        }
        if (interval.DateOut > m_dTo) {
            end = CorrectDate(MomentOf(m_dTo, 0));
            row.DateOut = m_dTo;
            row.TimeOut.reset();
        }
        // Both end milliseconds count, so an interval from 0 to msPerDay - 1 of one day gives
        // exactly msPerDay.
        row.WorkTime = end - start + 1;
        sum += row.WorkTime;
        m_tables.workTime.push_back(row);
    }
    if (sum == 0)
        return;
    // The person's total row carries only the sum; its dates and times stay empty.
    if (m_params.CardSummary)
        m_tables.workTime.push_back(WTRWorkTimeRow{person, {}, {}, {}, {}, sum});
    for (const int summary : summaryPersons(person))
        summaryRow(m_tables.workTime, m_workTimeSummaries, summary).WorkTime += sum;
}

void TWorkTimeReport::copyDeclines(const WorkTimeSelection &selection, int person)
{
    for (const TWDeclineData &decline : selection.declines) {
        // A decline that touches the period is copied with its full days, not clipped as presence
        // intervals are.
        if ((decline.DFrom < m_dFrom && decline.DTo < m_dFrom) || (decline.DFrom > m_dTo && decline.DTo > m_dTo))
            continue;
        WTRDeclineRow row;
        row.person = person;
        // When no graph is found both fields stay empty, and the table shows the person's own
        // graph instead.
        if (const TWGraphicsData *graph = FindWGraphic(m_model.graphs, decline.PWGraph)) {
            row.PWGraph = graph->ID;
            row.LWGraph = graph->Name;
        }
        row.DFrom = decline.DFrom;
        row.DTo = decline.DTo;
        row.DType = decline.DType;
        if (const auto &type = decline.DecName) {
            row.LDType = type->SName;
            row.DigCode = type->DigCode;
            row.ChCode = type->ChCode;
            row.OtrabotanoZa = type->OtrabotanoZa;
            row.PoPrichinam = type->PoPrichinam;
            if (std::none_of(m_declineTypes.begin(), m_declineTypes.end(), [&](const auto &item) { return item.first == type->ID; }))
                m_declineTypes.emplace_back(type->ID, type->SName);
        }
        m_tables.declines.push_back(row);
        // A summary row selects the declines it counts: each person and
        // type once, whatever the number of declines.
        const QString clause = QStringLiteral("((PCard=%1)and(DType=%2))").arg(m_tables.persons[size_t(person)].PCard).arg(decline.DType);
        for (const int summary : summaryPersons(person)) {
            QString &filter = summaryRow(m_tables.declines, m_declineSummaries, summary).Filter;
            if (!filter.contains(clause))
                filter += (filter.isEmpty() ? QString() : QStringLiteral("or")) + clause;
        }
    }
}

void TWorkTimeReport::copyFILO(const WorkTimeSelection &selection, int person)
{
    qint64 work = 0, late = 0, early = 0;
    for (const FILORow &day : selection.filo) {
        if (day.D < m_dFrom || day.D > m_dTo)
            continue;
        m_tables.filo.push_back(WTRFILORow{person, day.D, day.TimeIn, day.TimeOut, day.WorkTime, day.LInT, day.EOutT});
        work += day.WorkTime.value_or(0);
        late += day.LInT.value_or(0);
        early += day.EOutT.value_or(0);
    }
    if (work == 0 && late == 0 && early == 0)
        return;
    // Day 0 marks the total row.
    if (m_params.CardSummary)
        m_tables.filo.push_back(WTRFILORow{person, 0, {}, {}, work, late, early});
    for (const int summary : summaryPersons(person)) {
        WTRFILORow &total = summaryRow(m_tables.filo, m_filoSummaries, summary);
        // Only sums other than zero are added, so a summary field stays empty until some person
        // contributes to it.
        for (auto [value, sum] : {std::pair{&total.WorkTime, work}, {&total.LInT, late}, {&total.EOutT, early}})
            if (sum != 0)
                *value = value->value_or(0) + sum;
    }
}

void TWorkTimeReport::writeIntervals(int person, WTReportRow &report)
{
    for (const TWTInterval &interval : m_intervals.list()) {
        const int first = DayOf(interval.Start), last = DayOf(interval.Stop);
        // With ByTFrom an interval counts only by its start, so one begun before the period is
        // dropped even if it ends inside; otherwise touching the period is enough.
        if (m_params.ByTFrom && first < m_dFrom)
            continue;
        if ((first < m_dFrom && last < m_dFrom) || (first > m_dTo && last > m_dTo))
            continue;
        if (IsReportCategory(interval.Category))
            addDayValue(person, report, interval);
    }
}

void TWorkTimeReport::addDayValue(int person, WTReportRow &report, const TWTInterval &interval)
{
    const int day = DayOf(interval.Start);
    const int category = interval.Category;
    // A day row holds each category once. Categories 2 and 5 on one day share a row, while a
    // second interval of category 2 opens another row for the same day. Only the last row is
    // looked at, so the result depends on the order of the interval list.
    if (m_tables.days.empty() || m_tables.days.back().person != person || m_tables.days.back().D != day
        || m_tables.days.back().find(category))
        m_tables.days.push_back(WTRDayRow{person, day, {}});
    WTRDayRow &row = m_tables.days.back();
    const qint64 count = HasCountColumn(category) ? interval.Count : 0;
    WTRValue &total = report.values[size_t(category)] ? *report.values[size_t(category)]
                                                      : report.values[size_t(category)].emplace(WTRValue{quint8(category)});
    // The person's row adds the intervals up, while the day row keeps each with its own start and
    // stop.
    total.T += interval.length();
    total.C += count;
    row.values.push_back(WTRValue{quint8(category), interval.length(), count, TimeOfDay(interval.Start), TimeOfDay(interval.Stop)});
}

void TWorkTimeReport::appendDaysTotal(const WTReportRow &report)
{
    WTRDayRow row{report.person, 0, {}};
    // Totals have no start or stop; the -1 in both makes categoryValue return an empty cell, as 0
    // would mean midnight.
    for (const auto &value : report.values)
        if (value)
            row.values.push_back(WTRValue{value->Category, value->T, value->C, -1, -1});
    m_tables.days.push_back(row);
}
