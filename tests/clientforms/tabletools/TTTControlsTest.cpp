#include "ToolsFixture.h"

#include "TDBEdit.h"
#include "TUpDown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A second form attached to the tools, with three plain edits in a row.
class EditsForm : public QWidget
{
public:
    explicit EditsForm(TTT &tools)
    {
        auto *layout = new QVBoxLayout(this);
        for (QLineEdit **edit : {&first, &second, &third}) {
            *edit = new QLineEdit;
            layout->addWidget(*edit);
        }
        tools.CreateTableTools(this);
        show();
        QApplication::setActiveWindow(this);
        first->setFocus();
        QApplication::processEvents();
    }
    QLineEdit *first, *second, *third;
};

// The main form's DB edit over the fixture's NAME (or another) field.
TDBEdit *addDBEdit(ToolsFixture &f, const char *field)
{
    auto *edit = new TDBEdit;
    f.form.centralWidget()->layout()->addWidget(edit);
    edit->setField(f.table.fieldByName(field));
    return edit;
}

void focus(QWidget *control)
{
    control->setFocus();
    QApplication::processEvents();
}

} // namespace

// Enter moves on like Tab and Shift+Enter back; a form that keeps its own
// keys, or has a default button, keeps Enter.
TEST(TTTControls, EnterMovesTheFocusLikeTab)
{
    ToolsFixture f;
    EditsForm form(f.tools);
    QTest::keyClick(form.first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.second);
    QTest::keyClick(form.second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.third);
    QTest::keyClick(form.third, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.second);

    form.setProperty("ownKeyDown", true);
    QTest::keyClick(form.second, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.second);
    form.setProperty("ownKeyDown", QVariant());

    auto *ok = new QPushButton("OK", &form);
    ok->setDefault(true);
    QTest::keyClick(form.second, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.second);
}

// A DB edit is the current control: Enter posts what was typed; with
// nothing edited it beeps and the focus stays.
TEST(TTTControls, EnterInADBEditPostsTheRow)
{
    ToolsFixture f;
    TDBEdit *edit = addDBEdit(f, "NAME");
    f.goTo(3);
    focus(edit);
    EXPECT_EQ(f.tools.curDBControl(), edit);
    EXPECT_EQ(f.tools.curDataSource(), &f.table);
    EXPECT_TRUE(f.tools.ActionEditRec->isEnabled());
    edit->selectAll();
    QTest::keyClicks(edit, "Gamma3");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM TTROWS WHERE ID = 3").toString(), "Gamma3");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit);

    f.focusGrid();
    EXPECT_EQ(f.tools.curDBControl(), nullptr);
    EXPECT_EQ(f.tools.curDBGrid(), f.grid);
}

// Shift+F4 empties the field (editing the row); plain F4 clicks the picker
// button after the edit, and without one asks the host for a value.
TEST(TTTControls, F4PicksAndShiftF4Clears)
{
    ToolsFixture f;
    TDBEdit *edit = addDBEdit(f, "NAME");
    f.goTo(2);
    focus(edit);
    QTest::keyClick(edit, Qt::Key_F4);
    ASSERT_EQ(f.form.askedFields.size(), 1);
    EXPECT_EQ(f.form.askedFields.first(), f.table.fieldByName("NAME"));

    auto *button = new QToolButton;
    f.form.centralWidget()->layout()->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QToolButton::clicked, [&] { ++clicks; });
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.form.askedFields.size(), 1);

    QTest::keyClick(edit, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    EXPECT_TRUE(f.table.fieldByName("NAME")->isNull());
    EXPECT_TRUE(edit->text().isEmpty());
}

// The wheel and Up/Down step the number of a DB edit through the up-down
// after it; other keys and a read-only edit are left alone.
TEST(TTTControls, WheelAndArrowsStepThroughTheUpDown)
{
    ToolsFixture f;
    TDBEdit *edit = addDBEdit(f, "N");
    auto *upDown = new TUpDown;
    upDown->setProperty("tag", 10);
    f.form.centralWidget()->layout()->addWidget(upDown);
    f.goTo(2);
    focus(edit);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), 12);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), -8);

    const QPoint inside = edit->rect().center();
    QWheelEvent turn(inside, edit->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &turn);
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), 2);
    f.tools.CreateTableTools(&f.form); // hooks the new up-down: its clicks step the edit
    upDown->upButton()->click();
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), 12);
    f.table.cancel();

    edit->setReadOnly(true);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), 2);
}
