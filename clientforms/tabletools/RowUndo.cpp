/*
 * A stack of before-images: lines are packed into one string on push and unpacked on take, while
 * cancel, take and clear leave curUndoIndex at -1, so a second cancel removes nothing.
 */
#include "RowUndo.h"

#include "CommaText.h"

void RowUndo::EditStarted(const QStringList &lines)
{
    UndoList << ToCommaText(lines);
    curUndoIndex = int(UndoList.size()) - 1;
}

void RowUndo::EditCancelled()
{
    if (curUndoIndex >= 0 && curUndoIndex == UndoList.size() - 1)
        UndoList.removeLast();
    curUndoIndex = -1;
}

std::optional<QStringList> RowUndo::TakeNewest()
{
    if (UndoList.isEmpty())
        return std::nullopt;
    const QStringList lines = FromCommaText(UndoList.takeLast());
    curUndoIndex = -1;
    return lines;
}

void RowUndo::Clear()
{
    UndoList.clear();
    curUndoIndex = -1;
}
