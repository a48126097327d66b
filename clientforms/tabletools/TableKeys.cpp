#include "TableKeys.h"

#include "TTT.h"

#include "DatasetRoutines.h"
#include "EInputError.h"
#include "EditMasks.h"
#include "ExceptionHandler.h"
#include "Field.h"
#include "GridCellDelegate.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBLookupComboBox.h"
#include "TDBText.h"
#include "TDBGridEh.h"
#include "TUpDown.h"
#include "TreeData.h"
#include "ValueInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The form's default button (the last one marked default), when enabled.
QPushButton *defaultButton(QWidget *form)
{
    QPushButton *found = nullptr;
    if (form)
        for (auto *button : form->findChildren<QPushButton *>())
            if (button->isDefault())
                found = button;
    return found;
}

bool isPlain(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isShiftOnly(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Clicks the button that follows the control in tab order, when enabled;
// false when there is none.
bool clickNextButton(QWidget *control)
{
    auto *button = qobject_cast<QAbstractButton *>(TabNeighbour(control, 1));
    if (!button)
        return false;
    if (button->isEnabled())
        button->click();
    return true;
}

// The label on the edit's form that shows the edit's field.
TDBText *dbTextOf(const TDBEdit *edit)
{
    if (edit->field())
        for (auto *text : edit->window()->findChildren<TDBText *>())
            if (text->field() == edit->field())
                return text;
    return nullptr;
}

bool isDateTimeMask(const QString &mask)
{
    return mask == DateTimeMask || mask == DateMask || mask == TimeMask;
}

// Left collapses a selection of two or more characters to its start;
// Right steps into the next section of the mask.
bool maskArrow(TMaskEdit *edit, const QKeyEvent *event)
{
    if (edit->editMask().isEmpty() || edit->selectedText().size() < 2)
        return false;
    const int start = edit->selectionStart();
    const int end = start + int(edit->selectedText().size());
    if (event->key() == Qt::Key_Left) {
        edit->setCursorPosition(start);
    } else {
        edit->setCursorPosition(end - 1);
        edit->cursorForward(false);
    }
    return true;
}

// Controls placed by a layout keep their places: they only get the edit's
// height. Free-standing ones are moved beside the edit.
bool inLayout(const QWidget *widget)
{
    return widget->parentWidget() && widget->parentWidget()->layout();
}

bool placeOnce(QWidget *control)
{
    if (control->property("placedBesideEdit").toBool())
        return false;
    control->setProperty("placedBesideEdit", true);
    return true;
}

// A picker button after a masked edit: no tab stop, the picker's image, and a
// square of the edit's height at the edit's right edge, the edit growing by
// the button's width minus its height.
void placePickerButton(QToolButton *button, TMaskEdit *edit, const QAction *picker)
{
    button->setFocusPolicy(Qt::NoFocus);
    if (button->icon().isNull() && !button->property("imageIndex").isValid()) {
        button->setIcon(picker->icon());
        button->setProperty("imageIndex", picker->property("imageIndex"));
    }
    if (inLayout(edit)) {
        const int side = edit->sizeHint().height();
        button->setFixedSize(side, side);
        return;
    }
    const int side = edit->height();
    edit->resize(edit->width() + button->width() - side, side);
    button->setGeometry(edit->x() + edit->width(), edit->y(), side, side);
}

// An up-down after a masked edit keeps its width and sits flush against the
// edit, on the side it stood, with the edit's top and height.
void placeUpDown(TUpDown *upDown, TMaskEdit *edit)
{
    if (!upDown->associate())
        upDown->setRange(-32768, 32767);
    if (inLayout(edit)) {
        upDown->setFixedHeight(edit->sizeHint().height());
        return;
    }
    const int x = upDown->x() >= edit->x() ? edit->x() + edit->width() : edit->x() - upDown->width();
    upDown->setGeometry(x, edit->y(), upDown->width(), edit->height());
}

// A yes/no value flipped in the form its field stores: 'T'/'F' text or a
// number (a null text field becomes 'T', not a number written as text).
QVariant flipped(const Field &field)
{
    const bool checked = GridCellDelegate::isChecked(field.value());
    if (field.dataType() == FieldType::String)
        return checked ? QStringLiteral("F") : QStringLiteral("T");
    return checked ? 0 : 1;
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

bool TableKeys::FormKeyDown(QWidget *form, QKeyEvent *event)
{
    if (!form || !isEnter(event) || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        || defaultButton(form))
        return false;
    QWidget *focus = form->focusWidget();
    const bool forward = !(event->modifiers() & Qt::ShiftModifier);
    QWidget *next = focus ? (forward ? focus->nextInFocusChain() : focus->previousInFocusChain()) : nullptr;
    // The next control that takes the focus by Tab.
    while (next && next != focus && (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled()
                                     || !next->isVisible() || next->window() != form))
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    if (next && next != focus)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool TableKeys::FormMouseWheel(QWidget *form, int delta)
{
    if (!form || delta == 0)
        return false;
    const int direction = delta > 0 ? 1 : 2;
    QWidget *control = m_tools.curDBControl();
    QWidget *base = control ? control : form->focusWidget();
    if (auto *upDown = qobject_cast<TUpDown *>(base ? TabNeighbour(base, 1) : nullptr)) {
        StepValue(upDown, direction);
        return true;
    }
    auto *edit = qobject_cast<TMaskEdit *>(form->focusWidget());
    if (edit && isDateTimeMask(edit->editMask()))
        return StepValue(TabNeighbour(edit, 1), direction);
    return false;
}

bool TableKeys::DBControlKeyDown(QWidget *control, QKeyEvent *event)
{
    if (auto *grid = qobject_cast<TDBGridEh *>(control))
        return gridEditorKey(grid, event);
    const bool f4 = event->key() == Qt::Key_F4;
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(control)) {
        if (!f4 || !isPlain(event) || !lookup->isEnabled())
            return false;
        lookup->showPopup();
        return true;
    }
    if (auto *dbCombo = qobject_cast<TDBComboBox *>(control))
        return dbComboKey(dbCombo, event);
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (!combo->isEnabled())
            return false;
        if (isEnter(event) && !combo->view()->isVisible()) {
            QPushButton *button = defaultButton(combo->window());
            if (!button || !button->isEnabled())
                return false;
            button->click();
            return true;
        }
        if (f4 && isShiftOnly(event)) {
            combo->setCurrentIndex(-1);
            combo->clearEditText();
            return true;
        }
        return f4 && isPlain(event) && clickNextButton(combo);
    }
    auto *edit = qobject_cast<TMaskEdit *>(control);
    auto *dbEdit = qobject_cast<TDBEdit *>(control);
    if (!edit || (dbEdit ? dbEdit->isReadOnlyEdit() : edit->isReadOnly()))
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        return isPlain(event) && maskArrow(edit, event);
    case Qt::Key_Up:
    case Qt::Key_Down:
        return FormMouseWheel(control->window(), event->key() == Qt::Key_Up ? 1 : -1);
    case Qt::Key_F4:
        if (isShiftOnly(event)) {
            dbEdit ? clearField(dbEdit->field()) : edit->clear();
            return true;
        }
        return isPlain(event) && pressF4(control);
    case Qt::Key_Escape:
        // A refused value kept in the edit: Esc takes it back as the cancel
        // action does, the stored value shown again.
        if (!isPlain(event) || !dbEdit || dbEdit != m_tools.TypedControl())
            return false;
        m_tools.Rows().ActionCancelRecExecute();
        return true;
    default:
        return false;
    }
}

// A DB combo box's keys are its own but Esc: a text typed there (a refused
// one kept to be mended) is taken back as the cancel action does, the
// stored value shown again.
bool TableKeys::dbComboKey(TDBComboBox *combo, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !isPlain(event) || !combo->isModified())
        return false;
    DataSet *data = m_tools.curDataSource();
    if (combo->field() && data == combo->field()->dataSet() && IsEditing(data))
        m_tools.Rows().ActionCancelRecExecute();
    else
        combo->reset();
    return true;
}

// Plain F4 in an edit: its picker button. A DB edit of zero width stands in
// for the label that shows its field, and F4 clicks that label. A DB edit
// with neither gets the value picker of its field.
bool TableKeys::pressF4(QWidget *control)
{
    auto *dbEdit = qobject_cast<TDBEdit *>(control);
    if (!dbEdit)
        return clickNextButton(control);
    if (dbEdit->width() > 0 && clickNextButton(dbEdit))
        return true;
    if (TDBText *text = dbEdit->width() == 0 ? dbTextOf(dbEdit) : nullptr) {
        text->click();
        return true;
    }
    SelectFieldValue(dbEdit->field(), dbEdit);
    return true;
}

// F4 and Shift+F4 on the selected field of a grid in editor mode.
bool TableKeys::gridEditorKey(TDBGridEh *grid, QKeyEvent *event)
{
    TColumnEh *column = grid->selectedColumn();
    Field *field = column ? column->field() : nullptr;
    if (event->key() != Qt::Key_F4 || !field || !grid->dataSource() || !IsEditing(grid->dataSource()))
        return false;
    if (isShiftOnly(event)) {
        clearField(field);
        grid->viewport()->update(); // a lookup column shows its emptied keys
        return true;
    }
    if (!isPlain(event))
        return false;
    if (column->buttonStyle() == TColumnEh::ButtonStyle::Ellipsis) {
        SelectFieldValue(field, grid);
        return true;
    }
    // A lookup column's cell editor is a drop-down list.
    auto *list = qobject_cast<TDBLookupComboBox *>(grid->indexWidget(grid->currentIndex()));
    if (list)
        list->showPopup();
    return list;
}

bool TableKeys::DBControlKeyPress(QWidget *control, QKeyEvent *event)
{
    auto *dbControl = dynamic_cast<TDBControl *>(control);
    DataSet *data = m_tools.curDataSource();
    if (!dbControl || control != m_tools.curDBControl() || !data || !isEnter(event)
        || defaultButton(control->window()))
        return false;
    dbControl->updateRecord();
    if (IsEditing(data))
        PostTable(data);
    else
        QApplication::beep();
    return true;
}

void TableKeys::DBControlDblClick(QWidget *control)
{
    if (qobject_cast<TMaskEdit *>(control) || qobject_cast<QComboBox *>(control)) {
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        DBControlKeyDown(control, &f4);
    }
}

void TableKeys::DBControlChange(QWidget *control)
{
    auto *combo = qobject_cast<TDBComboBox *>(control);
    Field *field = combo ? combo->field() : nullptr;
    if (!field || !field->onSetText || !IsEditing(field->dataSet()))
        return;
    try {
        field->onSetText(*field, combo->currentText());
    } catch (const EInputError &) {
        // Half a name as it is typed: the box tells what cannot stand once
        // it is left, with the whole text.
    }
}

void TableKeys::HookDBControls(QWidget *form)
{
    for (auto *combo : form->findChildren<TDBComboBox *>())
        if (TTT::firstHook(combo))
            connect(combo, &TDBComboBox::changed, this, [this, combo] {
                try {
                    DBControlChange(combo);
                } catch (const std::exception &error) {
                    HandleException(error);
                }
            });
    for (auto *button : form->findChildren<QToolButton *>())
        if (auto *edit = qobject_cast<TMaskEdit *>(TabNeighbour(button, -1)); edit && placeOnce(button))
            placePickerButton(button, edit, m_tools.ActionSpeedButton);
    for (auto *upDown : form->findChildren<TUpDown *>())
        if (auto *edit = qobject_cast<TMaskEdit *>(TabNeighbour(upDown, -1)); edit && placeOnce(upDown))
            placeUpDown(upDown, edit);
    // While a lookup list is open, Enter picks from it rather than press the
    // form's default button.
    for (auto *lookup : form->findChildren<TDBLookupComboBox *>()) {
        if (!TTT::firstHook(lookup))
            continue;
        auto held = std::make_shared<QPointer<QPushButton>>();
        connect(lookup, &TDBLookupComboBox::droppedDown, this, [lookup, held] {
            *held = defaultButton(lookup->window());
            if (*held)
                (*held)->setDefault(false);
        });
        connect(lookup, &TDBLookupComboBox::closedUp, this, [held] {
            if (*held)
                (*held)->setDefault(true);
            *held = nullptr;
        });
    }
}

// The field ends up empty: a lookup's key fields, or the field itself.
void TableKeys::clearField(Field *field)
{
    if (!field || field->isReadOnly())
        return;
    DataSet *data = field->dataSet();
    if (data->state() == DataSetState::Browse)
        data->edit();
    if (field->kind() == FieldKind::Lookup) {
        for (const QString &key : field->keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            data->fieldByName(key)->clear();
    } else {
        field->clear();
    }
}

bool TableKeys::ControlKeyPress(QWidget *control, QKeyEvent *event)
{
    if (DBControlKeyDown(control, event))
        return true;
    return DBControlKeyPress(control, event);
}

// ---- grids ----

bool TableKeys::GridKeyPress(TDBGridEh *grid, QKeyEvent *event)
{
    DataSet *data = m_tools.curDataSource();
    if (grid != m_tools.curDBGrid() || !data)
        return false;
    // Counts presses until the next key-up: a held key repeats without one.
    m_keyDowns = event->modifiers() & Qt::ShiftModifier || m_keyDowns == 0 ? 1 : 2;
    if (DBControlKeyDown(grid, event))
        return true;
    RowCommands &rows = m_tools.Rows();
    const bool editing = IsEditing(data);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!editing)
            break;
        rows.ActionCancelRecExecute();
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
        editing ? rows.ActionPostRecExecute() : rows.ActionNewRecExecute(grid);
        return true;
    case Qt::Key_Space: {
        TColumnEh *column = grid->selectedColumn();
        if (!column || !column->isVisible() || !column->showsCheckBoxes() || !column->field())
            break;
        if (!editing && m_tools.ActionEditRec->isEnabled())
            rows.ActionNewRecExecute(m_tools.ActionEditRec);
        if (IsEditing(data) && !column->field()->isReadOnly())
            column->field()->setValue(flipped(*column->field()));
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

// Typing in a grid that is not editing searches its current column, in a
// grid that selects whole rows too (the column last clicked); a held key
// (auto-repeat) opens no further search.
void TableKeys::gridTextTyped(TDBGridEh *grid, QKeyEvent *event)
{
    if (m_keyDowns > 1)
        return;
    CellEditors &editors = m_tools.Editors();
    if (HasRecords(m_tools.curDataSource()) && editors.OpenFastSearch)
        editors.OpenFastSearch(grid, event->text().at(0), m_tools.curStatusBar());
}

// A click on the centre square of a check-box cell toggles it like Space,
// each click, whether the row is in edit already (the days of a time zone's
// interval are ticked one after another) or not.
bool TableKeys::GridMouseRelease(TDBGridEh *grid, QEvent *event)
{
    m_keyDowns = 0;
    auto *mouse = static_cast<QMouseEvent *>(event);
    DataSet *data = m_tools.curDataSource();
    if (grid != m_tools.curDBGrid() || !data || mouse->button() != Qt::LeftButton)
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
        GridKeyPress(grid, &space);
    }
    return false;
}

// ---- trees ----

bool TableKeys::TreeMousePress(QTreeWidget *tree, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint point = mouse->position().toPoint();
    m_tools.curX = point.x();
    m_tools.curY = point.y();
    if (tree != m_tools.curTreeView())
        m_tools.treeEnter(tree);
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

void TableKeys::toggleNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (m_tools.askRights(m_tools.ActionEditRec, tree))
        return; // the host handled the click
    const int state = GetNodeState(node) == csChecked ? csUnchecked : csChecked;
    SetNodeState(node, state);
    SetSubtreeState(node, state);
    UpdateParentState(node, state, csPartly, false);
}

bool TableKeys::TreeKeyPress(QTreeWidget *tree, QKeyEvent *event)
{
    if (tree != m_tools.curTreeView())
        m_tools.treeEnter(tree);
    QTreeWidgetItem *node = tree->currentItem();
    if (!node)
        return false;
    DataSet *data = m_tools.curDataSource();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && data
        && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // Enter in the node's rename box reaches the tree after the box: the
        // box's delegate stores the name itself, once the key is handled. A
        // post from here as well would take the box's focus away and end
        // the rename twice, the second time with a box already gone.
        if (tree->indexWidget(tree->currentIndex()))
            return true;
        RowCommands &rows = m_tools.Rows();
        IsEditing(data) ? rows.ActionPostRecExecute() : rows.ActionNewRecExecute(tree);
        return true;
    }
    if (event->key() == Qt::Key_Space && GetNodeState(node) != csNone) {
        toggleNode(tree, node);
        return true;
    }
    return false;
}

void TableKeys::NodeExpanded()
{
    m_lastExpand = QDateTime::currentMSecsSinceEpoch();
}
