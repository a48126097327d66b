/*
 * Runs the work-time report over the database and gives out its tables as datasets, its period and
 * settings, and one person's planned day. RunReport reads the model again, builds a new report and
 * records the period only when the run completes. SelectWorkTime stores a selection that
 * WorkGraphDay then reads, so it has to be called first. Datasets are made on first request and
 * kept until the next run, because they read the report's tables directly.
 */
#include "WorkTimeReportAccounting.h"

#include "CommonTime.h"
#include "FBTransaction.h"

// The report refers to m_model, which the header therefore declares before m_report.
TWorkTimeReportAccounting::TWorkTimeReportAccounting(FBDatabase &db, const TWorkTimeParams &params, bool hosted)
    : m_db(db), m_hosted(hosted), m_params(params),
      m_report(std::make_unique<TWorkTimeReport>(m_model, m_params, hosted))
{
}

TWorkTimeReportAccounting::~TWorkTimeReportAccounting() = default;

bool TWorkTimeReportAccounting::RunReport(const QDate &from, const QDate &to, const std::vector<int> &ids,
                                          const WTRunProgress &progress, QStringList *warnings)
{
    m_dataSets.clear(); // they read the tables the run replaces
    // The period is emptied first, so a stopped run leaves both dates null.
    m_from = m_to = QDate();
    loadModel();
    // A new report takes up the parameters set by SetParams since the last run.
    m_report = std::make_unique<TWorkTimeReport>(m_model, m_params, m_hosted);
    if (!RunWorkTimeReport(m_db, *m_report, GetDayNumber(from), GetDayNumber(to), ids, progress, warnings))
        return false;
    m_from = from;
    m_to = to;
    return true;
}

void TWorkTimeReportAccounting::loadModel()
{
    FBTransaction tr(&m_db, FBTransaction::readParams());
    tr.start();
    m_model = LoadWorkTimeModel(m_db, tr);
    tr.commit();
    // The flag is set last, so an exception on the way leaves the model to be read again.
    m_modelLoaded = true;
}

void TWorkTimeReportAccounting::SelectWorkTime(int pCard, int pWGraph, const QDate &dFrom, const QDate &dTo, bool onlyWGraph)
{
    // Emptied first, so for an unknown card WorkGraphDay returns nothing instead of the previous
    // person's day.
    m_selection = {};
    if (!m_modelLoaded)
        loadModel();
    FBTransaction tr(&m_db, FBTransaction::readParams());
    tr.start();
    std::vector<WTPerson> persons = LoadPersons(m_db, tr, {pCard});
    if (persons.empty())
        return;
    WTPerson person = persons.front();
    // The caller's graph replaces the person's own, so the plan can be asked for under another
    // graph.
    person.PWGraph = pWGraph;
    const int first = GetDayNumber(dFrom), last = GetDayNumber(dTo);
    WorkTimeDeclines declines = LoadDeclines(m_db, tr, first, last, pCard);
    const std::vector<JournalRow> journal = onlyWGraph ? std::vector<JournalRow>() : LoadJournal(m_db, tr, pCard, first, last);
    tr.commit();
    m_selection = TWorkTimeSelector(m_model, m_params, m_hosted)
                      .SelectWorkTime(person, first, last, declines.own[pCard], declines.groups, journal, onlyWGraph);
}

std::optional<TWGDay> TWorkTimeReportAccounting::WorkGraphDay() const
{
    // Only the first selected day is answered, and a WGFrom of 0 counts as no planned day.
    if (m_selection.graph.empty() || m_selection.graph.front().WGFrom == 0)
        return std::nullopt;
    const WTGraphRow &row = m_selection.graph.front();
    const Moment midnight = MomentOf(row.D, 0);
    // Zero stands for a missing time and stays zero. Other moments become milliseconds from the
    // day's midnight: 08:00 gives 28800000, and 06:00 of the next day gives 108000000, more than a
    // day.
    const auto fromMidnight = [midnight](Moment moment) { return moment == 0 ? 0 : moment - midnight; };
    return TWGDay{fromMidnight(row.Plan.TFrom), fromMidnight(row.Plan.TTo), fromMidnight(row.Plan.TDinFrom),
                  fromMidnight(row.Plan.TDinTo)};
}

// The name is matched without regard to case. The dataset stays owned by m_dataSets, so the
// pointer must not be used after the next RunReport; an unknown name gives null.
DataSet *TWorkTimeReportAccounting::ClientDataSet(const QString &name) const
{
    const QString key = name.toLower();
    if (const auto found = m_dataSets.find(key); found != m_dataSets.end())
        return found->second.get();
    for (const QString &table : WorkTimeReportTables::tableNames())
        if (table.toLower() == key) {
            auto dataSet = std::make_unique<WorkTimeReportDataSet>(m_report->tables(), table);
            dataSet->open();
            return (m_dataSets[key] = std::move(dataSet)).get();
        }
    return nullptr;
}

// These are the current parameters, which may be newer than the ones the last run's tables were
// computed with.
TWorkTimeSettings TWorkTimeReportAccounting::WorkTimeSettings() const
{
    TWorkTimeSettings settings;
    settings.ExcludeDinner = m_params.ExcludeDinner;
    settings.FloatHour = m_params.FloatHour;
    settings.DigitalHour = m_params.DigitalHour;
    settings.FIOFull = m_params.FIOFull;
    settings.SortByFIO = m_params.SortByFIO;
    settings.SortByTabN = m_params.SortByTabN;
    settings.Yavka = m_params.Yavka;
    settings.Vihodhoy = m_params.Vihodhoy;
    settings.Propusk = m_params.Propusk;
    settings.Progul = m_params.Progul;
    return settings;
}
