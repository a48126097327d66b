#include "ToolsFixture.h"

#include "CommonTexts.h"
#include "DatasetRoutines.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QStringList enabledRowActions(TTT &tools)
{
    QStringList names;
    for (QAction *action : {tools.ActionNewRec, tools.ActionEditRec, tools.ActionCopyRec, tools.ActionDelRec,
                            tools.ActionMoveUp, tools.ActionMoveDown, tools.ActionCut, tools.ActionPaste,
                            tools.ActionCopy})
        if (action->isEnabled())
            names << action->objectName();
    return names;
}

} // namespace

// ---- action states ----

// The row commands follow the host's answers, never a decision of the tools.
TEST(TTTActions, FollowTheScriptedHost)
{
    ToolsFixture f;
    f.form.rights = {{"ActionNewRec", true}, {"ActionEditRec", false}, {"ActionDelRec", true}};
    f.focusGrid();
    ASSERT_EQ(f.tools.curDBGrid(), f.grid);
    EXPECT_EQ(enabledRowActions(f.tools), QStringList({"ActionNewRec", "ActionDelRec", "ActionCopy"}));

    f.form.rights = {{"ActionEditRec", true}, {"ActionMoveRec", true}};
    f.tools.EnableTableButtons();
    // On the first row: no move up; edit brings cut and paste along.
    EXPECT_EQ(enabledRowActions(f.tools),
              QStringList({"ActionEditRec", "ActionMoveDown", "ActionCut", "ActionPaste", "ActionCopy"}));
    f.goTo(4);
    EXPECT_TRUE(f.tools.ActionMoveUp->isEnabled());
    EXPECT_FALSE(f.tools.ActionMoveDown->isEnabled());

    // Leaving the grid leaves nothing enabled.
    f.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.tools.curDBGrid(), nullptr);
    EXPECT_TRUE(enabledRowActions(f.tools).isEmpty());
}

TEST(TTTActions, WithoutAHostNothingIsOffered)
{
    ToolsFixture f;
    MainFormBase plain;
    SetMainForm(&plain);
    f.focusGrid();
    EXPECT_TRUE(enabledRowActions(f.tools).isEmpty());
    EXPECT_FALSE(f.tools.ActionTablePrint->isEnabled());
}

// A read-only grid on the main form hides its row commands; elsewhere they
// stay visible but disabled.
TEST(TTTActions, ReadOnlyGridHidesRowCommandsOnTheMainForm)
{
    ToolsFixture f;
    f.grid->setProperty("readOnly", true);
    f.focusGrid();
    for (QAction *action : {f.tools.ActionNewRec, f.tools.ActionEditRec, f.tools.ActionDelRec,
                            f.tools.ActionPostRec, f.tools.ActionMoveUp})
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
    EXPECT_TRUE(enabledRowActions(f.tools).size() == 1); // only copying the row's text

    f.other->setFocus();
    MainFormBase plainMain;
    SetMainForm(&plainMain);
    SetMainForm(&f.form);
    QWidget dialog;
    dialog.setObjectName("FormOther");
    auto *grid = new TDBGridEh(&dialog);
    grid->setDataSource(&f.table);
    grid->setProperty("readOnly", true);
    f.tools.CreateTableTools(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    grid->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(f.tools.curDBGrid(), grid);
    f.tools.ActionNewRec->setVisible(true);
    f.tools.EnableTableButtons();
    EXPECT_TRUE(f.tools.ActionNewRec->isVisible());
    EXPECT_FALSE(f.tools.ActionNewRec->isEnabled());
}

// Sort items come from the table's indexes whose fields have labels,
// unless the host says "none"; the table properties items likewise.
TEST(TTTActions, SortAndPropertyItemsFollowTheHost)
{
    ToolsFixture f;
    f.focusGrid();
    EXPECT_TRUE(f.tools.ActionSortBy->isEnabled());
    QStringList captions;
    for (QAction *item : f.tools.ActionSortByItems)
        if (item->isVisible())
            captions << item->text() + (item->isChecked() ? "*" : "");
    EXPECT_EQ(captions, QStringList({"Порядок*", "Название"}));
    EXPECT_TRUE(f.tools.ActionTableProperty->isVisible());

    // Choosing an item re-reads the table in that order and moves the mark.
    f.tools.ActionSortByItems[1]->trigger();
    EXPECT_EQ(f.table.indexFieldNames(), "NAME");
    f.table.first();
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Alpha");
    f.table.next();
    f.table.next();
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Delta");
    EXPECT_TRUE(f.tools.ActionSortByItems[1]->isChecked());
    EXPECT_FALSE(f.tools.ActionSortByItems[0]->isChecked());
    f.tools.ActionSortByItems[1]->trigger(); // the current order stays marked
    EXPECT_TRUE(f.tools.ActionSortByItems[1]->isChecked());

    f.other->setFocus();
    f.form.rights["ActionSortBy"] = true;
    f.form.rights["ActionTableProperty"] = true;
    f.focusGrid();
    EXPECT_FALSE(f.tools.ActionSortBy->isEnabled());
    EXPECT_FALSE(f.tools.ActionSortByItems[0]->isVisible());
    EXPECT_FALSE(f.tools.ActionTableProperty->isVisible());
}

TEST(TTTActions, DeleteButtonReportsAChangeOfTheAnswer)
{
    ToolsFixture f;
    f.focusGrid();
    EXPECT_FALSE(f.tools.EnableTableDelButton(&f.table));
    f.form.rights["ActionDelRec"] = false;
    EXPECT_TRUE(f.tools.EnableTableDelButton(&f.table));
    EXPECT_TRUE(f.tools.ActionDelRec->isEnabled()); // only asked, not changed
    TFTable another;
    EXPECT_FALSE(f.tools.EnableTableDelButton(&another));
}

// The status bar shows the current record and the count.
TEST(TTTActions, StatusBarShowsRecordAndCount)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(3);
    EXPECT_EQ(f.status->panelText(3), "3");
    EXPECT_EQ(f.status->panelText(4), FormatStr(9301, {4}));
}

// The count on the status bar follows whatever changed the rows under the
// grid, not the first count taken.
TEST(TTTActions, StatusBarCountFollowsEveryChangeOfTheRows)
{
    struct Case
    {
        const char *what;
        std::function<void(ToolsFixture &)> change;
        int count;
    };
    const Case cases[] = {
        {"refresh after another program added a row",
         [](ToolsFixture &f) {
             f.db.run({"INSERT INTO TTROWS VALUES (5, 'Echo', 5, 'F')"});
             f.table.refresh();
         },
         5},
        {"refresh through the tools",
         [](ToolsFixture &f) {
             f.db.run({"INSERT INTO TTROWS VALUES (5, 'Echo', 5, 'F')"});
             f.tools.ActionRefresh->trigger();
         },
         5},
        {"reopened after another program deleted rows",
         [](ToolsFixture &f) {
             f.db.run({"DELETE FROM TTROWS WHERE ID > 2"});
             f.table.close();
             f.table.open();
         },
         2},
        {"a host that refreshes itself by reopening",
         [](ToolsFixture &f) {
             f.form.refreshHandled = true;
             f.db.run({"DELETE FROM TTROWS WHERE ID = 4"});
             f.table.close();
             f.table.open();
             f.tools.ActionRefresh->trigger();
         },
         3},
        {"a row added through the tools",
         [](ToolsFixture &f) {
             f.tools.ActionNewRec->trigger();
             f.table.fieldByName("ID")->setValue(5);
             f.table.fieldByName("N")->setValue(5);
             f.tools.ActionPostRec->trigger();
         },
         5},
        {"another dataset of the same tag counted meanwhile",
         [](ToolsFixture &f) {
             TFTable two;
             two.setDatabase(&f.db.db());
             two.setTransaction(&f.read);
             two.setTableName("TTLOG");
             two.open();
             RefreshDataSet(&two);
             RecordCount(&two);
             f.tools.EnableTableButtons();
         },
         4},
    };
    for (const Case &c : cases) {
        ToolsFixture f;
        f.focusGrid();
        ASSERT_EQ(f.status->panelText(4), FormatStr(9301, {4})) << c.what;
        c.change(f);
        QApplication::processEvents();
        EXPECT_EQ(f.status->panelText(4), FormatStr(9301, {c.count})) << c.what;
    }
}

// Read-only switching of a form's controls: the button after an edit
// follows it; skipped kinds are left alone.
TEST(TTTActions, EnableTableControlsSwitchesEditsAndTheirButtons)
{
    ToolsFixture f;
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *edit = new QLineEdit;
    auto *picker = new QToolButton;
    auto *combo = new QComboBox;
    for (QWidget *control : std::initializer_list<QWidget *>{edit, picker, combo})
        layout->addWidget(control);
    f.tools.EnableTableControls(&page, false, Qt::lightGray, true, false, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    f.tools.EnableTableControls(&page, true, Qt::lightGray, false, false, false);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(picker->isEnabled());
}

// ---- moving rows ----

// A swap writes parking value, neighbour, moved row, all in one
// transaction, so no reader ever sees a parked row or a shared number.
TEST(TTTMove, SwapIsThreeUpdatesInOneTransaction)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(2);
    f.tools.ActionMoveDown->trigger();
    EXPECT_EQ(f.db.rows("SELECT ID, N FROM TTLOG ORDER BY SEQ"),
              QStringList({"2|-2147483647", "3|2", "2|3"}));
    EXPECT_EQ(f.count("SELECT COUNT(DISTINCT TX) FROM TTLOG"), 1);
    EXPECT_EQ(f.order(), QStringList({"Alpha|1", "Gamma|2", "Beta|3", "Delta|4"}));
    EXPECT_EQ(f.table.fieldByName("ID")->asInteger(), 2); // the moved row stays current
    EXPECT_EQ(f.table.fieldByName("N")->asInteger(), 3);

    f.tools.ActionMoveUp->trigger();
    EXPECT_EQ(f.order(), QStringList({"Alpha|1", "Beta|2", "Gamma|3", "Delta|4"}));
}

// To the first place after N 1 gives -1, to the last after N -1 gives 1:
// 0 is never an order number.
TEST(TTTMove, FirstAndLastSkipZero)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(3);
    f.tools.ActionMoveFirst->trigger();
    EXPECT_EQ(f.order().first(), "Gamma|-1");

    f.db.run({"UPDATE TTROWS SET N = -10 + ID WHERE ID < 4", "UPDATE TTROWS SET N = -1 WHERE ID = 4"});
    f.table.refresh();
    f.goTo(1);
    f.tools.ActionMoveLast->trigger();
    EXPECT_EQ(f.order().last(), "Alpha|1");
}

TEST(TTTMove, MovingPastTheEndChangesNothing)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(1);
    f.tools.ActionMoveUp->setEnabled(true); // even when forced
    f.tools.ActionMoveUp->trigger();
    f.goTo(4);
    f.tools.ActionMoveDown->setEnabled(true);
    f.tools.ActionMoveDown->trigger();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTLOG"), 0);
    EXPECT_EQ(f.order(), QStringList({"Alpha|1", "Beta|2", "Gamma|3", "Delta|4"}));
}

// A neighbour that another program removed meanwhile: nothing is written,
// not even the parking value.
TEST(TTTMove, AFailedSwapLeavesEveryNumber)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(2);
    f.db.run({"DELETE FROM TTROWS WHERE ID = 3"});
    f.tools.ActionMoveDown->trigger();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTLOG"), 0);
    EXPECT_EQ(f.db.scalar("SELECT N FROM TTROWS WHERE ID = 2").toInt(), 2);
    EXPECT_FALSE(f.messages.isEmpty()); // the failure was reported
}

// ---- edit, post, cancel and undo ----

// Edit, post, then cancel with nothing in edit: the row gets its values from
// before the edit back, in edit mode; posting that restores the database.
TEST(TTTRows, CancelAfterPostRestoresTheBeforeImage)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(2);
    f.tools.ActionEditRec->trigger();
    ASSERT_EQ(f.table.state(), DataSetState::Edit);
    f.table.fieldByName("NAME")->setValue("Beta\r\nzwei");
    f.tools.ActionPostRec->trigger();
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM TTROWS WHERE ID = 2").toString(), "Beta\r\nzwei");
    EXPECT_TRUE(f.tools.ActionCancelRec->isEnabled()); // the undo list holds the before-image

    f.goTo(4);
    f.tools.ActionCancelRec->trigger();
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    EXPECT_EQ(f.table.fieldByName("ID")->asInteger(), 2);
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Beta");
    f.tools.ActionPostRec->trigger();
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM TTROWS WHERE ID = 2").toString(), "Beta");
    EXPECT_TRUE(f.tools.Rows().Undo().IsEmpty());
}

TEST(TTTRows, EditThenCancelLeavesNoUndoEntry)
{
    ToolsFixture f;
    f.focusGrid();
    f.tools.ActionEditRec->trigger();
    f.table.fieldByName("NAME")->setValue("changed");
    f.tools.ActionCancelRec->trigger();
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_TRUE(f.tools.Rows().Undo().IsEmpty());
    EXPECT_FALSE(f.tools.ActionCancelRec->isEnabled());
}

// A form that opens rows itself gets the question and the tools stay out.
TEST(TTTRows, AFormThatOpensTheRowItselfIsLeftToIt)
{
    ToolsFixture f;
    f.form.openRowHandled = true;
    f.focusGrid();
    f.tools.ActionEditRec->trigger();
    EXPECT_EQ(f.form.openRowQuestions, 1);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
}

// ---- delete ----

TEST(TTTRows, DeleteAsksWithTheRowsName)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(3);
    f.answer = QMessageBox::No;
    f.tools.ActionDelRec->trigger();
    EXPECT_EQ(f.messages, QStringList({FormatStr(9311, {"Gamma"})}));
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 4);
    f.answer = QMessageBox::Yes;
    f.tools.ActionDelRec->trigger();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS WHERE ID = 3"), 0);
}

// A row that others still name is kept, and the operator is told where it
// is used; a row nobody names is deleted after the usual question.
TEST(TTTRows, ARowStillNamedByOthersIsNotDeleted)
{
    ToolsFixture f;
    f.db.run({"INSERT INTO TZONES (ID, NAME) VALUES (7, 'Ночь')", "INSERT INTO TZONES (ID, NAME) VALUES (8, 'Пусто')",
              "INSERT INTO ALEVELS (ID, NAME) VALUES (9, 'Склад')",
              "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (9, 1, 7)"});
    f.table.close();
    f.table.setTableName("TZONES");
    f.table.setIndexFieldNames("ID");
    f.table.open();
    f.focusGrid();
    f.goTo(7);
    f.tools.ActionDelRec->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("используется"))) << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("Устройства уровней доступа"))) << f.messages[0].toStdString();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TZONES WHERE ID = 7"), 1);

    f.messages.clear();
    f.goTo(8);
    f.tools.ActionDelRec->trigger();
    EXPECT_EQ(f.messages.size(), 1) << "only the delete question";
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TZONES WHERE ID = 8"), 0);
}

// The current row moved while the question was open: the user agreed to
// delete another row, so nothing is deleted.
TEST(TTTRows, ARowThatMovedUnderTheQuestionIsNotDeleted)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(2);
    f.duringQuestion = [&] {
        f.duringQuestion = nullptr;
        f.table.next();
    };
    f.tools.ActionDelRec->trigger();
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages[1], GetStr(9111));
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 4);
}

TEST(TTTRows, AFormThatDeletesItselfIsAskedWithItsTag)
{
    ToolsFixture f;
    f.form.deleteHandled = true;
    f.focusGrid();
    f.tools.ActionDelRec->trigger();
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 4);
    EXPECT_EQ(f.form.property("Tag").toInt(), 0);
}

// Emptying a table is a mass delete: without the host's consent nothing is
// asked and nothing deleted.
TEST(TTTRows, EmptyTableNeedsTheRight)
{
    ToolsFixture f;
    f.focusGrid();
    f.form.rights["ActionEmptyTable"] = false;
    f.tools.Rows().ActionEmptyTableExecute();
    EXPECT_EQ(f.messages, QStringList({GetStr(9203)}));
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 4);

    f.messages.clear();
    f.form.rights["ActionEmptyTable"] = true;
    f.tools.Rows().ActionEmptyTableExecute();
    EXPECT_EQ(f.messages, QStringList({GetStr(9312)}));
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 0);
}

// F5: a host that refreshes itself is left to it; otherwise the grid's
// dataset reads what another program changed.
TEST(TTTRows, RefreshUnlessTheHostDid)
{
    ToolsFixture f;
    f.focusGrid();
    f.db.run({"UPDATE TTROWS SET NAME = 'Alef' WHERE ID = 1"});
    f.form.refreshHandled = true;
    f.tools.ActionRefresh->trigger();
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Alpha");
    f.form.refreshHandled = false;
    f.tools.ActionRefresh->trigger();
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Alef");
}

// ---- clipboard ----

// A line break survives copy and paste; an empty value travels as 'Null'
// and clears the field it is pasted into.
TEST(TTTRows, CopyAndPasteThroughTheClipboard)
{
    ToolsFixture f;
    f.db.run({"UPDATE TTROWS SET NAME = 'two' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'lines', FLAG = NULL"
              " WHERE ID = 1"});
    f.table.refresh();
    f.focusGrid();
    f.goTo(1);
    f.tools.ActionCopy->trigger();
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.contains("NAME=two_CR_lines")) << text.toStdString();
    EXPECT_TRUE(text.contains("FLAG='Null'")) << text.toStdString();

    // Paste the name and flag, not the row's id and place.
    QStringList lines = text.split("\r\n");
    lines.removeIf([](const QString &line) { return line.startsWith("ID=") || line.startsWith("N="); });
    QApplication::clipboard()->setText(lines.join("\r\n"));
    f.goTo(4);
    f.tools.ActionPaste->trigger();
    ASSERT_EQ(f.table.state(), DataSetState::Edit);
    f.tools.ActionPostRec->trigger();
    EXPECT_EQ(f.db.rows("SELECT NAME, COALESCE(FLAG, '-') FROM TTROWS WHERE ID = 4"),
              QStringList({"two\r\nlines|-"}));
}

// Cut empties the row's fields into the clipboard, in edit mode and
// without an undo entry: a cancel discards it like any edit.
TEST(TTTRows, CutIsAnEditThatCancelDiscards)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(2);
    f.tools.ActionCut->trigger();
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    EXPECT_TRUE(f.table.fieldByName("NAME")->isNull());
    EXPECT_TRUE(QApplication::clipboard()->text().contains("NAME=Beta"));
    EXPECT_TRUE(f.tools.Rows().Undo().IsEmpty());
    f.tools.ActionCancelRec->trigger();
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM TTROWS WHERE ID = 2").toString(), "Beta");
}

// ---- keys in the grid ----

TEST(TTTGridKeys, TabStaysAndEnterOpensTheRow)
{
    ToolsFixture f;
    f.focusGrid();
    QTest::keyClick(f.grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
}

// Typing opens the search once: a held key's repeats open nothing more,
// and Shift+letter opens it again; so in a grid that selects whole rows.
TEST(TTTGridKeys, TypingOpensTheFastSearchOnce)
{
    ToolsFixture f;
    QStringList opened;
    f.tools.Editors().OpenFastSearch = [&](TDBGridEh *, QChar key, StatusBarPanels *) { opened << key; };
    f.focusGrid();
    QTest::keyPress(f.grid, Qt::Key_G, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g", true);
    QApplication::sendEvent(f.grid, &repeat);
    QApplication::sendEvent(f.grid, &repeat);
    QTest::keyRelease(f.grid, Qt::Key_G, Qt::NoModifier);
    QTest::keyClick(f.grid, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(opened.join("").toUpper(), "GB");

    // A grid that selects whole rows searches its current column as well.
    f.grid->setOptions(f.grid->options() | TDBGridEh::dgRowSelect);
    QTest::keyClick(f.grid, Qt::Key_X);
    EXPECT_EQ(opened.join("").toUpper(), "GBX");
}

// Space on a check-box column edits the row and flips the box.
TEST(TTTGridKeys, SpaceTogglesACheckBoxThroughAnEdit)
{
    ToolsFixture f;
    f.grid->columnByField("FLAG")->setShowsCheckBoxes(true);
    f.focusGrid();
    f.goTo(2);
    f.grid->setSelectedColumn(f.grid->columnByField("FLAG"));
    QTest::keyClick(f.grid, Qt::Key_Space);
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    EXPECT_EQ(f.table.fieldByName("FLAG")->asString(), "F");
}

// A click on the box of a check-box cell flips it as Space does, at every
// click: the second finds the row in edit and flips the box back.
TEST(TTTGridKeys, EachClickOnACheckBoxFlipsIt)
{
    ToolsFixture f;
    TColumnEh *flag = f.grid->columnByField("FLAG");
    flag->setShowsCheckBoxes(true);
    f.focusGrid();
    f.goTo(2);
    int section = 0;
    while (f.grid->columnAtSection(section) != flag)
        ++section;
    const QModelIndex cell = f.grid->model()->index(f.grid->currentIndex().row(), section);
    const QString before = f.table.fieldByName("FLAG")->asString();
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.grid->visualRect(cell).center());
    EXPECT_EQ(f.table.state(), DataSetState::Edit);
    const QString once = f.table.fieldByName("FLAG")->asString();
    EXPECT_NE(once, before);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.grid->visualRect(cell).center());
    EXPECT_EQ(f.table.fieldByName("FLAG")->asString(), before);
}

// Entering a grid tidies the main form's menu bar: no separator before the
// first item, after the last or next to another.
TEST(TTTActions, EnteringTidiesTheMenuBarSeparators)
{
    ToolsFixture f;
    QMenuBar *bar = f.form.menuBar();
    QMenu *rows = bar->addMenu("Строки");
    QAction *first = rows->addSeparator();
    rows->addAction(f.tools.ActionNewRec);
    QAction *between = rows->addSeparator();
    QAction *twice = rows->addSeparator();
    rows->addAction(f.tools.ActionEditRec);
    QAction *last = rows->addSeparator();
    f.focusGrid();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(between->isVisible());
    EXPECT_FALSE(twice->isVisible());
    EXPECT_FALSE(last->isVisible());
}
