/*
 * Turns the ticks of an object tree into the text of an SQL condition. GetTreeChecksFilter looks
 * at the first two roots and walks the nodes below only when the second is partly ticked,
 * collecting a part for each ticked node that counts. GetTreeNodeFilter needs just one node, its
 * state and its parent's. Both check the column names first, because these enter the text as they
 * stand.
 */
#include "TreeFilters.h"

#include "CommonValues.h"
#include "TreeData.h"

#include <QRegularExpression>
#include <QTreeWidget>

#include <limits>
#include <stdexcept>

namespace {

// The child that stands for "no object" under a kind of objects.
constexpr int noObjectNode = std::numeric_limits<int>::min();

const QString &identifier(const QString &name)
{
    // One dot is allowed, for a table prefix: "T.OBJ" passes, "A.B.C" and "A B" raise the error.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!pattern.match(name).hasMatch())
        throw std::invalid_argument("not a column name: " + name.toStdString());
    return name;
}

QString noObject(const QString &f)
{
    return QStringLiteral("(%1=0 or(%1 is Null))").arg(f);
}

qint64 minus(int value)
{
    // Widening comes first because noObjectNode is the smallest int, whose negative does not fit
    // an int.
    return -qint64(value);
}

// The part of one ticked node below the "all objects" root, or empty.
QString checkedPart(QTreeWidgetItem *node, const QString &f, const QString &g)
{
    const TTreeData data = GetTreeData(node);
    // IDs in this tree are negated for the text, so PObject -5 gives (f=5).
    if (g.isEmpty() || node->childCount() > 0)
        return QStringLiteral("(%1=%2)").arg(f).arg(minus(data.PObject));
    QTreeWidgetItem *parent = node->parent();
    // A leaf counts only under a partly ticked parent; a fully ticked parent with a nonzero
    // PObject has already added a part for the whole kind.
    if (!parent || GetNodeState(parent) != csPartly)
        return {};
    const int kind = GetTreeData(parent).ObjectType;
    if (data.PObject == noObjectNode)
        return QStringLiteral("(%1=%2 and(%3=0 or(%3 is Null)))").arg(f).arg(kind).arg(g);
    // Under a parent of ObjectType 3, a leaf with PObject -12 gives (f=3 and g=12).
    if (kind != 0)
        return QStringLiteral("(%1=%2 and %3=%4)").arg(f).arg(kind).arg(g).arg(minus(data.PObject));
    return {};
}

void collectParts(QTreeWidgetItem *node, const QString &f, const QString &g, QString &filter)
{
    if (GetNodeState(node) == csChecked && GetTreeData(node).PObject != 0)
        filter = AddListItem(filter, checkedPart(node, f, g), QStringLiteral("or"), false);
    for (int i = 0; i < node->childCount(); ++i)
        collectParts(node->child(i), f, g, filter);
}

} // namespace

QString GetTreeChecksFilter(QTreeWidget *tree, const QString &f, const QString &g)
{
    identifier(f);
    if (!g.isEmpty())
        identifier(g);
    QTreeWidgetItem *none = tree->topLevelItem(0);
    QTreeWidgetItem *all = tree->topLevelItem(1);
    const bool noneChecked = none && GetNodeState(none) == csChecked;
    QString filter = noneChecked ? noObject(f) : QString();
    if (all && GetNodeState(all) == csChecked) {
        // With both roots ticked every row is wanted, so the filter stays empty instead of joining
        // the two conditions.
        filter = noneChecked ? QString() : QStringLiteral("(%1>0)").arg(f);
    } else if (all && GetNodeState(all) == csPartly) {
        for (int i = 0; i < all->childCount(); ++i)
            collectParts(all->child(i), f, g, filter);
        for (int i = 2; i < tree->topLevelItemCount(); ++i)
            collectParts(tree->topLevelItem(i), f, g, filter);
    }
    return filter.isEmpty() ? filter : QLatin1Char('(') + filter + QLatin1Char(')');
}

QString GetTreeNodeFilter(QTreeWidgetItem *node, const QString &f, const QString &g)
{
    identifier(f);
    if (!g.isEmpty())
        identifier(g);
    if (!node || !node->parent())
        return {};
    const TTreeData data = GetTreeData(node);
    const bool parentUnchecked = GetNodeState(node->parent()) == csUnchecked;
    const bool unchecked = GetNodeState(node) == csUnchecked;
    // The sign is dropped, so PObject -12 and 12 give the same condition.
    const qint64 object = qAbs(qint64(data.PObject));
    const qint64 kind = qAbs(qint64(data.ObjectType));
    if (g.isEmpty() || node->childCount() > 0) {
        if (parentUnchecked)
            return noObject(f);
        if (unchecked)
            return {};
        // Comparing with Null is not true in SQL, so g>=0 also leaves out rows where g is Null.
        return g.isEmpty() ? QStringLiteral("(%1=%2)").arg(f).arg(object)
                           : QStringLiteral("(%1=%2 and %3>=0)").arg(f).arg(object).arg(g);
    }
    if (parentUnchecked)
        return QStringLiteral("(%1=%2 and(%3=0 or(%3 is Null)))").arg(f).arg(kind).arg(g);
    if (unchecked)
        return {};
    return QStringLiteral("(%1=%2 and %3=%4)").arg(f).arg(kind).arg(g).arg(object);
}
