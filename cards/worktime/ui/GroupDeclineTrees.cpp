/*
 * Turns a stored filter text into a checked tree and checked trees back into a filter. Building
 * copies one branch of the card tree below an "all" node, clears the checks, then checks each node
 * whose condition occurs in the text. Writing joins the conditions of the flagged kinds.
 */
#include "GroupDeclineTrees.h"

#include "CommonValues.h"
#include "TreeData.h"
#include "TreeFilters.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Whether the copy of a card-tree node is checked by the stored filter.
bool nodeChecked(const TTreeData &data, const GroupFilterKind &kind, const QString &params, bool firmNode)
{
    // Copies carry negated ids, so -7 becomes 7 again. The match is on exact text, and the closing
    // bracket keeps "=1)" from matching "=12)".
    const qint64 id = -qint64(data.PObject);
    if (kind.second.isEmpty() || firmNode)
        return params.contains(QStringLiteral("(%1=%2)").arg(kind.field).arg(id));
    // A department: its firm checked whole, or the department itself.
    const int firm = data.ObjectType;
    // For firm 2 and department 7 either "(field=2)" or "(field=2 and second=7)" checks the node.
    return params.contains(QStringLiteral("(%1=%2)").arg(kind.field).arg(firm))
           || params.contains(QStringLiteral("(%1=%2 and %3=%4)").arg(kind.field).arg(firm).arg(kind.second).arg(id));
}

} // namespace

void BuildGroupDeclineTree(QTreeWidget *tree, QTreeWidget *cardTree, DataSet *source, const GroupFilterKind &kind,
                           const GroupFilterKindState &state, const QString &params)
{
    BeginTreeRebuild(tree, true);
    SetCheckImages(tree, true);
    QTreeWidgetItem *none = AddTreeNode(tree, nullptr, kind.noneCaption, TNodeType::ntGroup, nullptr, 0, 0, -1);
    QTreeWidgetItem *all = AddTreeNode(tree, nullptr, kind.allCaption, TNodeType::ntGroup, nullptr, 0, 0, -1);
    QList<QTreeWidgetItem *> levels{all}; // the last copy made at each depth
    for (QTreeWidgetItemIterator it(cardTree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        const TTreeData data = GetTreeData(node);
        // A root without an object id is skipped, since the "all" node stands in for it.
        if (GetTreeData(GetRootNode(node)).DataSource != source || (!node->parent() && data.PObject == 0))
            continue;
        int depth = 0;
        for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
            ++depth;
        // Keeps levels[depth - 1] inside the list; a copied root, at depth 0, goes directly below
        // "all".
        depth = qBound(1, depth, int(levels.size()));
        QTreeWidgetItem *copy = AddTreeNode(tree, levels[depth - 1], node->text(0), data.Types, data.DataSource,
                                            data.ObjectType, -data.PObject, GetNodeImage(node));
        // Drops deeper levels: with [all, A, a1], a node B at depth 1 leaves [all, B].
        levels = levels.mid(0, depth);
        levels << copy;
    }
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        SetNodeState(*it, csUnchecked);
    if (state.set) {
        SetNodeState(none, state.none ? csChecked : csUnchecked);
        // Stops at the first node outside the "all" branch.
        for (QTreeWidgetItemIterator it(all); *it && (*it == all || GetRootNode(*it) == all); ++it) {
            const TTreeData data = GetTreeData(*it);
            const bool firmNode = data.DataSource == source;
            if (state.all || (data.PObject != 0 && nodeChecked(data, kind, params, firmNode)))
                SetNodeState(*it, csChecked);
        }
    }
    EndTreeRebuild(tree, 1, false);
    RecalcTreeStates(tree);
}

QString GroupDeclineFilter(const std::array<QTreeWidget *, 3> &trees, const std::array<bool, 3> &kindFlags)
{
    QString filter;
    // A kind whose flag is off adds nothing, even if its tree has checks.
    for (size_t i = 0; i < trees.size(); ++i)
        if (kindFlags[i]) {
            const GroupFilterKind &kind = GroupFilterKinds()[i];
            filter = AddListItem(filter, GetTreeChecksFilter(trees[i], kind.field, kind.second), QStringLiteral("and"),
                                 false);
        }
    return filter;
}
