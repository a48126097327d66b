/*
 * Turns a stored rights text into check marks on a tree and back. Fixed entries have object type 0
 * and get their right id from their position among the fixed entries, while object nodes carry
 * their own id and a nonzero type. RebuildRightsObjects comes first: it loads the fixed list into
 * an empty tree and hangs fresh, unticked objects under the anchors. ShowRightsText then sets the
 * marks, so it has to run again after a rebuild, and RightsTextOf reads them back. All of them
 * walk the tree in the same order, which keeps positions and right ids in step.
 */
#include "RightsTree.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "ObjectIcons.h"
#include "TreeData.h"

#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>


namespace {

// The hosted list's node count, which also picks its right ids.
constexpr int hostedListNodes = 144;
// Positions of the fixed list the objects hang under.
constexpr int cardGroupAnchors[] = {2, 196, 207};
constexpr int firmAnchors[] = {3, 197, 208};
constexpr int layoutAnchor = 50, accessLevelAnchor = 51, guardLevelAnchor = 53, reactionAnchor = 201;
constexpr int siteAnchors[] = {198, 199, 200};
// The configurator's entry, which also grants right id 5 (the programs'
// common configuration right) with the same state.
constexpr int configAnchor = 91, configCompanionRight = 5;
// The monitor's entry grants every plan, hardware and reaction object.
constexpr int monitorAnchor = 194;
// Bounds of the types that the monitor's entry ticks as a whole. Plan and hardware types such as
// -102 or -203 and the reactions (-500) lie inside. Card groups, firms and departments stay
// outside, the lowest of them being -47, and so do layouts and levels (-13 to -8).
constexpr int firstSiteType = -550, lastSiteType = -50;

// Node types of the objects under the first, second and third anchor of a kind.
constexpr int cardGroupTypes[] = {-10, -45, -5};
constexpr int firmTypes[] = {-11, -46, -6};
constexpr int departTypes[] = {-12, -47, -7};
constexpr int layoutType = -13, accessLevelType = -9, guardLevelType = -8, reactionType = -500;
// Plan and hardware types: minus the hundreds digit of the anchor's column
// times 100, minus the kind.
constexpr int planKind = 2, panelKind = 0, deviceKind = 1, accessZoneKind = 3, guardZoneKind = 6;
constexpr int queryObjectKind = 29;

// An entry of a rights text, as "id/type/state".
using Entry = QString;
// The rights texts of older sites mark granted entries with state 0: ticked too.
constexpr int olderGranted = 0;

// The same spelling serves for lookup and for writing, so a parsed entry and a node's entry
// compare as equal strings.
Entry entryOf(int id, int type, int state) { return QStringLiteral("%1/%2/%3").arg(id).arg(type).arg(state); }

bool isObjectNode(const QTreeWidgetItem *node) { return GetTreeData(node).ObjectType != 0; }

// Each column takes its own hundred, so one object can be granted separately under each of the
// three anchors: a panel (kind 0) is -100, -200 or -300, an access zone (kind 3) -103, -203 or
// -303.
int siteType(int column, int kind) { return -kind - 100 * (column + 1); }

QTreeWidgetItem *addObject(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int type, int id,
                           int image = -1)
{
    QTreeWidgetItem *node = AddTreeNode(tree, parent, text, {}, nullptr, type, id, image);
    SetNodeState(node, csUnchecked);
    return node;
}

void clearChildren(QTreeWidgetItem *anchor)
{
    // takeChildren detaches the nodes and hands them over, so they must be deleted here. Deleting
    // a node also deletes its children, such as the departments of a firm.
    qDeleteAll(anchor->takeChildren());
}

// Kinds that count as another kind in the tree, and whether the type name is
// appended to the caption.
int planNodeKind(int kind, bool *withTypeName)
{
    *withTypeName = false;
    // These become plain devices, which also lets addPlans move them under their panel.
    if (kind == 5 || kind == 8 || (kind >= 24 && kind <= 26))
        return deviceKind;
    // These keep their own kind and so get a type of their own: kind 12 in the second column
    // becomes -212.
    if (kind >= 9 && kind <= 23) {
        *withTypeName = true;
        return kind;
    }
    // 27 and 28 merge with -3, whose type lands just above the hundred: siteType(0, -3) is 3 - 100
    // = -97. Kind 29 stays 29.
    if (kind == 27 || kind == 28 || kind == -3 || kind == queryObjectKind) {
        *withTypeName = true;
        return kind == queryObjectKind ? kind : -3;
    }
    return kind;
}

// The caller has to make sure that objects.plans holds a list.
void addPlans(QTreeWidget *tree, QTreeWidgetItem *anchor, int column, const TRightObjects &objects)
{
    for (const TRightPlan &plan : *objects.plans) {
        QTreeWidgetItem *planNode = addObject(tree, anchor, plan.name, siteType(column, planKind), plan.id,
                                              GetDeviceImageIndex(-planKind, 0));
        QList<QTreeWidgetItem *> devices;
        for (const TPlanObject &placed : plan.objects) {
            bool withTypeName = false;
            const int kind = planNodeKind(placed.kind, &withTypeName);
            QString caption = placed.caption;
            // The type name is taken from the placed kind, before any merging.
            if (withTypeName)
                caption += QStringLiteral(" (") + GetObjectTypeName(CommonAppMain, placed.kind) + ')';
            // Kind 29 is granted through the query object behind it, so two placements of the same
            // one share a single rights entry.
            const int id = placed.kind == queryObjectKind ? placed.pObjectType : placed.pObject;
            QTreeWidgetItem *node = addObject(tree, planNode, caption, siteType(column, kind), id,
                                              GetDeviceImageIndex(kind, 0));
            // Devices are gathered now and moved later, because their panel may follow them in the
            // plan's list.
            if (kind == deviceKind)
                devices << node;
        }
        // A device stands under its panel when the panel is on the same plan.
        for (QTreeWidgetItem *device : devices) {
            const TTreeData data = GetTreeData(device);
            // 0 when the device has no known panel; without a matching panel node it stays
            // directly under the plan.
            const int panel = objects.panelOfDevice.value(data.PObject);
            for (int i = 0; i < planNode->childCount(); ++i) {
                QTreeWidgetItem *candidate = planNode->child(i);
                const TTreeData c = GetTreeData(candidate);
                // Panel and device types of one column differ by one (-100 and -101), so the
                // device's type plus 1 is the panel's. The id alone would not do, as objects of
                // different kinds may share it.
                if (c.PObject == panel && c.ObjectType == data.ObjectType + 1) {
                    // Taken out before it is added, since QTreeWidgetItem does not accept a child
                    // that still has a parent. The move shifts the indexes, so the loop has to end
                    // here.
                    candidate->addChild(planNode->takeChild(planNode->indexOfChild(device)));
                    break;
                }
            }
        }
    }
}

// Panels go in first and are remembered by id, because the devices, added last, look up their
// parent there. A device whose panel is not in the list gets no node.
void addHardware(QTreeWidget *tree, QTreeWidgetItem *anchor, int column, const TRightObjects &objects)
{
    QHash<int, QTreeWidgetItem *> panels;
    for (const TRightObject &panel : objects.panels)
        panels.insert(panel.id, addObject(tree, anchor, panel.name, siteType(column, panelKind), panel.id,
                                          GetDeviceImageIndex(panelKind, 0)));
    for (const TRightObject &zone : objects.accessZones)
        addObject(tree, anchor, zone.name, siteType(column, accessZoneKind), zone.id,
                  GetDeviceImageIndex(accessZoneKind, 0));
    if (objects.guardZones)
        for (const TRightObject &zone : *objects.guardZones)
            addObject(tree, anchor, zone.name, siteType(column, guardZoneKind), zone.id,
                      GetDeviceImageIndex(guardZoneKind, 0));
    for (const TRightObject &device : objects.devices)
        if (QTreeWidgetItem *panel = panels.value(device.parent))
            addObject(tree, panel, device.name, siteType(column, deviceKind), device.id,
                      GetDeviceImageIndex(deviceKind, 0));
}

void addList(QTreeWidget *tree, QTreeWidgetItem *anchor, const QList<TRightObject> &list, int type)
{
    for (const TRightObject &object : list)
        addObject(tree, anchor, object.name, type, object.id);
}

// Repeated entries collapse in the set, items without exactly three parts are skipped, and a part
// that is no number counts as 0. Going through entryOf evens out spellings, so "07/0/1" is found
// as "7/0/1".
QSet<Entry> parseRights(const QString &rights)
{
    QSet<Entry> entries;
    for (const QString &item : rights.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split('/');
        if (parts.size() == 3)
            entries.insert(entryOf(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()));
    }
    return entries;
}

// Expects the whole node list, objects included. Objects hung in a hosted tree would change the
// count and with it the right ids, which is why RebuildRightsObjects adds none there.
int listSelector(const QList<QTreeWidgetItem *> &nodes)
{
    return nodes.size() == hostedListNodes ? hostedListNodes : 0;
}

QString entryText(int id, int type, int state) { return entryOf(id, type, state) + ' '; }

} // namespace

QList<QTreeWidgetItem *> RightsTreeNodes(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> nodes;
    // The iterator wants a non-const tree, but the nodes are just collected. A parent comes before
    // its children.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        nodes << *it;
    return nodes;
}

QList<QTreeWidgetItem *> FixedRightEntries(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> fixed;
    // Objects are skipped, so hanging or clearing them does not shift the positions that the
    // anchor constants refer to.
    for (QTreeWidgetItem *node : RightsTreeNodes(tree))
        if (!isObjectNode(node))
            fixed << node;
    return fixed;
}

int RightIdOfPosition(const QTreeWidget *tree, int position)
{
    return GetIDOfRightW(position, listSelector(RightsTreeNodes(tree)));
}

void RebuildRightsObjects(QTreeWidget *tree, const TRightObjects &objects, bool hosted)
{
    BeginTreeRebuild(tree, false);
    if (tree->topLevelItemCount() == 0) {
        LoadRightsTree(tree, hosted ? hostedListNodes : 0);
        for (QTreeWidgetItem *node : RightsTreeNodes(tree))
            SetNodeState(node, csUnchecked);
    }
    const QList<QTreeWidgetItem *> fixed = FixedRightEntries(tree);
    // value() gives nullptr for a position past the end, which the checks below treat as an anchor
    // that is not there.
    const auto anchor = [&fixed](int position) { return fixed.value(position); };
    const auto allFound = [&anchor](std::initializer_list<int> positions) {
        for (int position : positions)
            if (!anchor(position))
                return false;
        return true;
    };
    if (!hosted) {
        for (int column = 0; column < 3; ++column) {
            // The three anchors of a kind count together: if one is absent, no column is touched.
            if (allFound({cardGroupAnchors[0], cardGroupAnchors[1], cardGroupAnchors[2]})) {
                // Cleared even when there is no list, so that objects from an earlier rebuild do
                // not linger.
                clearChildren(anchor(cardGroupAnchors[column]));
                if (objects.cardGroups)
                    addList(tree, anchor(cardGroupAnchors[column]), *objects.cardGroups, cardGroupTypes[column]);
            }
            if (allFound({firmAnchors[0], firmAnchors[1], firmAnchors[2]})) {
                QTreeWidgetItem *firmAnchor = anchor(firmAnchors[column]);
                clearChildren(firmAnchor);
                if (objects.firms)
                    for (const TRightObject &firm : *objects.firms) {
                        QTreeWidgetItem *node = addObject(tree, firmAnchor, firm.name, firmTypes[column], firm.id);
                        for (const TRightObject &depart : objects.departs)
                            if (depart.parent == firm.id)
                                addObject(tree, node, depart.name, departTypes[column], depart.id);
                    }
            }
        }
        const std::pair<int, std::pair<const std::optional<QList<TRightObject>> *, int>> lists[] = {
            {layoutAnchor, {&objects.layouts, layoutType}},
            {accessLevelAnchor, {&objects.accessLevels, accessLevelType}},
            {guardLevelAnchor, {&objects.guardLevels, guardLevelType}},
            {reactionAnchor, {&objects.reactions, reactionType}},
        };
        for (const auto &[position, list] : lists)
            if (QTreeWidgetItem *node = anchor(position)) {
                clearChildren(node);
                if (*list.first)
                    addList(tree, node, **list.first, list.second);
            }
        if (allFound({siteAnchors[0], siteAnchors[1], siteAnchors[2]}))
            for (int column = 0; column < 3; ++column) {
                QTreeWidgetItem *node = anchor(siteAnchors[column]);
                clearChildren(node);
                if (objects.plans)
                    addPlans(tree, node, column, objects);
                else
                    addHardware(tree, node, column, objects);
            }
    }
    // Closes the BeginTreeRebuild above, so an early return must not be added in between.
    EndTreeRebuild(tree, 0, false);
}

void ShowRightsText(QTreeWidget *tree, const QString &rights)
{
    const QSet<Entry> entries = parseRights(rights);
    const QList<QTreeWidgetItem *> nodes = RightsTreeNodes(tree);
    const int selector = listSelector(nodes);
    // Compared with csChecked alone: a partly ticked monitor entry does not grant the objects.
    const bool siteGranted = entries.contains(entryOf(GetIDOfRightW(monitorAnchor, selector), 0, csChecked));
    tree->setUpdatesEnabled(false);
    int position = 0;
    for (QTreeWidgetItem *node : nodes) {
        const TTreeData data = GetTreeData(node);
        int id = data.PObject, type = data.ObjectType;
        // position advances on fixed nodes alone and so matches the index in FixedRightEntries.
        if (type == 0)
            id = GetIDOfRightW(position++, selector);
        int state = csUnchecked;
        // The monitor's grant wins over the object's own entry, so the object is ticked even if
        // the text does not name it.
        if (type >= firstSiteType && type <= lastSiteType && siteGranted)
            state = csChecked;
        else if (entries.contains(entryOf(id, type, csChecked)) || entries.contains(entryOf(id, type, olderGranted)))
            state = csChecked;
        else if (entries.contains(entryOf(id, type, csPartly)))
            state = csPartly;
        SetNodeState(node, state);
    }
    RecalcTreeStates(tree);
    tree->setUpdatesEnabled(true);
}

QString RightsTextOf(const QTreeWidget *tree, bool hosted)
{
    // The leading space and the one after each entry put spaces around every entry, so a search
    // for " 5/0/1 " also finds the first and the last. With nothing ticked the text is a single
    // space.
    QString text = QStringLiteral(" ");
    const QList<QTreeWidgetItem *> nodes = RightsTreeNodes(tree);
    const int selector = listSelector(nodes);
    int position = 0;
    for (QTreeWidgetItem *node : nodes) {
        const TTreeData data = GetTreeData(node);
        const bool fixed = data.ObjectType == 0;
        // Counted before unticked nodes are skipped below; otherwise later entries would get the
        // ids of earlier positions. Objects get -1, which matches no anchor.
        const int nodePosition = fixed ? position++ : -1;
        const int state = GetNodeState(node);
        if (state != csChecked && state != csPartly)
            continue;
        if (!hosted && nodePosition == configAnchor)
            text += entryText(configCompanionRight, 0, state);
        text += fixed ? entryText(GetIDOfRightW(nodePosition, selector), 0, state)
                      : entryText(data.PObject, data.ObjectType, state);
    }
    return text;
}
