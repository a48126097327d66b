#pragma once
// A grid over one of the work-time pages' in-memory tables: the rows the
// table shows, the columns of the grid's topic, the rows' colours, and the
// table's current row following the grid's.
#include "WorkTimeDisplay.h"

#include <QTableView>

class ClientDataSetModel;
class TClientDataSet;
class TWorkTimeTables;

class TWorkTimeGrid : public QTableView
{
    Q_OBJECT
public:
    TWorkTimeGrid(const QString &name, TClientDataSet *table, const TWorkTimeTables &tables, QWidget *parent = nullptr);

    TClientDataSet *table() const { return m_table; }
    // Shows only these fields, in the table's order (none: all visible fields).
    void ShowOnly(const QStringList &fields);
    // The grid's columns as the empty-rows filter sees them.
    std::vector<WTGridColumn> FilterColumns() const;
    // Selects the table's current row.
    void FollowTable();
    // The text of a cell, as shown.
    QString cellText(int row, const QString &field) const;
    int columnOf(const QString &field) const;

private:
    void rowChosen(const QModelIndex &current);
    TClientDataSet *m_table;
    ClientDataSetModel *m_model;
};

// The grid's shown rows and columns as an HTML table under a title (what
// its print shows), and a print preview of it.
QString WorkTimeGridHtml(const TWorkTimeGrid *grid, const QString &title);
void PrintWorkTimeGrid(const TWorkTimeGrid *grid, const QString &title, QWidget *parent);
