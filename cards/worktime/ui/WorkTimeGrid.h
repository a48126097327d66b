#pragma once
// A grid over one of the work-time pages' in-memory tables: a data grid of
// the client programs (so the table tools' column dialog, print and export
// serve it) showing the columns of the grid's topic and the rows' colours.
#include "TDBGridEh.h"
#include "WorkTimeDisplay.h"

class TClientDataSet;
class TWorkTimeTables;

class TWorkTimeGrid : public TDBGridEh
{
    Q_OBJECT
public:
    TWorkTimeGrid(const QString &name, TClientDataSet *table, const TWorkTimeTables &tables, QWidget *parent = nullptr);

    TClientDataSet *table() const { return m_table; }
    // Shows only these fields' columns (none: all visible fields).
    void ShowOnly(const QStringList &fields);
    // The grid's columns as the empty-rows filter sees them.
    std::vector<WTGridColumn> FilterColumns() const;
    // Selects the table's current row.
    void FollowTable();

private:
    TClientDataSet *m_table;
};
