#pragma once
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QDialog;
class QLabel;
class QObject;
class QSplitter;
class QTreeWidget;
class QWidget;

// Small helpers that forms and the table tools share.

// The form is the application's main form (or is being created as it).
bool IsMainForm(const QWidget *form);
// The form is being created as the main form (the program entry creates it).
bool IsCreatingMainForm(const QWidget *form);
void SetCreatingMainForm(bool creating);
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
// The tree is being rebuilt by code (its "Tag" set and its updates suspended).
bool IsTreeUpdating(const QTreeWidget *tree);
// The image of a control in its form's image list: the "imageIndex" property
// of the control, of its first action, or else of its parents; -1 at the top.
int GetControlImageIndex(const QWidget *control);
// Creates a dialog inside one wait level, shows it modally with the tag and,
// with release, frees it and waits until it is gone, the calling window
// disabled meanwhile. The dialog's result.
int ShowModalFormClass(const std::function<QDialog *()> &create, int tag, bool release);

// One object attached to a form (its main menu bar and the like).
void AttachFormObject(QWidget *form, QObject *object);
QObject *GetFormObject(const QWidget *form);

// A control's hint as a balloon: a "short|long" hint splits into title and
// description; an action's caption (without its accelerator mark and "...")
// and shortcut stand in for a missing title. An empty text hides the balloon.
void ShowControlHint(QWidget *control, const QString &text = QString());
