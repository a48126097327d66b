#pragma once
// The filter trees beside the card file's grids: the owner tree (groups,
// firms with their departments, posts, extra fields with their values) and
// the issued-card tree (card types, access levels, anti-passback, guard
// levels). A rebuild for one refreshed table replaces only the sections of
// that table; ticks, expansion and the selection survive it.
#include "CardFilters.h"

class DataSet;
class QTreeWidget;
class QTreeWidgetItem;

// Object kinds of the section nodes.
enum TCardTreeKind {
    tkGroups = -9,
    tkFirms = -6,
    tkPosts = -8,
    tkFields = -11,
    tkCardTypes = -47,
    tkAccessLevels = -27,
    tkAntiPassback = -29,
    tkGuardLevels = -66,
};

// The owner tree's tables: the sources of the nodes, and FIELDS for the
// extra fields (whose values are the VFIELDS source's rows).
struct TOwnerTreeTables
{
    TOwnerTreeSources sources;
    DataSet *fields = nullptr;
};

// Rebuilds the sections of the refreshed table (none: the whole tree).
void RebuildOwnerTree(QTreeWidget *tree, const TOwnerTreeTables &tables, const DataSet *refreshed);
// The same for the issued-card tree; the level and anti-passback sections
// exist only while their tables are open (and are left out without a table).
void RebuildCardKeyTree(QTreeWidget *tree, const TCardKeyTreeSources &sources, const DataSet *refreshed);

// Selects, among the object nodes of the sources, the first node of each
// (source, object) pair that is visible; the ones found are selected together.
struct TNodeWanted
{
    const DataSet *source;
    int pObject;
    bool any = false; // any object node counts (card types, anti-passback), not only PObject > 0
};
void SelectTreeObjects(QTreeWidget *tree, const QList<TNodeWanted> &wanted);
