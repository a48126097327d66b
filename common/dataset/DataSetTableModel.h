#pragma once
#include "DataLink.h"

#include <QAbstractTableModel>
#include <QPointer>

class Field;
class DataSet;

// A table model over a dataset's window of records: one row per record the
// window holds, one column per visible field. Rows appear as the window
// moves: scrolling to the bottom fetches the next records (fetchMore, which
// views call by themselves), scrolling to the top the prior ones
// (fetchPrior, which the grid calls when its scroll bar reaches the top),
// and rows the window drops leave the model. So a view scrolls through
// millions of rows holding at most BufferChunks of them. While the dataset
// inserts, its new record shows as a row of its own at the dataset's
// position (before the active record); a cancel drops it, a post leaves the
// record where the dataset reads it (a dataset that tells which record a
// post moved has that row alone arrive or move). The row being edited or inserted shows
// the values its fields hold, the others their stored values. Links QtCore
// only.
class DataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetTableModel(DataSet *dataSet, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Records read per step at either end.
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows) { m_pageSize = qMax(1, rows); }
    // The window does not start at the first row of the result.
    bool canFetchPrior() const;

    Field *fieldOf(int column) const;
    // The row of the dataset's active record (the new one while inserting);
    // -1 when the model does not show it.
    int activeRow() const;
    // The window index of a row's record; -1 for the new record's row.
    int windowIndex(int row) const;

signals:
    // Rows arrived (positive) or left (negative) above the first row, so
    // that a view can keep its scroll position on the same records.
    void rowsShiftedAtTop(int rows);

public slots:
    // Reads up to a page of records before the first row.
    void fetchPrior();
    void showFirst();
    void showLast();

private:
    // Resets the model when the dataset opens or closes.
    class ActiveLink : public DataLink
    {
    public:
        explicit ActiveLink(DataSetTableModel *model) : m_model(model) {}
    protected:
        void activeChanged() override { m_model->reset(); }
        // Heard also when a dataset's controls come back on after changes
        // they were kept from (a row posted while they were disabled).
        void dataSetChanged() override { m_model->followDataSet(); }
        void editingChanged() override { m_model->followInsert(); }
        void recordChanged(Field *) override { m_model->editedRecordChanged(); }
    private:
        DataSetTableModel *m_model;
    };

    void sync();
    void followDataSet();
    void followRecordMoved(int from, int to);
    void reset();
    void syncWindow();
    // Shows or drops the new record's row as the dataset's state says.
    void followInsert();
    void dropInsertRow();
    void editedRecordChanged();
    bool showsEditBuffer(int row) const;
    bool inserting() const;
    int windowRow(int index) const;

    ActiveLink m_link{this};
    QPointer<DataSet> m_dataSet;
    QList<Field *> m_columns;
    qint64 m_first = 0; // position of row 0
    int m_count = 0;      // rows of window records
    int m_insertRow = -1; // the new record's row while the dataset inserts
    int m_pageSize = 50;
    bool m_busy = false;
};
