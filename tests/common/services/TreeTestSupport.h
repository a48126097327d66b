#pragma once
#include "TreeData.h"

#include <QTreeWidget>

// A node of the test trees: object id and kind, a check state, children.
struct NodeSpec
{
    QString text;
    int pObject;
    int objectType;
    int state;
    QList<NodeSpec> children;
};

inline QTreeWidgetItem *addNodes(QTreeWidget &tree, QTreeWidgetItem *parent, const NodeSpec &spec)
{
    QTreeWidgetItem *node = AddTreeNode(&tree, parent, spec.text, {}, nullptr, spec.objectType, spec.pObject, 0);
    SetNodeState(node, spec.state);
    for (const NodeSpec &child : spec.children)
        addNodes(tree, node, child);
    return node;
}

inline void buildTree(QTreeWidget &tree, const QList<NodeSpec> &roots)
{
    for (const NodeSpec &root : roots)
        addNodes(tree, nullptr, root);
}

// The first node with that text.
inline QTreeWidgetItem *node(QTreeWidget &tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
