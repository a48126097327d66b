#pragma once
#include "WorkTimeReportTables.h"

#include <QString>

// A report table as CSV (UTF-8, comma-separated, texts quoted where they
// must be): a header of column names, then the rows in the table's order.
// Days as dd.MM.yyyy, times of day as hh:mm:ss.zzz, moments as both,
// durations as hours:mm:ss.zzz; empty values empty.
QString ReportTableCsv(const WorkTimeReportTables &tables, const QString &table);

// Writes the five tables as <table name>.csv into the folder; false and
// the reason in `error` when a file cannot be written.
bool WriteReportTablesCsv(const WorkTimeReportTables &tables, const QString &folder, QString *error = nullptr);
