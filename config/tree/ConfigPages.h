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
struct TGridPart
{
    QString caption;
    TFCustomDataSet *table;
};
QWidget *CreateGridsPage(const QString &name, const QList<TGridPart> &parts);
