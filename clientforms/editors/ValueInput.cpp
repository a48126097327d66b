/*
 * Lets pick buttons and steppers change the edit that stands just before them in tab order.
 * InputDateTime and StepValue find that edit, then split: a TDBEdit is worked through its field, a
 * plain mask edit through its text. SelectFieldValue can also be called directly and chooses the
 * picker by the field's mask, type and lookup, asking the main host when none fits. The edit mask
 * decides how text is read and written and which part a step changes. Moving widgets in the tab
 * order therefore changes which edit a button serves.
 */
#include "ValueInput.h"

#include "CommonTime.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "EditMasks.h"
#include "ExceptionHandler.h"
#include "FieldTypes.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TFormGetDate.h"
#include "TMonthCalendar.h"
#include "TableToolsHost.h"
#include "TUpDown.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimeEdit>

#include <optional>

namespace {

// Gives the control the focus when the work is done (also after a failure).
class FocusAtEnd
{
public:
    explicit FocusAtEnd(QWidget *control) : m_control(control) {}
    ~FocusAtEnd()
    {
        if (m_control && m_control->isVisible() && m_control->isEnabled() && m_control->focusPolicy() != Qt::NoFocus)
            m_control->setFocus();
    }

private:
    // Guarded, because the control may be destroyed while a picker or the host's dialog is open.
    QPointer<QWidget> m_control;
};

bool takesTabPlace(const QWidget *widget, const QWidget *parent)
{
    // Labels take no place, so a caption between an edit and its button does not shift the count.
    return widget->parentWidget() == parent && !qobject_cast<const QLabel *>(widget);
}

bool isDateField(const Field *field)
{
    // The mask counts as well as the type, so an integer field holding a day number is picked as a
    // date.
    return field->dataType() == FieldType::Date || field->editMask() == DateMask;
}

bool isTimeField(const Field *field)
{
    return field->dataType() == FieldType::Time || field->editMask() == TimeMask;
}

void startEditing(DataSet *dataSet)
{
    // A dataset that is already inserting or editing keeps its state.
    if (dataSet->state() == DataSetState::Browse)
        dataSet->edit();
}

// A picked value goes in through the field's own text converter when it has
// one, else as the typed value.
void putField(Field *field, const QString &text, const QVariant &typed)
{
    startEditing(field->dataSet());
    if (field->onSetText)
        field->setText(text);
    else
        field->setValue(typed);
}

TFormGetDate *createPicker(QWidget *control, bool withTime, bool withCalendar)
{
    auto *picker = new TFormGetDate(control ? control->window() : nullptr);
    picker->LabelTime->setHidden(!withTime);
    picker->TimePicker->setHidden(!withTime);
    picker->MonthCalendar->setHidden(!withCalendar);
    return picker;
}

// Where the picker drops down: the control, or the current cell of a grid.
QRect pickerRect(QWidget *control)
{
    // visualRect answers in viewport coordinates; the shift turns them into the grid's own, since
    // the grid is what goes to the picker along with the rectangle.
    if (auto *grid = qobject_cast<TDBGridEh *>(control))
        return grid->visualRect(grid->currentIndex()).translated(grid->viewport()->pos());
    return control ? control->rect() : QRect();
}

void pickDate(Field *field, QWidget *control)
{
    // The shown text wins over the stored value. Only when it does not read as a date is the value
    // used, as a day number for an integer field.
    QDate start;
    if (const auto typed = ReadDate(field->displayText()))
        start = *typed;
    else
        start = IsIntegerField(field) ? GetDateOfDay(field->asInteger()) : field->value().toDate();
    const QDateTime chosen = createPicker(control, false, true)
                                 ->GetDateTime(pickerRect(control), control, QDateTime(start, QTime(0, 0)));
    // An invalid result leaves the field and the dataset's state untouched.
    if (chosen.isValid())
        putField(field, DateText(chosen.date()), chosen.date());
}

void pickDateTime(Field *field, QWidget *control)
{
    const QDateTime start = ReadDateTime(field->displayText()).value_or(field->asDateTime());
    const QDateTime chosen = createPicker(control, true, true)->GetDateTime(pickerRect(control), control, start);
    if (chosen.isValid())
        putField(field, DateTimeText(chosen), chosen);
}

void pickTime(Field *field, QWidget *control)
{
    QTime start;
    if (const auto typed = ReadTime(field->displayText()))
        start = *typed;
    else
        start = IsIntegerField(field) ? QTime::fromMSecsSinceStartOfDay(field->asInteger()) : field->value().toTime();
    const QDateTime chosen = createPicker(control, true, false)
                                 ->GetDateTime(pickerRect(control), control, TimeOnlyMoment(start));
    if (!chosen.isValid())
        return;
    const QTime time = chosen.time();
    putField(field, TimeText(time), IsIntegerField(field) ? QVariant(time.msecsSinceStartOfDay()) : QVariant(time));
}

// The host chooses a row of the lookup dataset; its keys (and, for a data
// field with lookup properties, its result) go into the field's row.
void pickLookup(Field *field)
{
    TableToolsHost *host = MainHost();
    if (!host)
        return;
    DataSet *dataSet = field->dataSet();
    DataSet *lookup = field->lookupDataSet;
    // If the field depends on a master lookup, that lookup is first put on the row named by the
    // current keys, before this field's own lookup is located and offered.
    if (Field *master = FindMasterLookupField(field))
        LocateRecord(master->lookupDataSet, master->lookupKeyFields, dataSet->fieldValue(master->keyFields));
    // The two lists pair up by position: keys "A;B" with lookup keys "X;Y" copy X into A and Y
    // into B. Empty lists or lists of different length end the pick before the host is asked.
    const QStringList keys = field->keyFields.split(';', Qt::SkipEmptyParts);
    const QStringList lookupKeys = field->lookupKeyFields.split(';', Qt::SkipEmptyParts);
    if (keys.isEmpty() || keys.size() != lookupKeys.size())
        return;
    // Only the first key pair is used to preselect a row.
    LocateRecord(lookup, lookupKeys.first(), dataSet->fieldValue(keys.first()));
    if (!host->LookupQuestion(lookup))
        return;
    // Editing starts only after the host's yes, so a refused choice does not put the dataset into
    // edit state.
    startEditing(dataSet);
    for (qsizetype i = 0; i < keys.size(); ++i)
        dataSet->fieldByName(keys[i])->setValue(lookup->fieldValue(lookupKeys[i]));
    if (field->kind() == FieldKind::Data && !field->lookupResultField.isEmpty())
        field->setValue(lookup->fieldValue(field->lookupResultField));
}

// ---- mask edits ----

// A plain mask edit, not a DB edit.
TMaskEdit *maskEditOf(QWidget *widget)
{
    auto *edit = qobject_cast<TMaskEdit *>(widget);
    return edit && !qobject_cast<TDBEdit *>(widget) ? edit : nullptr;
}

std::optional<QDateTime> readEditValue(const TMaskEdit *edit)
{
    // A time is wrapped into a full moment so that callers handle one type for every mask.
    if (edit->editMask() == TimeMask) {
        const auto time = ReadTime(edit->displayText());
        return time ? std::optional(TimeOnlyMoment(*time)) : std::nullopt;
    }
    return ReadDateTime(edit->displayText());
}

void writeEditValue(TMaskEdit *edit, const QDateTime &value)
{
    const QString mask = edit->editMask();
    edit->setText(mask == DateMask   ? DateText(value.date())
                  : mask == TimeMask ? TimeText(value.time())
                                     : DateTimeText(value));
}

// The other end of a period: the edit two places after (the edit starts the
// period) or before (the edit ends it) with the same mask.
TMaskEdit *periodPartner(TMaskEdit *edit, bool &isStart)
{
    // Two places, because each edit is followed by its own button: start, button, end, button. The
    // later neighbour is tried first, so the middle one of three edits with the same mask counts
    // as a start.
    for (int steps : {2, -2}) {
        TMaskEdit *partner = maskEditOf(TabNeighbour(edit, steps));
        if (partner && partner->editMask() == edit->editMask()) {
            isStart = steps > 0;
            return partner;
        }
    }
    return nullptr;
}

void pickPeriod(TFormGetDate *picker, TMaskEdit *edit, TMaskEdit *partner, bool isStart, const QDateTime &value)
{
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // A partner whose text cannot be read counts as today at midnight.
    QDateTime from = value, to = readEditValue(partner).value_or(today);
    if (!picker->GetDateTime(edit->rect(), edit, from, to))
        return;
    // The start keeps the earlier moment, the end the later; a single day
    // changes only the edit whose button was pressed.
    if (isStart ? from > to : from < to)
        std::swap(from, to);
    // From here "from" belongs to the pressed edit, even if that is the end. With the end's button
    // pressed and 3 to 9 May chosen, the swap puts the 9th in this edit and the 3rd in the
    // partner.
    writeEditValue(edit, from);
    if (isStart ? to > from : to < from)
        writeEditValue(partner, to);
}

void pickForMaskEdit(TMaskEdit *edit)
{
    const QString mask = edit->editMask();
    // Text that cannot be read opens the picker at today's midnight. A date mask hides the time
    // part, a time mask hides the calendar, and other masks show both.
    const QDateTime value = readEditValue(edit).value_or(QDateTime(QDate::currentDate(), QTime(0, 0)));
    TFormGetDate *picker = createPicker(edit, mask != DateMask, mask != TimeMask);
    bool isStart = false;
    if (TMaskEdit *partner = periodPartner(edit, isStart)) {
        pickPeriod(picker, edit, partner, isStart, value);
        return;
    }
    const QDateTime chosen = picker->GetDateTime(edit->rect(), edit, value);
    if (chosen.isValid())
        writeEditValue(edit, chosen);
}

// ---- stepping ----

// The run of digits that starts at a 1-based position, as a 0-based range.
struct TextPart
{
    int start = 0;
    int length = 0;
};

TextPart digitsFrom(const QString &text, int position)
{
    // For "12:34" and position 4 the part starts at 3 and is 2 long. A position past the end gives
    // an empty part.
    TextPart part{position - 1, 0};
    while (part.start + part.length < text.size() && text.at(part.start + part.length).isDigit())
        ++part.length;
    return part;
}

// Keeps or moves the edit's selection: to the stepped part, over the whole
// text, or back where it was.
class SelectionKeeper
{
public:
    // Must be created before the text is rewritten, since it records the old selection and caret
    // here. The destructor applies the result last, so the edit has to outlive the keeper.
    explicit SelectionKeeper(QLineEdit *edit)
        : m_edit(edit), m_start(edit->selectionStart()), m_length(int(edit->selectedText().size())),
          m_caret(edit->cursorPosition())
    {
    }
    void selectPart(const TextPart &part) { m_part = part; }
    void selectAll() { m_all = true; }
    ~SelectionKeeper()
    {
        if (m_all)
            m_edit->selectAll();
        else if (m_part)
            m_edit->setSelection(m_part->start, m_part->length);
        else if (m_start >= 0)
            m_edit->setSelection(m_start, m_length);
        else
            m_edit->setCursorPosition(m_caret);
    }

private:
    QLineEdit *m_edit;
    int m_start, m_length, m_caret;
    std::optional<TextPart> m_part;
    bool m_all = false;
};

// The step of an integer field by its mask and the part under the caret;
// none for a mask without parts.
std::optional<int> partStep(const QString &mask, int position)
{
    // Duration fields count seconds and time fields milliseconds: at position 5 a step is 60 in
    // the first and 60000 in the second, a minute in both. A separator belongs to the part after
    // it or before it as these limits say.
    if (mask == DurationMask)
        return position <= 3 ? 3600 : position <= 6 ? 60 : 1;
    if (mask == TimeMask)
        return position <= 2 ? 3600000 : position <= 5 ? 60000 : 1000;
    return std::nullopt;
}

bool stepDBEdit(TDBEdit *edit, QWidget *stepper, int direction)
{
    Field *field = edit->field();
    // Other fields are not stepped, and StepValue passes this false on to its caller.
    if (!IsIntegerField(field))
        return false;
    // Lives until the function returns, so the selection is set after reset() and setFocus() have
    // run.
    SelectionKeeper selection(edit);
    const QString mask = field->editMask();
    const int position = GetMaskDatePos(edit->displayText(), edit->caretPosition());
    std::optional<int> step = partStep(mask, position);
    if (step)
        selection.selectPart(digitsFrom(edit->displayText(), position));
    else {
        // A mask without steppable parts gets its whole text selected; with no mask the old
        // selection comes back.
        if (!mask.isEmpty())
            selection.selectAll();
        // The stepper's "tag" property sets the step, so a tag of 10 moves by 10. A missing or
        // zero tag falls back to the field's display width.
        const int tag = stepper->property("tag").toInt();
        step = tag != 0 ? tag : field->displayWidth();
    }
    try {
        edit->updateRecord(); // a typed text goes into the field first
        startEditing(field->dataSet());
        // Computed in 64 bits, so a step beyond the int range is still exact when it is clamped
        // below: 2147483647 plus 1 stays 2147483647 in a field that is not LargeInt.
        qint64 value = field->asLargeInt() + (direction == 1 ? *step : -*step);
        // The arrows stop at the column's bounds, as a number box does.
        if (field->valueRange)
            value = qBound(field->valueRange->min, value, field->valueRange->max);
        field->setValue(field->dataType() == FieldType::LargeInt ? QVariant(value)
                                                                 : QVariant(int(qBound<qint64>(qint64(INT_MIN), value, qint64(INT_MAX)))));
    } catch (const std::exception &error) {
        // The error has been dealt with here, so the click still counts as handled.
        HandleException(error, field->dataSet());
        return true;
    }
    edit->reset();
    edit->setFocus();
    return true;
}

QDateTime stepDateTime(const QDateTime &value, int position, int sign)
{
    // Positions are 1-based in the shown text: day 1-2, month 4-5, hour 12-13, minute 15-16,
    // second 18-19, anything else the year. addMonths and addYears fall back to the month's last
    // day, so 31 January steps to the end of February. Time parts wrap within the same date: 23:30
    // plus an hour is 00:30 that day.
    switch (position) {
    case 1: case 2: return value.addDays(sign);
    case 4: case 5: return value.addMonths(sign);
    case 12: case 13: return QDateTime(value.date(), value.time().addSecs(sign * 3600));
    case 15: case 16: return QDateTime(value.date(), value.time().addSecs(sign * 60));
    case 18: case 19: return QDateTime(value.date(), value.time().addSecs(sign));
    default: return value.addYears(sign);
    }
}

QTime stepTime(const QTime &value, int position, int sign)
{
    // QTime wraps at midnight, so 23:59 plus a minute is 00:00.
    const int step = position <= 2 ? 3600 : position <= 5 ? 60 : 1;
    return value.addSecs(sign * step);
}

// A plain number, kept within the bounds of an up-down that has them.
void stepNumber(TMaskEdit *edit, QWidget *stepper, int sign, SelectionKeeper &selection)
{
    bool ok = false;
    int value = edit->text().trimmed().toInt(&ok);
    // If the shown text is no number either, toInt gives 0 and an up step yields 1.
    if (!ok)
        value = edit->displayText().trimmed().toInt();
    value += sign;
    // Equal bounds mean no limit, and a stepper that is a plain button has none.
    if (auto *upDown = qobject_cast<TUpDown *>(stepper); upDown && upDown->minimum() != upDown->maximum())
        value = qBound(qMin(upDown->minimum(), upDown->maximum()), value, qMax(upDown->minimum(), upDown->maximum()));
    edit->setText(QString::number(value));
    selection.selectAll();
}

void stepMaskEdit(TMaskEdit *edit, QWidget *stepper, int direction)
{
    SelectionKeeper selection(edit);
    const int sign = direction == 1 ? 1 : -1;
    const QString mask = edit->editMask();
    const QString text = edit->displayText();
    const int position = GetMaskDatePos(text, edit->caretPosition());
    if (mask == DateTimeMask || mask == DateMask) {
        // Unreadable text steps from the current moment, so an up click on the day part gives
        // tomorrow.
        writeEditValue(edit, stepDateTime(ReadDateTime(text).value_or(QDateTime::currentDateTime()), position, sign));
        // Measured on the rewritten text, which may differ in its digits from the old one.
        selection.selectPart(digitsFrom(edit->displayText(), position));
    } else if (mask == TimeMask) {
        // Unreadable text counts as 00:00, so a down step on the hours gives 23:00.
        writeEditValue(edit, TimeOnlyMoment(stepTime(ReadTime(text).value_or(QTime(0, 0)), position, sign)));
        selection.selectPart(digitsFrom(edit->displayText(), position));
    } else {
        stepNumber(edit, stepper, sign, selection);
    }
}

} // namespace

// Counts places among the parent's direct children. Hidden children and those that refuse focus
// count too, because neither is checked. For an edit followed by its button, -1 from the button
// gives the edit and -1 from the edit gives none.
QWidget *TabNeighbour(QWidget *control, int steps)
{
    QWidget *parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return nullptr;
    // The parent's children in tab order: its part of the focus chain.
    QList<QWidget *> order;
    for (QWidget *widget = parent->nextInFocusChain(); widget && widget != parent; widget = widget->nextInFocusChain()) {
        // Ends the walk if the chain circles without coming back to the parent.
        if (order.contains(widget))
            break;
        if (takesTabPlace(widget, parent))
            order << widget;
    }
    const qsizetype place = order.indexOf(control);
    // QList::value returns a null pointer for a place outside the list.
    return place < 0 ? nullptr : order.value(place + steps);
}

void InputDateTime(QObject *sender)
{
    auto *button = qobject_cast<QWidget *>(sender);
    // An action stands for the first object it is attached to; if that is not a widget, no edit is
    // found and nothing happens.
    if (auto *action = qobject_cast<QAction *>(sender); action && !action->associatedObjects().isEmpty())
        button = qobject_cast<QWidget *>(action->associatedObjects().first());
    QWidget *edit = button ? TabNeighbour(button, -1) : nullptr;
    if (auto *dbEdit = qobject_cast<TDBEdit *>(edit)) {
        if (!dbEdit->isReadOnlyEdit())
            SelectFieldValue(dbEdit->field(), dbEdit);
        return;
    }
    TMaskEdit *maskEdit = maskEditOf(edit);
    if (!maskEdit || maskEdit->isReadOnly())
        return;
    // Only this path needs it, as SelectFieldValue returns the focus itself for a TDBEdit.
    const FocusAtEnd focus(maskEdit);
    pickForMaskEdit(maskEdit);
}

void SelectFieldValue(Field *field, QWidget *control)
{
    if (!field)
        return;
    const FocusAtEnd focus(control);
    // The order matters: masks are tested before the DateTime type and the lookup. A DateTime
    // field with a date mask gets the date-only picker, and a date field with a lookup dataset
    // never reaches pickLookup.
    if (isDateField(field))
        pickDate(field, control);
    else if (isTimeField(field))
        pickTime(field, control);
    else if (field->dataType() == FieldType::DateTime)
        pickDateTime(field, control);
    else if (field->lookupDataSet)
        pickLookup(field);
    else if (TableToolsHost *host = MainHost())
        host->FieldQuestion(field);
}

// True means the step was dealt with, including a database edit whose update failed and was
// reported. False means there was no suitable edit, it is read-only, or its field is not an
// integer.
bool StepValue(QWidget *stepper, int direction)
{
    if (!qobject_cast<TUpDown *>(stepper) && !qobject_cast<QAbstractButton *>(stepper))
        return false;
    QWidget *edit = TabNeighbour(stepper, -1);
    if (auto *dbEdit = qobject_cast<TDBEdit *>(edit))
        return !dbEdit->isReadOnlyEdit() && stepDBEdit(dbEdit, stepper, direction);
    TMaskEdit *maskEdit = maskEditOf(edit);
    if (!maskEdit || maskEdit->isReadOnly())
        return false;
    stepMaskEdit(maskEdit, stepper, direction);
    if (!maskEdit->hasFocus())
        maskEdit->setFocus();
    return true;
}

// Call once per up-down: each call adds a connection, so a second would step the edit twice per
// click.
void AttachStepper(TUpDown *upDown)
{
    QObject::connect(upDown, &TUpDown::clicked, upDown, [upDown](int direction) {
        // Left alignment reverses the arrows: 3 - 1 makes up count as 2, down.
        const bool swapped = upDown->alignButton() == TUpDown::AlignButton::Left;
        StepValue(upDown, swapped ? 3 - direction : direction);
    });
}
