// The rights tree of a right type: the fixed list, the objects under their
// anchors and the stored text shown and written back.
#include "RightsTree.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonRights.h"
#include "TreeData.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Ids repeat across the kinds on purpose: 1 is a card group, a firm, a department, a panel, a
// device and a zone at once. A lookup by id alone would therefore hit the wrong node, and the
// tests have to name the type as well. No plans are set here, so the hardware hangs under the
// anchors of the fixed list.
TRightObjects siteObjects()
{
    TRightObjects objects;
    objects.cardGroups = QList<TRightObject>{{1, "Сотрудники"}, {2, "Гости"}};
    objects.firms = QList<TRightObject>{{1, "ООО \"Вектор\""}};
    // The third number is the id of the owning firm, as it is the id of the owning panel in the
    // devices below. Both departments belong to firm 1.
    objects.departs = {{1, "Бухгалтерия", 1}, {2, "Охрана", 1}};
    objects.accessLevels = QList<TRightObject>{{3, "Сотрудники офиса"}};
    objects.reactions = QList<TRightObject>{{7, "Тревога"}};
    objects.panels = {{1, "Панель"}};
    objects.devices = {{1, "Вход", 1}, {2, "Выход", 1}};
    objects.accessZones = {{1, "Офис"}};
    return objects;
}

// Walks the nodes in the order RightsTreeNodes gives them and returns the first one whose type and
// id both match, or nullptr when there is none. The same object can stand in the tree under
// several types, so the type chooses which of its nodes is meant.
QTreeWidgetItem *nodeOf(const QTreeWidget &tree, int type, int id)
{
    for (QTreeWidgetItem *node : RightsTreeNodes(&tree)) {
        const TTreeData data = GetTreeData(node);
        if (data.ObjectType == type && data.PObject == id)
            return node;
    }
    return nullptr;
}

TEST(RightsTree, ObjectsHangUnderTheirAnchorsOfTheFixedList)
{
    QTreeWidget tree;
    RebuildRightsObjects(&tree, siteObjects(), false);
    const QList<QTreeWidgetItem *> fixed = FixedRightEntries(&tree);
    // Has to be an ASSERT: the cases below index this list up to 208, and a shorter list would be
    // read past its end.
    ASSERT_EQ(fixed.size(), GetRightEntries(CommonAppMain).size());
    struct Case
    {
        int type, id, anchor;
    };
    // Each row is the node's type, the object's id and the position of its anchor in the fixed
    // list. {-45, 2, 196} demands that card group 2, in its -45 form, has fixed[196] as its
    // parent.
    const Case cases[] = {
        {-10, 1, 2}, {-45, 2, 196}, {-5, 1, 207}, // card groups under their three anchors
        {-11, 1, 3}, {-46, 1, 197}, {-6, 1, 208}, // firms
        {-9, 3, 51}, {-500, 7, 201},              // access levels, reactions
        {-100, 1, 198}, {-203, 1, 199},           // hardware without plans: panels, zones
    };
    for (const Case &c : cases) {
        QTreeWidgetItem *node = nodeOf(tree, c.type, c.id);
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->parent(), fixed[c.anchor]) << c.type;
    }
    EXPECT_EQ(nodeOf(tree, -12, 2)->parent(), nodeOf(tree, -11, 1)) << "a department under its firm";
    EXPECT_EQ(nodeOf(tree, -301, 2)->parent(), nodeOf(tree, -300, 1)) << "a device under its panel";

    TRightObjects withoutGroups = siteObjects();
    withoutGroups.cardGroups.reset(); // SYSTEMS.PAR14 = 1
    // The same tree is rebuilt, so the group nodes of the first build have to disappear while the
    // fixed entries stay without being added a second time.
    RebuildRightsObjects(&tree, withoutGroups, false);
    EXPECT_EQ(nodeOf(tree, -10, 1), nullptr);
    EXPECT_EQ(fixed.size(), FixedRightEntries(&tree).size()) << "the fixed list is loaded once";
}

TEST(RightsTree, PlanObjectsStandUnderTheirPanelOnTheSamePlan)
{
    TRightObjects objects = siteObjects();
    // A plan object holds its id, its kind, a second id and its name. Kind 0 becomes type -100 and
    // kind 29 becomes -129, but kind 5 is looked up as -101. The query is found under 12, its
    // second id, and not under 9.
    objects.plans = QList<TRightPlan>{{4, "План", {{1, 0, 0, "Панель"}, {2, 5, 0, "Выход"}, {9, 29, 12, "Запрос"}}}};
    // Maps device 2 to panel 1; the parent expected below follows from this pair.
    objects.panelOfDevice = {{2, 1}};
    QTreeWidget tree;
    RebuildRightsObjects(&tree, objects, false);
    QTreeWidgetItem *plan = nodeOf(tree, -102, 4);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(nodeOf(tree, -101, 2)->parent(), nodeOf(tree, -100, 1)) << "kind 5 counts as a device";
    QTreeWidgetItem *query = nodeOf(tree, -129, 12);
    ASSERT_NE(query, nullptr) << "a query object stands for its OBJECTS row";
    EXPECT_TRUE(query->text(0).startsWith(QStringLiteral("Запрос ("))) << query->text(0).toStdString();
}

TEST(RightsTree, StoredTextRoundTripsThroughTheMarks)
{
    QTreeWidget tree;
    RebuildRightsObjects(&tree, siteObjects(), false);
    // A leaf of the fixed list: a parent's mark follows its children.
    int users = 0;
    for (QTreeWidgetItem *node : FixedRightEntries(&tree))
        if (node->childCount() == 0 && node->parent()) {
            // A stored text names a fixed entry by its right id, not by its position in the list,
            // hence the conversion.
            users = RightIdOfPosition(&tree, FixedRightEntries(&tree).indexOf(node));
            break;
        }
    // An entry reads id/type/state, with type 0 for the fixed list and state 2 for granted. The
    // blanks around each entry let a search for " 1/-10/2 " match a whole entry and not the tail
    // of a longer one.
    const QString stored = QStringLiteral(" %1/0/2 1/-10/2 ").arg(users);
    ShowRightsText(&tree, stored);
    const QString written = RightsTextOf(&tree, false);
    EXPECT_TRUE(written.startsWith(' ') && written.endsWith(' '));
    EXPECT_TRUE(written.contains(QStringLiteral(" %1/0/2 ").arg(users))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral(" 1/-10/2 "))) << written.toStdString();
    EXPECT_EQ(GetNodeState(nodeOf(tree, -10, 2)), csUnchecked);
    // Shown again, the written text gives the same marks and the same text.
    ShowRightsText(&tree, written);
    EXPECT_EQ(RightsTextOf(&tree, false), written);

    // Showing a text replaces the marks of the one before it; were they merged, the earlier grants
    // would still be written here.
    ShowRightsText(&tree, QStringLiteral(" "));
    EXPECT_EQ(RightsTextOf(&tree, false), QStringLiteral(" ")) << "nothing granted is a single blank";

    // An entry of state 0 (older sites' texts) grants its right: it is
    // shown ticked, and a written text marks it granted; state 1 does not.
    ShowRightsText(&tree, QStringLiteral(" %1/0/0 1/-10/0 ").arg(users));
    EXPECT_EQ(GetNodeState(nodeOf(tree, -10, 1)), csChecked);
    EXPECT_TRUE(RightsTextOf(&tree, false).contains(QStringLiteral(" %1/0/2 ").arg(users)));
    EXPECT_TRUE(RightsTextOf(&tree, false).contains(QStringLiteral(" 1/-10/2 ")));
    ShowRightsText(&tree, QStringLiteral(" 1/-10/1 "));
    EXPECT_EQ(GetNodeState(nodeOf(tree, -10, 1)), csUnchecked);
    EXPECT_EQ(RightsTextOf(&tree, false), QStringLiteral(" "));
}

TEST(RightsTree, TheConfiguratorEntryAlsoGrantsTheCommonConfigurationRight)
{
    QTreeWidget tree;
    RebuildRightsObjects(&tree, siteObjects(), false);
    QTreeWidgetItem *config = FixedRightEntries(&tree)[91];
    SetNodeState(config, csChecked);
    const int configId = RightIdOfPosition(&tree, 91);
    // The right 5/0/2 is expected directly before the configurator's own entry, although only the
    // node at position 91 was ticked.
    EXPECT_TRUE(RightsTextOf(&tree, false).contains(QStringLiteral("5/0/2 %1/0/2 ").arg(configId)));
    EXPECT_FALSE(RightsTextOf(&tree, true).contains(QStringLiteral(" 5/0/2 "))) << "not in the hosted list";
}

TEST(RightsTree, TheMonitorEntryGrantsEveryPlanHardwareAndReactionObject)
{
    QTreeWidget tree;
    RebuildRightsObjects(&tree, siteObjects(), false);
    // The text holds this single entry, so the marks found on the reaction and on the -201 object
    // can only come from ShowRightsText spreading the grant.
    ShowRightsText(&tree, QStringLiteral(" %1/0/2 ").arg(RightIdOfPosition(&tree, 194)));
    EXPECT_EQ(GetNodeState(nodeOf(tree, -500, 7)), csChecked);
    EXPECT_EQ(GetNodeState(nodeOf(tree, -201, 1)), csChecked);
    EXPECT_EQ(GetNodeState(nodeOf(tree, -10, 1)), csUnchecked) << "card groups are not site objects";
}

} // namespace
