#pragma once
// The card file's work-time accounting as the report tools ask for it: a
// report run over the database, its five tables as datasets, its period
// and settings, and single planned days of a person with that person's own
// declines.
#include "WorkTimeAccounting.h"
#include "WorkTimeReportDataSet.h"
#include "WorkTimeSource.h"

#include <QDate>

#include <map>
#include <memory>

class TWorkTimeReportAccounting : public TWorkTimeAccounting
{
public:
    // hosted: inside the portable-reader shell, where readers journal no
    // zones and every day counts from the first arrival to the last departure.
    TWorkTimeReportAccounting(FBDatabase &db, const TWorkTimeParams &params, bool hosted);
    ~TWorkTimeReportAccounting() override;

    // Reads the graphs and decline types again and runs the report over the
    // persons (all when ids is empty); false when stopped.
    bool RunReport(const QDate &from, const QDate &to, const std::vector<int> &ids = {},
                   const WTRunProgress &progress = {}, QStringList *warnings = nullptr);
    const TWorkTimeReport &report() const { return *m_report; }
    // The operator's parameters for the next selection and report run; the
    // last run's tables stay as they were computed.
    void SetParams(const TWorkTimeParams &params) { m_params = params; }
    // The graphs and decline types are read again before the next selection
    // (a work-graph or decline table changed).
    void ForgetModel() { m_modelLoaded = false; }
    // The selection of the last SelectWorkTime.
    const WorkTimeSelection &selection() const { return m_selection; }
    void setWTReportFilter(const QString &filter) { m_filter = filter; }

    void SelectWorkTime(int pCard, int pWGraph, const QDate &dFrom, const QDate &dTo, bool onlyWGraph) override;
    std::optional<TWGDay> WorkGraphDay() const override;
    QDate WTRDFrom() const override { return m_from; }
    QDate WTRDTo() const override { return m_to; }
    DataSet *ClientDataSet(const QString &name) const override;
    QString WTReportFilter() const override { return m_filter; }
    TWorkTimeSettings WorkTimeSettings() const override;

private:
    void loadModel();

    FBDatabase &m_db;
    bool m_hosted;
    TWorkTimeParams m_params;
    WorkTimeModel m_model;
    bool m_modelLoaded = false;
    std::unique_ptr<TWorkTimeReport> m_report;
    WorkTimeSelection m_selection;
    QDate m_from, m_to;
    QString m_filter;
    mutable std::map<QString, std::unique_ptr<WorkTimeReportDataSet>> m_dataSets; // by lower-case name
};
