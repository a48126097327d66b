#pragma once
#include "DataSet.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <array>
#include <optional>

class TFTable;

// Per-table state shared by all code of a program (one per process): the
// data module fills the lists when it is created and the counters when it
// connects; the dataset routines and the refresh bus read and write them.
struct TTableState
{
    // Every table of the data module in declaration order.
    QList<TFTable *> TableList;
    // By tag of a master dataset: the tables whose master it is.
    QMap<int, QList<TFTable *>> DetailTables;

    // By tag -127..127 (index tag + 127): a saved position.
    std::array<std::optional<Bookmark>, 255> SavedPositions;
    // By position in TableList + 1 (0: a dataset not in the list): the key
    // range and the extra filter, each kept in parentheses.
    QStringList RangeFilters;
    QStringList ExtraFilters;

    // The refresh bus, per table number 0..127: the newest counter seen, the
    // counter at which the tables depending on it were brought up to date,
    // the counter at which the table itself was last re-read, and the mark
    // that has it processed on the next pass.
    std::array<int, 128> Known{};
    std::array<int, 128> Propagated{};
    std::array<int, 128> Refreshed{};
    std::array<bool, 128> Marked{};

    TTableState() { Clear(); }
    void Clear();
};

TTableState &TableState();

// Index helpers for the arrays above.
inline int TagSlot(int tag) { return tag + 127; }
inline bool IsBusNumber(int n) { return n >= 0 && n < 128; }
