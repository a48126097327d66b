#include "CellEditors.h"

#include "TTT.h"

#include "DatasetRoutines.h"
#include "GridFieldDelegate.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TFormTableCols.h"
#include "TPanelFFind.h"

#include "Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>

namespace {

void openSearchPanel(TDBGridEh *grid, QChar key, StatusBarPanels *statusBar)
{
    new TPanelFFind(grid->window(), grid->visualRect(grid->currentIndex()), grid, key, statusBar);
}

bool closeSearchPanels(QWidget *form)
{
    const bool open = !form->findChildren<TPanelFFind *>().isEmpty();
    TPanelFFind::closeOn(form);
    return open;
}

bool showColumnDialog(TDBGridEh *grid)
{
    TFormTableCols dialog(grid->window(), 0);
    return dialog.ShowProperty(grid) == QDialog::Accepted;
}

} // namespace

QList<TColumnEh *> ChoosePrintColumnsInDialog(TDBGridEh *grid)
{
    TFormTableCols dialog(grid->window(), 1);
    if (dialog.ShowProperty(grid) != QDialog::Accepted)
        return {};
    grid->viewport()->update();
    const QList<TColumnEh *> columns = grid->columns();
    QList<TColumnEh *> chosen;
    // The dialog lists the grid's columns first, in their order.
    for (int i = 0; i < columns.size() && i < dialog.curColumns.size(); ++i)
        if (dialog.curColumns[i].visible && !dialog.curColumns[i].title.trimmed().isEmpty())
            chosen << columns[i];
    return chosen;
}

CellEditors::CellEditors(TTT &tools)
    : OpenFastSearch(openSearchPanel), CloseFastSearch(closeSearchPanels), ShowTableProperty(showColumnDialog),
      m_tools(tools)
{
}

bool CellEditors::FastSearchHasFocus()
{
    return qobject_cast<TPanelFFind *>(QApplication::focusWidget());
}

void CellEditors::Sync()
{
    DataSet *data = m_tools.curDataSource();
    if (!data || data->controlsDisabled())
        return;
    const bool editing = IsEditing(data);
    if (TDBGridEh *grid = m_tools.curDBGrid()) {
        auto options = grid->options();
        if (options.testFlag(TDBGridEh::dgEditing) != editing) {
            options.setFlag(TDBGridEh::dgEditing, editing);
            options.setFlag(TDBGridEh::dgTabs, editing);
            grid->setOptions(options);
        }
        syncGridEditor(editing);
    }
    if (m_tools.curTreeView())
        syncTreeEditor(editing);
}

void CellEditors::CloseGridEditor()
{
    syncGridEditor(false);
}

// The grid's editor mode follows the dataset: while the row is edited the
// current cell has an open editor, otherwise none. A closing editor hands
// on what was typed while the row is still edited, else drops it.
void CellEditors::syncGridEditor(bool editing)
{
    TDBGridEh *grid = m_tools.curDBGrid();
    DataSet *data = m_tools.curDataSource();
    const QModelIndex cell = grid->currentIndex();
    auto *delegate = qobject_cast<GridFieldDelegate *>(grid->itemDelegate());
    const bool wanted = editing && delegate && cell.isValid() && delegate->editableField(cell);
    if (m_editorCell.isValid() && (!wanted || m_editorCell != cell)) {
        if (QWidget *editor = grid->indexWidget(m_editorCell)) {
            auto *control = dynamic_cast<TDBControl *>(editor);
            if (control && data && IsEditing(data))
                control->updateRecord();
            else if (auto *edit = qobject_cast<TDBEdit *>(editor))
                edit->reset();
            if (editor->hasFocus())
                grid->setFocus();
        }
        grid->closePersistentEditor(m_editorCell);
        m_editorCell = QPersistentModelIndex();
    }
    if (!wanted || m_editorCell.isValid())
        return;
    grid->openPersistentEditor(cell);
    m_editorCell = cell;
    if (QWidget *editor = grid->indexWidget(cell); editor && grid->hasFocus())
        editor->setFocus();
}

// Posting or cancelling may read the grid's rows again and take its editor
// away: a focused editor that goes hands the focus on like Tab (to another
// cell), so the grid takes it first.
void CellEditors::ReleaseEditorFocus()
{
    TDBGridEh *grid = m_tools.curDBGrid();
    QWidget *focus = QApplication::focusWidget();
    if (grid && focus != grid && grid->isAncestorOf(focus))
        grid->setFocus();
}

// Only the first character is selected under an edit mask, so that typing
// fills the mask from its start.
void CellEditors::ColumnEnter()
{
    Sync();
    TDBGridEh *grid = m_tools.curDBGrid();
    auto *editor = qobject_cast<TDBEdit *>(m_editorCell.isValid() && grid ? grid->indexWidget(m_editorCell) : nullptr);
    if (!editor)
        return;
    if (editor->editMask().isEmpty())
        editor->selectAll();
    else
        editor->setSelection(0, 1);
}

// A tree's node editor follows the row's edit state too: it opens on the
// selected node when the row is edited and closes, dropping its text, when
// the row is no longer edited.
void CellEditors::syncTreeEditor(bool editing)
{
    QTreeWidget *tree = m_tools.curTreeView();
    QTreeWidgetItem *node = tree->currentItem();
    QWidget *editor = node ? tree->indexWidget(tree->currentIndex()) : nullptr;
    if (editing && !editor && node && node->flags() & Qt::ItemIsEditable) {
        // A node under a collapsed folder (a new one, "+" on the folder) has
        // no place on screen for its box: the folder opens first.
        for (QTreeWidgetItem *folder = node->parent(); folder; folder = folder->parent())
            folder->setExpanded(true);
        tree->scrollToItem(node);
        tree->editItem(node);
    }
    else if (!editing && editor && !m_nodeEdited) // the tree closes an editor that handed over
        QMetaObject::invokeMethod(tree, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
}

bool CellEditors::CanEditNode(const QTreeWidget *tree) const
{
    DataSet *data = m_tools.curDataSource();
    const Field *fieldName = m_tools.FieldName;
    return tree && tree == m_tools.curTreeView() && data && IsEditing(data) && fieldName
           && !fieldName->isCalculated();
}

// What is wrong with a typed node name, or nothing: a node without a name
// cannot be told apart in the tree, and a longer name than the column holds
// would fail only when posted.
QString CellEditors::nodeNameFault(const QString &text) const
{
    const int size = m_tools.FieldName->size();
    if (text.trimmed().isEmpty())
        return QStringLiteral("Введите название: без названия запись не сохраняется.");
    if (size > 0 && text.size() > size)
        return QStringLiteral("Название длиннее %1 знаков (набрано %2). Сократите его.").arg(size).arg(text.size());
    return {};
}

void CellEditors::TreeNodeEdited(const QString &text)
{
    DataSet *data = m_tools.curDataSource();
    Field *fieldName = m_tools.FieldName;
    QTreeWidget *tree = m_tools.curTreeView();
    if (!fieldName || !data || !tree)
        return;
    if (const QString fault = nodeNameFault(text); !fault.isEmpty()) {
        refuseNodeName(tree, text, fault);
        return;
    }
    const QScopedValueRollback handing(m_nodeEdited, true);
    if (data->state() == DataSetState::Browse)
        data->edit();
    fieldName->setText(text);
    try {
        PostTable(data);
    } catch (...) {
        // The post refused the name (a duplicate the operator would not
        // keep): the box opens again with it, to be mended or left by Esc.
        reopenNodeEditor(tree, text);
        throw;
    }
    m_tools.Rows().NodeNamed();
}

// The node keeps the stored name and the editor opens again with the
// refused text, so that the operator mends it or cancels. A post that
// ended the edit wrote the row back unchanged; the row is edited again.
void CellEditors::refuseNodeName(QTreeWidget *tree, const QString &text, const QString &fault)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (node)
        node->setText(0, m_tools.FieldName->asString());
    ShowMessageDlg(fault, QMessageBox::Warning, QMessageBox::Ok);
    reopenNodeEditor(tree, text);
}

// Once the box has closed, the current node's box opens again with the
// text, the row in edit, unless the operator has moved on meanwhile.
void CellEditors::reopenNodeEditor(QTreeWidget *tree, const QString &text)
{
    QTreeWidgetItem *node = tree->currentItem();
    QPointer<QTreeWidget> guarded(tree);
    DataSet *data = m_tools.curDataSource();
    QTimer::singleShot(0, tree, [this, guarded, node, data, text] {
        if (!guarded || guarded != m_tools.curTreeView() || guarded->currentItem() != node
            || m_tools.curDataSource() != data)
            return;
        if (!IsEditing(data))
            data->edit();
        if (!guarded->indexWidget(guarded->currentIndex()))
            guarded->editItem(node);
        if (auto *editor = qobject_cast<QLineEdit *>(guarded->indexWidget(guarded->currentIndex())))
            editor->setText(text);
    });
}
