/*
 * Keeps a grid's current row and its dataset's active record in step, in both directions. A row
 * chosen in the grid moves the dataset by the difference, and model resets, inserted rows or focus
 * put the grid back on the active record. The m_syncing flag stops one direction from setting off
 * the other.
 */
#include "GridRecordLink.h"

#include "FCustomDataSet.h"
#include "TDBGridEh.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

GridRecordLink::GridRecordLink(TDBGridEh *grid) : QObject(grid), m_grid(grid)
{
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridRecordLink::rowSelected);
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &GridRecordLink::followDataSource);
    connect(grid->model(), &QAbstractItemModel::rowsInserted, this, &GridRecordLink::showActiveRecord);
    grid->installEventFilter(this);
    followDataSource();
}

bool GridRecordLink::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the grid handles the focus, so the active record is chosen before the
    // view could pick a cell itself. The event is still passed on.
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
    // The link is a direct child of its grid, which makes it findable here, limits it to one per
    // grid and ties its lifetime to the grid.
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

// The model's rows are the dataset's window, so the active record's place
// in the window is its row.
void GridRecordLink::showActiveRecord()
{
    TFCustomDataSet *data = m_grid ? m_grid->dataSource() : nullptr;
    if (m_syncing || !data || !data->isActive() || data->isEmpty())
        return;
    QAbstractItemModel *model = m_grid->model();
    const int row = data->recNo() - 1;
    // While the model and the dataset's window differ in size, a row number would not mean the
    // same record in both, so nothing is selected.
    if (row < 0 || row >= model->rowCount() || model->rowCount() != data->windowCount())
        return;
    // setCurrentIndex() triggers rowSelected(), which would otherwise move the dataset in
    // response.
    const QScopedValueRollback syncing(m_syncing, true);
    if (m_grid->currentIndex().isValid())
        m_column = m_grid->currentIndex().column();
    if (m_grid->currentIndex().row() != row)
        m_grid->setCurrentIndex(model->index(row, qMin(m_column, model->columnCount() - 1)));
}

void GridRecordLink::rowSelected(const QModelIndex &current, const QModelIndex &previous)
{
    if (current.isValid())
        m_column = current.column();
    TFCustomDataSet *data = m_grid ? m_grid->dataSource() : nullptr;
    if (m_syncing || !data || !data->isActive() || !current.isValid() || current.row() == previous.row())
        return;
    // recNo() counts from 1 and rows from 0: with record 3 active, choosing row 5 gives 5 - 2, a
    // move of 3.
    const int distance = current.row() - (data->recNo() - 1);
    if (distance == 0)
        return;
    try {
        // The guard ends with the try block, also when moveBy() throws, so the showActiveRecord()
        // calls below are not blocked by it.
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
