#include "ToolsFixture.h"

#include "EditMasks.h"
#include "TDBEdit.h"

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
