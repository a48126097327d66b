#pragma once
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;
class QObject;
class QSplitter;
class QWidget;

// Small helpers that forms and the table tools share.

// The form is the application's main form (or is being created as it).
bool IsMainForm(const QWidget *form);
// The active window is of that class (by its meta-object class name).
bool ActiveFormIs(const char *className);
// The form's place among the top-level windows; -1 when it is gone.
int IndexOfForm(const QWidget *form);
// The child widget with that tab-order position (counted from 0), or none.
QWidget *FindControlByTabOrder(QWidget *parent, int order);
// The label whose buddy is the control, or none.
QLabel *FindFocusLabel(QWidget *parent, const QWidget *control);
// The widget a splitter resizes: its first pane.
QWidget *GetSplitterControl(const QSplitter *splitter);
// The control lies inside the parent.
bool IsParentOf(const QWidget *parent, const QWidget *control);
// A checkable action that is checked (or an uncheckable one), enabled and
// visible; a check box or other checkable button that is checked, enabled and visible.
bool IsOptionOn(const QObject *actionOrButton);
// One object attached to a form (its main menu bar and the like).
void AttachFormObject(QWidget *form, QObject *object);
QObject *GetFormObject(const QWidget *form);

// A control's hint as a balloon: a "short|long" hint splits into title and
// description; an action's caption (without its accelerator mark and "...")
// and shortcut stand in for a missing title. An empty text hides the balloon.
void ShowControlHint(QWidget *control, const QString &text = QString());
