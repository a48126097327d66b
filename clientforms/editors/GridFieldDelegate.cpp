#include "GridFieldDelegate.h"

#include "DataSet.h"
#include "DataSetTableModel.h"
#include "FCustomDataSet.h"
#include "Field.h"
#include "TColumnEh.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TDBLookupComboBox.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Keys that leave the cell or decide about the row: the grid's to handle.
bool isGridKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}

} // namespace

GridFieldDelegate::GridFieldDelegate(TDBGridEh *grid) : GridCellDelegate(grid) {}

Field *GridFieldDelegate::editableField(const QModelIndex &index) const
{
    auto *grid = qobject_cast<TDBGridEh *>(parent());
    DataSet *data = grid ? grid->dataSource() : nullptr;
    const TColumnEh *column = grid ? grid->columnAtSection(index.column()) : nullptr;
    if (!data || !data->isActive() || !column || column->showsCheckBoxes() || column->isReadOnly()
        || index.row() != grid->dataModel()->activeRow())
        return nullptr;
    Field *field = column->field();
    return field && !field->isReadOnly() && data->canModify() ? field : nullptr;
}

QWidget *GridFieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    Field *field = editableField(index);
    if (!field)
        return nullptr;
    if (field->kind() == FieldKind::Lookup) {
        auto *list = new TDBLookupComboBox(parent);
        list->setFrame(false);
        list->setField(field);
        return list;
    }
    auto *grid = qobject_cast<TDBGridEh *>(this->parent());
    if (const TColumnEh *column = grid->columnAtSection(index.column()); !column->pickList().isEmpty()) {
        auto *list = new TDBComboBox(parent);
        list->setFrame(false);
        list->addItems(column->pickList());
        list->setField(field);
        return list;
    }
    auto *editor = new TDBEdit(parent);
    editor->setFrame(false);
    editor->setField(field);
    return editor;
}

void GridFieldDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The DB edit follows its field by itself.
}

void GridFieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    if (auto *control = dynamic_cast<TDBControl *>(editor))
        control->updateRecordReported();
}

bool GridFieldDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isGridKey(static_cast<QKeyEvent *>(event)->key())) {
        // What was typed goes into the field before the grid acts on the key;
        // Esc takes it back instead. A value the field refuses is told once
        // and keeps the cell, for the operator to mend it or take it back by
        // Esc: the grid never sees the key, so nothing writes it once more.
        auto *control = dynamic_cast<TDBControl *>(editor);
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (control)
                control->reset();
        } else if (control && !control->updateRecordReported()) {
            // The message has gone: the operator goes on in the cell.
            static_cast<QWidget *>(editor)->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (auto *grid = qobject_cast<QWidget *>(parent()))
            QApplication::sendEvent(grid, event);
        return true;
    }
    if (event->type() == QEvent::FocusOut)
        return false; // the editor stays while the row is edited
    return GridCellDelegate::eventFilter(editor, event);
}
