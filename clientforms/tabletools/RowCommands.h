#pragma once
#include "RowUndo.h"

#include <QPointer>
#include <QStringList>

class DataSet;
class QObject;
class TFTable;
class TTT;

// The row commands of the table tools on their current grid or tree: new,
// edit and copy a row, delete, post, cancel with undo, cut/copy/paste of a
// row through the clipboard, empty the table, refresh, rename and the
// processing wizard. The undo list of the current grid is theirs.
class RowCommands
{
public:
    explicit RowCommands(TTT &tools) : m_tools(tools) {}

    // New, edit and copy by the action; a grid or tree as sender is the open-row gesture.
    void ActionNewRecExecute(QObject *sender);
    void ActionDelRecExecute();
    void ActionPostRecExecute();
    void ActionCancelRecExecute();
    void ActionCutExecute();
    void ActionCopyExecute();
    void ActionPasteExecute();
    void ActionEmptyTableExecute();
    void ActionRefreshExecute();
    void ActionRenameExecute();
    void ActionMasterExecute();

    RowUndo &Undo() { return m_undo; }
    // A tree's new row, stored nameless at once, until its rename box has
    // stored a name: cancelling takes it back out.
    bool HoldsUnnamedRow() const { return m_unnamedRow != 0; }
    void NodeNamed() { m_unnamedRow = 0; }
    // The program ends (the session stops it) while that row still waits
    // for its name: it goes too, or it would stay as a blank node.
    void DropUnnamedRowAtEnd();

private:
    QStringList rowLines(bool withId, bool clearFields);
    void applyRowLines(const QStringList &lines);
    void openRowGesture();
    void dropUnnamedRow(DataSet *data);

    TTT &m_tools;
    RowUndo m_undo;
    int m_unnamedRow = 0; // a tree's new row until it is named
    QPointer<TFTable> m_unnamedTable; // its table
    QString m_unnamedNameField;
};
