#pragma once
#include <QList>
#include <QString>

class QWidget;
class TDMTables;
class TFCustomDataSet;

// The plain pages of the configuration tree: the system page, the operators
// page and the pages whose content is grids over detail tables of the
// chosen row (zones, groups, levels, the intervals of a time zone).

QWidget *CreateSystemPage(TDMTables &tables);
QWidget *CreateUsersPage(TDMTables &tables);

// A page of captioned grids, one per table, stacked from top to bottom.
struct TGridColumn
{
    QString field;
    int width = 0;         // 0: the grid's default
    bool ellipsis = false; // F4 in the cell opens the value's picker
};
struct TGridPart
{
    QString caption;
    TFCustomDataSet *table;
    QList<TGridColumn> columns = {}; // the grid's columns in order; empty: every field
};
QWidget *CreateGridsPage(const QString &name, const QList<TGridPart> &parts);
