/*
 * Fills the two filter trees from database rows and selects nodes in them. A rebuild runs between
 * BeginTreeRebuild and EndTreeRebuild, replaces the sections whose tables match the refreshed one,
 * and ends with RecalcTreeStates. Each node carries its source, an object type and an object
 * number; OwnerFilter, CardKeyFilter and SelectTreeObjects recognise nodes by these, so a change
 * to the numbering here must be matched there.
 */
#include "CardTrees.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FTable.h"
#include "TreeData.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr TNodeTypes sectionTypes = TNodeType::ntGroupList;
// The smallest int, written as a subtraction because the literal 2147483648 does not fit an int.
// It marks the anti-passback head, whose children already use 0 and -1.
constexpr int allObjects = -2147483647 - 1;

QTreeWidgetItem *addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, TNodeTypes types,
                         DataSet *source, int objectType, int pObject)
{
    QTreeWidgetItem *node = AddTreeNode(tree, parent, text, types, source, objectType, pObject, -1);
    // New nodes start ticked; a tree without check images gets no state.
    if (HasCheckImages(tree))
        SetNodeState(node, csChecked);
    return node;
}

// The section of that kind emptied, or a new one at the end.
QTreeWidgetItem *section(QTreeWidget *tree, int kind, const QString &caption, DataSet *source, int pObject = 0)
{
    // Reusing the head keeps the section's place among the others. The caption, source and pObject
    // arguments are used only for a new head.
    QTreeWidgetItem *node = ClearTreeBranch(tree, kind);
    return node ? node : addNode(tree, nullptr, caption, sectionTypes, source, kind, pObject);
}

void removeSection(QTreeWidget *tree, int kind)
{
    // Deleting an item also takes it out of its QTreeWidget. Without such a section nothing
    // happens.
    if (QTreeWidgetItem *node = ClearTreeBranch(tree, kind))
        delete node;
}

QString caption(const DataSet *table)
{
    return GetTableNameW(qAbs(table->tag()));
}

// Rows of a table as (ID, NAME) with the value of a parent column, read
// from the database: a detail dataset shows only its master's rows. The
// ID-0 rows of the dictionaries are no objects, and rows the table's filter
// hides (an operator's hidden firms) are none either.
struct Row
{
    int id;
    QString name;
    int parent;
};
QList<Row> rowsOf(DataSet *dataSet, const QString &parentField = {}, const QString &order = QStringLiteral("NAME"))
{
    QList<Row> rows;
    // A null dataset, one of another class and a closed table all give an empty list.
    auto *table = qobject_cast<TFTable *>(dataSet);
    if (!table || !table->isActive())
        return rows;
    // The constant 0 stands in for a missing parent column, so the reader below can count on three
    // columns.
    const QString parent = parentField.isEmpty() ? QStringLiteral("0") : parentField;
    // The table's own filter is bracketed so that an "or" inside it cannot get round ID>0.
    RunOneOff(table->database(),
              QStringLiteral("SELECT ID, NAME, %1 FROM %2 WHERE ID>0%3 ORDER BY %4")
                  .arg(parent, table->tableName(),
                       table->isFiltered() ? " AND (" + table->filter() + ')' : QString(), order),
              {}, [&rows](FBStatement &s) { rows.append({s.asInt(0), s.value(1).toString(), s.asInt(2)}); });
    return rows;
}

void fillSimple(QTreeWidget *tree, int kind, DataSet *source)
{
    QTreeWidgetItem *top = section(tree, kind, caption(source), source);
    for (const Row &row : rowsOf(source))
        addNode(tree, top, row.name, {}, source, kind, row.id);
}

void fillFirms(QTreeWidget *tree, const TOwnerTreeSources &s)
{
    QTreeWidgetItem *top = section(tree, tkFirms, caption(s.firms), s.firms);
    // Departments are read once and matched to each firm in memory, which saves a query per firm.
    const QList<Row> departments = rowsOf(s.departments, QStringLiteral("PFIRM"));
    for (const Row &firm : rowsOf(s.firms)) {
        QTreeWidgetItem *node = addNode(tree, top, firm.name, {}, s.firms, tkFirms, firm.id);
        // Nodes under a firm carry the firm's ID as object type instead of a section kind. Firm 3
        // with department 7 gives (tkFirms, 3), below it the head (3, 0), and below that (3, 7).
        QTreeWidgetItem *sub = addNode(tree, node, caption(s.departments), sectionTypes, s.departments, firm.id, 0);
        for (const Row &department : departments)
            if (department.parent == firm.id)
                addNode(tree, sub, department.name, {}, s.departments, firm.id, department.id);
    }
}

void fillFields(QTreeWidget *tree, const TOwnerTreeTables &t)
{
    QTreeWidgetItem *top = section(tree, tkFields, caption(t.fields), t.fields);
    const QList<Row> values = rowsOf(t.sources.fieldValues, QStringLiteral("PFIELD"), QStringLiteral("ID"));
    // Fields follow their N order and values their ID. OwnerFilter has no branch for the fields
    // table, so only the value nodes yield conditions, with the field's ID as their object type.
    for (const Row &field : rowsOf(t.fields, {}, QStringLiteral("N, ID"))) {
        QTreeWidgetItem *node = addNode(tree, top, field.name, {}, t.fields, tkFields, field.id);
        DataSet *valueSource = t.sources.fieldValues;
        QTreeWidgetItem *sub = addNode(tree, node, caption(valueSource), sectionTypes, valueSource, field.id, 0);
        for (const Row &value : values)
            if (value.parent == field.id)
                addNode(tree, sub, value.name, {}, valueSource, field.id, value.id);
    }
}

// A null refreshed table means that everything is rebuilt.
bool rebuilds(const DataSet *refreshed, std::initializer_list<const DataSet *> tables)
{
    return !refreshed || std::find(tables.begin(), tables.end(), refreshed) != tables.end();
}

} // namespace

void RebuildOwnerTree(QTreeWidget *tree, const TOwnerTreeTables &tables, const DataSet *refreshed)
{
    const TOwnerTreeSources &s = tables.sources;
    BeginTreeRebuild(tree, refreshed == nullptr);
    if (rebuilds(refreshed, {s.groups}))
        fillSimple(tree, tkGroups, s.groups);
    // Departments hang below their firms, so a change in either table rebuilds the whole section.
    if (rebuilds(refreshed, {s.firms, s.departments}))
        fillFirms(tree, s);
    if (rebuilds(refreshed, {s.posts}))
        fillSimple(tree, tkPosts, s.posts);
    if (rebuilds(refreshed, {tables.fields, s.fieldValues}))
        fillFields(tree, tables);
    EndTreeRebuild(tree, 0, true);
    RecalcTreeStates(tree);
}

void RebuildCardKeyTree(QTreeWidget *tree, const TCardKeyTreeSources &s, const DataSet *refreshed)
{
    BeginTreeRebuild(tree, refreshed == nullptr);
    if (rebuilds(refreshed, {s.cardTypes})) {
        // The names must be stored before the loop below, which reads them back through
        // GetCardTypeName rather than from the table.
        ForEachRecord(s.cardTypes, [](DataSet &d) {
            SetCardTypeName(d.fieldByName(QStringLiteral("ID"))->asInteger(),
                            d.fieldByName(QStringLiteral("NAME"))->asString());
        });
        QTreeWidgetItem *top = section(tree, tkCardTypes, caption(s.cardTypes), s.cardTypes);
        // Codes run from 0 to the first one without a name, so a gap in the names ends the list.
        for (int code = 0; !GetCardTypeName(code).isEmpty(); ++code)
            addNode(tree, top, GetCardTypeName(code), {}, s.cardTypes, tkCardTypes, code);
    }
    // The null test must come first: in a full rebuild rebuilds() is true for a null table too,
    // and isActive would then be called on it.
    const auto levels = [&](DataSet *table, int kind) {
        if (!table || !rebuilds(refreshed, {table}))
            return;
        if (table->isActive())
            fillSimple(tree, kind, table);
        else
            removeSection(tree, kind);
    };
    levels(s.accessLevels, tkAccessLevels);
    // The report generator's tree has no anti-passback section.
    if (s.accessZones && rebuilds(refreshed, {s.accessZones})) {
        if (s.accessZones->isActive()) {
            QTreeWidgetItem *top = section(tree, tkAntiPassback, QStringLiteral("КПВ"), s.accessZones, allObjects);
            // The answers are numbered 0 and -1, the values CardKeyFilter tests for.
            addNode(tree, top, GetNoYesW(false), {}, s.accessZones, tkAntiPassback, 0);
            addNode(tree, top, GetNoYesW(true), {}, s.accessZones, tkAntiPassback, -1);
        } else {
            removeSection(tree, tkAntiPassback);
        }
    }
    levels(s.guardLevels, tkGuardLevels);
    EndTreeRebuild(tree, 0, true);
    RecalcTreeStates(tree);
}

void SelectTreeObjects(QTreeWidget *tree, const QList<TNodeWanted> &wanted)
{
    QList<QTreeWidgetItem *> found;
    for (const TNodeWanted &want : wanted) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const TTreeData data = GetTreeData(*it);
            // With any set, a node counts if it has a parent, which admits the numbers 0 and -1
            // but keeps section heads out.
            const bool object = want.any ? (*it)->parent() != nullptr : data.PObject > 0;
            if (data.DataSource != want.source || !object || data.PObject != want.pObject)
                continue;
            // A node shows only when all its ancestors are expanded.
            bool visible = true;
            for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                visible = visible && up->isExpanded();
            if (visible)
                found << *it;
            break;
        }
    }
    // When nothing was found, the present selection is left alone.
    if (found.isEmpty())
        return;
    tree->clearSelection();
    for (QTreeWidgetItem *node : found)
        node->setSelected(true);
    // NoUpdate moves only the current item; a plain setCurrentItem could replace the multiple
    // selection just made.
    tree->setCurrentItem(found.first(), 0, QItemSelectionModel::NoUpdate);
}
