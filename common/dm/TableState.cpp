/*
 * Empties the process-wide table state and hands out its single instance, which is built at first
 * use.
 */
#include "TableState.h"

void TTableState::Clear()
{
    TableList.clear();
    DetailTables.clear();
    SavedPositions.fill(std::nullopt);
    RangeFilters = QStringList(129);
    ExtraFilters = QStringList(129);
    Known.fill(0);
    Propagated.fill(0);
    Refreshed.fill(0);
    Marked.fill(false);
}

TTableState &TableState()
{
    static TTableState state;
    return state;
}
