/*
 * Fills the trees of the filter pages with events, objects, plans, access zones, and users,
 * computers and programs. Each builder works between BeginTreeRebuild and EndTreeRebuild, takes
 * its records mostly through rows() and makes nodes through add(). A record's node carries its
 * kind and minus its id, the form in which the journal filter reads it back, while headings carry
 * NodeHeader. Parents are created before their children, so maps from id to node are filled on the
 * way.
 */
#include "ReportTrees.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "DMTables.h"
#include "DynSQL.h"
#include "ObjectIcons.h"
#include "StartUp.h"
#include "TreeData.h"

#include <QHash>
#include <QTreeWidget>

namespace {

struct Row
{
    int id = 0;
    QString name;
    int a = 0, b = 0, c = 0; // further columns as the query gives them
};

// Rows of an open table read straight from the database (ID-0 rows are no objects).
QList<Row> rows(const TFTable *table, const QString &sql)
{
    QList<Row> list;
    // A table that is absent or closed gives no rows, so its part of the tree stays empty instead
    // of failing.
    if (!table || !table->isActive())
        return list;
    // The query goes to the database and not through the table, so the table's own filter has no
    // effect unless the caller writes it into the SQL, as BuildEventTree does.
    RunOneOff(table->database(), sql, {}, [&list](FBStatement &s) {
        Row row{s.asInt(0), s.value(1).toString()};
        // A query may give two to five columns; those it lacks read as 0. "SELECT ID, NAME,
        // PPANEL" fills a and leaves b and c at 0.
        const int n = s.columnCount();
        row.a = n > 2 ? s.asInt(2) : 0;
        row.b = n > 3 ? s.asInt(3) : 0;
        row.c = n > 4 ? s.asInt(4) : 0;
        list << row;
    });
    return list;
}

QTreeWidgetItem *add(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, TNodeTypes types,
                     DataSet *source, int objectType, int pObject, int image = -1)
{
    return AddTreeNode(tree, parent, text, types, source, objectType, pObject, image);
}

constexpr TNodeTypes headerTypes = TNodeType::ntGroupList;

QString systemName(const TDMTables &t, int *id)
{
    QString name;
    RunOneOff(t.TableSystems->database(), QStringLiteral("SELECT FIRST 1 ID, NAME FROM SYSTEMS ORDER BY ID"), {},
              [&](FBStatement &s) {
                  *id = s.asInt(0);
                  name = s.value(1).toString();
              });
    return name;
}

QTreeWidgetItem *systemRoot(QTreeWidget *tree, const TDMTables &t)
{
    // Stays 0 when SYSTEMS has no row; the root is then still made, with an empty name.
    int id = 0;
    const QString name = systemName(t, &id);
    return add(tree, nullptr, name, TNodeType::ntGroup, t.TableSystems, rkSystem, -id,
               GetDeviceImageIndex(rkSystem, 0));
}

// Plan object kinds shown as devices, and the kinds left out of the plan tree.
int shownPlanType(int objectType)
{
    // Mapped to 1, these kinds are moved under their panel like devices and fall under the device
    // entry of the journal filter: 24 becomes 1, while 3 stays 3.
    switch (objectType) {
    case 5: case 8: case 24: case 25: case 26: return 1;
    default: return objectType;
    }
}
bool leftOutOfPlans(int objectType)
{
    // Expects the kind as stored, before shownPlanType changes it.
    return objectType >= 9 && objectType <= 23;
}

// A node of the event tree on the journal colour of its event and comment type.
void paintEventNode(QTreeWidgetItem *node, int event, int comment)
{
    const QColor colour = GetJournalRowColor(event, comment);
    // A background in the text colour would hide the caption. The node must already be in a tree,
    // since treeWidget() is used without a test.
    if (colour.isValid() && colour != node->treeWidget()->palette().color(QPalette::Text))
        node->setBackground(0, colour);
}

} // namespace

void BuildEventTree(QTreeWidget *tree, const TDMTables &t, bool hosted)
{
    BeginTreeRebuild(tree, true);
    QList<int> named;
    // A hosted tree shows only events found in the table under its current filter; "1=1" keeps the
    // WHERE valid when that filter is empty. With the table closed the list is empty, and the
    // categories stay without events.
    if (hosted)
        for (const Row &row : rows(t.TableEventNames, QStringLiteral("SELECT ID, NAME FROM ENAMES WHERE %1 ORDER BY ID")
                                                          .arg(t.TableEventNames->filter().isEmpty()
                                                                   ? QStringLiteral("1=1")
                                                                   : t.TableEventNames->filter())))
            named << row.id;
    DataSet *source = t.TableEventNames;
    QTreeWidgetItem *root = add(tree, nullptr, tree->toolTip(), headerTypes, source, 0, NodeHeader);
    paintEventNode(root, 0, 0);
    const int events = EventTables.colors.size();
    const int comments = EventTables.commentColors.size();
    // Categories are numbered from 1 without a stored count, so the first empty name ends them and
    // a gap would cut off the rest.
    for (int category = 1; !GetEventTypeName(CommonLibID(), category).isEmpty(); ++category) {
        QTreeWidgetItem *node = add(tree, root, GetEventTypeName(CommonLibID(), category), headerTypes, source, 0,
                                    NodeHeader + category);
        paintEventNode(node, 0, 0);
        for (int e = 0; e < events; ++e) {
            if (GetEventTypeW(e) != category || (hosted && !named.contains(e)))
                continue;
            QTreeWidgetItem *event = add(tree, node, GetEventNameW(e), {}, source, rkEvent, -e,
                                         GetDeviceImageIndexByEvent(e, 0));
            paintEventNode(event, e, 0);
            // A comment node holds the event as its type and minus the comment type as its object:
            // comment type 3 of event 16 is stored as 16 and -3. eventClauses needs both numbers,
            // so this layout must stay in step with it.
            for (int c = 0; c < comments; ++c)
                if (IsCommentOfEventW(c, e))
                    paintEventNode(add(tree, event, GetCommentNameW(c), {}, source, e, -c, GetDeviceImageIndexByEvent(e, c)),
                                   e, c);
        }
    }
    EndTreeRebuild(tree, 2, true);
}

void BuildAllObjectsTree(QTreeWidget *tree, const TDMTables &t)
{
    BeginTreeRebuild(tree, true);
    QTreeWidgetItem *root = systemRoot(tree, t);
    QHash<int, QTreeWidgetItem *> controllers, panels;
    QHash<QString, QTreeWidgetItem *> groups;
    for (const Row &c : rows(t.TableControllers, QStringLiteral("SELECT ID, NAME, CTYPE FROM CONTROLS WHERE ID>0 "
                                                                 "ORDER BY NAME, ID"))) {
        QTreeWidgetItem *parent = root;
        QString name = c.name;
        // Only the first bar divides: "A|B|C" becomes the controller "B|C" in the group "A".
        if (const int bar = name.indexOf(QLatin1Char('|')); bar >= 0) {
            const QString group = name.left(bar);
            name = name.mid(bar + 1);
            // The lookup inserts a null entry for a new group, and the reference lets the new node
            // be stored straight into it. Having no record of its own, the group node carries the
            // id of the first controller met in it.
            QTreeWidgetItem *&node = groups[group];
            if (!node)
                node = add(tree, root, group, TNodeType::ntGroup, t.TableControllers, rkControllerGroup, -c.id,
                           GetDeviceImageIndex(rkControllerGroup, 0));
            parent = node;
        }
        controllers[c.id] = add(tree, parent, name, headerTypes, t.TableControllers, rkController, -c.id,
                                GetDeviceImageIndex(rkController, c.a));
    }
    // Panels under their controller or, from PAR3, under their parent panel.
    const QList<Row> panelRows = rows(t.TablePanels, QStringLiteral("SELECT ID, NAME, PCONTROLLER, PAR3, PTYPE "
                                                                    "FROM PANELS WHERE ID>0 ORDER BY NAME, ID"));
    // First the panels that hang directly on a controller; one whose controller was not read is
    // left out.
    for (const Row &p : panelRows)
        if (p.b < 1 && controllers.contains(p.a))
            panels[p.id] = add(tree, controllers[p.a], p.name, {}, t.TablePanels, 0, -p.id, GetDeviceImageIndex(0, p.c));
    // Rows come by name, so a panel may precede its parent, and passes repeat until one places
    // nothing. With 3 under 2, 2 under 1 and the order 3, 2, 1, the first pass places 2, the
    // second 3, and the third ends the loop. A panel whose parent is missing, or which is its own
    // ancestor, is never placed, yet the loop still ends, because going on takes a newly placed
    // panel.
    for (bool placed = true; placed;) {
        placed = false;
        for (const Row &p : panelRows)
            if (p.b >= 1 && !panels.contains(p.id) && panels.contains(p.b)) {
                panels[p.id] = add(tree, panels[p.b], p.name, {}, t.TablePanels, 0, -p.id, GetDeviceImageIndex(0, p.c));
                placed = true;
            }
    }
    // Devices come after all panels are placed, since they are looked up in the finished map;
    // those of an unplaced panel are dropped.
    for (const Row &d : rows(t.TablePanelDevices, QStringLiteral("SELECT ID, NAME, PPANEL, DTYPE FROM PDEVICES "
                                                                  "WHERE ID>0 AND PAR1=0 ORDER BY NAME, ID")))
        if (panels.contains(d.a))
            add(tree, panels[d.a], d.name, {}, t.TablePanelDevices, 1, -d.id, GetDeviceImageIndex(1, d.b));
    // Access zones get kind 3 and guard zones kind 6, the numbers objectClauses matches with
    // events 128 and 132. Both tables must exist, because tableName() is called before rows() can
    // test the pointer.
    for (const auto &[table, kind] : {std::pair{t.TableAccessZones, 3}, std::pair{t.TableGuardZones, 6}})
        for (const Row &z : rows(table, QStringLiteral("SELECT ID, NAME FROM %1 WHERE ID>0 ORDER BY NAME, ID")
                                            .arg(table->tableName())))
            add(tree, root, z.name, {}, table, kind, -z.id, GetDeviceImageIndex(kind, 0));
    EndTreeRebuild(tree, 1, true);
}

void BuildPlanTree(QTreeWidget *tree, const TDMTables &t)
{
    BeginTreeRebuild(tree, true);
    if (!t.TablePlans->isActive()) {
        // The rebuild has been opened above, so it is closed on this early way out too.
        EndTreeRebuild(tree, 1, true);
        return;
    }
    QTreeWidgetItem *root = systemRoot(tree, t);
    QHash<int, QTreeWidgetItem *> plans;
    for (const Row &p : rows(t.TablePlans, QStringLiteral("SELECT ID, NAME FROM PLANS WHERE ID>0 ORDER BY N, NAME, ID")))
        plans[p.id] = add(tree, root, p.name, headerTypes, t.TablePlans, 2, -p.id, GetDeviceImageIndex(2, 0));
    QHash<int, int> devicePanel;
    // Maps each device to its panel, for the regrouping at the end.
    for (const Row &d : rows(t.TablePanelDevices, QStringLiteral("SELECT ID, NAME, PPANEL FROM PDEVICES WHERE ID>0")))
        devicePanel[d.id] = d.a;
    // Object names by kind: the view joins each kind's table on POBJECT.
    const QString sql = QStringLiteral(
        "SELECT POBJECT, CASE OBJECTTYPE WHEN 0 THEN LPANEL WHEN 2 THEN LPLAN WHEN 3 THEN LAZONE WHEN 4 THEN LAGROUP "
        "WHEN 6 THEN LGZONE WHEN 7 THEN LGGROUP ELSE COALESCE(LDEVICE, LACTION, LOGROUP) END, PPLAN, OBJECTTYPE, "
        "COALESCE(CASE OBJECTTYPE WHEN 0 THEN LPTYPE ELSE LDTYPE END, 0) FROM VPOBJECTS ORDER BY PPLAN, ID");
    // The columns arrive as a = plan, b = object kind and c = the type that picks the picture.
    for (const Row &o : rows(t.TablePlanObjects, sql)) {
        if (leftOutOfPlans(o.b) || !plans.contains(o.a))
            continue;
        const int shown = shownPlanType(o.b);
        // The node stores the mapped kind, but its picture is chosen by the stored one, so a kind
        // shown as a device keeps its own icon.
        add(tree, plans[o.a], o.name, {}, t.TablePlanObjects, shown, -o.id, GetDeviceImageIndex(o.b, o.c));
    }
    // A device whose panel is on the same plan goes under the panel.
    for (QTreeWidgetItem *plan : std::as_const(plans)) {
        // The devices are listed before any is moved, because taking a child out shifts the
        // indexes of those after it.
        QList<QTreeWidgetItem *> devices;
        for (int i = 0; i < plan->childCount(); ++i)
            if (GetTreeData(plan->child(i)).ObjectType == 1)
                devices << plan->child(i);
        for (QTreeWidgetItem *device : devices) {
            // The id is stored negated, so -12 looks up device 12. An unknown device gives 0, and
            // the loop below is not entered.
            const int panel = devicePanel.value(-GetTreeData(device).PObject, 0);
            for (int i = 0; panel > 0 && i < plan->childCount(); ++i) {
                const TTreeData data = GetTreeData(plan->child(i));
                if (data.ObjectType == 0 && data.PObject == -panel) {
                    // The panel's node is fetched before takeChild runs, as C++17 orders it, so
                    // the index still fits. takeChild releases the device and addChild hands it to
                    // the panel; the search must then stop, because the plan's children have
                    // changed.
                    plan->child(i)->addChild(plan->takeChild(plan->indexOfChild(device)));
                    break;
                }
            }
        }
    }
    EndTreeRebuild(tree, 1, true);
}

void BuildZoneTree(QTreeWidget *tree, const TDMTables &t)
{
    BeginTreeRebuild(tree, true);
    // With the table closed the tree is left empty, without even its heading.
    if (t.TableAccessZones->isActive()) {
        QTreeWidgetItem *root = add(tree, nullptr, tree->toolTip(), headerTypes, t.TableAccessZones, 0, NodeHeader);
        for (const Row &z : rows(t.TableAccessZones, QStringLiteral("SELECT ID, NAME FROM AZONES WHERE ID>0 "
                                                                     "ORDER BY NAME, ID")))
            add(tree, root, z.name, {}, t.TableAccessZones, 3, -z.id, GetDeviceImageIndex(3, 0));
    }
    EndTreeRebuild(tree, 1, true);
}

void BuildSystemTree(QTreeWidget *tree, const TDMTables &t)
{
    BeginTreeRebuild(tree, true);
    if (t.TableUsers->isActive()) {
        // Each kind has a root of its own. The journal filter's walk skips only the first root, so
        // the other headings are kept out by their NodeHeader mark.
        QTreeWidgetItem *header = add(tree, nullptr, ObjectActionCaption(QStringLiteral("ActionUsers"), &t),
                                      headerTypes, t.TableUsers, rkUser, NodeHeader);
        for (const Row &u : rows(t.TableUsers, QStringLiteral("SELECT ID, NAME FROM USERS WHERE ID>0 ORDER BY NAME, ID")))
            add(tree, header, u.name, {}, t.TableUsers, rkUser, -u.id);
    }
    if (t.TableComputers->isActive()) {
        // Computers and programs have no data set on their nodes; systemClauses tells the three
        // kinds apart by the object type alone.
        QTreeWidgetItem *header = add(tree, nullptr, ObjectActionCaption(QStringLiteral("ActionComputers"), &t),
                                      headerTypes, nullptr, rkComputer, NodeHeader);
        for (const Row &c : rows(t.TableComputers, QStringLiteral("SELECT ID, NAME FROM COMPS WHERE ID>0 "
                                                                   "ORDER BY NAME, ID")))
            add(tree, header, c.name, {}, nullptr, rkComputer, -c.id);
    }
    if (t.TableApplications->tag() > 0) {
        QTreeWidgetItem *header = add(tree, nullptr, ObjectActionCaption(QStringLiteral("ActionApplications"), &t),
                                      headerTypes, nullptr, rkProgram, NodeHeader);
        static const QList<int> programs = {2, 3, 4, 5, 6, 13, 14, 15, 17};
        // Program numbers missing from the list are passed over, but the first empty name ends the
        // loop. A listed program also needs a second name that is not empty.
        for (int i = 0; !GetAppNameW(i, 0).isEmpty(); ++i)
            if (programs.contains(i) && !GetAppNameW(i, 1).isEmpty())
                add(tree, header, GetAppNameW(i, 0), {}, nullptr, rkProgram, -i);
    }
    EndTreeRebuild(tree, -1, true);
}
