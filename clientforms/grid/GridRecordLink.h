#pragma once
#include "DataLink.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

class QModelIndex;
class TDBGridEh;

// Keeps a grid's current row and its dataset's active record together: a
// row the user selects becomes the active record (pending edits are posted
// by the dataset on the way), and a record the code makes active becomes
// the selected row; a record being inserted is its own row. A move the dataset refuses (a failed post) leaves the
// selection on the active record. Lives as a child of the grid.
class GridRecordLink : public QObject, private DataLink
{
    Q_OBJECT
public:
    explicit GridRecordLink(TDBGridEh *grid);
    ~GridRecordLink() override;

    // The link of a grid, made on first use.
    static GridRecordLink *of(TDBGridEh *grid);

    // Selects the row of the active record (keeping the selected column).
    void showActiveRecord();

    std::function<void(const std::exception &)> onMoveFailed;

protected:
    // A grid that gets the focus without a current cell (its rows were read
    // again, and its focused cell editor went with them) shows the active
    // record rather than selecting its first row, which would move the
    // dataset there.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activeChanged() override { showActiveRecord(); }
    void dataSetChanged() override { showActiveRecord(); }
    void dataSetScrolled() override { showActiveRecord(); }
    void rowSelected(const QModelIndex &current, const QModelIndex &previous);
    void followDataSource();
    int columnToSelect() const;

    QPointer<TDBGridEh> m_grid;
    bool m_syncing = false;
    bool m_rowsLeaving = false; // the grid moves its current cell off leaving rows itself
    // The column last selected: a re-read of the rows clears the grid's
    // current cell, and the row shown again keeps the user's column.
    int m_column = 0;
};
