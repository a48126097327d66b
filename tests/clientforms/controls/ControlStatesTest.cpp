// The states of form controls: read-only by rights, list items.
#include "ControlStates.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Checks the return values of SetReadOnlyState and its effect on real widgets, and when
// SetStringsItems replaces a combo box's items. Clicks are sent straight to the widget as a press
// and a release, so nothing has to be shown on screen.
void click(QWidget *widget)
{
    const QPointF at(6, widget->height() / 2.0); // on the indicator
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

TEST(SetReadOnlyState, EveryKindOfControl)
{
    QLineEdit line;
    QTextEdit text;
    QPlainTextEdit plain;
    QComboBox combo;
    QCheckBox check;
    QGroupBox box;
    auto *radio = new QRadioButton(&box);
    QButtonGroup group;
    QRadioButton grouped;
    group.addButton(&grouped);
    for (QObject *control : std::initializer_list<QObject *>{&line, &text, &plain, &combo, &check, &box, &group}) {
        SCOPED_TRACE(control->metaObject()->className());
        // Minus one only asks for the state; 0 and 1 set it and come back as the result.
        EXPECT_EQ(SetReadOnlyState(control, -1), 0);
        EXPECT_EQ(SetReadOnlyState(control, 1, Qt::lightGray), 1);
        EXPECT_EQ(SetReadOnlyState(control, -1), 1);
        EXPECT_EQ(SetReadOnlyState(control, 0), 0);
    }
    QLabel label;
    // A label is not a supported kind, which gives -1 instead of a state.
    EXPECT_EQ(SetReadOnlyState(&label, 1), -1);

    SetReadOnlyState(&line, 1, Qt::yellow);
    EXPECT_TRUE(line.isReadOnly());
    EXPECT_EQ(line.palette().color(QPalette::Base), QColor(Qt::yellow));
    SetReadOnlyState(&combo, 1);
    EXPECT_FALSE(combo.isEnabled());

    // A read-only check box or radio button does not take the click.
    check.resize(40, 20);
    // Nothing lays these widgets out, so they get a size; click aims at half the height, here 10.
    radio->resize(40, 20);
    SetReadOnlyState(&check, 1);
    // Locking the group box also locks the radio button inside it.
    SetReadOnlyState(&box, 1);
    click(&check);
    click(radio);
    EXPECT_FALSE(check.isChecked());
    EXPECT_FALSE(radio->isChecked());
    // The same click works once the state is lifted, so the refusal above was not a missed target.
    SetReadOnlyState(&check, 0);
    click(&check);
    EXPECT_TRUE(check.isChecked());
}

TEST(SetStringsItems, AComboBoxKeepsItsItemsInAnyOrder)
{
    QComboBox combo;
    EXPECT_TRUE(SetStringsItems(&combo, {"x", "y"}));
    // False means the items were left alone: the same set in another order does not count as a
    // change.
    EXPECT_FALSE(SetStringsItems(&combo, {"y", "x"}));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_TRUE(SetStringsItems(&combo, {"x", "z"}));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("z"));
}

} // namespace
