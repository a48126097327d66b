/*
 * Keeps a table's rows in memory under row ids that grow with each insert, and beside them a list
 * of the ids that show, in the order of the current index. The DataSet base drives it:
 * internalFirst and internalLast put the cursor outside the rows, getRecord steps it, and
 * internalPost and internalDelete change the rows. A change of index or filter rebuilds the whole
 * list, while a post moves one row within it. The table model at the end reads the same list and
 * resets itself at rowsChanged.
 */
#include "ClientDataSet.h"

#include <QScopedValueRollback>

#include <algorithm>

TClientDataSet::TClientDataSet(QObject *parent) : DataSet(parent) {}

void TClientDataSet::createDataSet()
{
    close();
    m_rows.clear();
    open();
}

void TClientDataSet::internalOpen()
{
    QList<FieldDef> defs;
    for (Field *field : fields())
        if (!field->isCalculated())
            defs << FieldDef{field->fieldName(), field->dataType(), field->size()};
    bindFields(defs);
    setFilter(m_filterText);
    rebuildView();
    m_cursor = -1;
}

void TClientDataSet::internalClose()
{
    m_rows.clear();
    m_view.clear();
    m_cursor = -1;
    emit rowsChanged();
}

void TClientDataSet::emptyDataSet()
{
    checkActive();
    // A pending edit is dropped, not posted: its row would be removed anyway.
    cancel();
    m_rows.clear();
    rebuildView();
    m_cursor = -1;
    resync();
}

int TClientDataSet::recNo() const
{
    return isActive() && m_cursor >= 0 && m_cursor < recordCount() ? m_cursor + 1 : 0;
}

void TClientDataSet::appendRecord(const QVariantList &values)
{
    append();
    try {
        // Written straight to the edit buffer, past setFieldValue: read-only fields can be filled
        // too, and the calculated ones are worked out once afterwards, not after each value.
        // Surplus values are ignored; fields without a value keep what append() gave them.
        QVariantList &row = editRecord().values;
        for (qsizetype i = 0; i < values.size() && i < row.size(); ++i)
            row[i] = values[i];
        calculateFields(editRecord());
        post();
    } catch (...) {
        // Back to browse, so that a refused row does not stay behind as a pending insert.
        cancel();
        throw;
    }
}

void TClientDataSet::addIndex(const ClientIndexDef &index)
{
    m_indexes << index;
}

void TClientDataSet::setIndexName(const QString &name)
{
    if (!name.isEmpty() && std::none_of(m_indexes.begin(), m_indexes.end(),
                                        [&](const ClientIndexDef &i) { return i.name == name; }))
        throw EDataSetError(QStringLiteral("Index '%1' not found").arg(name));
    m_indexName = name;
    if (!isActive())
        return;
    checkBrowseMode();
    // Taken after checkBrowseMode, which may post and so change the active record.
    const Bookmark here = bookmark();
    rebuildView();
    m_cursor = here.isValid() ? viewIndexOf(here.position) : -1;
    resync();
}

TClientDataSet::SortKey TClientDataSet::keyOf(const QString &indexName) const
{
    // Fields "A;B" with descFields "b" give A ascending and B descending. A name that matches no
    // index leaves the columns empty, and the rows then stay in insertion order.
    SortKey key;
    for (const ClientIndexDef &index : m_indexes) {
        if (index.name != indexName)
            continue;
        const QStringList desc = index.descFields.split(';', Qt::SkipEmptyParts);
        for (const QString &name : index.fields.split(';', Qt::SkipEmptyParts)) {
            key.columns << fieldByName(name)->fieldNo();
            key.descending << (index.descFields == QLatin1String("*") || desc.contains(name, Qt::CaseInsensitive));
        }
        key.unique = index.unique;
    }
    return key;
}

bool TClientDataSet::rowLess(const QVariantList &a, const QVariantList &b, const SortKey &key) const
{
    for (qsizetype i = 0; i < key.columns.size(); ++i) {
        const QVariant &x = a[key.columns[i]];
        const QVariant &y = b[key.columns[i]];
        int order = 0;
        // For a null against a 5 the order is 0 - 1 = -1, so the null comes first; in a descending
        // column the final test flips and it comes last. Two nulls give 0, and the next column
        // decides.
        if (x.isNull() || y.isNull())
            order = int(!x.isNull()) - int(!y.isNull()); // nulls first
        else {
            const QPartialOrdering o = QVariant::compare(x, y);
            order = o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
        }
        if (order != 0)
            return key.descending[i] ? order > 0 : order < 0;
    }
    return false;
}

bool TClientDataSet::sameKey(const QVariantList &a, const QVariantList &b, const SortKey &key) const
{
    // Two null keys are equal by this test, so they collide in a unique index.
    return !rowLess(a, b, key) && !rowLess(b, a, key);
}

bool TClientDataSet::visible(const Record &record)
{
    if (!m_filtered)
        return true;
    if (!m_filter.matches(record.values))
        return false;
    return !onFilterRecord || onFilterRecord(*this, record);
}

void TClientDataSet::rebuildView()
{
    // The new window starts past the last number of the one it replaces: start 4 with 3 rows ends
    // at 6, and the next start is 4 + 3 + 1 = 8.
    m_viewStart += qint64(m_view.size()) + 1;
    m_view.clear();
    for (const auto &[id, record] : m_rows)
        if (visible(record))
            m_view.push_back(id);
    const SortKey key = keyOf(m_indexName);
    // The list was filled in id order and the stable sort keeps rows of equal key that way;
    // placeInView counts on this order.
    if (!key.columns.isEmpty())
        std::stable_sort(m_view.begin(), m_view.end(), [&](qint64 a, qint64 b) {
            return rowLess(m_rows.at(a).values, m_rows.at(b).values, key);
        });
    emit rowsChanged();
    emit windowChanged();
}

int TClientDataSet::viewIndexOf(qint64 id) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), id);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

void TClientDataSet::setFilter(const QString &text)
{
    m_filterText = text;
    if (!isActive())
        return;
    FilterSyntax syntax;
    syntax.field = [this](const QString &name) {
        const Field *field = findField(name);
        // Calculated fields get -1: the filter is matched against Record::values, and their
        // numbers index another list.
        return field && !field->isCalculated() ? field->fieldNo() : -1;
    };
    m_filter = FilterExpression(text, syntax);
    if (m_filtered)
        setFiltered(true);
}

void TClientDataSet::setFiltered(bool filtered)
{
    m_filtered = filtered;
    if (!isActive())
        return;
    checkBrowseMode();
    rebuildView();
    // Before the first row: resync finds nothing at -1 and steps on to row 0.
    m_cursor = -1;
    resync();
}

bool TClientDataSet::findKey(const QVariantList &values)
{
    checkBrowseMode();
    SortKey key = keyOf(m_indexName);
    // Only the leading columns are compared: with an index on A;B one value tests A alone, and
    // three values give false. The scan below follows the view, so the first match in index order
    // wins and rows the filter hides are not found.
    key.columns = key.columns.mid(0, values.size());
    if (key.columns.size() != values.size())
        return false;
    const auto matches = [&](qint64 id) {
        const QVariantList &row = m_rows.at(id).values;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (QVariant::compare(row[key.columns[i]], values[i]) != QPartialOrdering::Equivalent)
                return false;
        return true;
    };
    const auto it = std::find_if(m_view.begin(), m_view.end(), matches);
    if (it == m_view.end())
        return false;
    const Bookmark target{*it, {}};
    gotoBookmark(target);
    return true;
}

const Record &TClientDataSet::recordAt(int row) const
{
    return m_rows.at(m_view.at(size_t(row)));
}

DataSet::GetResult TClientDataSet::getRecord(Record &record, GetMode mode)
{
    // The step is tried on a copy, so the cursor stays put when no row is there. From -1 Next
    // reads row 0, and from recordCount() Prior reads the last row.
    int at = m_cursor;
    if (mode == GetMode::Next)
        ++at;
    else if (mode == GetMode::Prior)
        --at;
    if (at < 0 || at >= recordCount())
        return at < 0 ? GetResult::Bof : GetResult::Eof;
    m_cursor = at;
    record = m_rows.at(m_view[size_t(at)]);
    record.flag = Record::Flag::Current;
    return GetResult::Ok;
}

void TClientDataSet::internalSetToRecord(const Record &record)
{
    const int at = viewIndexOf(record.position);
    if (at >= 0)
        m_cursor = at;
}

bool TClientDataSet::internalGotoBookmark(const Bookmark &bookmark)
{
    const int at = viewIndexOf(bookmark.position);
    if (at < 0)
        return false;
    m_cursor = at;
    return true;
}

void TClientDataSet::internalPost()
{
    Record row = editRecord();
    // The stored copy goes without its calculated part, which is then worked out again at the next
    // read.
    row.calc.clear();
    row.calculated = false;
    const bool inserting = state() == DataSetState::Insert;
    if (inserting)
        row.position = m_nextId;
    // All checks come before the first change, so a violation leaves the rows, the view and
    // m_nextId as they were. Rows hidden by the filter count too; the row's own id is skipped, or
    // an edit would collide with itself.
    for (const ClientIndexDef &index : std::as_const(m_indexes)) {
        if (!index.unique)
            continue;
        const SortKey key = keyOf(index.name);
        for (const auto &[id, other] : m_rows)
            if (id != row.position && sameKey(row.values, other.values, key))
                throw EDataSetError(QStringLiteral("Key violation in index '%1'").arg(index.name));
    }
    if (inserting)
        ++m_nextId;
    m_rows[row.position] = row;
    const int from = viewIndexOf(row.position);
    const int to = placeInView(row.position, from);
    // When the filter now hides an edited row, the cursor keeps its index and falls on the row
    // that slid in; at the end it steps back, from 3 to 2 when three rows are left.
    m_cursor = to >= 0 ? to : std::min(m_cursor, recordCount() - 1);
    emit rowsChanged();
    // Views take the one row that moved, not a new window: a grid that
    // re-read a thousand rows for every event could not keep up with a burst.
    emit windowRecordMoved(from, to);
}

// The other rows keep their order, so the posted row alone leaves its
// place and takes the one its key (then its id, as the rebuild's stable
// sort of rows in id order gives) finds; -1 when the filter hides it.
int TClientDataSet::placeInView(qint64 id, int from)
{
    // Taken out first: with new values at its old place the list might no longer be sorted, and
    // lower_bound needs it sorted.
    if (from >= 0)
        m_view.erase(m_view.begin() + from);
    if (!visible(m_rows.at(id)))
        return -1;
    const SortKey key = keyOf(m_indexName);
    const auto before = [&](qint64 a, qint64 b) {
        const QVariantList &x = m_rows.at(a).values, &y = m_rows.at(b).values;
        if (rowLess(x, y, key))
            return true;
        return !rowLess(y, x, key) && a < b;
    };
    // With keys 10, 20, 20 at ids 0, 1, 3, row 2 changed to key 20 lands at index 2, between ids 1
    // and 3.
    const auto place = std::lower_bound(m_view.begin(), m_view.end(), id, before);
    // The insert may move the rows: the index is taken from its result alone.
    const auto placed = m_view.insert(place, id);
    return int(placed - m_view.begin());
}

void TClientDataSet::doAfterPost()
{
    // By now the base is back in browse and has read the row again; when internalPost sent
    // windowRecordMoved, the edit was still open.
    emit windowChanged();
    DataSet::doAfterPost();
}

void TClientDataSet::internalDelete()
{
    if (m_cursor < 0 || m_cursor >= recordCount())
        return;
    m_rows.erase(m_view[size_t(m_cursor)]);
    // The cursor keeps its index, where the following row now stands; the resync in remove() reads
    // it, or the previous row when the last one went.
    rebuildView();
}

ClientDataSetModel::ClientDataSetModel(TClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TClientDataSet::rowsChanged, this, &ClientDataSetModel::reset);
    reset();
}

void ClientDataSetModel::reset()
{
    // A full reset even for one posted row, as rowsChanged names no row: views lose their
    // selection and persistent indexes.
    beginResetModel();
    m_columns.clear();
    for (Field *field : m_dataSet->fields())
        if (field->isVisible())
            m_columns << field;
    endResetModel();
}

int ClientDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet->isActive() ? 0 : m_dataSet->recordCount();
}

int ClientDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ClientDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Record &record = m_dataSet->recordAt(index.row());
    // textIn reads the given record without making it the current one, so painting does not scroll
    // the dataset.
    if (role == Qt::DisplayRole)
        return m_dataSet->textIn(*m_columns[index.column()], record);
    // The column is not passed on: these roles are the same across a row.
    return rowRole ? rowRole(record, role) : QVariant();
}

QVariant ClientDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns[section]->displayLabel();
}
