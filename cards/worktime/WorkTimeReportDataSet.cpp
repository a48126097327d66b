/*
 * Presents one report table as a dataset by turning column kinds into field types and stored
 * values into what those fields hold. Opening binds one field per column, and getRecord then moves
 * m_current and reads a whole row through WorkTimeReportTables::value, so rows come in the table's
 * sorted order. The tables are held by reference and must outlive the dataset.
 */
#include "WorkTimeReportDataSet.h"

#include "CommonTime.h"

#include <QTime>

FieldType WTRFieldType(WTRColumn::Kind kind)
{
    switch (kind) {
    case WTRColumn::Text: return FieldType::String;
    case WTRColumn::TimeOfDay: return FieldType::Time;
    case WTRColumn::Moment: return FieldType::DateTime;
    case WTRColumn::Duration: return FieldType::Float;
    case WTRColumn::Count: return FieldType::LargeInt;
    default: return FieldType::Integer;
    }
}

QVariant WTRFieldValue(WTRColumn::Kind kind, const QVariant &value)
{
    // Null has to be passed on first, as the conversions below would turn it into zero or
    // midnight.
    if (value.isNull())
        return value;
    switch (kind) {
    case WTRColumn::TimeOfDay: return QTime::fromMSecsSinceStartOfDay(int(value.toLongLong()));
    case WTRColumn::Moment: {
        const Moment moment = value.toLongLong();
        return QDateTime(GetDateOfDay(DayOf(moment)), QTime::fromMSecsSinceStartOfDay(int(TimeOfDay(moment))));
    }
    // Six hours become 0.25.
    case WTRColumn::Duration: return double(value.toLongLong()) / double(msPerDay);
    case WTRColumn::Text: return value.toString();
    case WTRColumn::Count: return value.toLongLong();
    default: return value.toInt();
    }
}

WorkTimeReportDataSet::WorkTimeReportDataSet(const WorkTimeReportTables &tables, const QString &table, QObject *parent)
    : DataSet(parent), m_tables(tables), m_table(table), m_columns(tables.columns(table))
{
}

void WorkTimeReportDataSet::internalOpen()
{
    QList<FieldDef> defs;
    for (const WTRColumn &column : m_columns)
        defs.append({column.name, WTRFieldType(column.kind), column.kind == WTRColumn::Text ? 255 : 0, 0, true, false});
    bindFields(defs);
    // Labels are set after bindFields because they go onto the fields it binds; columns and fields
    // share one order.
    for (size_t i = 0; i < m_columns.size(); ++i)
        fields().at(qsizetype(i))->setDisplayLabel(m_columns[i].label);
}

DataSet::GetResult WorkTimeReportDataSet::getRecord(Record &record, GetMode mode)
{
    // The position runs from -1, before the first row, to the row count, behind the last, so Next
    // after internalFirst reads row 0 and Prior after internalLast reads the last row. On Bof or
    // Eof m_current stays unchanged.
    const int target = mode == GetMode::Next ? m_current + 1 : mode == GetMode::Prior ? m_current - 1 : m_current;
    if (target < 0)
        return GetResult::Bof;
    if (size_t(target) >= m_tables.rowCount(m_table))
        return GetResult::Eof;
    m_current = target;
    record = newRecord();
    for (int c = 0; c < int(m_columns.size()); ++c)
        record.values[c] = WTRFieldValue(m_columns[size_t(c)].kind, m_tables.value(m_table, size_t(m_current), c));
    record.position = m_current;
    calculateFields(record);
    return GetResult::Ok;
}

bool WorkTimeReportDataSet::internalGotoBookmark(const Bookmark &bookmark)
{
    // A position outside the table is refused and the current row kept.
    if (bookmark.position < 0 || size_t(bookmark.position) >= m_tables.rowCount(m_table))
        return false;
    m_current = int(bookmark.position);
    return true;
}
