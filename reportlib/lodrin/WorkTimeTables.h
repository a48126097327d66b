#pragma once
// The card file's computed work time as the time sheet and the statement
// read it: the host's data packets of its report tables, each row of the
// persons, of their days and of their declines.
#include "HostCallback.h"
#include "ReportTable.h"

#include <QDate>
#include <QHash>
#include <QString>

// A table of the host's data packet ({"fields":[{"name":..,"type":..},..],
// "rows":[[..],..]}): dates, times and date-times become QDate, QTime and
// QDateTime. Raises ReportError when the packet is missing or unreadable or
// lacks one of the fields the report needs.
ReportTable ReadDataPacket(const QString &tableName, const QVariant &packet, const QStringList &requiredFields);

// A duration or time of day as a fraction of days: a number is one already,
// a time counts from midnight, a date-time from 30.12.1899 (the date type's
// zero, with which the card file keeps its durations).
double DurationDays(const QVariant &value);

// The hours of a duration in days: with decimal hours rounded to 0.01 hour
// (halves to even) and written with the system's decimal separator, else
// "h:mm" with the whole hours however many days they make.
QString HourText(double days, bool decimalHours);

// Today's date as the reports print it.
QString ShortDate(const QDate &date);

// The rows of one table that belong to each person (PCard), in table order.
class RowsByPerson
{
public:
    RowsByPerson() = default;
    explicit RowsByPerson(const ReportTable &table);
    QList<const QVariantList *> rows(int pCard) const { return m_rows.value(pCard); }

private:
    QHash<int, QList<const QVariantList *>> m_rows;
};

// What both work-time forms ask the host for before they lay out: the
// period ("[", "]" as day numbers), the persons ("R") and their days ("r"),
// the order ("t": by personnel number) and the extra filter ("f"). Persons
// come in the order of the index "Departments" (or "NDepartments"): firm,
// department, [personnel number,] names; rows of PCard 0 (totals) and days
// without a day number are left out, and the host's filter applies to both.
struct WorkTimeReport
{
    QDate dFrom, dTo;
    ReportTable persons, days;
    QString filter;
    bool byPersonnelNumber = false;

    // Asks the host in the order of the statement ("[", "]", "R", "r"); the
    // settings are asked by the caller, then prepare() filters and orders.
    static WorkTimeReport Ask(const HostCallback &host);
    void prepare();
    // Applies the same filter and order to a further table (the declines).
    void prepareTable(ReportTable &table, const QStringList &extraOrder) const;
};

// Field names the forms read, so that a packet without them is refused at once.
extern const QStringList WorkTimePersonFields;
extern const QStringList WorkTimeDayFields;
extern const QStringList WorkTimeDeclineFields;
