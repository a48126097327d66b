/*
 * Keeps object data, check states and view state on the items of a QTreeWidget. Node data and
 * image index are stored in item roles of column 0; the saved state, the busy mark and the
 * check-box flag are properties of the tree. A rebuild runs BeginTreeRebuild, then the filling of
 * the tree, then EndTreeRebuild. Nodes may be deleted in between, so they are found again by their
 * object data, not by pointer. The remembered nodes are shared by all trees, so the Begin and End
 * calls must pair up.
 */
#include "TreeData.h"

#include "CommonNames.h"
#include "CommonRights.h"
#include "DataSet.h"
#include "WaitCursor.h"

#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

constexpr int treeDataRole = Qt::UserRole + 1;
constexpr int imageRole = Qt::UserRole + 2;
const char stateProperty[] = "HelpKeyword";
const char busyProperty[] = "Tag";
const char checkImagesProperty[] = "CheckImages";

// The selection and top node remembered across a rebuild, and the ones of
// the rebuild around it.
struct TRememberedNodes
{
    std::optional<TTreeData> selected;
    std::optional<TTreeData> top;
};
TRememberedNodes remembered;
TRememberedNodes outerRemembered;
// Counts the rebuilds now open; EndTreeRebuild uses it to tell whether an outer rebuild still
// needs its remembered nodes.
int rebuildDepth = 0;

// Every node in tree order with its depth (0 for a root).
void forEachNode(QTreeWidget *tree, const std::function<void(QTreeWidgetItem *, int)> &visit)
{
    const std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *node, int depth) {
        // A node is visited before its children. RestoreTreeState depends on this order, because
        // it reads a root's new state while setting the nodes below it.
        visit(node, depth);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
}

QTreeWidgetItem *findNode(QTreeWidget *tree, const TTreeData &data)
{
    QTreeWidgetItem *found = nullptr;
    forEachNode(tree, [&](QTreeWidgetItem *node, int) {
        // The walk cannot be stopped early, so the test of found makes the first match in tree
        // order win when an object appears more than once.
        if (!found && HasTreeData(node) && GetTreeData(node).sameObject(data))
            found = node;
    });
    return found;
}

// " pobject/type/tag", or " pobject/type" for a node without data source.
QString nodeKey(const QTreeWidgetItem *node)
{
    const TTreeData data = GetTreeData(node);
    if (data.DataSource)
        return QStringLiteral(" %1/%2/%3").arg(data.PObject).arg(data.ObjectType).arg(data.DataSource->tag());
    return QStringLiteral(" %1/%2").arg(data.PObject).arg(data.ObjectType);
}

bool isSaved(const QString &text, const QTreeWidgetItem *node, QChar mark)
{
    // The blanks at both ends keep entries apart: " 12/3/7/e " is not found inside " 112/3/7/e ".
    // The closing blank is normally the opening one of the next entry, so callers add one blank
    // after the last entry.
    return text.contains(nodeKey(node) + QLatin1Char('/') + mark + QLatin1Char(' '));
}

QString expandedEntries(QTreeWidget *tree)
{
    QString text;
    forEachNode(tree, [&](QTreeWidgetItem *node, int) {
        if (node->isExpanded())
            text += nodeKey(node) + QStringLiteral("/e");
    });
    return text;
}

// The node must have at least one child. Children in states 2 and 2 give 2; 2 and 1 give 3.
int commonChildState(const QTreeWidgetItem *node)
{
    const int first = GetNodeState(node->child(0));
    for (int i = 1; i < node->childCount(); ++i)
        if (GetNodeState(node->child(i)) != first)
            return csPartly;
    return first;
}

void recalcNode(QTreeWidgetItem *node)
{
    // Children come first, since a node's own state is worked out from theirs.
    for (int i = 0; i < node->childCount(); ++i)
        recalcNode(node->child(i));
    if (node->childCount() > 0)
        SetNodeState(node, commonChildState(node));
    else if (!node->parent() && GetNodeState(node) == csPartly)
        SetNodeState(node, csChecked);
}

void setNodeData(QTreeWidgetItem *node, const QString &text, TNodeTypes types, DataSet *dataSource,
                 int objectType, int pObject, int imageIndex)
{
    node->setText(0, text);
    node->setData(0, imageRole, imageIndex);
    QFont font = node->font(0);
    font.setStrikeOut(types.testFlag(TNodeType::ntInactive));
    node->setFont(0, font);
    // The data must be stored before SetRowNodeEditable, which reads it back from the node to
    // decide.
    SetTreeData(node, {pObject, objectType, dataSource, types});
    SetRowNodeEditable(node);
}

} // namespace

TTreeData GetTreeData(const QTreeWidgetItem *node)
{
    return node ? node->data(0, treeDataRole).value<TTreeData>() : TTreeData();
}

void SetTreeData(QTreeWidgetItem *node, const TTreeData &data)
{
    node->setData(0, treeDataRole, QVariant::fromValue(data));
}

void SetRowNodeEditable(QTreeWidgetItem *node)
{
    const TTreeData data = GetTreeData(node);
    const bool row = data.DataSource && data.PObject > 0 && !(data.Types & TNodeType::ntGroup);
    // The flag is cleared as well as set, so a node reused for something other than a row stops
    // being editable.
    node->setFlags(node->flags().setFlag(Qt::ItemIsEditable, row));
}

bool HasTreeData(const QTreeWidgetItem *node)
{
    return node && node->data(0, treeDataRole).isValid();
}

int GetNodeImage(const QTreeWidgetItem *node)
{
    const QVariant image = node->data(0, imageRole);
    return image.isValid() ? image.toInt() : -1;
}

int GetNodeState(const QTreeWidgetItem *node)
{
    const QVariant state = node->data(0, Qt::CheckStateRole);
    if (!state.isValid())
        return csNone;
    switch (state.value<Qt::CheckState>()) {
    case Qt::Unchecked: return csUnchecked;
    case Qt::Checked: return csChecked;
    case Qt::PartiallyChecked: return csPartly;
    }
    return csNone;
}

void SetNodeState(QTreeWidgetItem *node, int state)
{
    switch (state) {
    case csUnchecked: node->setCheckState(0, Qt::Unchecked); break;
    case csChecked: node->setCheckState(0, Qt::Checked); break;
    case csPartly: node->setCheckState(0, Qt::PartiallyChecked); break;
    // An invalid value in the role takes the check box away, and GetNodeState reads it back as
    // csNone.
    default: node->setData(0, Qt::CheckStateRole, QVariant()); break;
    }
}

bool HasCheckImages(const QTreeWidget *tree)
{
    return tree->property(checkImagesProperty).toBool();
}

void SetCheckImages(QTreeWidget *tree, bool on)
{
    tree->setProperty(checkImagesProperty, on);
}

// The node itself keeps its state; its descendants at every depth get the new one.
void SetSubtreeState(QTreeWidgetItem *node, int state)
{
    for (int i = 0; i < node->childCount(); ++i) {
        SetNodeState(node->child(i), state);
        SetSubtreeState(node->child(i), state);
    }
}

// The node must already carry state when this is called, because it is compared along with its
// siblings; otherwise the parent ends up mixed.
void UpdateParentState(QTreeWidgetItem *node, int state, int mixed, bool onlyParent)
{
    for (QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent()) {
        bool all = true;
        for (int i = 0; i < parent->childCount() && all; ++i)
            all = GetNodeState(parent->child(i)) == state;
        SetNodeState(parent, all ? state : mixed);
        if (onlyParent)
            return;
        // Further up, the parent's new state is the one compared. Example: state 2 and mixed 1
        // with an unticked sibling gives the parent 1; the grandparent then gets 1 if all its
        // children are 1, else 3.
        state = GetNodeState(parent);
        mixed = csPartly;
    }
}

void RecalcTreeStates(QTreeWidget *tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        recalcNode(tree->topLevelItem(i));
}

QTreeWidgetItem *GetRootNode(QTreeWidgetItem *node)
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

bool IsUnderPartlyCheckedRoot(QTreeWidgetItem *node)
{
    // csNone is not csUnchecked, so a node without a check box goes on to the test of its root.
    if (!node || GetNodeState(node) == csUnchecked)
        return false;
    return node->parent() && GetNodeState(GetRootNode(node)) == csPartly;
}

bool IsNodeActive(const QTreeWidgetItem *node)
{
    for (; node; node = node->parent())
        if (GetTreeData(node).Types.testFlag(TNodeType::ntInactive))
            return false;
    return true;
}

void SaveTreeState(QTreeWidget *tree)
{
    // An empty tree has no state to keep: its first build expands by level.
    if (tree->topLevelItemCount() == 0) {
        tree->setProperty(stateProperty, QString());
        return;
    }
    const bool checks = HasCheckImages(tree);
    // The leading blank means that the saved text of a filled tree is never empty, even with
    // nothing expanded or selected. EndTreeRebuild takes an empty text as a sign that there was no
    // earlier state.
    QString text = QStringLiteral(" ");
    forEachNode(tree, [&](QTreeWidgetItem *node, int) {
        // Only unticked nodes are written down. A node that is new after the rebuild therefore has
        // no entry, and RestoreTreeState derives its state from its root.
        if (checks && GetNodeState(node) == csUnchecked)
            text += nodeKey(node) + QStringLiteral("/s");
        if (node->isExpanded())
            text += nodeKey(node) + QStringLiteral("/e");
    });
    for (QTreeWidgetItem *node : tree->selectedItems())
        text += nodeKey(node) + QStringLiteral("/a");
    tree->setProperty(stateProperty, text);
}

void RestoreTreeState(QTreeWidget *tree, QList<QTreeWidgetItem *> *selected, bool restoreChecks)
{
    // The added blank closes the last entry, which isSaved could not match without it.
    const QString text = tree->property(stateProperty).toString() + QLatin1Char(' ');
    const bool checks = HasCheckImages(tree);
    const bool multi = tree->selectionMode() == QAbstractItemView::MultiSelection
        || tree->selectionMode() == QAbstractItemView::ExtendedSelection;
    forEachNode(tree, [&](QTreeWidgetItem *node, int) {
        // Nodes are only expanded here; one that is already open stays open even without an entry.
        if (isSaved(text, node, QLatin1Char('e')))
            node->setExpanded(true);
        if (restoreChecks) {
            if (isSaved(text, node, QLatin1Char('s')))
                SetNodeState(node, csUnchecked);
            else if (!node->parent())
                SetNodeState(node, csPartly);
            else
                SetNodeState(node, GetNodeState(GetRootNode(node)) == csPartly ? csChecked : csUnchecked);
        } else if (checks && GetNodeState(node) == csNone) {
            // A node rebuilt without a state gets one here, since a tree with check boxes expects
            // a state on each node.
            SetNodeState(node, csUnchecked);
        }
        if (multi && selected && isSaved(text, node, QLatin1Char('a')))
            selected->append(node);
    });
    // This replaces the provisional state of the roots; a root without children goes from partly
    // ticked to ticked.
    if (restoreChecks)
        RecalcTreeStates(tree);
    tree->setProperty(stateProperty, QString());
}

void SetPendingTreeSelection(const TTreeData &data)
{
    remembered.selected = data;
}

void BeginTreeRebuild(QTreeWidget *tree, bool clear)
{
    // Paired with the EndWait at the end of EndTreeRebuild, as are the busy mark and the stopped
    // updates.
    BeginWait(false);
    tree->setProperty(busyProperty, 1);
    tree->setUpdatesEnabled(false);
    // Only a nested rebuild saves the current pair; the outermost one has nothing around it to
    // protect.
    if (rebuildDepth++ > 0)
        outerRemembered = remembered;
    // A selection left pending while no node is selected is kept.
    if (QTreeWidgetItem *current = tree->currentItem(); current && current->isSelected())
        remembered.selected = GetTreeData(current);
    // The item at the viewport's corner is the first one visible. In an empty tree the old value
    // is reset, so that a node from another rebuild is not scrolled to.
    if (QTreeWidgetItem *top = tree->itemAt(0, 0))
        remembered.top = GetTreeData(top);
    else
        remembered.top.reset();
    // The state has to be read before clear() deletes the nodes.
    SaveTreeState(tree);
    if (clear) {
        tree->clearSelection();
        tree->clear();
    }
}

void EndTreeRebuild(QTreeWidget *tree, int expandLevel, bool restoreChecks)
{
    // This must come before RestoreTreeState, which empties the saved text. With expandLevel 1
    // only the roots are expanded, with 0 none.
    if (tree->property(stateProperty).toString().isEmpty())
        forEachNode(tree, [&](QTreeWidgetItem *node, int depth) {
            if (expandLevel < 0 || depth < expandLevel)
                node->setExpanded(true);
        });
    QList<QTreeWidgetItem *> selection;
    RestoreTreeState(tree, &selection, restoreChecks && HasCheckImages(tree));
    QTreeWidgetItem *selected = remembered.selected ? findNode(tree, *remembered.selected) : nullptr;
    // The remembered node goes first, so it becomes the current one. It is left out when exactly
    // one saved node came back or when it is already in the list. In a single-select tree the list
    // is still empty here, so this node alone is selected.
    if (selected && selection.size() != 1 && !selection.contains(selected))
        selection.prepend(selected);
    QTreeWidgetItem *top = remembered.top ? findNode(tree, *remembered.top) : nullptr;
    if (!top)
        top = tree->topLevelItem(0);

    tree->clearSelection();
    // setCurrentItem can change the selection itself, so the nodes are marked as selected after
    // it.
    if (!selection.isEmpty())
        tree->setCurrentItem(selection.first());
    for (QTreeWidgetItem *node : selection)
        node->setSelected(true);
    if (top)
        tree->scrollToItem(top, QAbstractItemView::PositionAtTop);
    // The second scroll moves the view only as far as needed to show the selected node, so the old
    // top position is kept where possible.
    if (!selection.isEmpty())
        tree->scrollToItem(selection.first());

    tree->setUpdatesEnabled(true);
    tree->setProperty(busyProperty, 0);
    // An inner rebuild hands back the outer one's nodes. The outermost clears them, which is why a
    // pending selection works only once.
    remembered = --rebuildDepth > 0 ? outerRemembered : TRememberedNodes();
    EndWait(false, false);
}

QString GetTreeList(QTreeWidget *tree)
{
    return expandedEntries(tree);
}

void SetTreeList(QTreeWidget *tree, const QString &list)
{
    const QString text = list + QLatin1Char(' ');
    forEachNode(tree, [&](QTreeWidgetItem *node, int) {
        if (isSaved(text, node, QLatin1Char('e')))
            node->setExpanded(true);
    });
}

QTreeWidgetItem *AddTreeNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, TNodeTypes types,
                             DataSet *dataSource, int objectType, int pObject, int imageIndex)
{
    // The constructor inserts the item, which from then on belongs to its parent or to the tree.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    setNodeData(node, text, types, dataSource, objectType, pObject, imageIndex);
    return node;
}

QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *node, const QString &text, TNodeTypes types, DataSet *dataSource,
                             int objectType, int pObject, int imageIndex)
{
    setNodeData(node, text, types, dataSource, objectType, pObject, imageIndex);
    return node;
}

QTreeWidgetItem *ClearTreeBranch(QTreeWidget *tree, int objectType)
{
    QTreeWidgetItem *branch = nullptr;
    forEachNode(tree, [&](QTreeWidgetItem *node, int) {
        if (!branch && HasTreeData(node) && GetTreeData(node).ObjectType == objectType)
            branch = node;
    });
    // takeChildren detaches the nodes before they are deleted. Pointers to them, or to anything
    // below them, are invalid afterwards.
    if (branch)
        qDeleteAll(branch->takeChildren());
    return branch;
}

void RepaintTreeNode(QTreeWidgetItem *node)
{
    // An item that has not been put into a tree has no widget, so nothing is drawn for it either.
    if (QTreeWidget *tree = node ? node->treeWidget() : nullptr)
        tree->viewport()->update(tree->visualItemRect(node));
}

void ReadTreeNodes(QTreeWidget *tree, const QByteArray &stream)
{
    tree->clear();
    QList<QTreeWidgetItem *> path; // the last node read at each depth
    for (const QByteArray &line : stream.split('\n')) {
        if (line.isEmpty())
            continue;
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        // The path is cut to the nodes above the new line. With nodes at depths 0 and 1 in the
        // path, a line with one tab cuts it to one entry and becomes a second child of the root.
        path.resize(qMin(tabs, path.size()));
        const QString caption = QString::fromUtf8(line.mid(tabs));
        auto *node = path.isEmpty() ? new QTreeWidgetItem(tree, {caption}) : new QTreeWidgetItem(path.last(), {caption});
        path << node;
    }
}

void LoadRightsTree(QTreeWidget *tree, int listSelector)
{
    constexpr int hostedSelector = 144;
    const QByteArray list = GetRightList(listSelector == hostedSelector ? CommonAppKandrel : CommonAppMain);
    // An empty list leaves the tree's present nodes untouched.
    if (list.isEmpty())
        return;
    ReadTreeNodes(tree, list);
    TTreeData group;
    group.Types = TNodeType::ntGroup;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        SetTreeData(tree->topLevelItem(i), group);
}
