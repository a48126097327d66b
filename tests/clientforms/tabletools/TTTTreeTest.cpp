#include "ToolsFixture.h"

#include "TreeData.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A tree beside the grid: a group with two nodes for rows 3 and 4, a node
// for "none" (PObject 0) and one without a row (negative PObject).
class TreeFixture : public ToolsFixture
{
public:
    TreeFixture()
    {
        tree = new QTreeWidget(form.centralWidget());
        form.centralWidget()->layout()->addWidget(tree);
        group = AddTreeNode(tree, nullptr, "Группа", TNodeType::ntGroup, nullptr, 1, -1, 0);
        gamma = AddTreeNode(tree, group, "Gamma", {}, &table, 1, 3, 0);
        delta = AddTreeNode(tree, group, "Delta", {}, &table, 1, 4, 0);
        none = AddTreeNode(tree, nullptr, "Нет", {}, &table, 1, 0, 0);
        loose = AddTreeNode(tree, nullptr, "Без строки", {}, &table, 1, -5, 0);
        for (QTreeWidgetItem *node : {group, gamma, delta, none, loose})
            SetNodeState(node, csUnchecked);
        tree->expandAll();
        tools.CreateTableTools(&form);
        tree->setFocus();
        QApplication::processEvents();
    }
    QRect checkBoxOf(QTreeWidgetItem *node)
    {
        const QRect item = tree->visualItemRect(node);
        return QRect(item.left(), item.top(), item.height(), item.height());
    }
    QTreeWidget *tree;
    QTreeWidgetItem *group, *gamma, *delta, *none, *loose;
};

int currentId(TFTable &table)
{
    return table.fieldByName("ID")->asInteger();
}

} // namespace

// A node shows its row: PObject above 0 the row with that ID, 0 the first
// row, a negative one leaves the dataset where it is.
TEST(TTTTree, NodesPositionTheirDataset)
{
    TreeFixture f;
    ASSERT_EQ(f.tools.curTreeView(), f.tree);
    f.tree->setCurrentItem(f.delta);
    EXPECT_EQ(f.tools.curDataSource(), &f.table);
    EXPECT_EQ(currentId(f.table), 4);
    f.tree->setCurrentItem(f.none);
    EXPECT_EQ(currentId(f.table), 1);
    f.goTo(2);
    f.tree->setCurrentItem(f.loose);
    EXPECT_EQ(currentId(f.table), 2);
    f.tree->setCurrentItem(f.group);
    EXPECT_EQ(f.tools.curDataSource(), nullptr);
}

// Ticking a parent ticks its subtree; one of two children leaves the parent
// partly ticked.
TEST(TTTTree, SpaceTicksSubtreeAndParents)
{
    TreeFixture f;
    f.tree->setCurrentItem(f.gamma);
    QTest::keyClick(f.tree, Qt::Key_Space);
    EXPECT_EQ(GetNodeState(f.gamma), csChecked);
    EXPECT_EQ(GetNodeState(f.group), csPartly);
    f.tree->setCurrentItem(f.group);
    QTest::keyClick(f.tree, Qt::Key_Space);
    EXPECT_EQ(GetNodeState(f.group), csChecked);
    EXPECT_EQ(GetNodeState(f.delta), csChecked);
}

// The host may take a tick over: the tree then toggles nothing, neither by
// key nor by a click on the box.
TEST(TTTTree, TheHostCanVetoATick)
{
    TreeFixture f;
    f.form.vetoTicks = true;
    f.tree->setCurrentItem(f.delta);
    QTest::keyClick(f.tree, Qt::Key_Space);
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.checkBoxOf(f.delta).center());
    EXPECT_EQ(GetNodeState(f.delta), csUnchecked);

    f.form.vetoTicks = false;
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.checkBoxOf(f.delta).center());
    EXPECT_EQ(GetNodeState(f.delta), csChecked);
}

// A click on a box right after an expand or collapse belongs to that
// double-click: it ticks nothing.
TEST(TTTTree, NoTickRightAfterExpanding)
{
    TreeFixture f;
    f.tree->collapseItem(f.group);
    f.tree->expandItem(f.group);
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.checkBoxOf(f.gamma).center());
    EXPECT_EQ(GetNodeState(f.gamma), csUnchecked);
}

// A node's text is edited while its row is: posting writes the text into
// the row's name, cancelling drops it.
TEST(TTTTree, NodeEditorFollowsTheRow)
{
    TreeFixture f;
    f.db.run({"CREATE TRIGGER TTROWS_BI FOR TTROWS BEFORE INSERT AS BEGIN"
              " NEW.ID = COALESCE(NEW.ID, 5); NEW.N = COALESCE(NEW.N, 5); END"});
    f.delta->setFlags(f.delta->flags() | Qt::ItemIsEditable);
    f.tree->setCurrentItem(f.delta);
    const QModelIndex index = f.tree->currentIndex();
    EXPECT_EQ(f.tree->indexWidget(index), nullptr);
    f.tools.ActionRename->trigger();
    ASSERT_EQ(f.table.state(), DataSetState::Edit);
    auto *editor = qobject_cast<QLineEdit *>(f.tree->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(f.tools.curTreeView(), f.tree) << "the node editor keeps the tree current";
    editor->selectAll();
    QTest::keyClicks(editor, "Dora");
    f.tools.ActionPostRec->trigger();
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM TTROWS WHERE ID = 4").toString(), "Dora");
    EXPECT_EQ(f.delta->text(0), "Dora");

    f.tools.ActionRename->trigger();
    editor = qobject_cast<QLineEdit *>(f.tree->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Zed");
    f.tools.ActionCancelRec->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.tree->indexWidget(index), nullptr);
    EXPECT_EQ(f.delta->text(0), "Dora");
    EXPECT_EQ(f.db.scalar("SELECT NAME FROM TTROWS WHERE ID = 4").toString(), "Dora");
}

// "+" on a tree stores a new row and opens its name for editing; Esc there
// drops the new row instead of keeping one without a name.
TEST(TTTTree, EscOnANewNodeDropsItsRow)
{
    TreeFixture f;
    f.db.run({"CREATE TRIGGER TTROWS_BI FOR TTROWS BEFORE INSERT AS BEGIN"
              " NEW.ID = COALESCE(NEW.ID, 5); NEW.N = COALESCE(NEW.N, 5); END"});
    f.delta->setFlags(f.delta->flags() | Qt::ItemIsEditable);
    f.tree->setCurrentItem(f.delta);
    f.tools.ActionNewRec->trigger();
    auto *editor = qobject_cast<QLineEdit *>(f.tree->indexWidget(f.tree->currentIndex()));
    ASSERT_NE(editor, nullptr) << "the new node's name is edited in place";
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 5);
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS"), 4);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TTROWS WHERE NAME = '' OR NAME IS NULL"), 0);
    EXPECT_EQ(f.table.state(), DataSetState::Browse);
    EXPECT_EQ(f.delta->text(0), "Delta") << "a node of another row stays";
}
