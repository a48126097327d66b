#pragma once
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// SQL conditions from the check states of an object tree, for a dataset's
// filter. f and g are column names given by the code (a non-identifier
// raises std::invalid_argument); values enter the text only as numbers.

// The tree's first root stands for rows without an object, the second for
// all objects, the nodes under it for single objects (g: the column of the
// object's kind). Empty: no restriction.
QString GetTreeChecksFilter(QTreeWidget *tree, const QString &f, const QString &g);
// The condition for one selected node; empty for none or a root.
QString GetTreeNodeFilter(QTreeWidgetItem *node, const QString &f, const QString &g);
