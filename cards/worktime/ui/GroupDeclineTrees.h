#pragma once
// The check trees of a group decline: built from the work-time card tree's
// branch of one kind, checked from the stored filter, and the filter
// written back from their checks.
#include "WorkTimeDeclineRules.h"

#include <array>

class DataSet;
class QTreeWidget;

// Fills `tree` with the kind's two roots (its none and all nodes) and copies
// below the all node of the nodes of cardTree that lie in the branch of
// `source` (object ids negated, as the tree-filter routine expects); then
// checks what the stored filter holds for the kind.
void BuildGroupDeclineTree(QTreeWidget *tree, QTreeWidget *cardTree, DataSet *source, const GroupFilterKind &kind,
                           const GroupFilterKindState &state, const QString &params);

// The filter of the kinds whose flag is set, joined by "and"; empty when
// none of them restricts anyone.
QString GroupDeclineFilter(const std::array<QTreeWidget *, 3> &trees, const std::array<bool, 3> &kindFlags);
