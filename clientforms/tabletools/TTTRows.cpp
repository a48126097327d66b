// Sort, move and the column defaults of the table tools.
#include "TTT.h"

#include "AppState.h"
#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "FTable.h"
#include "Reg.h"
#include "RowOrder.h"
#include "TDBGridEh.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QScopeGuard>
#include <QTreeWidget>

// ---- sort ----

void TTT::buildSortItems()
{
    QList<IndexDef> indexes;
    const QString current = GetTableIndexes(indexes, m_dataSource).toUpper();
    int number = 0;
    for (const IndexDef &index : indexes) {
        if (number >= ActionSortByItems.size())
            break;
        try {
            QList<Field *> fields;
            const QString names = index.fields.join(QLatin1Char(';'));
            FillFieldList(fields, names, m_dataSource);
            QStringList labels;
            for (Field *field : fields)
                if (!field->displayLabel().trimmed().isEmpty() && field->displayLabel() != field->fieldName())
                    labels << field->displayLabel().trimmed();
            if (labels.isEmpty())
                continue;
            QAction *item = ActionSortByItems[number++];
            item->setText(labels.join(QStringLiteral(", ")));
            item->setToolTip(names);
            item->setChecked(names.toUpper() == current);
            item->setVisible(true);
            ActionSortBy->setEnabled(true);
        } catch (const std::exception &) {
            // An index that cannot describe itself offers no item.
        }
    }
}

void TTT::ActionSortByExecute(QAction *item)
{
    auto *table = qobject_cast<TFTable *>(m_dataSource.data());
    // The item flipped its mark when triggered; the mark follows the order instead.
    const bool current = table && item->toolTip().toUpper() == table->indexFieldNames().toUpper();
    if (!table || current || !PostTable(table)) {
        item->setChecked(current);
        return;
    }
    for (QAction *other : ActionSortByItems)
        other->setChecked(false);
    table->setIndexFieldNames(item->toolTip());
    OpenTable(table);
    item->setChecked(true);
    if (m_tree) {
        if (table->beforeRefresh)
            table->beforeRefresh(*table);
        if (table->afterRefresh)
            table->afterRefresh(*table);
    }
}

// ---- move ----

void TTT::ActionMoveExecute(QAction *action)
{
    DataSet *data = m_dataSource;
    if (!data || !FieldN || !PostTable(data))
        return;
    closeFastSearch();
    if (m_tree && m_tree->currentItem() && !treeChanging(m_tree->currentItem()))
        return;
    auto *table = qobject_cast<TFTable *>(data);
    if (!table)
        return;
    BeginWait();
    data->disableControls();
    BusyWait = true;
    const Bookmark moved = data->bookmark();
    bool ranged = false;
    const auto restore = qScopeGuard([&] {
        if (ranged)
            CancelRange(data);
        data->gotoBookmark(moved);
        BusyWait = false;
        data->enableControls();
        EndWait();
    });
    QTreeWidgetItem *node = m_tree ? m_tree->currentItem() : nullptr;
    if (node && GetTreeData(node).ObjectType > 0 && table->masterSource() && table->indexFieldCount() > 0) {
        // Only the rows of the node's group are ordered together.
        const int group = GetTreeData(node).ObjectType;
        SetRange(data, {group}, {group}, table->indexField(0)->fieldName());
        ranged = true;
        data->gotoBookmark(moved);
    }
    if (!moveRow(action))
        return;
    data->refresh();
    if (m_tree) {
        SetPendingTreeSelection({FieldID ? FieldID->asInteger() : 0, node ? GetTreeData(node).ObjectType : 0, data, {}});
        m_tree->setProperty("Tag", 1);
        m_tree->clearSelection();
        m_tree->setProperty("Tag", 0);
    }
}

// Finds the new number by the action and writes it; false when the row
// stays where it is (already first or last).
bool TTT::moveRow(QAction *action)
{
    DataSet *data = m_dataSource;
    RowOrder order(qobject_cast<TFTable *>(data), FieldN->fieldName());
    const Bookmark start = data->bookmark();
    const QVariantList movedKey = order.currentKey();
    const int oldNumber = FieldN->asInteger();
    const int tag = action->data().toInt();
    const bool up = tag == 1 || tag == 3;
    if (tag <= 2)
        up ? data->prior() : data->next();
    else
        up ? data->first() : data->last();
    if (data->compareBookmarks(start, data->bookmark()) == 0)
        return false; // no row before (after) it
    const int neighbourNumber = FieldN->asInteger();
    if (tag <= 2) {
        order.swap(movedKey, oldNumber, order.currentKey(), neighbourNumber);
    } else {
        int number = neighbourNumber + (up ? -1 : 1);
        if (number == 0)
            number += up ? -1 : 1; // 0 is never an order number
        order.renumber(movedKey, number);
    }
    return true;
}

// ---- column dialog and defaults ----

QString TTT::GridKey(const TDBGridEh *grid)
{
    const QString key = MakePath(AppRegKey, grid->window()->objectName(), grid->objectName(), true, CurrentUserID);
    return key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
}

void TTT::ActionTablePropertyExecute()
{
    if (m_grid && ShowTableProperty)
        ShowTableProperty(m_grid);
}

void TTT::ActionDefaultWidthExecute()
{
    if (!m_grid)
        return;
    TReg reg;
    const QString key = GridKey(m_grid);
    if (reg.OpenKey(key, false) && reg.ValueExists(QStringLiteral("DefRowsHeight")))
        m_grid->setRowsHeight(reg.ReadInteger(QStringLiteral("DefRowsHeight")));
    for (TColumnEh *column : m_grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("DefWidth")) && reg.ReadInteger(QStringLiteral("DefWidth")) > 0)
            column->setWidth(reg.ReadInteger(QStringLiteral("DefWidth")));
}

void TTT::ActionDefaultColorExecute()
{
    if (!m_grid)
        return;
    for (TColumnEh *column : m_grid->columns()) {
        column->setColor(QColor());
        column->setTitleColor(QColor());
    }
}

void TTT::ActionDefaultFontExecute()
{
    if (!m_grid)
        return;
    for (TColumnEh *column : m_grid->columns())
        column->resetFonts();
}

void TTT::ActionDefaultTitleExecute()
{
    if (!m_grid)
        return;
    TReg reg;
    const QString key = GridKey(m_grid);
    for (TColumnEh *column : m_grid->columns())
        if (reg.OpenKey(key + QLatin1Char('\\') + column->fieldName(), false)
            && reg.ValueExists(QStringLiteral("TDefCaption")))
            column->setTitleCaption(reg.ReadString(QStringLiteral("TDefCaption")));
}
