#pragma once
#include "DataSet.h"
#include "WorkTimeReportTables.h"

// The field type of a report column and a stored value as that field holds it.
FieldType WTRFieldType(WTRColumn::Kind kind);
QVariant WTRFieldValue(WTRColumn::Kind kind, const QVariant &value);

// One report table as a read-only dataset, in the table's order: what the
// report tools hand to the report library as a data packet. Day numbers and
// the milliseconds of TableWTRWorkTime stay integers, durations are days
// (as date-time differences), moments date-times, times of day times.
class WorkTimeReportDataSet : public DataSet
{
    Q_OBJECT
public:
    WorkTimeReportDataSet(const WorkTimeReportTables &tables, const QString &table, QObject *parent = nullptr);
    QString tableName() const { return m_table; }
    int recNo() const override { return m_current + 1; }

protected:
    void internalOpen() override;
    void internalClose() override {}
    void internalFirst() override { m_current = -1; }
    void internalLast() override { m_current = int(m_tables.rowCount(m_table)); }
    GetResult getRecord(Record &record, GetMode mode) override;
    void internalSetToRecord(const Record &record) override { m_current = int(record.position); }
    Bookmark bookmarkOf(const Record &record) const override { return {record.position, {}}; }
    bool internalGotoBookmark(const Bookmark &bookmark) override;

private:
    const WorkTimeReportTables &m_tables;
    QString m_table;
    std::vector<WTRColumn> m_columns;
    int m_current = -1;
};
