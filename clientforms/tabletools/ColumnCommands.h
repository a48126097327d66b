#pragma once
#include <QString>

class TDBGridEh;
class TTT;

// The column commands of the table tools on their current grid: the column
// dialog and the return of the columns' widths, colours, fonts and titles
// to their defaults (the designed values the grid's settings keep).
class ColumnCommands
{
public:
    explicit ColumnCommands(TTT &tools) : m_tools(tools) {}

    void ActionTablePropertyExecute();
    void ActionDefaultWidthExecute();
    void ActionDefaultColorExecute();
    void ActionDefaultFontExecute();
    void ActionDefaultTitleExecute();

    // A grid's settings key: program key, form, user id, grid name.
    static QString GridKey(const TDBGridEh *grid);

private:
    TTT &m_tools;
};
