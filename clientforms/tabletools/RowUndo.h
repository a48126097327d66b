#pragma once
#include <QStringList>

#include <optional>

// The undo list of the current grid: one before-image per edit of a row,
// newest last, each the comma text of the row's "NAME=value" lines (its ID
// first). It belongs to the current grid and is emptied whenever a grid
// becomes current or stops being current.
class RowUndo
{
public:
    // An edit starts: its before-image becomes the newest entry, the one
    // of the edit under way (curUndoIndex).
    void EditStarted(const QStringList &lines);
    // A cancel on the current dataset: the newest entry goes when it is the
    // one of the edit under way; no edit is under way afterwards.
    void EditCancelled();
    // Removes and returns the newest before-image; none when the list is empty.
    std::optional<QStringList> TakeNewest();
    void Clear();
    bool IsEmpty() const { return UndoList.isEmpty(); }

    QStringList UndoList;
    int curUndoIndex = -1;
};
