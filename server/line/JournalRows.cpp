/*
 * Reads the journal rows of one event code within a period and folds each row's day and
 * milliseconds into a single number, built like JournalStamp, so that moments compare as plain
 * integers.
 */
#include "JournalRows.h"

#include "CommonTime.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "JournalSql.h"

namespace {

constexpr qint64 MsPerDay = 86400000;

// NULL stays an invalid QVariant, so it can be told from a stored 0.
QVariant valueOf(FBStatement &row, int column)
{
    return row.isNull(column) ? QVariant() : QVariant(row.asInt(column));
}

} // namespace

qint64 JournalStamp(const QDateTime &time)
{
    return qint64(GetDayNumber(time.date())) * MsPerDay + time.time().msecsSinceStartOfDay();
}

QList<TJournalRow> ReadJournalRows(FBDatabase &db, int event, const QDateTime &from, const QDateTime &to)
{
    QList<TJournalRow> rows;
    ReadRows(db,
             JournalSql::EventRowsInPeriod(GetDateTimePeriod(from, to)),
             {event}, [&rows](FBStatement &row) {
                 rows.append({qint64(row.asInt(0)) * MsPerDay + row.asInt(1), valueOf(row, 2), valueOf(row, 3),
                              valueOf(row, 4)});
             });
    return rows;
}
