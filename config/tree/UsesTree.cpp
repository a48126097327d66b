/*
 * Builds a ticked tree of controllers and panels from the database and turns its ticks into a text
 * of panel ids and back. BuildUsesTree comes first, since ShowUses returns at once on an empty
 * tree; ShowUses then sets the ticks from a stored text, UsesText collects them, and StoreUses
 * puts the result into a row. The steps meet in the id and object type kept in the nodes, so they
 * need the same panel node type.
 */
#include "UsesTree.h"

#include "Clock.h"
#include "DataSet.h"
#include "FBStatement.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "TreeData.h"

#include <QHash>
#include <QTreeWidget>

namespace {

// Object types of the tree's other nodes.
constexpr int SystemNode = -5, GroupNode = -3, ControllerNode = -4;

QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int pObject, int type, TNodeTypes types,
                         int image)
{
    auto *node = new QTreeWidgetItem(parent, {text});
    SetTreeData(node, {pObject, type, nullptr, types});
    SetNodeState(node, csChecked);
    if (image >= 0)
        node->setIcon(0, QIcon(ImageListApp().image(image)));
    return node;
}

} // namespace

void BuildUsesTree(QTreeWidget *tree, FBDatabase &database, const QString &systemName, const TUsesTreeKinds &kinds)
{
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {systemName});
    SetTreeData(root, {0, SystemNode, nullptr, TNodeType::ntGroup});
    SetNodeState(root, csChecked);
    QHash<QString, QTreeWidgetItem *> groups;
    const FBRows controllers = FBQueryRows(&database, QStringLiteral("SELECT ID, NAME, CTYPE FROM CONTROLS ORDER BY ID"),
                                           {}, FBTransaction::readParams());
    for (const QVariantList &c : controllers.rows) {
        if (!kinds.controllerKinds.contains(c[2].toInt()))
            continue;
        const int id = c[0].toInt();
        QString name = c[1].toString();
        QTreeWidgetItem *parent = root;
        // Only the first bar splits: "North|Gate 1" goes into folder "North" as "Gate 1", while
        // "A|B|C" goes into "A" as "B|C".
        if (const int bar = name.indexOf(QLatin1Char('|')); bar >= 0) {
            const QString group = name.left(bar);
            // A folder has no row of its own, so it takes the negated id of the first controller
            // that names it; later controllers find it by its text.
            if (!groups.contains(group))
                groups[group] = addNode(root, group, -id, GroupNode, TNodeType::ntGroup, -1);
            parent = groups[group];
            name = name.mid(bar + 1);
        }
        QTreeWidgetItem *controller = addNode(parent, name, id, ControllerNode, TNodeType::ntGroupList,
                                              GetDeviceImageIndex(-4, c[2].toInt()));
        // The model list is pasted in because one parameter cannot stand for a list; it must hold
        // at least one number, or the IN clause is a syntax error. A null PAR3 counts as 0 and
        // passes.
        const FBRows panels = FBQueryRows(
            &database,
            QStringLiteral("SELECT ID, NAME, PTYPE FROM PANELS WHERE PCONTROLLER = ? AND COALESCE(PAR3, 0) < 1 "
                           "AND PTYPE IN (%1) ORDER BY ADDR, ID").arg(kinds.panelModels),
            {id}, FBTransaction::readParams());
        for (const QVariantList &p : panels.rows)
            addNode(controller, p[1].toString(), p[0].toInt(), kinds.panelNodeType, {},
                    GetDeviceImageIndex(0, p[2].toInt()));
    }
    tree->expandAll();
}

void ShowUses(QTreeWidget *tree, const QString &uses, int panelNodeType)
{
    if (tree->topLevelItemCount() == 0)
        return;
    SetNodeState(tree->topLevelItem(0), csPartly);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        // The blanks on both sides keep ids whole: in " 12 15 " panel 15 is found, but panel 5 is
        // not, as " 5 " does not occur.
        if (data.ObjectType == panelNodeType)
            SetNodeState(*it, uses.contains(QStringLiteral(" %1 ").arg(data.PObject)) ? csUnchecked : csChecked);
    }
    RecalcTreeStates(tree);
}

QString UsesText(QTreeWidget *tree, int panelNodeType)
{
    QString text = QStringLiteral(" ");
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (GetTreeData(*it).ObjectType == panelNodeType && GetNodeState(*it) == csUnchecked)
            text += QString::number(GetTreeData(*it).PObject) + QLatin1Char(' ');
    // A lone blank means no panel was unticked; the null string returned then becomes a database
    // null in StoreUses.
    return text == QLatin1String(" ") ? QString() : text;
}

void StoreUses(DataSet &row, const QString &column, const QString &text)
{
    row.fieldByName(column)->setValue(text.isEmpty() ? QVariant() : QVariant(text));
    row.fieldByName(QLatin1Char('D') + column)->setValue(Now());
}
