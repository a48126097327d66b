/*
 * Answers questions about forms and controls by walking Qt's own structures (parent chain, focus
 * chain, dynamic properties), and runs modal dialogs and hint balloons on top of them. Little
 * state is kept here: a flag that marks the main form's creation, and an object pointer stored as
 * a property on each form it is attached to. ShowModalFormClass is the one with a strict order of
 * steps, since it creates, shows and destroys a dialog and then restores the focus.
 */
#include "FormHelpers.h"

#include "AppLifecycle.h"
#include "Dialogs.h"
#include "WaitCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QToolTip>
#include <QTreeWidget>
#include <QWidget>

namespace {

const char *const attachedProperty = "gardixFormObject";
bool creatingMainForm = false;

} // namespace

bool IsMainForm(const QWidget *form)
{
    return form && (form == MainForm() || IsCreatingMainForm(form));
}

bool IsCreatingMainForm(const QWidget *form)
{
    // The flag counts only until MainForm() returns a form; from then on IsMainForm decides by
    // comparing pointers, even if the flag is still set.
    return creatingMainForm && !MainForm() && qobject_cast<const MainFormBase *>(form);
}

void SetCreatingMainForm(bool creating)
{
    creatingMainForm = creating;
}

bool IsTreeUpdating(const QTreeWidget *tree)
{
    return tree && tree->property("Tag").toInt() != 0 && !tree->updatesEnabled();
}

int GetControlImageIndex(const QWidget *control)
{
    // The nearest widget with an answer wins, and on each level its own property goes before that
    // of its first action. Later actions are not looked at.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        const QVariant own = w->property("imageIndex");
        if (own.isValid())
            return own.toInt();
        if (!w->actions().isEmpty()) {
            const QVariant action = w->actions().constFirst()->property("imageIndex");
            if (action.isValid())
                return action.toInt();
        }
    }
    return -1;
}

int ShowModalFormClass(const std::function<QDialog *()> &create, int tag, bool release)
{
    // The focus goes back where it was: the caller is disabled while the form
    // goes, which takes the focus from its widget, and enabling it does not
    // give it back; what follows the focus (the grid's tools, its record
    // count in the status bar) is then current again at once.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    BeginWait();
    // A guarded pointer, because the dialog may delete itself while it is shown; it then reads as
    // null and the release below is skipped.
    QPointer<QDialog> form;
    try {
        form = create();
    } catch (...) {
        // Closes the wait level opened above when the creation throws, so that the levels stay
        // balanced.
        EndWait();
        throw;
    }
    EndWait();
    const int result = ShowFormModal(form, tag);
    if (release && form) {
        // The form itself may still be the active window, or none is: the
        // form is gone below, and the window it stood over is the caller.
        QPointer<QWidget> caller = QApplication::activeWindow();
        if (!caller || caller == form)
            caller = form->parentWidget() ? form->parentWidget()->window() : nullptr;
        // Keeps the operator out of the calling window while the loop below processes events; it
        // is enabled again once the form is destroyed.
        if (caller)
            caller->setEnabled(false);
        form->deleteLater();
        // Deferred deletes are not run by a plain processEvents outside an event loop.
        while (form) {
            QCoreApplication::sendPostedEvents(form, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (caller)
            caller->setEnabled(true);
        // The old focus is restored only if its widget survived, still belongs to the caller and
        // can take it; otherwise the focus is left alone.
        if (caller && focus && focus->window() == caller && focus->isVisible() && focus->isEnabled()) {
            caller->activateWindow();
            focus->setFocus(Qt::OtherFocusReason);
        }
    }
    return result;
}

bool ActiveFormIs(const char *className)
{
    const QWidget *active = QApplication::activeWindow();
    // Matches derived classes too, since inherits() looks through the whole meta-object chain.
    return active && active->inherits(className);
}

int IndexOfForm(const QWidget *form)
{
    return int(QApplication::topLevelWidgets().indexOf(const_cast<QWidget *>(form)));
}

QWidget *FindControlByTabOrder(QWidget *parent, int order)
{
    if (!parent)
        return nullptr;
    // The focus chain is a ring through the whole window, so widgets outside the parent are passed
    // over without being counted. The walk ends at the parent or back at its first widget, which
    // gives null for an order beyond the last position. With a label, an edit and a button inside,
    // order 1 finds the button, as a plain label takes no tab focus.
    QWidget *first = parent->nextInFocusChain();
    QWidget *control = first;
    int position = 0;
    while (control && control != parent) {
        if (parent->isAncestorOf(control) && control->focusPolicy() & Qt::TabFocus) {
            if (position == order)
                return control;
            ++position;
        }
        control = control->nextInFocusChain();
        if (control == first)
            break;
    }
    return nullptr;
}

QLabel *FindFocusLabel(QWidget *parent, const QWidget *control)
{
    if (!parent)
        return nullptr;
    for (QLabel *label : parent->findChildren<QLabel *>())
        if (label->buddy() == control)
            return label;
    return nullptr;
}

QWidget *GetSplitterControl(const QSplitter *splitter)
{
    return splitter && splitter->count() > 0 ? splitter->widget(0) : nullptr;
}

bool IsParentOf(const QWidget *parent, const QWidget *control)
{
    return parent && control && parent->isAncestorOf(control);
}

bool IsOptionOn(const QObject *actionOrButton)
{
    // An action that cannot be checked counts as on when it is enabled and visible, whereas a
    // button must really be checked. A null pointer fails both casts and gives false.
    if (const auto *action = qobject_cast<const QAction *>(actionOrButton))
        return (!action->isCheckable() || action->isChecked()) && action->isEnabled() && action->isVisible();
    if (const auto *button = qobject_cast<const QAbstractButton *>(actionOrButton))
        return button->isChecked() && button->isEnabled() && button->isVisible();
    return false;
}

void AttachFormObject(QWidget *form, QObject *object)
{
    // The form does not own the object: the stored guarded pointer reads as null once the object
    // is destroyed. A second call replaces the first object.
    if (form)
        form->setProperty(attachedProperty, QVariant::fromValue(QPointer<QObject>(object)));
}

QObject *GetFormObject(const QWidget *form)
{
    return form ? form->property(attachedProperty).value<QPointer<QObject>>().data() : nullptr;
}

void ShowControlHint(QWidget *control, const QString &text)
{
    QWidget *target = control ? control : QApplication::widgetAt(QCursor::pos());
    const QString hint = text.isEmpty() && target ? target->toolTip() : text;
    if (!target || hint.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // "Save|Stores the row" gives the title "Save" and the description "Stores the row"; bars
    // after the first stay in the description.
    QString title = hint.section('|', 0, 0);
    QString description = hint.section('|', 1);
    if (description == title)
        description.clear();
    if (const auto *button = qobject_cast<const QAbstractButton *>(target)) {
        const QList<QAction *> actions = button->actions();
        // Only a hint without a description is replaced by the action's texts: "&Open..." becomes
        // "Open", with the shortcut added in brackets if there is one.
        if (!actions.isEmpty() && description.isEmpty()) {
            const QAction *action = actions.constFirst();
            title = action->text().remove('&').remove(QStringLiteral("..."));
            if (action->toolTip() != title)
                description = action->toolTip();
            if (!action->shortcut().isEmpty())
                title = QStringLiteral("%1 (%2)").arg(title, action->shortcut().toString(QKeySequence::NativeText));
        }
    }
    // The balloon is rich text, so both parts are escaped to show characters such as "<"
    // literally.
    const QString shown = description.isEmpty() ? QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped())
                                                : QStringLiteral("<b>%1</b><br>%2")
                                                      .arg(title.toHtmlEscaped(), description.toHtmlEscaped());
    QToolTip::showText(target->mapToGlobal(target->rect().center()), shown, target);
}
