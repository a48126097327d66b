#include "ToolsFixture.h"

#include "DataSetTableModel.h"
#include "EditMasks.h"
#include "TDBEdit.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// The grid's editor on its current cell, if one is open.
TDBEdit *cellEditor(TDBGridEh *grid)
{
    return qobject_cast<TDBEdit *>(grid->indexWidget(grid->currentIndex()));
}

QString storedName(ToolsFixture &f, int id)
{
    return f.db.scalar(QStringLiteral("SELECT NAME FROM TTROWS WHERE ID = %1").arg(id)).toString();
}

// Replaces the editor's text as a user types it.
void retype(TDBEdit *editor, const QString &text)
{
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

} // namespace

// The cell editor is open exactly while the row is edited: Enter in it
// posts what was typed, Esc cancels it and the row keeps its value.
TEST(TTTGridEditor, FollowsEditPostAndCancel)
{
    ToolsFixture f;
    f.focusGrid();
    f.goTo(2);
    f.grid->setSelectedColumn(f.grid->columnByField("NAME"));
    EXPECT_EQ(cellEditor(f.grid), nullptr);

    f.tools.ActionEditRec->trigger();
    TDBEdit *editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Beta");
    EXPECT_TRUE(f.grid->options() & TDBGridEh::dgEditing);
    EXPECT_EQ(f.tools.curDBGrid(), f.grid) << "the editor's focus keeps the grid current";
    retype(editor, "Bravo");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(storedName(f, 2), "Bravo");
    EXPECT_EQ(cellEditor(f.grid), nullptr);
    EXPECT_FALSE(f.grid->options() & TDBGridEh::dgEditing);

    f.tools.ActionEditRec->trigger();
    editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    retype(editor, "Zulu");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(cellEditor(f.grid), nullptr);
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Bravo");
    EXPECT_EQ(storedName(f, 2), "Bravo");
}

// A new row gets the editor too, on its first column to fill, and what is
// typed there is posted with it.
TEST(TTTGridEditor, FollowsInsert)
{
    ToolsFixture f;
    f.focusGrid();
    f.tools.ActionNewRec->trigger();
    ASSERT_EQ(f.table.state(), DataSetState::Insert);
    TDBEdit *editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->field(), f.table.fieldByName("ID"));
    retype(editor, "5");
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    retype(editor, "Epsilon");
    f.table.fieldByName("N")->setValue(5);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(storedName(f, 5), "Epsilon");
    EXPECT_EQ(cellEditor(f.grid), nullptr);
}

// The names the grid's rows show, top to bottom ("" for an empty cell).
QStringList gridNames(TDBGridEh *grid)
{
    const DataSetTableModel *model = grid->dataModel();
    int column = 0;
    while (model->fieldOf(column) && model->fieldOf(column) != grid->dataSource()->fieldByName("NAME"))
        ++column;
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, column).data().toString();
    return names;
}

// A new record shows as a row of its own before the record it was inserted
// at, with the grid's current cell and editor on it; a cancel takes it away
// and a post leaves it where its order puts it.
TEST(TTTGridEditor, NewRecordIsARowOfItsOwn)
{
    ToolsFixture f;
    QAbstractItemModelTester tester(f.grid->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.focusGrid();
    f.goTo(3);
    f.grid->setSelectedColumn(f.grid->columnByField("NAME"));

    f.tools.ActionNewRec->trigger();
    ASSERT_EQ(f.table.state(), DataSetState::Insert);
    EXPECT_EQ(gridNames(f.grid), QStringList({"Alpha", "Beta", "", "Gamma", "Delta"}));
    EXPECT_EQ(f.grid->currentIndex().row(), 2);
    TDBEdit *editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->field(), f.table.fieldByName("ID"));
    EXPECT_EQ(editor->text(), "");
    f.table.fieldByName("NAME")->setValue("Epsilon");
    EXPECT_EQ(gridNames(f.grid).value(2), "Epsilon") << "the row shows what its fields hold";

    f.tools.ActionCancelRec->trigger();
    EXPECT_EQ(gridNames(f.grid), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(f.grid->currentIndex().row(), 2);
    EXPECT_EQ(f.table.fieldByName("ID")->asInteger(), 3) << "the dataset stays on its record";
    EXPECT_EQ(cellEditor(f.grid), nullptr);

    f.tools.ActionNewRec->trigger();
    f.table.fieldByName("ID")->setValue(5);
    f.table.fieldByName("NAME")->setValue("Epsilon");
    f.table.fieldByName("N")->setValue(10);
    f.tools.ActionPostRec->trigger();
    ASSERT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(gridNames(f.grid), QStringList({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}));
    EXPECT_EQ(f.grid->currentIndex().row(), 4);
    EXPECT_EQ(f.table.fieldByName("ID")->asInteger(), 5);

    // An edited row shows its new values; the others keep theirs.
    f.tools.ActionEditRec->trigger();
    f.table.fieldByName("NAME")->setValue("Echo");
    EXPECT_EQ(gridNames(f.grid), QStringList({"Alpha", "Beta", "Gamma", "Delta", "Echo"}));
    f.tools.ActionCancelRec->trigger();
    EXPECT_EQ(gridNames(f.grid).value(4), "Epsilon");
}

// An empty table's new record is its only row, with the editor on it.
TEST(TTTGridEditor, NewRecordInAnEmptyTable)
{
    ToolsFixture f;
    f.db.run({"DELETE FROM TTROWS"});
    f.table.refresh();
    QAbstractItemModelTester tester(f.grid->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.focusGrid();
    ASSERT_EQ(f.grid->model()->rowCount(), 0);
    f.tools.ActionNewRec->trigger();
    ASSERT_EQ(f.grid->model()->rowCount(), 1);
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
    EXPECT_NE(cellEditor(f.grid), nullptr);
    f.tools.ActionCancelRec->trigger();
    EXPECT_EQ(f.grid->model()->rowCount(), 0);
    EXPECT_EQ(cellEditor(f.grid), nullptr);
}

// Tab while editing carries the typed text along to the next column,
// whose text is selected: all of it, or only its first character under an
// edit mask.
TEST(TTTGridEditor, TabMovesTheEditorAndSelectsTheText)
{
    ToolsFixture f;
    f.table.fieldByName("N")->setEditMask(DurationMask);
    f.focusGrid();
    f.goTo(3);
    f.grid->setSelectedColumn(f.grid->columnByField("ID"));
    f.tools.ActionEditRec->trigger();
    ASSERT_NE(cellEditor(f.grid), nullptr);
    QTest::keyClick(cellEditor(f.grid), Qt::Key_Tab);
    ASSERT_EQ(f.grid->selectedColumn()->fieldName(), "NAME");
    TDBEdit *editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), "Gamma");
    retype(editor, "Gamma2");
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(f.grid->selectedColumn()->fieldName(), "N");
    editor = cellEditor(f.grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText().size(), 1);
    EXPECT_EQ(f.table.fieldByName("NAME")->asString(), "Gamma2");
    f.tools.ActionPostRec->trigger();
    EXPECT_EQ(storedName(f, 3), "Gamma2");
}
