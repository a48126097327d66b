#pragma once

class Field;
class QObject;
class QWidget;
class TUpDown;

// Entering dates, times, periods and durations in edits and grid cells:
// the value-picker button beside an edit, the value picker of a field, and
// the stepping of a value by up-downs, the wheel and the arrow keys.

// The control `steps` places after (positive) or before (negative) the
// control in the tab order of its parent; labels take no place.
QWidget *TabNeighbour(QWidget *control, int steps);

// The click of a value-picker button (or of an action: the button that
// carries it): picks a value for the edit just before the button. A DB
// edit goes to the field's value picker. A mask edit gets the date picker
// its mask asks for; two edits with the same mask two places apart in tab
// order are a period, which the picker fills together. Read-only edits
// are never changed.
void InputDateTime(QObject *sender);

// The value picker of a field shown by control (a DB edit, or a grid whose
// current cell shows the field; none: at the mouse): dates and times through
// the date picker, lookup fields and any other field through the host.
void SelectFieldValue(Field *field, QWidget *control);

// Steps the edit just before stepper (an up-down or a button) up
// (direction 1) or down (2), by the part of the value under the caret;
// true when an edit was stepped.
bool StepValue(QWidget *stepper, int direction);

// An up-down without an associated edit steps the edit before it through
// StepValue (with the buttons aligned left, up steps down).
void AttachStepper(TUpDown *upDown);
