#include "DataSetTableModel.h"

#include "DataSet.h"

namespace {

// While the model reads or announces rows, listeners that ask for more
// (views, testers) get nothing; the rows read meanwhile arrive in one step.
class Busy
{
public:
    explicit Busy(bool &flag) : m_flag(flag), m_saved(flag) { flag = true; }
    ~Busy() { m_flag = m_saved; }

private:
    bool &m_flag;
    bool m_saved;
};

} // namespace

DataSetTableModel::DataSetTableModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &DataSet::windowChanged, this, &DataSetTableModel::followDataSet);
    connect(dataSet, &DataSet::windowRecordMoved, this, &DataSetTableModel::followRecordMoved);
    m_link.setDataSet(dataSet);
    reset();
}

void DataSetTableModel::reset()
{
    beginResetModel();
    m_columns.clear();
    m_count = 0;
    m_insertRow = -1;
    if (m_dataSet && m_dataSet->isActive()) {
        for (Field *field : m_dataSet->fields())
            if (field->isVisible())
                m_columns << field;
        m_count = m_dataSet->windowCount();
        m_first = m_dataSet->windowStart();
    }
    const Busy busy(m_busy);
    endResetModel();
    followInsert();
}

// The new record's row leaves while the window rows follow the window, and
// comes back at its place when the dataset still inserts.
void DataSetTableModel::sync()
{
    dropInsertRow();
    syncWindow();
    followInsert();
}

void DataSetTableModel::followDataSet()
{
    if (!m_busy)
        sync();
}

// Follows the window: rows it dropped leave, rows it read arrive, each step
// announced before the model's own range changes.
void DataSetTableModel::syncWindow()
{
    if (!m_dataSet || !m_dataSet->isActive() || m_columns.isEmpty())
        return; // opening and closing reset the model through the link
    const int count = m_dataSet->windowCount();
    const qint64 first = m_dataSet->windowStart();
    const qint64 end = first + count;
    const qint64 shownEnd = m_first + m_count;
    if (m_count == 0 || count == 0 || first >= shownEnd || end <= m_first) {
        reset();
        return;
    }
    if (first > m_first) {
        const int dropped = int(first - m_first);
        beginRemoveRows({}, 0, dropped - 1);
        m_count -= dropped;
        m_first = first;
        endRemoveRows();
        emit rowsShiftedAtTop(-dropped);
    }
    if (end < m_first + m_count) {
        beginRemoveRows({}, int(end - m_first), m_count - 1);
        m_count = int(end - m_first);
        endRemoveRows();
    }
    if (first < m_first) {
        const int arrived = int(m_first - first);
        beginInsertRows({}, 0, arrived - 1);
        m_count += arrived;
        m_first = first;
        endInsertRows();
        emit rowsShiftedAtTop(arrived);
    }
    if (end > m_first + m_count) {
        beginInsertRows({}, m_count, int(end - m_first) - 1);
        m_count = int(end - m_first);
        endInsertRows();
    }
}

// A record posted: its row alone arrives, leaves or moves, so that views
// keep their other rows (and measure only this one). A new record's row
// moves to its place among the window's rows and stays current: taking it
// away in the middle of the post would move the view's current row, and
// the dataset with it.
void DataSetTableModel::followRecordMoved(int from, int to)
{
    if (!m_dataSet || !m_dataSet->isActive() || m_columns.isEmpty())
        return;
    const bool newRecordShown = from < 0 && m_insertRow >= 0;
    if (!newRecordShown)
        dropInsertRow();
    const int count = m_count + (from < 0 ? 1 : 0) - (to < 0 ? 1 : 0);
    if (m_dataSet->windowStart() != m_first || m_dataSet->windowCount() != count) {
        reset(); // the model was not in step with the window
        return;
    }
    // The model's own rows change between Qt's begin and end calls.
    const auto takeChange = [&] {
        m_count = count;
        m_insertRow = -1;
    };
    const int row = newRecordShown ? m_insertRow : from;
    if (row < 0) {
        if (to >= 0) {
            beginInsertRows({}, to, to);
            takeChange();
            endInsertRows();
        }
    } else if (to < 0) {
        beginRemoveRows({}, row, row);
        takeChange();
        endRemoveRows();
    } else if (row != to) {
        // Qt names the row before which the moved one lands, in the old order.
        beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
        takeChange();
        endMoveRows();
        emit dataChanged(index(to, 0), index(to, columnCount() - 1));
    } else {
        takeChange();
        emit dataChanged(index(to, 0), index(to, columnCount() - 1));
    }
}

bool DataSetTableModel::inserting() const
{
    return m_dataSet && m_dataSet->state() == DataSetState::Insert;
}

void DataSetTableModel::followInsert()
{
    if (inserting() == (m_insertRow >= 0))
        return;
    if (m_insertRow >= 0) {
        dropInsertRow();
        return;
    }
    // The dataset inserts before its active record; without one (an empty
    // dataset) the new record is the last row.
    const int active = activeRow();
    const int row = active >= 0 ? active : m_count;
    beginInsertRows({}, row, row);
    m_insertRow = row;
    endInsertRows();
}

void DataSetTableModel::dropInsertRow()
{
    if (m_insertRow < 0)
        return;
    beginRemoveRows({}, m_insertRow, m_insertRow);
    m_insertRow = -1;
    endRemoveRows();
}

bool DataSetTableModel::showsEditBuffer(int row) const
{
    if (m_insertRow >= 0)
        return row == m_insertRow;
    return m_dataSet && m_dataSet->state() == DataSetState::Edit && row == activeRow();
}

void DataSetTableModel::editedRecordChanged()
{
    const int row = activeRow();
    if (showsEditBuffer(row) && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count + (m_insertRow >= 0 ? 1 : 0);
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

Field *DataSetTableModel::fieldOf(int column) const
{
    return m_columns.value(column);
}

int DataSetTableModel::activeRow() const
{
    if (m_insertRow >= 0)
        return m_insertRow;
    if (!m_dataSet || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return -1;
    return windowRow(m_dataSet->recNo() - 1);
}

int DataSetTableModel::windowRow(int index) const
{
    // A model not yet in step with a replaced window shows no active row.
    if (index < 0 || index >= m_dataSet->windowCount() || m_count != m_dataSet->windowCount())
        return -1;
    const qint64 row = m_dataSet->windowStart() + index - m_first;
    if (row < 0 || row >= m_count)
        return -1;
    return m_insertRow >= 0 && row >= m_insertRow ? int(row) + 1 : int(row);
}

int DataSetTableModel::windowIndex(int row) const
{
    if (m_insertRow >= 0 && row >= m_insertRow) {
        if (row == m_insertRow)
            return -1;
        --row;
    }
    if (!m_dataSet || m_dataSet->windowCount() == 0)
        return -1;
    const qint64 index = m_first + row - m_dataSet->windowStart();
    return index >= 0 && index < m_dataSet->windowCount() ? int(index) : -1;
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    Field *field = fieldOf(index.column());
    if (!index.isValid() || !field)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(field->alignment() | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The record being edited or inserted shows what its fields hold now.
    if (showsEditBuffer(index.row()))
        return role == Qt::DisplayRole ? QVariant(field->displayText()) : field->value();
    const int record = windowIndex(index.row());
    if (record < 0)
        return {};
    const Record &values = m_dataSet->windowRecord(record);
    return role == Qt::DisplayRole ? QVariant(m_dataSet->textIn(*field, values)) : m_dataSet->valueIn(*field, values);
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && fieldOf(section))
        return fieldOf(section)->displayLabel();
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_busy && m_dataSet && m_dataSet->isActive() && !m_dataSet->lastIsReal();
}

void DataSetTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const Busy busy(m_busy);
    for (int i = 0; i < m_pageSize && m_dataSet->fetchForward(); ++i) {
    }
    sync();
}

bool DataSetTableModel::canFetchPrior() const
{
    return !m_busy && m_dataSet && m_dataSet->isActive() && !m_dataSet->firstIsReal();
}

void DataSetTableModel::fetchPrior()
{
    if (!canFetchPrior())
        return;
    const Busy busy(m_busy);
    for (int i = 0; i < m_pageSize && m_dataSet->fetchBackward(); ++i) {
    }
    sync();
}

void DataSetTableModel::showFirst()
{
    if (m_dataSet && m_dataSet->isActive())
        m_dataSet->windowToFirst();
}

void DataSetTableModel::showLast()
{
    if (m_dataSet && m_dataSet->isActive())
        m_dataSet->windowToLast();
}
