/*
 * Binds a data grid to one in-memory table and paints its rows by rules asked of the table
 * collection. The constructor installs the paint callback; FilterColumns reports the columns'
 * visibility at the moment of the call, so a filter built from it follows an earlier ShowOnly.
 */
#include "WorkTimeGrid.h"

#include "ClientDataSet.h"
#include "DatasetRoutines.h"
#include "GridRecordLink.h"
#include "WorkTimeTables.h"

TWorkTimeGrid::TWorkTimeGrid(const QString &name, TClientDataSet *table, const TWorkTimeTables &tables, QWidget *parent)
    : TDBGridEh(parent), m_table(table)
{
    setObjectName(name);
    setDataSource(table);
    setOptions(options() | dgRowSelect);
    // The callback keeps a reference to the tables, so they must live as long as the grid paints.
    onGetCellParams = [&tables, table](TDBGridEh &, TCellParams &params) {
        if (!HasRecords(table))
            return;
        // Without a record from the grid the current row is used; recNo counts from 1, so row 1 is
        // recordAt(0).
        const Record &record = params.record ? *params.record : table->recordAt(table->recNo() - 1);
        if (const std::optional<QColor> color = tables.RowBackground(table, record); color && !params.selected)
            params.background = *color;
        if (tables.RowBold(table, record))
            params.font.setBold(true);
    };
    FitColumnTitles();
}

void TWorkTimeGrid::ShowOnly(const QStringList &fields)
{
    for (TColumnEh *column : columns())
        column->setVisible(fields.isEmpty() || fields.contains(column->fieldName(), Qt::CaseInsensitive));
}

std::vector<WTGridColumn> TWorkTimeGrid::FilterColumns() const
{
    std::vector<WTGridColumn> filterColumns;
    for (const Field *field : m_table->fields()) {
        const TColumnEh *column = columnByField(field->fieldName());
        filterColumns.push_back({field->fieldName(), column && column->isVisible(), !field->isCalculated(),
                                 TWorkTimeTables::IsDateTimeField(field)});
    }
    return filterColumns;
}

void TWorkTimeGrid::FollowTable()
{
    GridRecordLink::of(this)->showActiveRecord();
}
