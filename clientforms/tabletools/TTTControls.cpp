// The form and data-aware control handlers of the table tools: Enter as
// Tab, the wheel on steppers, F4 and Shift+F4, the arrows in masked edits
// and Enter that posts a DB edit's row.
#include "TTT.h"

#include "DatasetRoutines.h"
#include "EditMasks.h"
#include "ExceptionHandler.h"
#include "Field.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBLookupComboBox.h"
#include "TDBText.h"
#include "TUpDown.h"
#include "ValueInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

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

} // namespace

bool TTT::FormKeyDown(QWidget *form, QKeyEvent *event)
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

bool TTT::FormMouseWheel(QWidget *form, int delta)
{
    if (!form || delta == 0)
        return false;
    const int direction = delta > 0 ? 1 : 2;
    QWidget *base = m_control ? m_control.data() : form->focusWidget();
    if (auto *upDown = qobject_cast<TUpDown *>(base ? TabNeighbour(base, 1) : nullptr)) {
        StepValue(upDown, direction);
        return true;
    }
    auto *edit = qobject_cast<TMaskEdit *>(form->focusWidget());
    if (edit && isDateTimeMask(edit->editMask()))
        return StepValue(TabNeighbour(edit, 1), direction);
    return false;
}

void TTT::DBControlEnter(QWidget *control)
{
    auto *dbControl = dynamic_cast<TDBControl *>(control);
    if (!dbControl || control == m_control)
        return;
    leaveCurrent();
    m_control = control;
    m_statusBar = firstStatusBar(control->window());
    setDataSource(dbControl->field() ? dbControl->field()->dataSet() : nullptr);
    EnableTableButtons();
    tidyMenuBar();
}

void TTT::DBControlExit(QWidget *control)
{
    if (!control || control != m_control)
        return;
    setDataSource(nullptr);
    m_control = nullptr;
    m_statusBar = nullptr;
    EnableTableButtons();
    tidyMenuBar();
}

bool TTT::DBControlKeyDown(QWidget *control, QKeyEvent *event)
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
    if (qobject_cast<TDBComboBox *>(control))
        return false; // its keys are its own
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
    default:
        return false;
    }
}

// Plain F4 in an edit: its picker button. A DB edit of zero width stands in
// for the label that shows its field, and F4 clicks that label. A DB edit
// with neither gets the value picker of its field.
bool TTT::pressF4(QWidget *control)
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
bool TTT::gridEditorKey(TDBGridEh *grid, QKeyEvent *event)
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

bool TTT::DBControlKeyPress(QWidget *control, QKeyEvent *event)
{
    auto *dbControl = dynamic_cast<TDBControl *>(control);
    if (!dbControl || control != m_control || !m_dataSource || !isEnter(event) || defaultButton(control->window()))
        return false;
    dbControl->updateRecord();
    if (IsEditing(m_dataSource))
        PostTable(m_dataSource);
    else
        QApplication::beep();
    return true;
}

void TTT::DBControlDblClick(QWidget *control)
{
    if (qobject_cast<TMaskEdit *>(control) || qobject_cast<QComboBox *>(control)) {
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        DBControlKeyDown(control, &f4);
    }
}

void TTT::DBControlChange(QWidget *control)
{
    auto *combo = qobject_cast<TDBComboBox *>(control);
    Field *field = combo ? combo->field() : nullptr;
    if (field && field->onSetText && IsEditing(field->dataSet()))
        field->onSetText(*field, combo->currentText());
}

void TTT::hookDBControls(QWidget *form)
{
    for (auto *combo : form->findChildren<TDBComboBox *>())
        if (firstHook(combo))
            connect(combo, &TDBComboBox::changed, this, [this, combo] {
                try {
                    DBControlChange(combo);
                } catch (const std::exception &error) {
                    HandleException(error);
                }
            });
    for (auto *button : form->findChildren<QToolButton *>())
        if (auto *edit = qobject_cast<TMaskEdit *>(TabNeighbour(button, -1)); edit && placeOnce(button))
            placePickerButton(button, edit, ActionSpeedButton);
    for (auto *upDown : form->findChildren<TUpDown *>())
        if (auto *edit = qobject_cast<TMaskEdit *>(TabNeighbour(upDown, -1)); edit && placeOnce(upDown))
            placeUpDown(upDown, edit);
    // While a lookup list is open, Enter picks from it rather than press the
    // form's default button.
    for (auto *lookup : form->findChildren<TDBLookupComboBox *>()) {
        if (!firstHook(lookup))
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
void TTT::clearField(Field *field)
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

bool TTT::controlKeyPress(QWidget *control, QKeyEvent *event)
{
    if (DBControlKeyDown(control, event))
        return true;
    return DBControlKeyPress(control, event);
}
