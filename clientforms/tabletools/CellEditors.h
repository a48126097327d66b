#pragma once
#include <QChar>
#include <QList>
#include <QPersistentModelIndex>

#include <functional>

class QTreeWidget;
class QWidget;
class StatusBarPanels;
class TColumnEh;
class TDBGridEh;
class TTT;

// The editors of the table tools: the in-place editors of the current
// grid's cell and of the current tree's node, which follow the current
// dataset's edit state, and the shared editors the tools open (the fast
// search panel TPanelFFind and the column dialog TFormTableCols, which a
// host or a test may replace).
class CellEditors
{
public:
    explicit CellEditors(TTT &tools);

    // Opens the fast search over the current cell with the first typed character.
    std::function<void(TDBGridEh *, QChar, StatusBarPanels *)> OpenFastSearch;
    // Closes an open fast search of a form; true when one was open.
    std::function<bool(QWidget *)> CloseFastSearch;
    // The column dialog for a grid; true when the layout changed.
    std::function<bool(TDBGridEh *)> ShowTableProperty;
    static bool FastSearchHasFocus();

    // The current grid's editor mode and open cell editor, or the current
    // tree's node editor, follow the current dataset's edit state.
    void Sync();
    // The current grid stops being current: its cell editor closes.
    void CloseGridEditor();
    // The row is about to be posted or cancelled: the grid takes the focus
    // from its cell editor first.
    void ReleaseEditorFocus();
    // A new column of the current grid: its cell gets the editor, with the
    // text selected.
    void ColumnEnter();
    // A node's text may be edited only while the current tree's row is
    // edited and the row has a name field; the edited text goes into that
    // field, which is posted. An empty or too long name is refused with a
    // message and edited again.
    bool CanEditNode(const QTreeWidget *tree) const;
    void TreeNodeEdited(const QString &text);

private:
    QString nodeNameFault(const QString &text) const;
    void refuseNodeName(QTreeWidget *tree, const QString &text, const QString &fault);
    void reopenNodeEditor(QTreeWidget *tree, const QString &text);
    void syncGridEditor(bool editing);
    void syncTreeEditor(bool editing);

    TTT &m_tools;
    QPersistentModelIndex m_editorCell; // the cell of the current grid's open editor
    bool m_nodeEdited = false;          // a node editor hands its text over
};

// The column dialog in print mode: the ticked columns with a title; none
// when the user cancelled.
QList<TColumnEh *> ChoosePrintColumnsInDialog(TDBGridEh *grid);
