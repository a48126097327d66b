#pragma once
#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QString>

class DataSet;
class QTreeWidget;
class QTreeWidgetItem;
class QByteArray;

// The object trees of the client programs: every node carries a TTreeData;
// a tree with check boxes keeps a check state per node (1 not ticked,
// 2 ticked, 3 partly: some children ticked; 0 none); expanded, unticked and
// selected nodes survive a rebuild of the tree.

enum class TNodeType { ntGroup = 0x1, ntGroupList = 0x2, ntGroupDataSource = 0x4, ntInactive = 0x8, ntSound = 0x10,
                       ntDisable = 0x20 };
Q_DECLARE_FLAGS(TNodeTypes, TNodeType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNodeTypes)

struct TTreeData
{
    int PObject = 0;
    int ObjectType = 0;
    DataSet *DataSource = nullptr;   // the table the object comes from, or none
    TNodeTypes Types;

    bool sameObject(const TTreeData &other) const
    {
        return PObject == other.PObject && ObjectType == other.ObjectType && DataSource == other.DataSource;
    }
};
Q_DECLARE_METATYPE(TTreeData)

enum TCheckState { csNone = 0, csUnchecked = 1, csChecked = 2, csPartly = 3 };

// The node's data; all zero for none or a node without data.
TTreeData GetTreeData(const QTreeWidgetItem *node);
void SetTreeData(QTreeWidgetItem *node, const TTreeData &data);
bool HasTreeData(const QTreeWidgetItem *node);
// A node that stands for one row of its data source (an ID above 0; not the
// system's root) carries that row's name as its text and may be renamed in
// place: the table tools open its editor only while the row is edited.
// Nodes added by AddTreeNode get this already.
void SetRowNodeEditable(QTreeWidgetItem *node);
// The node's image index (the caller's image list), -1 for none.
int GetNodeImage(const QTreeWidgetItem *node);

// Check states, shown as the items' check boxes.
int GetNodeState(const QTreeWidgetItem *node);
void SetNodeState(QTreeWidgetItem *node, int state);
// Whether the tree shows check boxes (its nodes then always have a state).
bool HasCheckImages(const QTreeWidget *tree);
void SetCheckImages(QTreeWidget *tree, bool on);

void SetSubtreeState(QTreeWidgetItem *node, int state);
// The parent gets state when all its children have it, else mixed; unless
// onlyParent, the same goes on up the ancestors with mixed 3.
void UpdateParentState(QTreeWidgetItem *node, int state, int mixed, bool onlyParent);
// Every parent from its children, deepest first; a childless root that is
// partly ticked becomes ticked.
void RecalcTreeStates(QTreeWidget *tree);

QTreeWidgetItem *GetRootNode(QTreeWidgetItem *node);
// False for an unticked node; else whether the node has a parent and its root is partly ticked.
bool IsUnderPartlyCheckedRoot(QTreeWidgetItem *node);
// Neither the node nor an ancestor is ntInactive.
bool IsNodeActive(const QTreeWidgetItem *node);

// The tree's state as text (unticked nodes when it has check boxes, expanded
// nodes, then selected nodes: " pobject/type/tag/s", ".../e", ".../a"; a node
// without data source " pobject/type/s"...), kept in the tree's "HelpKeyword"
// property while it is rebuilt.
void SaveTreeState(QTreeWidget *tree);
// Expands the nodes saved as expanded; with restoreChecks sets the check
// states from the saved text (and recomputes the parents); in a multi-select
// tree appends the nodes saved as selected to selected. Clears the saved text.
void RestoreTreeState(QTreeWidget *tree, QList<QTreeWidgetItem *> *selected, bool restoreChecks);

// A rebuild keeps expansion, check states, the selection and the top node:
// BeginTreeRebuild saves them (and with clear empties the tree);
// EndTreeRebuild restores them. Rebuilds may nest one level.
void BeginTreeRebuild(QTreeWidget *tree, bool clear);
// Without a saved state: expandLevel < 0 expands all, else the nodes above that level.
void EndTreeRebuild(QTreeWidget *tree, int expandLevel, bool restoreChecks);
// The node to select after the next rebuild when no node is selected then
// (an added or moved object); used once.
void SetPendingTreeSelection(const TTreeData &data);

// The tree's expanded-node list (its "TreeList" setting), and its restore.
QString GetTreeList(QTreeWidget *tree);
void SetTreeList(QTreeWidget *tree, const QString &list);

// A new child of parent (a root without parent) in tree.
QTreeWidgetItem *AddTreeNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, TNodeTypes types,
                             DataSet *dataSource, int objectType, int pObject, int imageIndex);
// Renames an existing node and gives it new data.
QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *node, const QString &text, TNodeTypes types, DataSet *dataSource,
                             int objectType, int pObject, int imageIndex);

// The first node whose data has that object type loses its children; it is
// returned, or none when there is no such node.
QTreeWidgetItem *ClearTreeBranch(QTreeWidget *tree, int objectType);

// Draws the node again (after its data changed behind the tree's back); none does nothing.
void RepaintTreeNode(QTreeWidgetItem *node);
// Replaces the tree's nodes by those of a saved-node text: one line per node,
// its depth given by leading tabs, then its caption (UTF-8, lines ended by
// LF). A line more than one level deeper than the line before it is taken
// one level deeper.
void ReadTreeNodes(QTreeWidget *tree, const QByteArray &stream);
// Fills the tree with the fixed list of all rights: the hosted list
// (application 5) for the selector 144, else the main list. Each program of
// the list (a top-level node) is a group; nodes below keep no data.
void LoadRightsTree(QTreeWidget *tree, int listSelector);
