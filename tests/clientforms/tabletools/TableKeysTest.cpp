#include "ToolsFixture.h"

#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBLookupComboBox.h"
#include "TDBText.h"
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

// The main form's data-aware control over a field, hooked by the tools.
template <typename Control>
Control *addDBControl(ToolsFixture &f, Field *field)
{
    auto *control = new Control;
    f.form.centralWidget()->layout()->addWidget(control);
    control->setField(field);
    f.tools.CreateTableTools(&f.form);
    return control;
}

// A lookup field of the fixture's rows: the name of the row whose ID is
// this row's N, read from a second dataset over the same table.
class PeerLookup
{
public:
    explicit PeerLookup(ToolsFixture &f)
    {
        peers.setDatabase(&f.db.db());
        peers.setTransaction(&f.read);
        peers.setTableName("TTROWS");
        peers.setIndexFieldNames("ID");
        peers.open();
        f.table.close();
        field = f.table.addField("LPEER", FieldType::String, FieldKind::Lookup, 60);
        field->lookupDataSet = &peers;
        field->keyFields = "N";
        field->lookupKeyFields = "ID";
        field->lookupResultField = "NAME";
        f.table.open();
        QApplication::processEvents();
    }

    TFTable peers;
    Field *field;
};

void focus(QWidget *control)
{
    control->setFocus();
    QApplication::processEvents();
}

} // namespace

// Enter moves on like Tab and Shift+Enter back; a form that keeps its own
// keys, or has a default button, keeps Enter.
TEST(TableKeys, EnterMovesTheFocusLikeTab)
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
TEST(TableKeys, EnterInADBEditPostsTheRow)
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
TEST(TableKeys, F4PicksAndShiftF4Clears)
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

// A DB edit of zero width stands in for the label that shows its field: F4
// clicks that label (not a label of another field, nor the button after the
// edit); a disabled label takes no click; with no label showing its field
// the edit asks the host for a value.
TEST(TableKeys, F4InAZeroWidthEditClicksTheLabelOfItsField)
{
    ToolsFixture f;
    int nameClicks = 0, orderClicks = 0, buttonClicks = 0;
    auto addText = [&](const char *field, int &clicks) {
        auto *text = new TDBText;
        f.form.centralWidget()->layout()->addWidget(text);
        text->setField(f.table.fieldByName(field));
        QObject::connect(text, &TDBText::clicked, [&clicks] { ++clicks; });
        return text;
    };
    addText("N", orderClicks);
    TDBText *name = addText("NAME", nameClicks);
    TDBEdit *edit = addDBEdit(f, "NAME");
    edit->setFixedWidth(0);
    auto *button = new QToolButton;
    f.form.centralWidget()->layout()->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, [&] { ++buttonClicks; });
    f.goTo(2);
    focus(edit);
    ASSERT_EQ(edit->width(), 0);

    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(nameClicks, 1);
    EXPECT_EQ(orderClicks, 0);
    EXPECT_EQ(buttonClicks, 0);
    EXPECT_TRUE(f.form.askedFields.isEmpty());

    name->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(nameClicks, 1);
    EXPECT_TRUE(f.form.askedFields.isEmpty());

    edit->setField(f.table.fieldByName("FLAG"));
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(buttonClicks, 0);
    ASSERT_EQ(f.form.askedFields.size(), 1);
    EXPECT_EQ(f.form.askedFields.first(), f.table.fieldByName("FLAG"));
}

// The wheel and Up/Down step the number of a DB edit through the up-down
// after it; other keys and a read-only edit are left alone.
TEST(TableKeys, WheelAndArrowsStepThroughTheUpDown)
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

// Every data-aware control becomes the current control with its dataset;
// F4 drops a lookup list, and while it is down the form's default button
// is not the default.
TEST(TableKeys, DataAwareControlsAndTheLookupList)
{
    ToolsFixture f;
    PeerLookup lookup(f);
    auto *box = addDBControl<TDBCheckBox>(f, f.table.fieldByName("FLAG"));
    auto *list = addDBControl<TDBLookupComboBox>(f, lookup.field);
    auto *ok = new QPushButton("OK");
    f.form.centralWidget()->layout()->addWidget(ok);
    ok->setDefault(true);
    focus(box);
    EXPECT_EQ(f.tools.curDBControl(), box);
    EXPECT_EQ(f.tools.curDataSource(), &f.table);
    EXPECT_TRUE(f.tools.ActionNewRec->isEnabled());

    focus(list);
    EXPECT_EQ(f.tools.curDBControl(), list);
    EXPECT_EQ(list->currentText(), "Alpha");
    QTest::keyClick(list, Qt::Key_F4);
    EXPECT_TRUE(list->view()->isVisible());
    EXPECT_EQ(f.tools.curDBControl(), list) << "the open list keeps its control current";
    EXPECT_FALSE(ok->isDefault());
    list->hidePopup();
    EXPECT_TRUE(ok->isDefault());
}

// While the row is edited, what is typed in a DB combo box goes through the
// field's set-text handler at once; in browse it waits.
TEST(TableKeys, ComboBoxTextConvertsAsItChanges)
{
    ToolsFixture f;
    QStringList converted;
    f.table.fieldByName("NAME")->onSetText = [&](Field &field, const QString &text) {
        converted << text;
        field.setValue(text.toUpper());
    };
    auto *combo = addDBControl<TDBComboBox>(f, f.table.fieldByName("NAME"));
    focus(combo);
    QTest::keyClick(combo, Qt::Key_End);
    QTest::keyClick(combo, 'x');
    EXPECT_TRUE(converted.isEmpty());
    f.table.edit();
    QTest::keyClick(combo, 'y');
    EXPECT_EQ(converted, QStringList({"Alphaxy"}));
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "ALPHAXY");
}

// A lookup column's cell editor is a drop-down list: F4 drops it, and a
// pick writes the row's key.
TEST(TableKeys, GridLookupColumnHasADropDownList)
{
    ToolsFixture f;
    f.db.run({"UPDATE TTROWS SET N = 14 WHERE ID = 4"}); // frees order number 4
    PeerLookup lookup(f);
    f.focusGrid();
    f.goTo(1);
    f.grid->setSelectedColumn(f.grid->columnByField("LPEER"));
    f.tools.ActionEditRec->trigger();
    auto *list = qobject_cast<TDBLookupComboBox *>(f.grid->indexWidget(f.grid->currentIndex()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "Alpha");
    QTest::keyClick(list, Qt::Key_F4);
    EXPECT_TRUE(list->view()->isVisible());
    EXPECT_EQ(f.tools.curDBGrid(), f.grid) << "the open list keeps the grid current";
    EXPECT_TRUE(f.form.askedFields.isEmpty()) << "the host is not asked";
    list->hidePopup();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), 4);
    f.tools.ActionPostRec->trigger();
    EXPECT_EQ(f.db.scalar("SELECT N FROM TTROWS WHERE ID = 1").toInt(), 4);
}

// A picker button after a masked edit becomes a square of the edit's height
// at its right edge, without a tab stop and with the picker image; an
// up-down moves flush against its edit on the side where it stood.
TEST(TableKeys, PickerButtonsAndUpDownsSitBesideTheirEdits)
{
    ToolsFixture f;
    QWidget form;
    auto *edit = new TMaskEdit(&form);
    edit->setGeometry(10, 10, 100, 24);
    auto *button = new QToolButton(&form);
    button->setGeometry(130, 8, 30, 30);
    auto *count = new TMaskEdit(&form);
    count->setGeometry(60, 50, 80, 24);
    auto *upDown = new TUpDown(&form);
    upDown->setGeometry(10, 46, 16, 30);
    f.tools.CreateTableTools(&form);

    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->property("imageIndex"), f.tools.ActionSpeedButton->property("imageIndex"));
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 106, 24));
    EXPECT_EQ(button->geometry(), QRect(116, 10, 24, 24));
    EXPECT_EQ(upDown->geometry(), QRect(44, 50, 16, 24));
    EXPECT_EQ(upDown->minimum(), -32768);
    EXPECT_EQ(upDown->maximum(), 32767);
}
