#include "DataSetTableModel.h"

#include "FCustomDataSet.h"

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

DataSetTableModel::DataSetTableModel(TFCustomDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TFCustomDataSet::windowChanged, this, [this] {
        if (!m_busy)
            sync();
    });
    m_link.setDataSet(dataSet);
    reset();
}

void DataSetTableModel::reset()
{
    beginResetModel();
    m_columns.clear();
    m_count = 0;
    if (m_dataSet && m_dataSet->isActive()) {
        for (Field *field : m_dataSet->fields())
            if (field->isVisible())
                m_columns << field;
        m_count = m_dataSet->windowCount();
        m_first = m_count > 0 ? m_dataSet->windowRecord(0).position : 0;
    }
    const Busy busy(m_busy);
    endResetModel();
}

// Follows the window: rows it dropped leave, rows it read arrive, each step
// announced before the model's own range changes.
void DataSetTableModel::sync()
{
    if (!m_dataSet || !m_dataSet->isActive() || m_columns.isEmpty())
        return; // opening and closing reset the model through the link
    const int count = m_dataSet->windowCount();
    const qint64 first = count > 0 ? m_dataSet->windowRecord(0).position : 0;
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

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

Field *DataSetTableModel::fieldOf(int column) const
{
    return m_columns.value(column);
}

int DataSetTableModel::windowIndex(int row) const
{
    if (!m_dataSet || m_dataSet->windowCount() == 0)
        return -1;
    const qint64 index = m_first + row - m_dataSet->windowRecord(0).position;
    return index >= 0 && index < m_dataSet->windowCount() ? int(index) : -1;
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    const int record = windowIndex(index.row());
    Field *field = fieldOf(index.column());
    if (!index.isValid() || record < 0 || !field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->textIn(*field, m_dataSet->windowRecord(record));
    case Qt::EditRole:
        return m_dataSet->valueIn(*field, m_dataSet->windowRecord(record));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(field->alignment() | Qt::AlignVCenter);
    default:
        return {};
    }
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
