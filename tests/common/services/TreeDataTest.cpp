/*
 * Checks helpers for QTreeWidget nodes that carry data: rebuilding a tree with its state kept,
 * passing ticks between parents and children, clearing branches and loading trees. A rebuild is a
 * fixed sequence: BeginTreeRebuild notes the state and empties the tree, the caller adds the nodes
 * again, and EndTreeRebuild applies the state to them. Nodes are recognised by object id, kind and
 * table, since the old items are gone by then.
 */
#include "TreeData.h"

#include "FTable.h"
#include "TreeTestSupport.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Two kinds of objects with their objects; "b1" has an object of its own below.
const QList<NodeSpec> siteTree = {
    {"A", -10, 10, csChecked, {{"a1", 11, 20, csChecked, {}}, {"a2", 12, 20, csChecked, {}}}},
    {"B", -10, 11, csChecked, {{"b1", 21, 20, csChecked, {{"b1x", 31, 30, csChecked, {}}}}}},
};

} // namespace

TEST(TreeData, ARebuildKeepsExpandedCheckedAndSelectedNodes)
{
    QTreeWidget tree;
    SetCheckImages(&tree, true);
    buildTree(tree, siteTree);
    SetNodeState(node(tree, "a2"), csUnchecked);
    UpdateParentState(node(tree, "a2"), csUnchecked, csPartly, false);
    ASSERT_EQ(GetNodeState(node(tree, "A")), csPartly);
    node(tree, "A")->setExpanded(true);
    node(tree, "b1")->setExpanded(true);
    tree.setCurrentItem(node(tree, "a1"));

    // From here the earlier nodes are gone, so each check looks its node up by text again instead
    // of keeping a pointer.
    BeginTreeRebuild(&tree, true);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.property("Tag").toInt(), 1) << "busy while rebuilt";
    buildTree(tree, siteTree);   // everything ticked again, as a fresh build gives it
    // The ticks noted before win over the fresh build: a2 goes back to unchecked and A to partly,
    // although buildTree ticked both.
    EndTreeRebuild(&tree, 0, true);

    EXPECT_TRUE(node(tree, "A")->isExpanded());
    EXPECT_TRUE(node(tree, "b1")->isExpanded());
    EXPECT_FALSE(node(tree, "B")->isExpanded());
    EXPECT_EQ(GetNodeState(node(tree, "a2")), csUnchecked);
    EXPECT_EQ(GetNodeState(node(tree, "a1")), csChecked);
    EXPECT_EQ(GetNodeState(node(tree, "A")), csPartly);
    EXPECT_EQ(GetNodeState(node(tree, "B")), csChecked);
    EXPECT_EQ(GetNodeState(node(tree, "b1x")), csChecked);
    EXPECT_EQ(tree.currentItem(), node(tree, "a1"));
    EXPECT_TRUE(node(tree, "a1")->isSelected());
    EXPECT_EQ(tree.property("Tag").toInt(), 0);
    EXPECT_TRUE(tree.property("HelpKeyword").toString().isEmpty());
}

TEST(TreeData, APendingSelectionPicksTheNewNodeOnce)
{
    QTreeWidget tree;
    buildTree(tree, siteTree);
    // Names b1x by object 31 and kind 30, with no table. It has to be set before EndTreeRebuild,
    // which uses it up.
    SetPendingTreeSelection({31, 30, nullptr, {}});
    BeginTreeRebuild(&tree, true);
    buildTree(tree, siteTree);
    EndTreeRebuild(&tree, -1, false);
    EXPECT_EQ(tree.currentItem(), node(tree, "b1x"));

    // Clearing the selection keeps the second rebuild from restoring b1x as an ordinary saved
    // selection, so an empty result shows that the request is spent.
    tree.clearSelection();
    BeginTreeRebuild(&tree, true);
    buildTree(tree, siteTree);
    EndTreeRebuild(&tree, -1, false);
    EXPECT_TRUE(tree.selectedItems().isEmpty()) << "used once";
}

TEST(TreeData, AMultiSelectTreeKeepsEverySelectedNode)
{
    QTreeWidget tree;
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    buildTree(tree, siteTree);
    node(tree, "a2")->setSelected(true);
    node(tree, "b1x")->setSelected(true);
    BeginTreeRebuild(&tree, true);
    buildTree(tree, siteTree);
    EndTreeRebuild(&tree, -1, false);
    QStringList selected;
    for (QTreeWidgetItem *item : tree.selectedItems())
        selected << item->text(0);
    // Qt promises no particular order for selectedItems, so the texts are sorted before comparing.
    selected.sort();
    EXPECT_EQ(selected, QStringList({"a2", "b1x"}));
    EXPECT_FALSE(node(tree, "b1")->isExpanded()) << "the saved state holds no expanded node";
}

TEST(TreeData, WithoutSavedStateTheLevelDecidesTheExpansion)
{
    QTreeWidget tree;
    // The tree is still empty, so there is no state to note and level 1 decides: A and B at the
    // top open, b1 one level down does not.
    BeginTreeRebuild(&tree, true);
    buildTree(tree, siteTree);
    EndTreeRebuild(&tree, 1, false);
    EXPECT_TRUE(node(tree, "A")->isExpanded());
    EXPECT_TRUE(node(tree, "B")->isExpanded());
    EXPECT_FALSE(node(tree, "b1")->isExpanded());

    // Now there are nodes, all collapsed, and that counts as a saved state, so the same level 1
    // must not open them.
    node(tree, "A")->setExpanded(false);
    node(tree, "B")->setExpanded(false);
    BeginTreeRebuild(&tree, true);
    buildTree(tree, siteTree);
    EndTreeRebuild(&tree, 1, false);
    EXPECT_FALSE(node(tree, "A")->isExpanded()) << "a tree the user collapsed stays collapsed";
}

TEST(TreeData, ParentStatesFollowTheirChildren)
{
    QTreeWidget tree;
    // x has one ticked and one unticked child and becomes partly, which makes R partly too. Taking
    // R first would find x and y both ticked and tick R.
    buildTree(tree, {{"R", 1, 1, csUnchecked, {{"x", 2, 2, csChecked, {{"x1", 3, 3, csChecked, {}},
                                                                       {"x2", 4, 3, csUnchecked, {}}}},
                                               {"y", 5, 2, csChecked, {}}}},
                     {"Lone", 6, 1, csPartly, {}}});
    RecalcTreeStates(&tree);
    EXPECT_EQ(GetNodeState(node(tree, "x")), csPartly);
    EXPECT_EQ(GetNodeState(node(tree, "R")), csPartly) << "deepest parents first";
    EXPECT_EQ(GetNodeState(node(tree, "Lone")), csChecked) << "a childless partly ticked root";
    EXPECT_TRUE(IsUnderPartlyCheckedRoot(node(tree, "y")));
    EXPECT_FALSE(IsUnderPartlyCheckedRoot(node(tree, "x2"))) << "an unticked node";
    EXPECT_FALSE(IsUnderPartlyCheckedRoot(node(tree, "R"))) << "a root has no parent";

    // The last argument limits the update to the direct parent. With true, x becomes checked and R
    // keeps its state; with false the change goes on up, and R, now over two ticked children,
    // becomes checked.
    SetNodeState(node(tree, "x2"), csChecked);
    UpdateParentState(node(tree, "x2"), csChecked, csPartly, true);
    EXPECT_EQ(GetNodeState(node(tree, "x")), csChecked);
    EXPECT_EQ(GetNodeState(node(tree, "R")), csPartly) << "only the parent";
    UpdateParentState(node(tree, "x2"), csChecked, csPartly, false);
    EXPECT_EQ(GetNodeState(node(tree, "R")), csChecked);
    SetSubtreeState(node(tree, "R"), csUnchecked);
    EXPECT_EQ(GetNodeState(node(tree, "x1")), csUnchecked);
    EXPECT_EQ(GetRootNode(node(tree, "x1")), node(tree, "R"));
}

TEST(TreeData, NodesOfDifferentTablesAreKeptApart)
{
    // The two top nodes share object 5 and kind 0 and differ in the table tag, 8 or 9. An entry of
    // the saved list reads object/kind/tag/e, with e for expanded; the collapsed device adds none.
    TFTable panels;
    panels.setTag(8);
    TFTable devices;
    devices.setTag(9);
    QTreeWidget tree;
    QTreeWidgetItem *panel = AddTreeNode(&tree, nullptr, "panel", {}, &panels, 0, 5, 1);
    AddTreeNode(&tree, panel, "child", {}, nullptr, 0, 0, 1);
    QTreeWidgetItem *device = AddTreeNode(&tree, nullptr, "device", TNodeType::ntInactive, &devices, 0, 5, 2);
    AddTreeNode(&tree, device, "child", {}, nullptr, 0, 0, 1);
    panel->setExpanded(true);
    const QString list = GetTreeList(&tree);
    EXPECT_EQ(list, " 5/0/8/e");

    QTreeWidget copy;
    QTreeWidgetItem *copyPanel = AddTreeNode(&copy, nullptr, "panel", {}, &panels, 0, 5, 1);
    AddTreeNode(&copy, copyPanel, "child", {}, nullptr, 0, 0, 1);
    QTreeWidgetItem *copyDevice = AddTreeNode(&copy, nullptr, "device", {}, &devices, 0, 5, 2);
    AddTreeNode(&copy, copyDevice, "child", {}, nullptr, 0, 0, 1);
    SetTreeList(&copy, list);
    EXPECT_TRUE(copyPanel->isExpanded());
    EXPECT_FALSE(copyDevice->isExpanded()) << "same object id and kind, another table";

    // The child was added without ntInactive, so its answer comes from the device above it.
    EXPECT_FALSE(IsNodeActive(device->child(0)));
    EXPECT_TRUE(IsNodeActive(panel->child(0)));
    EXPECT_TRUE(device->font(0).strikeOut());
    EXPECT_EQ(GetNodeImage(device), 2);
    EXPECT_EQ(GetTreeData(nullptr).PObject, 0);
}

TEST(TreeData, ClearingABranchKeepsItsNode)
{
    QTreeWidget tree;
    buildTree(tree, siteTree);
    // The number is matched against the kind: a1 has object id 11 but is left alone, while B,
    // whose kind is 11, is emptied and returned.
    EXPECT_EQ(ClearTreeBranch(&tree, 11), node(tree, "B"));
    EXPECT_EQ(node(tree, "B")->childCount(), 0);
    EXPECT_EQ(node(tree, "A")->childCount(), 2);
    EXPECT_EQ(ClearTreeBranch(&tree, 99), nullptr);
    QTreeWidgetItem *renamed = AddTreeNode(node(tree, "B"), "B2", {}, nullptr, 11, -11, 3);
    EXPECT_EQ(renamed->text(0), "B2");
    EXPECT_EQ(GetTreeData(renamed).PObject, -11);
}

TEST(TreeData, SavedNodesAreReadByTheirDepth)
{
    QTreeWidget tree;
    new QTreeWidgetItem(&tree, {"left over"});
    // Leading tabs give the depth. The line with three tabs follows one at depth 1, so it is
    // placed at depth 2. The item present before the call must be gone, or the count would be 3.
    ReadTreeNodes(&tree, QByteArray("Программа\n\tРаздел\n\t\t\tОперация\n\tДругой раздел\nВторая\n"));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem *program = tree.topLevelItem(0);
    EXPECT_EQ(program->text(0), "Программа");
    ASSERT_EQ(program->childCount(), 2);
    EXPECT_EQ(program->child(0)->child(0)->text(0), "Операция") << "a jump of two levels hangs one level down";
    EXPECT_EQ(program->child(1)->text(0), "Другой раздел");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "Вторая");
}

TEST(TreeData, TheRightsTreeHoldsTheListOfItsSelectorWithProgramsAsGroups)
{
    struct Case { int selector; const char *firstProgram; int programs; };
    const Case cases[] = {{0, "Картотека", 6}, {144, "Коммандер", 1}};
    for (const Case &c : cases) {
        QTreeWidget tree;
        LoadRightsTree(&tree, c.selector);
        // Stops before the topLevelItem(0) calls below, which would return null for an empty tree.
        ASSERT_EQ(tree.topLevelItemCount(), c.programs) << c.selector;
        EXPECT_EQ(tree.topLevelItem(0)->text(0), QString::fromUtf8(c.firstProgram));
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            EXPECT_EQ(GetTreeData(tree.topLevelItem(i)).Types, TNodeTypes(TNodeType::ntGroup));
        EXPECT_FALSE(HasTreeData(tree.topLevelItem(0)->child(0))) << "nodes below keep no data";
    }
}
