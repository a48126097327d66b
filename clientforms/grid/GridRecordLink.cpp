#include "GridRecordLink.h"

#include "DataSetTableModel.h"
#include "FCustomDataSet.h"
#include "TDBGridEh.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

GridRecordLink::GridRecordLink(TDBGridEh *grid) : QObject(grid), m_grid(grid)
{
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridRecordLink::rowSelected);
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &GridRecordLink::followDataSource);
    connect(grid->model(), &QAbstractItemModel::rowsInserted, this, &GridRecordLink::showActiveRecord);
    // A row leaving (a cancelled new record) moves the grid's current cell
    // by itself; the dataset stays where it is and the grid follows it.
    connect(grid->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_rowsLeaving = true; });
    connect(grid->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        m_rowsLeaving = false;
        showActiveRecord();
    });
    grid->installEventFilter(this);
    followDataSource();
}

bool GridRecordLink::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_grid && !m_grid->currentIndex().isValid())
        showActiveRecord();
    return QObject::eventFilter(watched, event);
}

GridRecordLink::~GridRecordLink()
{
    setDataSet(nullptr);
}

GridRecordLink *GridRecordLink::of(TDBGridEh *grid)
{
    if (auto *link = grid->findChild<GridRecordLink *>(QString(), Qt::FindDirectChildrenOnly))
        return link;
    return new GridRecordLink(grid);
}

// The grid may have been given another dataset since.
void GridRecordLink::followDataSource()
{
    if (m_grid && dataSet() != m_grid->dataSource())
        setDataSet(m_grid->dataSource());
    showActiveRecord();
}

void GridRecordLink::showActiveRecord()
{
    DataSet *data = m_grid ? m_grid->dataSource() : nullptr;
    if (m_syncing || !data || !data->isActive())
        return;
    QAbstractItemModel *model = m_grid->model();
    const int row = m_grid->dataModel()->activeRow();
    if (row < 0 || row >= model->rowCount())
        return;
    const QScopedValueRollback syncing(m_syncing, true);
    if (m_grid->currentIndex().isValid())
        m_column = m_grid->currentIndex().column();
    if (m_grid->currentIndex().row() != row)
        m_grid->setCurrentIndex(model->index(row, columnToSelect()));
}

// The user's last column, or the first one shown when that one is hidden
// (a grid of declared columns hides the dataset's other fields): a current
// cell in a hidden column is moved by the view itself, and the dataset with it.
int GridRecordLink::columnToSelect() const
{
    const QHeaderView *header = m_grid->horizontalHeader();
    const int columns = m_grid->model()->columnCount();
    if (m_column < columns && !header->isSectionHidden(m_column))
        return m_column;
    for (int visual = 0; visual < columns; ++visual)
        if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical))
            return logical;
    return qMin(m_column, columns - 1);
}

void GridRecordLink::rowSelected(const QModelIndex &current, const QModelIndex &previous)
{
    if (current.isValid())
        m_column = current.column();
    DataSet *data = m_grid ? m_grid->dataSource() : nullptr;
    if (m_syncing || m_rowsLeaving || !data || !data->isActive() || !current.isValid()
        || current.row() == previous.row())
        return;
    // The new record's row is the active record already.
    const int index = m_grid->dataModel()->windowIndex(current.row());
    const int distance = index - (data->recNo() - 1);
    if (index < 0 || distance == 0)
        return;
    try {
        const QScopedValueRollback syncing(m_syncing, true);
        data->moveBy(distance);
    } catch (const std::exception &error) {
        // The dataset stays where it was (its pending row could not be
        // posted); the grid shows that row again.
        showActiveRecord();
        if (onMoveFailed)
            onMoveFailed(error);
        return;
    }
    showActiveRecord();
}
