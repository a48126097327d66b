#pragma once
#include <QObject>

class Field;
class QTreeWidget;
class QTreeWidgetItem;
class TDBGridEh;

// The column dialog's question to the host, once per listed column: may the
// host place the column's node itself? NewNode comes in as the parent the
// dialog proposes; a host that answers True leaves in it the node it made
// for the column, or none to leave the column out of the tree.
class TTreeCols : public QObject
{
    Q_OBJECT
public:
    TTreeCols(QTreeWidget *treeView, TDBGridEh *dbGrid, ::Field *field = nullptr)
        : TreeView(treeView), DBGrid(dbGrid), Field(field)
    {
    }

    QTreeWidget *TreeView;
    TDBGridEh *DBGrid;
    ::Field *Field;
    QTreeWidgetItem *NewNode = nullptr;
};
