// Object groups and routes on the demo site, offscreen: the tree's two
// branches, the route page's labels and readers, the member editor and the
// route wizard.
#include "DemoSiteConfigTest.h"

#include "ConfigTree.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FormEdOGObject.h"
#include "FormSelectPathes.h"
#include "ObjectGroupPages.h"
#include "CommonBridge.h"
#include "TDBNavigator.h"
#include "TDBGridEh.h"
#include "TreeData.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Tests run against a started configurator and two ids from OGROUPS, one route and one object
// group. The tests reach the configurator's tables and pages through the form, but check results
// in the database with SQL of their own, so a value that stayed in an edit buffer doesn't pass for
// a stored one.
class ObjectGroupsTest : public DemoSiteConfigTest
{
protected:
    void SetUp() override
    {
        startAs({"RIGHT_CONFIG_", "RIGHT_OGROUPS", "RIGHT_OGROUPS_EDIT", "RIGHT_OGROUPS_NEW", "RIGHT_KEYS"});
        // Routes and object groups share the OGROUPS table; RES1 tells them apart, 1 for a route
        // and 0 for a group. The ids are looked up rather than fixed, so the tests depend on the
        // demo site having a row of both sorts, not on its numbering.
        route = f.db.scalar("SELECT ID FROM OGROUPS WHERE RES1 = 1").toInt();
        group = f.db.scalar("SELECT ID FROM OGROUPS WHERE RES1 = 0").toInt();
    }

    const TDMTables &tables() const { return f.form->Tables(); }
    TObjectGroupPages &pages() const { return *f.form->ObjectGroupPages; }
    // Calls the tree's change handler directly with the node of the group or route, then lets
    // queued events run so that the page has settled before a test reads it. The members table
    // follows the node shown, so rows appended after show(id) belong to that id.
    void show(int id)
    {
        f.form->ConfigTree->TreeViewConfigChange(f.form->ConfigTree->FindNode(tables().TableObjectGroups, id));
        QApplication::processEvents();
    }
    // Gives the members as "name|N|RES3" in the order of N. The inner join to KEYS leaves out a
    // member whose object is not a key, so this suits routes, whose members are control points.
    QStringList members(int id)
    {
        return f.db.rows(QStringLiteral("SELECT K.NAME, O.N, O.RES3 FROM OGOBJS O JOIN KEYS K ON K.ID = O.POBJECT "
                                        "WHERE O.POGROUP = %1 ORDER BY O.N").arg(id));
    }
    int point(const char *name)
    {
        return f.db.scalar(QStringLiteral("SELECT ID FROM KEYS WHERE NAME = 'Точка: %1'").arg(QString::fromUtf8(name))).toInt();
    }

    int route = 0, group = 0;
};

TEST_F(ObjectGroupsTest, GroupsAndRoutesHaveTheirOwnBranchesAndPages)
{
    const TConfigTree &tree = *f.form->ConfigTree;
    QTreeWidgetItem *groupNode = tree.FindNode(tables().TableObjectGroups, group);
    QTreeWidgetItem *routeNode = tree.FindNode(tables().TableObjectGroups, route);
    ASSERT_NE(groupNode, nullptr);
    ASSERT_NE(routeNode, nullptr);
    EXPECT_EQ(routeNode->parent()->text(0), QStringLiteral("Маршруты обхода"));
    // The routes branch is a sibling of the group records: the route's grandparent is the group's
    // parent.
    EXPECT_EQ(routeNode->parent()->parent(), groupNode->parent()) << "routes hang under the object groups";
    // The branch node stands for no record of its own. It is marked by the negated tag of the
    // members table.
    EXPECT_EQ(GetTreeData(routeNode->parent()).ObjectType, -tables().TableOGObjects->tag());

    show(route);
    EXPECT_EQ(tree.ShownPage()->objectName(), QStringLiteral("TabSheetPathes"));
    // Just the start of the label is compared, so whatever follows the duration is left open. On
    // failure the whole text is printed.
    EXPECT_TRUE(pages().LabelPathDuration->text().startsWith(QStringLiteral("(0:20:00")))
        << pages().LabelPathDuration->text().toStdString();
    EXPECT_EQ(pages().LabelPathPeriodType->text(), QStringLiteral("(начало в 00:00:00)"))
        << "the route's schedule has one interval, from midnight";
    // The interval goes straight into the database, which the page has no way to notice, so its
    // change handler is called by hand to make it read the intervals again. With a second start at
    // 22:00 there is no single time to show and the label goes empty.
    f.db.run({"INSERT INTO TZINTS (PTZONE, NAME, TFROM, TTO, MO) VALUES (3, 'Ночь', '22:00:00', '23:00:00', 'T')"});
    pages().DBEditPathPeriodTypeChange();
    EXPECT_EQ(pages().LabelPathPeriodType->text(), QString()) << "two intervals: no start to show";
    show(group);
    EXPECT_EQ(tree.ShownPage()->objectName(), QStringLiteral("TabSheetObjectGroups"));
}

// N runs on across all groups instead of starting afresh in each. With 13 as the highest number,
// the group's new member takes 14 and the route's next one takes 15, not the number after the
// route's own last member.
TEST_F(ObjectGroupsTest, ANewMemberSortsAfterTheMembersOfEveryGroup)
{
    show(group);
    TFTable *rows = tables().TableOGObjects;
    rows->append();
    rows->fieldByName(QStringLiteral("POBJECT"))->setValue(3);
    rows->fieldByName(QStringLiteral("OBJECTTYPE"))->setValue(1);
    rows->post();
    show(route);
    // No OBJECTTYPE is set here, unlike for the group's member above: the route has to supply 30
    // by itself.
    rows->append();
    rows->fieldByName(QStringLiteral("POBJECT"))->setValue(point("архив"));
    rows->post();
    // The condition N > 13 leaves out the members that were there before, so exactly the two new
    // rows are compared, including the group they landed in.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT POGROUP, N, OBJECTTYPE FROM OGOBJS WHERE N > 13 ORDER BY N")),
              (QStringList{QStringLiteral("%1|14|1").arg(group), QStringLiteral("%1|15|30").arg(route)}))
        << "the group's members end at 13; a route's new member is a control point";
}

TEST_F(ObjectGroupsTest, TheMemberEditorRefusesAMemberWithoutObject)
{
    show(group);
    TFTable *rows = tables().TableOGObjects;
    rows->append();
    // The editor works on the current row of the same members table, here the row just appended
    // with no POBJECT. The empty last element means no key picker, which this test doesn't need.
    TFormEdOGObject editor(f.form->Tables(), {true, true, nullptr, nullptr, {}});
    EXPECT_FALSE(editor.ButtonOkClick());
    EXPECT_EQ(messages, QStringList{"Не указан объект!"});
    EXPECT_TRUE(IsInserting(rows)) << "the row stays for the operator to finish";
    // A refused OK leaves the table inserting, so Cancel is what ends the insert and drops the
    // unfinished row.
    editor.ButtonCancelClick();
    EXPECT_FALSE(IsEditing(rows));
}

// A route's control point is picked from the keys, at the member's key;
// the same key again changes nothing.
TEST_F(ObjectGroupsTest, TheMemberEditorPicksAControlPointFromTheKeys)
{
    show(route);
    TFTable *rows = tables().TableOGObjects;
    ASSERT_TRUE(HasRecords(rows));
    ASSERT_EQ(rows->fieldByName(QStringLiteral("OBJECTTYPE"))->asInteger(), 30);
    const int before = rows->fieldByName(QStringLiteral("POBJECT"))->asInteger();
    int offered = 0, answer = before;
    // The picker stands in for the key dialog. Both variables are captured by reference: offered
    // records the key the editor passes in, and answer can be changed between two drop-downs
    // without building a new editor.
    TFormEdOGObject editor(f.form->Tables(), {true, true, nullptr, nullptr, [&](QWidget *, int current) {
                                                  offered = current;
                                                  return answer;
                                              }});
    editor.DBLookupComboBoxOGObjectDropDown();
    EXPECT_EQ(offered, before);
    EXPECT_FALSE(IsEditing(rows)) << "the same key changes nothing";
    answer = point("архив");
    editor.DBLookupComboBoxOGObjectDropDown();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("POBJECT"))->asInteger(), answer);
    // The picked key was in the edit buffer and not yet posted, so Cancel brings the old key back.
    editor.ButtonCancelClick();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("POBJECT"))->asInteger(), before);
    // The editor above had the test's own picker, so this checks separately that the configurator
    // has set one on its pages.
    EXPECT_TRUE(f.form->ObjectGroupPages->selectControlPoint) << "the configurator gives the editor its key picker";
}

TEST_F(ObjectGroupsTest, UntickedReadersAreStoredAndNoneIsNull)
{
    show(route);
    QTreeWidget *uses = pages().TreeViewPathUses;
    QTreeWidgetItem *reader = nullptr;
    // A reader's node is known by ObjectType -1. The loop runs to the end of the tree, so the last
    // such node is the one used.
    for (QTreeWidgetItemIterator it(uses); *it; ++it)
        if (GetTreeData(*it).ObjectType == -1)
            reader = *it;
    ASSERT_NE(reader, nullptr);
    const int panel = GetTreeData(reader).PObject;
    TFTable *groups = tables().TableObjectGroups;
    // The ticks are saved along with the group's row, so the table goes into edit before the tick
    // changes and the post then writes PUSES.
    groups->edit();
    SetNodeState(reader, csUnchecked);
    PostTable(groups);
    // PUSES lists what is unticked, with a space on either side of the id: for id 5 it holds " 5
    // ". DPUSES is filled by the same post.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT PUSES, DPUSES IS NOT NULL FROM OGROUPS WHERE ID = %1").arg(route)),
              QStringList{QStringLiteral(" %1 |true").arg(panel)});
    groups->edit();
    SetNodeState(reader, csChecked);
    PostTable(groups);
    // With every reader ticked again the list goes back to NULL, which rows() gives as "null", and
    // not to an empty string.
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT PUSES FROM OGROUPS WHERE ID = %1").arg(route)), QStringList{"null"});
}

TEST_F(ObjectGroupsTest, TheWizardWritesOnlyAChangeAndFindsARouteThatHasThePoints)
{
    TFormSelectPathes wizard(f.dm->Database, f.form->Tables());
    wizard.FillTree(route);
    QTreeWidgetItem *points = wizard.TreeViewConfig->topLevelItem(0);
    // Three points belong to the route and come first, ticked; the fourth is a key the route
    // doesn't use, unticked after them.
    ASSERT_EQ(points->childCount(), 4);
    EXPECT_EQ(points->child(0)->text(0), QStringLiteral("Точка: проходная")) << "the route's points first, in order";
    EXPECT_EQ(GetNodeState(points->child(2)), csChecked);
    EXPECT_EQ(GetNodeState(points->child(3)), csUnchecked);
    EXPECT_TRUE(GetTreeData(points->child(3)).Types.testFlag(TNodeType::ntInactive)) << "the blocked point is greyed";
    // The durations are stored in milliseconds: 300000 is 5 minutes and 30000 is 30 seconds, the
    // values the copied route below is given too.
    EXPECT_EQ(wizard.MaskEditOGObjectDuration->text(), QStringLiteral("00:05:00"));
    EXPECT_EQ(wizard.MaskEditOGObjectDurationDelta->text(), QStringLiteral("00:00:30"));
    // Every write of a member counts.
    f.db.run({"CREATE GENERATOR MEMBER_WRITES",
              "CREATE TRIGGER COUNT_MEMBER_WRITES FOR OGOBJS AFTER INSERT OR UPDATE OR DELETE AS "
              "DECLARE N BIGINT; BEGIN N = GEN_ID(MEMBER_WRITES, 1); END"});
    // A step of 0 reads the generator without moving it.
    const auto writes = [this] { return f.db.scalar("SELECT GEN_ID(MEMBER_WRITES, 0) FROM RDB$DATABASE").toInt(); };
    const QStringList before = members(route);

    EXPECT_EQ(wizard.AcceptChoice(), route) << "unchanged: the same route";
    EXPECT_EQ(writes(), 0);

    // The same points as another route: that route is the answer, nothing is written.
    const int other = f.db.scalar("SELECT GEN_ID(OGROUPSID_GENERATOR, 1) FROM RDB$DATABASE").toInt();
    // The copy leaves out the first point and takes N - 1, so the old points 2 and 3 become 1 and
    // 2 and the numbering still starts at 1.
    f.db.run({QStringLiteral("INSERT INTO OGROUPS (ID, NAME, RES1) VALUES (%1, 'Копия', 1)").arg(other),
              QStringLiteral("INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, RES3, RES4) "
                             "SELECT %1, POBJECT, N - 1, 30, 300000, 30000 FROM OGOBJS WHERE POGROUP = %2 AND N > 1")
                  .arg(other).arg(route)});
    // The inserts above fired the trigger too, so the count is taken again before the wizard runs.
    const int written = writes();
    // Without its first point the choice equals the copied route, points, order and times alike.
    SetNodeState(points->child(0), csUnchecked);
    EXPECT_EQ(wizard.AcceptChoice(), other);
    EXPECT_EQ(writes(), written);
    EXPECT_EQ(members(route), before);

    // A point visited again, at the end.
    wizard.TreeViewConfig->setCurrentItem(points->child(0));
    SetNodeState(points->child(0), csChecked);
    wizard.ActionCopyRecExecute();
    EXPECT_EQ(wizard.AcceptChoice(), route);
    EXPECT_EQ(members(route), (QStringList{"Точка: проходная|1|300000", "Точка: склад|2|300000",
                                           "Точка: офис|3|300000", "Точка: проходная|4|300000"}));
    wizard.FillTree(route);
    // Four visits and the one unused key make five nodes; the repeated point is at index 3, ahead
    // of the unused key.
    EXPECT_EQ(wizard.TreeViewConfig->topLevelItem(0)->childCount(), 5) << "the point visited twice shows twice";
    EXPECT_EQ(point("проходная"), GetTreeData(wizard.TreeViewConfig->topLevelItem(0)->child(3)).PObject);
}

// The route's visits stay in the route's order, a point visited again in
// its place, so that OK on an unchanged route finds the route itself.
TEST_F(ObjectGroupsTest, TheWizardKeepsAPointVisitedTwiceInItsPlace)
{
    // Members from the second on move up by one, 2 and 3 becoming 3 and 4, which frees N = 2 for
    // an extra visit to a point the route already has at its end.
    f.db.run({QStringLiteral("UPDATE OGOBJS SET N = N + 1 WHERE POGROUP = %1 AND N > 1").arg(route),
              QStringLiteral("INSERT INTO OGOBJS (POGROUP, POBJECT, N, OBJECTTYPE, RES3, RES4) "
                             "VALUES (%1, %2, 2, 30, 300000, 30000)").arg(route).arg(point("офис"))});
    const QStringList before = members(route);
    ASSERT_EQ(before.size(), 4);
    TFormSelectPathes wizard(f.dm->Database, f.form->Tables());
    wizard.FillTree(route);
    QTreeWidgetItem *points = wizard.TreeViewConfig->topLevelItem(0);
    QStringList shown;
    // A plus marks a ticked node, so one list checks both order and ticks.
    for (int i = 0; i < points->childCount(); ++i)
        shown << points->child(i)->text(0) + (GetNodeState(points->child(i)) == csChecked ? "+" : "");
    EXPECT_EQ(shown, (QStringList{"Точка: проходная+", "Точка: офис+", "Точка: склад+", "Точка: офис+",
                                  "Точка: архив"}));
    EXPECT_EQ(wizard.AcceptChoice(), route);
    EXPECT_EQ(members(route), before) << "nothing rewritten";
}

// The member editor's navigator goes through the group's members; leaving a
// member in edit asks first: Cancel stays, No drops the edits and goes on.
TEST_F(ObjectGroupsTest, TheMemberEditorsNavigatorAsksBeforeLeavingAnEdit)
{
    show(route);
    TFTable *rows = tables().TableOGObjects;
    // Starting from the first member makes sure there is a next one to go to and that Prior leads
    // back to a known place.
    rows->first();
    TFormEdOGObject editor(f.form->Tables(), {true, true, nullptr, nullptr, {}});
    const QString first = editor.EditObject->text();
    editor.DBNavigator->click(TDBNavigator::Button::Next);
    EXPECT_NE(editor.EditObject->text(), first) << "the next member shows";
    editor.DBNavigator->click(TDBNavigator::Button::Prior);
    EXPECT_EQ(editor.EditObject->text(), first);

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // The hook answers in place of the message box. It reads answer by reference, so the same hook
    // can say Cancel first and No later.
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        messages << text;
        return answer;
    });
    rows->edit();
    // No stored member has a RES3 of 1000, so a search for that value at the end shows whether the
    // edit reached the database.
    rows->fieldByName(QStringLiteral("RES3"))->setValue(1000);
    editor.DBNavigator->click(TDBNavigator::Button::Next);
    EXPECT_EQ(messages, QStringList{GetStrW(9315)});
    EXPECT_TRUE(IsEditing(rows)) << "Cancel stays on the member";
    EXPECT_EQ(editor.EditObject->text(), first);
    answer = QMessageBox::No;
    editor.DBNavigator->click(TDBNavigator::Button::Next);
    EXPECT_FALSE(IsEditing(rows));
    EXPECT_NE(editor.EditObject->text(), first);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM OGOBJS WHERE RES3 = 1000")).toInt(), 0)
        << "the edit was dropped";
}

TEST_F(ObjectGroupsTest, TheWizardsMovesKeepTheTicks)
{
    TFormSelectPathes wizard(f.dm->Database, f.form->Tables());
    wizard.FillTree(route);
    QTreeWidgetItem *points = wizard.TreeViewConfig->topLevelItem(0);
    // The unused key is the last node and unticked, which lets one item test both the move limits
    // and the keeping of an empty tick.
    QTreeWidgetItem *archive = points->child(3);
    wizard.TreeViewConfig->setCurrentItem(archive);
    EXPECT_FALSE(wizard.ActionMoveDown->isEnabled());
    // Argument 3 moves the current item to the top, here from index 3 to 0; argument 2, used
    // below, moves it down one place, from index 1 to 2. The item itself is moved, not rebuilt, so
    // the archive pointer still holds.
    wizard.ActionMoveExecute(3);
    EXPECT_EQ(points->child(0), archive);
    EXPECT_EQ(GetNodeState(archive), csUnchecked);
    EXPECT_FALSE(wizard.ActionMoveUp->isEnabled());
    wizard.TreeViewConfig->setCurrentItem(points->child(1));
    wizard.ActionMoveExecute(2);
    EXPECT_EQ(points->child(2)->text(0), QStringLiteral("Точка: проходная"));
    EXPECT_EQ(GetNodeState(points->child(2)), csChecked);
}

// Pictures of the pages for a look by eye: only when GARDIX_SHOTS names a folder.
TEST_F(ObjectGroupsTest, Screenshots)
{
    // Without a folder the test counts as skipped, not passed. With one it checks nothing and just
    // writes the pictures, replacing files of the same name.
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    f.form->resize(1200, 760);
    f.form->show();
    show(group);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(); // the grid reads on while it has room
    f.form->grab().save(QDir(folder).filePath("TabSheetObjectGroups.png"));
    show(route);
    f.form->grab().save(QDir(folder).filePath("TabSheetPathes.png"));
    TFormEdOGObject editor(f.form->Tables(), {true, true, nullptr, nullptr, {}}, f.form.get());
    editor.show();
    QApplication::processEvents();
    editor.grab().save(QDir(folder).filePath("FormEdOGObject.png"));
    editor.hide();
    TFormSelectPathes wizard(f.dm->Database, f.form->Tables(), f.form.get());
    wizard.FillTree(route);
    wizard.show();
    QApplication::processEvents();
    wizard.grab().save(QDir(folder).filePath("FormSelectPathes.png"));
}

} // namespace
