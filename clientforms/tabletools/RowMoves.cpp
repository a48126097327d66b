/*
 * Offers the current table's indexes as sort items and moves its current row by order number. A
 * sort item carries its index's field list in the tool tip, which is read back later as the order
 * to set, so that text must stay a plain field list. A move posts pending edits first, narrows the
 * rows to the tree node's group where it has one, finds the neighbour with the dataset's own
 * cursor, has RowOrder write the numbers and then re-reads the dataset.
 */
#include "RowMoves.h"

#include "TTT.h"

#include "AppState.h"
#include "DatasetRoutines.h"
#include "FTable.h"
#include "RowOrder.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QScopeGuard>
#include <QTreeWidget>

// ---- sort ----

void RowMoves::BuildSortItems()
{
    DataSet *data = m_tools.curDataSource();
    const QList<QAction *> &items = m_tools.ActionSortByItems;
    QList<IndexDef> indexes;
    const QString current = GetTableIndexes(indexes, data).toUpper();
    int number = 0;
    for (const IndexDef &index : indexes) {
        if (number >= items.size())
            break;
        try {
            QList<Field *> fields;
            const QString names = index.fields.join(QLatin1Char(';'));
            FillFieldList(fields, names, data);
            QStringList labels;
            for (Field *field : fields)
                if (!field->displayLabel().trimmed().isEmpty() && field->displayLabel() != field->fieldName())
                    labels << field->displayLabel().trimmed();
            // An index without a labelled field is skipped before number is raised, so it uses up
            // no item: of three indexes with the second unlabelled, the first and third take items
            // 0 and 1.
            if (labels.isEmpty())
                continue;
            QAction *item = items[number++];
            item->setText(labels.join(QStringLiteral(", ")));
            item->setToolTip(names);
            item->setChecked(names.toUpper() == current);
            item->setVisible(true);
            m_tools.ActionSortBy->setEnabled(true);
        } catch (const std::exception &) {
            // An index that cannot describe itself offers no item.
        }
    }
}

void RowMoves::ActionSortByExecute(QAction *item)
{
    auto *table = qobject_cast<TFTable *>(m_tools.curDataSource());
    // The item flipped its mark when triggered; the mark follows the order instead.
    const bool current = table && item->toolTip().toUpper() == table->indexFieldNames().toUpper();
    // Without a table, with this order already set or after a failed post, the order stays and the
    // mark is put back to match it.
    if (!table || current || !PostTable(table)) {
        item->setChecked(current);
        return;
    }
    for (QAction *other : m_tools.ActionSortByItems)
        other->setChecked(false);
    table->setIndexFieldNames(item->toolTip());
    OpenTable(table);
    item->setChecked(true);
    if (m_tools.curTreeView()) {
        if (table->beforeRefresh)
            table->beforeRefresh(*table);
        if (table->afterRefresh)
            table->afterRefresh(*table);
    }
}

// ---- move ----

void RowMoves::ActionMoveExecute(QAction *action)
{
    DataSet *data = m_tools.curDataSource();
    if (!data || !m_tools.FieldN || !PostTable(data))
        return;
    m_tools.closeFastSearch();
    QTreeWidget *tree = m_tools.curTreeView();
    if (tree && tree->currentItem() && !m_tools.treeChanging(tree->currentItem()))
        return;
    auto *table = qobject_cast<TFTable *>(data);
    if (!table)
        return;
    BeginWait();
    data->disableControls();
    BusyWait = true;
    const Bookmark moved = data->bookmark();
    bool ranged = false;
    // Runs on every way out from here, exceptions included. The range is cancelled only if it was
    // set, and before the cursor returns to the moved row.
    const auto restore = qScopeGuard([&] {
        if (ranged)
            CancelRange(data);
        data->gotoBookmark(moved);
        BusyWait = false;
        data->enableControls();
        EndWait();
    });
    QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
    if (node && GetTreeData(node).ObjectType > 0 && table->masterSource() && table->indexFieldCount() > 0) {
        // Only the rows of the node's group are ordered together.
        const int group = GetTreeData(node).ObjectType;
        // With group 5 the first index field is held to 5..5, so moveRow finds its first, last and
        // neighbouring rows within that group.
        SetRange(data, {group}, {group}, table->indexField(0)->fieldName());
        ranged = true;
        data->gotoBookmark(moved);
    }
    if (!moveRow(action))
        return;
    // RowOrder writes with its own statements, past the dataset, so the new numbers need a
    // re-read.
    data->refresh();
    if (tree) {
        Field *fieldID = m_tools.FieldID;
        SetPendingTreeSelection(
            {fieldID ? fieldID->asInteger() : 0, node ? GetTreeData(node).ObjectType : 0, data, {}});
        tree->setProperty("Tag", 1);
        tree->clearSelection();
        tree->setProperty("Tag", 0);
    }
}

// Finds the new number by the action and writes it; false when the row
// stays where it is (already first or last).
bool RowMoves::moveRow(QAction *action)
{
    // Tag 1 steps up, 2 steps down, 3 goes to the first row and 4 to the last. Key and number are
    // read before the cursor leaves the row; the caller's guard brings it back.
    DataSet *data = m_tools.curDataSource();
    Field *fieldN = m_tools.FieldN;
    RowOrder order(qobject_cast<TFTable *>(data), fieldN->fieldName());
    const Bookmark start = data->bookmark();
    const QVariantList movedKey = order.currentKey();
    const int oldNumber = fieldN->asInteger();
    const int tag = action->data().toInt();
    const bool up = tag == 1 || tag == 3;
    if (tag <= 2)
        up ? data->prior() : data->next();
    else
        up ? data->first() : data->last();
    if (data->compareBookmarks(start, data->bookmark()) == 0)
        return false; // no row before (after) it
    const int neighbourNumber = fieldN->asInteger();
    if (tag <= 2) {
        order.swap(movedKey, oldNumber, order.currentKey(), neighbourNumber);
    } else {
        // Going above a first number 1 gives 0, which becomes -1; going below a last number -1
        // gives 0, which becomes 1.
        int number = neighbourNumber + (up ? -1 : 1);
        if (number == 0)
            number += up ? -1 : 1; // 0 is never an order number
        order.renumber(movedKey, number);
    }
    return true;
}
