#pragma once
#include "ReportTemplate.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// What a report keeps in the registry under the host's key followed by
// "\frxReport": its template file, printer, copies, the page settings of
// its pages and its variables. A value of the wrong kind raises
// ERegistryException.
struct ReportSettings
{
    QString fileName;
    QString printer = QStringLiteral("Default");
    int copies = 1;
    QByteArray variables; // the report variables as a JSON object

    // The stored variables (none when the stream cannot be read), and
    // storing them: a set too large for the stored value keeps the old one.
    QVariantMap reportVariables() const;
    void setReportVariables(const QVariantMap &values);

    // Reads the values that exist; the page values go to every page of the report.
    void load(const QString &rKey, ReportTemplate &report);
    // Writes every value; the page values of each page in turn, so the last page's remain.
    void save(const QString &rKey, const ReportTemplate &report) const;
};
