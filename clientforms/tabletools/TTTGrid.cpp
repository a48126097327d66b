// The status bar and the tree nodes of the table tools' current grid or tree.
#include "TTT.h"

#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TreeData.h"

#include <QAction>
#include <QScopeGuard>
#include <QTreeWidget>

// Shows the current dataset's row number and record count in the status bar, and ties tree nodes
// to dataset rows. treeChanging moves a node's dataset to the node's row and returns false when
// that row can't be found; treeChange makes that dataset the current data source and refreshes the
// editors and actions. The row number shown is also kept in curRecNo, while the count is read from
// curRecCount.
void TTT::updateStatusBar()
{
    if (!m_statusBar || !m_dataSource || !m_dataSource->isActive())
        return;
    if (m_statusBar->panelCount() > 3) {
        const int recNo = GetRecNo(m_dataSource);
        const auto *table = qobject_cast<const TFTable *>(m_dataSource.data());
        const bool filtered = table && table->isFiltered();
        QString text;
        if (recNo < 0) {
            // Under a filter with curRecCount 5, a recNo of 7 or 0 gets text 9300 and leaves
            // curRecNo as it was.
            text = QStringLiteral("-");
        } else if (filtered && (recNo > curRecCount || (curRecCount > 0 && recNo == 0))) {
            text = GetStr(9300);
        } else {
            // Without a filter, recNo 0 stands for the last row: with 5 records it shows 5.
            curRecNo = recNo == 0 ? curRecCount : recNo;
            text = QString::number(curRecNo);
        }
        m_statusBar->setPanelText(3, text);
    }
    if (m_statusBar->panelCount() > 4)
        m_statusBar->setPanelText(4, FormatStr(9301, {curRecCount}));
}

// ---- trees ----

// May the tree select this node? Positions the node's dataset on its row:
// PObject 0 the first row, above 0 the row with that ID, negative none.
bool TTT::treeChanging(QTreeWidgetItem *node)
{
    if (!node || (m_tree && m_tree->property("Tag").toInt() != 0))
        return true;
    const TTreeData nodeData = GetTreeData(node);
    DataSet *data = nodeData.DataSource;
    if (!data || !data->isActive())
        return true;
    data->disableControls();
    // Declared outside the try, so the controls are enabled again on every return, including the
    // one after a caught exception.
    const auto enable = qScopeGuard([data] { data->enableControls(); });
    try {
        auto *table = qobject_cast<TFTable *>(data);
        // The master moves first, to the row whose ID is ObjectType; the detail row is sought only
        // after that.
        if (nodeData.ObjectType > 0 && table && table->masterSource()) {
            if (!LocateRecord(table->masterSource(), QStringLiteral("ID"), nodeData.ObjectType))
                return false;
            Field *id = table->findField(QStringLiteral("ID"));
            if (table->masterFields().isEmpty() && nodeData.PObject != 0 && id && !IsAutoIncField(id)
                && !LocateByIndex(table, {nodeData.ObjectType, nodeData.PObject}))
                return false;
        }
        if (nodeData.PObject == 0)
            data->first();
        else if (nodeData.PObject > 0 && !LocateRecord(data, QStringLiteral("ID"), nodeData.PObject))
            return false;
        return true;
    } catch (const std::exception &error) {
        HandleException(error);
        return false;
    }
}

void TTT::treeChange(QTreeWidgetItem *node)
{
    DataSet *data = node ? GetTreeData(node).DataSource : nullptr;
    // Compared before setDataSource runs, because the result is needed again for the menu bar at
    // the end.
    const bool changed = data != m_dataSource;
    if (changed) {
        setDataSource(data);
        if (data)
            ResetRecordCount(data);
        ActionSortBy->setEnabled(false);
    }
    m_editors.Sync();
    EnableTableButtons();
    if (changed)
        tidyMenuBar();
}
