// Keys, mouse, status bar and tree nodes of the grids and trees the table
// tools serve.
#include "TTT.h"

#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "GridCellDelegate.h"
#include "GridFieldDelegate.h"
#include "StatusBarPanels.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TreeData.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace {

// A yes/no value flipped in the form it is stored: 'T'/'F' text or a number.
QVariant flipped(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return GridCellDelegate::isChecked(value) ? QStringLiteral("F") : QStringLiteral("T");
    return GridCellDelegate::isChecked(value) ? 0 : 1;
}

bool isPrintable(const QKeyEvent *event)
{
    const auto mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return mods == Qt::NoModifier && !event->text().isEmpty() && event->text().at(0) >= QLatin1Char(' ')
           && event->text().at(0) != QChar(0x7F);
}

// The check box of a tree node, where the tree's style draws it.
QRect checkRect(QTreeWidget *tree, QTreeWidgetItem *node)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualItemRect(node);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    if (!node->icon(0).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
}

} // namespace

// ---- grids ----

bool TTT::gridKeyPress(TDBGridEh *grid, QKeyEvent *event)
{
    if (grid != m_grid || !m_dataSource)
        return false;
    // Counts presses until the next key-up: a held key repeats without one.
    m_keyDowns = event->modifiers() & Qt::ShiftModifier || m_keyDowns == 0 ? 1 : 2;
    if (DBControlKeyDown(grid, event))
        return true;
    const bool editing = IsEditing(m_dataSource);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!editing)
            break;
        m_rows.ActionCancelRecExecute();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!editing)
            return true; // Tab never leaves a grid that is not editing
        const QList<TColumnEh *> columns = grid->columns();
        const int step = event->key() == Qt::Key_Backtab ? -1 : 1;
        for (int i = int(columns.indexOf(grid->selectedColumn())) + step; i >= 0 && i < columns.size(); i += step)
            if (columns[i]->isVisible()) {
                grid->setSelectedColumn(columns[i]);
                break;
            }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            return false;
        editing ? m_rows.ActionPostRecExecute() : m_rows.ActionNewRecExecute(grid);
        return true;
    case Qt::Key_Space: {
        TColumnEh *column = grid->selectedColumn();
        if (!column || !column->isVisible() || !column->showsCheckBoxes() || !column->field())
            break;
        if (!editing && ActionEditRec->isEnabled())
            m_rows.ActionNewRecExecute(ActionEditRec);
        if (IsEditing(m_dataSource) && !column->field()->isReadOnly())
            column->field()->setValue(flipped(column->field()->value()));
        return true;
    }
    default:
        break;
    }
    if (isPrintable(event) && !editing) {
        gridTextTyped(grid, event);
        return true;
    }
    return false;
}

// Typing in a grid that is not editing searches its current column; a
// held key (auto-repeat) opens no further search.
void TTT::gridTextTyped(TDBGridEh *grid, QKeyEvent *event)
{
    if (grid->options().testFlag(TDBGridEh::dgRowSelect) || m_keyDowns > 1)
        return;
    if (HasRecords(m_dataSource) && m_editors.OpenFastSearch)
        m_editors.OpenFastSearch(grid, event->text().at(0), m_statusBar);
}

// A click on the centre square of a check-box cell toggles it like Space.
bool TTT::gridMouseRelease(TDBGridEh *grid, QEvent *event)
{
    m_keyDowns = 0;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (grid != m_grid || !m_dataSource || mouse->button() != Qt::LeftButton || IsEditing(m_dataSource))
        return false;
    const QPoint point = mouse->position().toPoint();
    const QModelIndex index = grid->indexAt(point);
    TColumnEh *column = grid->columnAtSection(index.column());
    if (!index.isValid() || index != grid->currentIndex() || !column || !column->showsCheckBoxes())
        return false;
    const QRect cell = grid->visualRect(index);
    const QRect square(cell.center().x() - cell.height() / 2, cell.top(), cell.height(), cell.height());
    if (square.contains(point)) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        gridKeyPress(grid, &space);
    }
    return false;
}

void TTT::updateStatusBar()
{
    if (!m_statusBar || !m_dataSource || !m_dataSource->isActive())
        return;
    if (m_statusBar->panelCount() > 3) {
        const int recNo = GetRecNo(m_dataSource);
        const auto *table = qobject_cast<const TFTable *>(m_dataSource.data());
        const bool filtered = table && table->isFiltered();
        QString text;
        if (recNo < 0) {
            text = QStringLiteral("-");
        } else if (filtered && (recNo > curRecCount || (curRecCount > 0 && recNo == 0))) {
            text = GetStr(9300);
        } else {
            curRecNo = recNo == 0 ? curRecCount : recNo;
            text = QString::number(curRecNo);
        }
        m_statusBar->setPanelText(3, text);
    }
    if (m_statusBar->panelCount() > 4)
        m_statusBar->setPanelText(4, FormatStr(9301, {curRecCount}));
}

// ---- trees ----

// May the tree select this node? Positions the node's dataset on its row:
// PObject 0 the first row, above 0 the row with that ID, negative none.
bool TTT::treeChanging(QTreeWidgetItem *node)
{
    if (!node || (m_tree && m_tree->property("Tag").toInt() != 0))
        return true;
    const TTreeData nodeData = GetTreeData(node);
    DataSet *data = nodeData.DataSource;
    if (!data || !data->isActive())
        return true;
    data->disableControls();
    const auto enable = qScopeGuard([data] { data->enableControls(); });
    try {
        auto *table = qobject_cast<TFTable *>(data);
        if (nodeData.ObjectType > 0 && table && table->masterSource()) {
            if (!LocateRecord(table->masterSource(), QStringLiteral("ID"), nodeData.ObjectType))
                return false;
            Field *id = table->findField(QStringLiteral("ID"));
            if (table->masterFields().isEmpty() && nodeData.PObject != 0 && id && !IsAutoIncField(id)
                && !LocateByIndex(table, {nodeData.ObjectType, nodeData.PObject}))
                return false;
        }
        if (nodeData.PObject == 0)
            data->first();
        else if (nodeData.PObject > 0 && !LocateRecord(data, QStringLiteral("ID"), nodeData.PObject))
            return false;
        return true;
    } catch (const std::exception &error) {
        HandleException(error);
        return false;
    }
}

void TTT::treeChange(QTreeWidgetItem *node)
{
    DataSet *data = node ? GetTreeData(node).DataSource : nullptr;
    const bool changed = data != m_dataSource;
    if (changed) {
        setDataSource(data);
        if (data)
            ResetRecordCount(data);
        ActionSortBy->setEnabled(false);
    }
    m_editors.Sync();
    EnableTableButtons();
    if (changed)
        tidyMenuBar();
}

bool TTT::treeMousePress(QTreeWidget *tree, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint point = mouse->position().toPoint();
    curX = point.x();
    curY = point.y();
    if (tree != m_tree)
        treeEnter(tree);
    QTreeWidgetItem *node = tree->itemAt(point);
    if (!node || GetNodeState(node) == csNone || !checkRect(tree, node).contains(point))
        return false;
    // The check box is the tools' own: the host may veto a tick, so the
    // tree never toggles it by itself.
    tree->setCurrentItem(node);
    if (mouse->button() == Qt::LeftButton
        && QDateTime::currentMSecsSinceEpoch() - m_lastExpand > QApplication::doubleClickInterval())
        toggleNode(tree, node);
    return true;
}

void TTT::toggleNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (askRights(ActionEditRec, tree))
        return; // the host handled the click
    const int state = GetNodeState(node) == csChecked ? csUnchecked : csChecked;
    SetNodeState(node, state);
    SetSubtreeState(node, state);
    UpdateParentState(node, state, csPartly, false);
}

bool TTT::treeKeyPress(QTreeWidget *tree, QKeyEvent *event)
{
    if (tree != m_tree)
        treeEnter(tree);
    QTreeWidgetItem *node = tree->currentItem();
    if (!node)
        return false;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_dataSource
        && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        IsEditing(m_dataSource) ? m_rows.ActionPostRecExecute() : m_rows.ActionNewRecExecute(tree);
        return true;
    }
    if (event->key() == Qt::Key_Space && GetNodeState(node) != csNone) {
        toggleNode(tree, node);
        return true;
    }
    return false;
}
