#pragma once
#include <QDate>
#include <QString>

// What a program has selected, for its template reports to take: the first
// and last day of its period (an invalid date: open) and a row filter in the
// filter syntax of client datasets (empty: none). The report generator's
// main form gives its journal period and filter, and registers itself with
// TFRT::SetReportSelection; templates ask through "[", "]" and "f".
class TReportSelection
{
public:
    virtual ~TReportSelection() = default;
    virtual QDate ReportDFrom() = 0;
    virtual QDate ReportDTo() = 0;
    virtual QString ReportFilter() = 0;
};
