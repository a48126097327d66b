#pragma once
// The in-memory tables the work-time pages show: one person's planned
// days, presence intervals and first-entry/last-exit days, and the five
// report tables of the last run, as client datasets with their calculated
// fields, display texts, row colours and the record filter of the
// declines report.
#include "ClientDataSet.h"
#include "WorkTimeDisplay.h"
#include "WorkTimeParams.h"
#include "WorkTimeSelection.h"

#include <QObject>

struct WorkTimeReportTables;

class TWorkTimeTables : public QObject
{
    Q_OBJECT
public:
    // params: the operator's settings, read whenever a text is made.
    explicit TWorkTimeTables(const TWorkTimeParams &params, QObject *parent = nullptr);

    TClientDataSet *TableWTGraph, *TableWorkTime, *TableFILO;
    TClientDataSet *TableWTReport, *TableWTRDays, *TableWTRWorkTime, *TableWTRDeclines, *TableWTRFILO;

    QList<TClientDataSet *> reportTables() const;
    // The table of that name (any case), none for another.
    TClientDataSet *table(const QString &name) const;

    // Refills the person's tables from a selection.
    void FillSelection(const WorkTimeSelection &selection);
    // Refills the report tables from a run (in the run's order), or empties them.
    void FillReport(const WorkTimeReportTables &report);
    void EmptyReport();

    // Whether a field holds a moment, a time or a duration (the empty-rows filter's columns).
    static bool IsDateTimeField(const Field *field);
    // The background of a row of one of the tables; none keeps the grid's.
    std::optional<QColor> RowBackground(const TClientDataSet *table, const Record &record) const;
    // Rows of the planned days drawn bold.
    bool RowBold(const TClientDataSet *table, const Record &record) const;

    // The choice of the declines report page that the record filter of
    // TableWTRDeclines follows; none (or item 0) shows every row.
    std::function<WTDeclineChoice()> declineChoice;
    // Runs the record filter again after the choice changed.
    void RefilterDeclines();

private:
    TClientDataSet *makeTable(const QString &name);
    void defineGraph();
    void defineWorkTime();
    void defineFILO();
    void defineReport(TClientDataSet *table);
    void addPersonName(TClientDataSet *table);
    void addWeekDay(TClientDataSet *table);
    void addDayTexts(TClientDataSet *table, const QStringList &calcNames, const QStringList &dayFields);
    void addPresence(TClientDataSet *table, bool arrival);
    void setDuration(Field *field);
    void setFILOTimes(TClientDataSet *table, bool onlyAboveZero);

    const TWorkTimeParams &m_params;
};
