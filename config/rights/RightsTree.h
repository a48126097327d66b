#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

// The rights of a right type as a tree with check marks: the fixed list of
// rights of the program family and, hung under some of its entries, the
// site's objects, so that a right can be granted for single objects. The
// stored form is RTYPES.RIGHTS: " id/type/state " entries, fixed rights with
// type 0 and their right id, objects with their id and node type.

// One object of the site as the tree lists it; parent is the firm of a
// department or the panel of a device, 0 otherwise.
struct TRightObject
{
    int id = 0;
    QString name;
    int parent = 0;
};

// An object placed on a plan: its kind (POBJECTS.OBJECTTYPE), the placed
// object (POBJECT), the query object behind kind 29 (POBJECTTYPE) and its caption.
struct TPlanObject
{
    int pObject = 0;
    int kind = 0;
    int pObjectType = 0;
    QString caption;
};

struct TRightPlan
{
    int id = 0;
    QString name;
    QList<TPlanObject> objects;
};

// The objects to hang in the tree; a list left empty (nullopt) stands for a
// table that is not open or a condition that does not hold, and its anchors
// keep no children.
struct TRightObjects
{
    std::optional<QList<TRightObject>> cardGroups;   // only while SYSTEMS.PAR14 = 0
    std::optional<QList<TRightObject>> firms;        // only while SYSTEMS.PAR15 = 0
    QList<TRightObject> departs;                     // parent: the firm
    std::optional<QList<TRightObject>> layouts, accessLevels, guardLevels, reactions;
    // With plans open the plans and their objects, else the hardware.
    std::optional<QList<TRightPlan>> plans;
    QHash<int, int> panelOfDevice;                   // PDEVICES.ID -> PPANEL
    QList<TRightObject> panels, devices, accessZones; // devices: parent is the panel
    std::optional<QList<TRightObject>> guardZones;
};

// The nodes of the tree in tree order.
QList<QTreeWidgetItem *> RightsTreeNodes(const QTreeWidget *tree);
// The fixed entries (nodes that stand for no object) in tree order: entry i
// is list position i.
QList<QTreeWidgetItem *> FixedRightEntries(const QTreeWidget *tree);
// The right id of a list position in this tree (the hosted list when the
// tree holds exactly its 144 nodes).
int RightIdOfPosition(const QTreeWidget *tree, int position);

// Loads the fixed list when the tree is empty, then hangs the objects anew
// under their anchors (not when hosted).
void RebuildRightsObjects(QTreeWidget *tree, const TRightObjects &objects, bool hosted);

// Shows a stored rights text as check marks.
void ShowRightsText(QTreeWidget *tree, const QString &rights);
// The check marks as a rights text; hosted leaves out the configurator's
// companion right.
QString RightsTextOf(const QTreeWidget *tree, bool hosted);
