/*
 * Gives several kinds of Qt controls one way to read and set a read-only state, and refills a
 * combo box only when its texts differ. SetReadOnlyState gets a getter and setter for the
 * control's kind from readOnlyAccess, applies the state, paints the control and reads the state
 * back. Text edits use their own read-only flag and a combo box its enabled flag. Check boxes and
 * button groups use a dynamic property, which one shared event filter looks up at each mouse or
 * key event.
 */
#include "ControlStates.h"

#include "DatasetRoutines.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace {

// A group box yields its buttons at every depth, since findChildren searches recursively; a
// control of another kind yields an empty list.
QList<QAbstractButton *> buttonsOf(QObject *control)
{
    if (auto *group = qobject_cast<QButtonGroup *>(control))
        return group->buttons();
    if (auto *box = qobject_cast<QGroupBox *>(control))
        return box->findChildren<QAbstractButton *>();
    if (auto *check = qobject_cast<QCheckBox *>(control))
        return {check};
    return {};
}

// Swallows the mouse and keys of buttons marked read-only.
class ReadOnlyButtonFilter : public QObject
{
public:
    // Set on the container as well as on each button: the container's copy answers the getter, the
    // button's copy is what the filter reads.
    static constexpr const char *readOnlyProperty = "gardixReadOnly";

    static ReadOnlyButtonFilter *instance()
    {
        static auto *filter = new ReadOnlyButtonFilter;
        return filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress: case QEvent::KeyRelease:
            // Returning true stops the event, so the button keeps its enabled look but does not
            // react; code can still change it with setChecked.
            return watched->property(readOnlyProperty).toBool();
        default:
            return false;
        }
    }
};

void setButtonsReadOnly(QObject *control, bool readOnly)
{
    control->setProperty(ReadOnlyButtonFilter::readOnlyProperty, readOnly);
    for (QAbstractButton *button : buttonsOf(control)) {
        button->removeEventFilter(ReadOnlyButtonFilter::instance());
        // The filter stays installed when readOnly is false; the property alone then lets the
        // events through.
        button->installEventFilter(ReadOnlyButtonFilter::instance());
        button->setProperty(ReadOnlyButtonFilter::readOnlyProperty, readOnly);
    }
}

void paint(QObject *control, const QColor &colour)
{
    const auto paintWidget = [&](QWidget *widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Window, colour);
        widget->setPalette(palette);
    };
    // A QButtonGroup is no widget and has no palette, so its buttons are painted one by one.
    if (auto *widget = qobject_cast<QWidget *>(control))
        paintWidget(widget);
    else
        for (QAbstractButton *button : buttonsOf(control))
            paintWidget(button);
}

// How to read and set the read-only state of one kind of control.
struct ReadOnlyAccess
{
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// The lambdas keep the raw pointer, so the access must not outlive the control.
template<class Edit>
std::optional<ReadOnlyAccess> editAccess(QObject *control)
{
    auto *edit = qobject_cast<Edit *>(control);
    if (!edit)
        return std::nullopt;
    return ReadOnlyAccess{[edit] { return edit->isReadOnly(); }, [edit](bool on) { edit->setReadOnly(on); }};
}

std::optional<ReadOnlyAccess> readOnlyAccess(QObject *control)
{
    if (auto access = editAccess<QLineEdit>(control))
        return access;
    if (auto access = editAccess<QTextEdit>(control))
        return access;
    if (auto access = editAccess<QPlainTextEdit>(control))
        return access;
    // isEnabled is also false while a parent widget is disabled, so a combo box in a disabled
    // panel still reads as read-only after set(false).
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return ReadOnlyAccess{[combo] { return !combo->isEnabled(); }, [combo](bool on) { combo->setEnabled(!on); }};
    if (qobject_cast<QCheckBox *>(control) || qobject_cast<QButtonGroup *>(control)
        || qobject_cast<QGroupBox *>(control))
        return ReadOnlyAccess{[control] { return control->property(ReadOnlyButtonFilter::readOnlyProperty).toBool(); },
                              [control](bool on) { setButtonsReadOnly(control, on); }};
    return std::nullopt;
}

} // namespace

int SetReadOnlyState(QObject *control, int state, const QColor &colour)
{
    const std::optional<ReadOnlyAccess> access = control ? readOnlyAccess(control) : std::nullopt;
    if (!access)
        return -1;
    if (state >= 0) {
        access->set(state > 0);
        if (state > 0 && colour.isValid())
            paint(control, colour);
    }
    return access->get() ? 1 : 0;
}

bool SetStringsItems(QComboBox *combo, const QStringList &texts)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // The comparison works on a copy, so when nothing needs replacing the combo box keeps its
    // current item.
    if (!SetStringsItems(items, texts))
        return false;
    // Stops repainting between clear and refill; signals are not blocked, so listeners may see the
    // current index change.
    combo->setUpdatesEnabled(false);
    combo->clear();
    combo->addItems(texts);
    combo->setUpdatesEnabled(true);
    return true;
}
