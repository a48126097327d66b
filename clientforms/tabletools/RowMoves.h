#pragma once

class QAction;
class TTT;

// Order and moves of the table tools: the sort items of the current grid's
// table (ActionSortBy1 .. ActionSortBy10, one per index whose fields have
// display labels) and the moves of the current row by its order number
// (RowOrder writes them).
class RowMoves
{
public:
    explicit RowMoves(TTT &tools) : m_tools(tools) {}

    // Fills the sort items from the current dataset's indexes and enables
    // the sort parent when one is offered.
    void BuildSortItems();
    void ActionSortByExecute(QAction *item);
    void ActionMoveExecute(QAction *action);

private:
    bool moveRow(QAction *action);

    TTT &m_tools;
};
