#pragma once
#include <QString>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTreeWidget;
class QTreeWidgetItem;
class TDBGridEh;
class TTT;

// How the grids and trees the table tools serve draw their cells and
// nodes: the current row in the selection colours of the common look, and
// tree nodes greyed, counted and marked. A tree's node editor opens only
// while the tools edit its row (CellEditors::CanEditNode).
class TableDrawing
{
public:
    explicit TableDrawing(TTT &tools) : m_tools(tools) {}

    // Puts the tools' drawing in place of a plain delegate; a host's own
    // cell drawing stays (it calls DBGridDrawColumn itself).
    void Install(TDBGridEh *grid);
    void Install(QTreeWidget *tree);

    // Gives a grid cell its look before it is painted: the current row in
    // the selection colours of the common look, or highlighted by the
    // grid's options (the host's cell-params event may colour it). Hosts
    // with their own cell drawing call it first; true when the grid's
    // dataset has records (the host may then paint its additions).
    static bool DBGridDrawColumn(TDBGridEh *grid, QStyleOptionViewItem &option, const QModelIndex &index);
    // Paints a tree node the tools' way: inactive and unticked nodes grey,
    // the selection in the common look with a marker, group nodes with their
    // count. False (nothing painted) without a node or while ending.
    bool TreeViewDrawItem(QTreeWidget *tree, QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index);
    // A node's text as drawn: a group node's with its count in parentheses
    // (children; of a list, the children that are no groups; of a data
    // source group while selected, its table's records) when above 0.
    static QString NodeCaption(const QTreeWidgetItem *node);

private:
    TTT &m_tools;
};
