/*
 * Shows a query's rows through a sliding window of records, read one at a time by whichever select
 * adjoins the window's edge. Opening prepares the select, maps its columns, resolves its keys and
 * leaves the window empty before the first row; getRecord and the fetch methods then extend it at
 * either end. They share the filled range m_lo to m_hi (exclusive), the cursor m_cur, the base
 * position m_base and the stream state in m_stream, m_descending and m_attached. Bookmarks and
 * refreshes find a row by its keys and rebuild the window around it.
 */
#include "FCustomDataSet.h"

#include "EFBError.h"
#include "FBBlob.h"
#include "FBDatabase.h"
#include "FBTransaction.h"

#include <algorithm>

using namespace StatementText;

namespace {

const QString masterPrefix = QStringLiteral("M$S$T$_");
const QString locatePrefix = QStringLiteral("L$C$T$_");
// Positions of a rebuilt window start this far from the old ones, so that
// a record of an earlier window is never taken for one of the new.
const qint64 epoch = qint64(1) << 40;

// A type that ends as Unknown gets no field and no place in the records, but its column still
// counts in the select.
FieldType fieldTypeOf(const FBColumn &c)
{
    switch (c.sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldType::String;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The scale is zero or negative. Scale 0 stays an integer, -2 becomes BCD with two
        // decimals, and -6 is past the four decimals allowed for BCD here and becomes Float.
        if (c.scale == 0)
            return c.sqlType == SQL_SHORT ? FieldType::SmallInt
                   : c.sqlType == SQL_LONG ? FieldType::Integer : FieldType::LargeInt;
        return c.scale >= -4 ? FieldType::BCD : FieldType::Float;
    case SQL_FLOAT:
    case SQL_DOUBLE: return FieldType::Float;
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_BLOB: return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

// Two nulls count as equal here, unlike in SQL, so that a row with a null key part can be
// recognised again. A null never equals a value.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

} // namespace

namespace {

void fire(const DataSet::Event &event, DataSet &dataSet)
{
    if (event)
        event(dataSet);
}

// The dataset closes before its database or transaction ends (its cursors
// and records live in them) and then calls the matching events.
template <typename Source, typename Ends, typename Ended>
QList<QMetaObject::Connection> watch(TFCustomDataSet &dataSet, Source *source, Ends ends, Ended ended,
                                     DataSet::Event TFCustomDataSet::*before, DataSet::Event TFCustomDataSet::*after,
                                     DataSet::Event TFCustomDataSet::*freed)
{
    TFCustomDataSet *ds = &dataSet;
    // The dataset is the context object of each connection, so Qt cuts them when it is destroyed.
    // Closing comes before the event, so a handler already finds the dataset closed.
    return {QObject::connect(source, ends, ds,
                             [ds, before] {
                                 ds->close();
                                 fire(ds->*before, *ds);
                             }),
            QObject::connect(source, ended, ds, [ds, after] { fire(ds->*after, *ds); }),
            QObject::connect(source, &QObject::destroyed, ds, [ds, freed] {
                ds->close();
                fire(ds->*freed, *ds);
            })};
}

void dropLinks(QList<QMetaObject::Connection> &links)
{
    for (const auto &link : std::as_const(links))
        QObject::disconnect(link);
    links.clear();
}

} // namespace

TFCustomDataSet::TFCustomDataSet(QObject *parent) : DataSet(parent)
{
    m_masterLink.masterChanged = [this] { masterChanged(false); };
    m_masterLink.masterDisabled = [this] { masterChanged(true); };
}

TFCustomDataSet::~TFCustomDataSet()
{
    // The master goes first: a master's change would otherwise run masterChanged, and with it a
    // requery, while the dataset is being torn down.
    m_masterLink.setDataSet(nullptr);
    try {
        close();
    } catch (const std::exception &) {
        // A detail that fails to follow its closing master has no one to tell here.
    }
    // Qt would cut these links only in the QObject destructor, when the members their handlers use
    // are already gone.
    dropLinks(m_databaseLinks);
    dropLinks(m_transactionLinks);
}

void TFCustomDataSet::setDatabase(FBDatabase *database)
{
    if (database == m_database)
        return;
    // The close comes while m_database is still the old one, because the statements and the window
    // belong to it.
    close();
    dropLinks(m_databaseLinks);
    m_database = database;
    m_postTransaction.reset();
    if (!database)
        return;
    m_postTransaction = std::make_unique<FBTransaction>(database, FBTransaction::writeParams());
    m_databaseLinks = watch(*this, database, &FBDatabase::aboutToDisconnect, &FBDatabase::disconnected,
                            &TFCustomDataSet::beforeDatabaseDisconnect, &TFCustomDataSet::afterDatabaseDisconnect,
                            &TFCustomDataSet::databaseFree);
    // Only a dataset without a transaction takes the database's default one; a transaction set
    // earlier stays.
    if (!m_transaction)
        setTransaction(database->defaultTransaction());
}

void TFCustomDataSet::setTransaction(FBTransaction *transaction)
{
    if (transaction == m_transaction)
        return;
    close();
    dropLinks(m_transactionLinks);
    m_transaction = transaction;
    if (!transaction)
        return;
    m_transactionLinks = watch(*this, transaction, &FBTransaction::aboutToEnd, &FBTransaction::ended,
                               &TFCustomDataSet::beforeTransactionEnd, &TFCustomDataSet::afterTransactionEnd,
                               &TFCustomDataSet::transactionFree);
}

void TFCustomDataSet::setSelectSQL(const QString &sql)
{
    if (sql == m_selectText)
        return;
    close();
    m_selectText = sql;
}

void TFCustomDataSet::setRefreshSQL(const QString &sql)
{
    // Unlike the select, this text changes without closing the dataset. An empty text needs no
    // preparing, since refreshStatementFor then builds a select limited to the keys instead.
    if (sql == m_refreshText)
        return;
    m_refreshText = sql;
    if (m_qRefresh && !sql.isEmpty()) { // open (or opening): the statement takes it at once
        m_qRefresh->setSQL(RemovePlan(expandText(sql), dialect()));
        m_qRefresh->prepare();
        checkRefreshColumns();
    }
}

void TFCustomDataSet::setMasterSource(DataSet *master)
{
    // Walks up the chain of masters before anything is changed. If A's master is B, giving B the
    // master A goes from A to B, meets this dataset and throws, and the old link stays. The walk
    // ends at a dataset of another class, which has no master here.
    for (DataSet *link = master; link; link = qobject_cast<TFCustomDataSet *>(link)
                                                ? static_cast<TFCustomDataSet *>(link)->masterSource()
                                                : nullptr)
        if (link == this)
            throw EDataSetError("Circular datalinks are not allowed");
    m_masterLink.setDataSet(master);
}

int TFCustomDataSet::dialect() const
{
    return m_database ? m_database->dialect() : 3;
}

// ---- open and close ----

void TFCustomDataSet::checkConnection()
{
    if (!m_database)
        throw EFBError("Database not assigned");
    if (!m_transaction)
        throw EFBError("Transaction not assigned");
    // The order matters: the transaction can start only on an attached database.
    if (!m_database->isConnected())
        m_database->attach(m_database->params());
    m_transaction->ensureStarted();
    // Committed writes must show in the dataset's own reads.
    if (m_updateOptions.testFlag(opCommitOnPost) && !m_transaction->hasParam("read_committed"))
        throw EDataSetError("Transaction has no \"read_committed\" attribute, but opCommitOnPost in UpdateOptions");
}

void TFCustomDataSet::createStatements()
{
    // New statements at each open, bound to the database and transaction of that moment. These
    // read in the dataset's own transaction, while m_tecknics below runs in the write transaction.
    for (auto *statement : {&m_qSelect, &m_qSelectPart, &m_qSelectDesc, &m_qSelectDescPart, &m_qRefresh, &m_qLocate})
        *statement = std::make_unique<FBStatement>(m_database, m_transaction);
    m_tecknics = std::make_unique<FBStatement>(m_database, writeTransaction());
}

void TFCustomDataSet::internalOpen()
{
    // Each step needs the one before: the column map needs the prepared select, the keys need the
    // map, and the part selects need the keys. prepareRefresh compares its columns with those of
    // m_qSelect, so it also has to come after the select is prepared.
    checkConnection();
    createStatements();
    m_postDropped = false;
    m_liveSelect = expandText(m_selectText);
    // Prepared once, with its plan: the columns do not depend on the plan.
    const SelectPlans plans = selectPlans();
    m_qSelect->setSQL(withPlan(m_liveSelect, plans.ascending));
    m_qSelect->prepare();
    buildColumnMap();
    markComputedColumns();
    resolveKeys();
    prepareSelects(plans);
    setSelectParams();
    m_qSelect->execute();
    bindFields(fieldDefs());

    // At least 100 slots, and an even number, because the shifts move the window by exactly half:
    // 101 chunks give 102 slots and shifts of 51.
    m_n = qMax(100, m_bufferChunks);
    m_n += m_n % 2;
    m_window.assign(size_t(m_n), Record());
    m_lo = m_hi = 0;
    m_cur = -1;
    // No row is read yet. The cursor stands at -1, before the first row, and the first
    // extendForward fetches from this running select.
    readFrom(m_qSelect.get(), false);
    prepareRefresh();
    m_firstIsReal = true;
    m_lastIsReal = false;
}

void TFCustomDataSet::internalClose()
{
    // m_stream only points at one of the statements destroyed next, so it is cleared before them.
    m_stream = nullptr;
    for (auto *statement : {&m_qSelect, &m_qSelectPart, &m_qSelectDesc, &m_qSelectDescPart, &m_qRefresh, &m_qLocate,
                            &m_tecknics})
        statement->reset();
    m_postDropped = false;
    // Writes still uncommitted in the post transaction are undone by closing.
    if (m_postTransaction && m_postTransaction->inTransaction())
        m_postTransaction->rollback();
    m_window.clear();
    m_columns.clear();
    m_lo = m_hi = 0;
    m_cur = -1;
}

void TFCustomDataSet::buildColumnMap()
{
    m_columns.clear();
    int dataIndex = 0;
    for (int i = 0; i < m_qSelect->columnCount(); ++i) {
        ColumnMap entry;
        entry.column = m_qSelect->column(i);
        // dataIndex is the place in Record::values and skips columns without a field type: an
        // Integer, an Unknown and a String column get 0, none and 1. Code that indexes the
        // statement uses the column number, code that indexes a record uses dataIndex.
        if (fieldTypeOf(entry.column) != FieldType::Unknown)
            entry.dataIndex = dataIndex++;
        m_columns.push_back(entry);
    }
}

// A column computed in the database is read but never written.
void TFCustomDataSet::markComputedColumns()
{
    FBStatement computed(m_database, m_transaction);
    computed.setSQL("select R.RDB$FIELD_NAME from RDB$RELATION_FIELDS R join RDB$FIELDS F"
                    " on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                    " where R.RDB$RELATION_NAME = :REL and F.RDB$COMPUTED_BLR is not null");
    QStringList relations;
    // Each table is asked for once, however many of its columns are selected. Expressions have no
    // relation and are left out.
    for (const ColumnMap &entry : m_columns)
        if (!entry.column.relation.isEmpty() && !relations.contains(entry.column.relation))
            relations << entry.column.relation;
    for (const QString &relation : std::as_const(relations)) {
        computed.setParam("REL", relation);
        computed.execute();
        while (computed.fetch()) {
            // The system tables pad their names with blanks, which would make the comparison below
            // fail.
            const QString name = computed.asString(0).trimmed();
            for (ColumnMap &entry : m_columns)
                if (entry.column.relation == relation && entry.column.field == name)
                    entry.computed = true;
        }
    }
}

QList<DataSet::FieldDef> TFCustomDataSet::fieldDefs() const
{
    QList<FieldDef> defs;
    const int bytesPerChar = m_database->bytesPerChar();
    for (const ColumnMap &entry : m_columns) {
        // Skips the same columns as buildColumnMap, so the n-th definition describes the value at
        // dataIndex n.
        if (entry.dataIndex < 0)
            continue;
        const FBColumn &c = entry.column;
        FieldDef def;
        def.name = c.name;
        def.type = fieldTypeOf(c);
        def.readOnly = entry.computed;
        def.charColumn = c.sqlType == SQL_TEXT;
        // c.length counts bytes. When the low byte of the sub type is 4, it is divided into
        // characters: 40 bytes at 4 bytes per character give size 10. Otherwise the byte length is
        // the size.
        if (def.type == FieldType::String)
            def.size = (c.subType & 0xFF) == 4 ? c.length / bytesPerChar : c.length;
        if (def.type == FieldType::BCD) {
            def.size = -c.scale;
            def.precision = c.sqlType == SQL_SHORT ? 4 : c.sqlType == SQL_LONG ? 9 : 18;
        }
        defs << def;
    }
    return defs;
}

// The column a key names: RELATION.COLUMN against the columns' origins (or,
// for an expression, the alias after the dot), a plain name against the aliases.
int TFCustomDataSet::columnOfKey(const QString &key) const
{
    // Returns an index into m_columns, not a dataIndex; the first match wins. The key T.ID finds a
    // column that comes from T.ID even if the select renames it to X, while a plain ID looks only
    // at the names the select gives.
    const int d = dialect();
    const qsizetype dot = key.indexOf('.');
    const QString relation = dot < 0 ? QString() : NormalizeName(key.left(dot), d);
    const QString name = NormalizeName(dot < 0 ? key : key.mid(dot + 1), d);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const FBColumn &c = m_columns[i].column;
        if (m_columns[i].dataIndex < 0)
            continue;
        const bool matches = dot < 0 || c.relation.isEmpty()
                                 ? c.name.compare(name, Qt::CaseInsensitive) == 0
                                 : c.relation.compare(relation, Qt::CaseInsensitive) == 0
                                       && c.field.compare(name, Qt::CaseInsensitive) == 0;
        if (matches)
            return int(i);
    }
    throw EDataSetError("Field defined as KeyFieldsForBookmark is not present in Select statement \r\n"
                        "or no full TableName in Order by statement");
}

void TFCustomDataSet::resolveKeys()
{
    // The order keys tell where reading goes on from a row, the key columns which row a record is.
    // Without KeyFieldsForBookmark both are the same. m_orderColumns runs parallel to m_orderKeys,
    // which prepareSelects and keyLocateText rely on.
    m_orderKeys = ParseOrderBy(m_liveSelect, dialect());
    if (m_orderKeys.isEmpty())
        throw EDataSetError("Can not find ORDER BY statement");
    m_orderColumns.clear();
    for (const OrderKey &key : std::as_const(m_orderKeys))
        m_orderColumns << columnOfKey(key.name);
    m_keyColumns.clear();
    const QStringList keys = m_keyFieldsForBookmark.split(';', Qt::SkipEmptyParts);
    if (keys.isEmpty())
        m_keyColumns = m_orderColumns;
    for (const QString &key : keys)
        m_keyColumns << columnOfKey(key.trimmed());
}

QString TFCustomDataSet::withPlan(const QString &text, const QString &plan) const
{
    return plan.isEmpty() ? text : SetPlan(text, plan, dialect());
}

// The select's reverse and the selects of the rows after and before a row,
// with their plans. They are prepared when first run: the first window
// needs none of them.
void TFCustomDataSet::prepareSelects(const SelectPlans &plans)
{
    const int d = dialect();
    QList<KeyParam> keys;
    for (qsizetype i = 0; i < m_orderKeys.size(); ++i) {
        const FBColumn &c = m_columns[size_t(m_orderColumns[i])].column;
        // The parameter takes the column's own name, so paramValue fills it from the record that
        // execute is given: the row at the window's edge.
        keys << KeyParam{m_orderKeys[i], QuoteName(c.name, d), c.nullable};
    }
    const QString reversed = ReverseOrderBy(m_liveSelect, m_orderKeys, d);
    m_qSelect->setSQL(withPlan(m_liveSelect, plans.ascending));
    m_qSelectDesc->setSQL(withPlan(reversed, plans.descending));
    m_qSelectPart->setSQL(withPlan(AddWhere(BuildBoundedKeyCondition(keys, true), m_liveSelect, d), plans.ascending));
    m_qSelectDescPart->setSQL(
        withPlan(AddWhere(BuildBoundedKeyCondition(keys, false), reversed, d), plans.descending));
    if (!m_updateText.isEmpty())
        m_lockText = derivedLockText();
}

void TFCustomDataSet::replaceSelect(const QString &sql)
{
    // Replaces the select of an open dataset. The column map and the fields are not rebuilt, so
    // the new text must deliver the same columns in the same order, and the rows in the window
    // stay as they are until they are read again.
    m_selectText = sql;
    m_liveSelect = expandText(sql);
    resolveKeys();
    prepareSelects(selectPlans());
    prepareRefresh();
}

QList<TFCustomDataSet::ColumnInfo> TFCustomDataSet::columnInfo() const
{
    QList<ColumnInfo> columns;
    for (const ColumnMap &entry : m_columns)
        columns << ColumnInfo{entry.column, entry.dataIndex < 0, entry.computed};
    return columns;
}

void TFCustomDataSet::markComputed(const QString &columnName)
{
    for (ColumnMap &entry : m_columns)
        if (entry.column.name == columnName)
            entry.computed = true;
    // A lookup field of the same name as a view's column stays editable: it
    // writes its key fields, never the column.
    if (Field *field = findField(columnName); field && field->kind() != FieldKind::Lookup)
        field->setReadOnly(true);
}

// The refresh statement is prepared at once: it must deliver the select's columns.
void TFCustomDataSet::prepareRefresh()
{
    if (!m_refreshText.isEmpty()) {
        m_qRefresh->setSQL(RemovePlan(expandText(m_refreshText), dialect()));
        m_qRefresh->prepare();
        checkRefreshColumns();
    }
}

void TFCustomDataSet::checkRefreshColumns()
{
    // readRow uses one column map for both statements and takes the values by column number, so a
    // refresh with its columns in another order would put values into the wrong fields.
    bool same = m_qRefresh->columnCount() == m_qSelect->columnCount();
    for (int i = 0; same && i < m_qSelect->columnCount(); ++i) {
        const FBColumn a = m_qSelect->column(i);
        const FBColumn b = m_qRefresh->column(i);
        same = a.sqlType == b.sqlType && a.length == b.length && a.name == b.name;
    }
    if (!same)
        throw EDataSetError("SelectSQL and RefreshSQL has a different order or count of fields.\r\n"
                            "Sorry, for best perfomance it is not supported");
}

// ---- parameters ----

QVariant TFCustomDataSet::getMasterValue(const QString &fieldName) const
{
    // With no master, a closed or empty one, or an unknown field, the value is null. A detail
    // condition such as ID = :M$S$T$_ID then matches no row, which leaves the detail empty.
    DataSet *master = m_masterLink.dataSet();
    if (!master || !master->isActive() || master->isEmpty())
        return QVariant();
    Field *field = master->findField(fieldName);
    return field ? field->value() : QVariant();
}

void TFCustomDataSet::setSelectParams()
{
    m_qSelect->prepare(); // a replaced select has its own parameters
    bindSelectParams(*m_qSelect);
}

// The master's fields and the query's parameters, by name.
void TFCustomDataSet::bindSelectParams(FBStatement &statement)
{
    for (int i = 0; i < statement.paramCount(); ++i) {
        const QString name = statement.paramName(i);
        // The query's parameters are looked up in upper case, and one without a value is bound as
        // null.
        statement.setParam(i, name.startsWith(masterPrefix) ? getMasterValue(name.mid(masterPrefix.size()))
                                                            : m_params.value(name.toUpper()));
    }
}

qint64 TFCustomDataSet::countAllRows()
{
    // Uses a statement of its own, so the cursor that feeds the window keeps its place. It binds
    // the same parameters as the select, and the server has to go through the whole result to
    // count it.
    FBStatement count(m_database, m_transaction);
    count.setSQL(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(m_liveSelect));
    count.prepare();
    bindSelectParams(count);
    count.execute();
    const qint64 rows = count.fetch() ? count.value(0).toLongLong() : 0;
    count.close();
    return rows;
}

QVariant TFCustomDataSet::getFieldValue(const QString &fieldName, const Record &record) const
{
    for (const ColumnMap &entry : m_columns)
        if (entry.dataIndex >= 0 && entry.column.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return record.values.value(entry.dataIndex);
    return QVariant();
}

// A parameter's value from a record: "M$S$T$_" + field the master's,
// "OLD_" + field the value before the edit (from `old`, else the record), a
// column's name the record's, else the query parameter of that name. The
// locate values ("L$C$T$_") are set by the locate itself: false.
bool TFCustomDataSet::paramValue(const QString &name, const Record &record, const Record *old, QVariant &value) const
{
    if (name.startsWith(masterPrefix)) {
        value = getMasterValue(name.mid(masterPrefix.size()));
        return true;
    }
    const auto columnValue = [&](const QString &column, const Record &from) {
        const auto found = std::find_if(m_columns.begin(), m_columns.end(), [&](const ColumnMap &c) {
            return c.dataIndex >= 0 && c.column.name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (found == m_columns.end())
            return false;
        value = from.values.value(found->dataIndex);
        return true;
    };
    // With an edit's old record, OLD_ID gives the ID from before the edit. If there is no column
    // ID, the name falls through and is tried whole, as a column OLD_ID and then as a query
    // parameter.
    if (name.startsWith("OLD_", Qt::CaseInsensitive) && columnValue(name.mid(4), old ? *old : record))
        return true;
    if (columnValue(name, record))
        return true;
    if (name.contains(locatePrefix))
        return false;
    value = m_params.value(name.toUpper());
    return true;
}

bool TFCustomDataSet::paramIsNull(const QString &name, const Record &record, const Record *old) const
{
    QVariant value;
    return paramValue(name, record, old, value) && value.isNull();
}

void TFCustomDataSet::fillParams(FBStatement &statement, const Record &record, const Record *old)
{
    // The parameters are known only once the statement is prepared. One for which paramValue
    // returns false keeps the value already set in the statement.
    statement.prepare();
    for (int i = 0; i < statement.paramCount(); ++i) {
        QVariant value;
        if (paramValue(statement.paramName(i), record, old, value))
            statement.setParam(i, value);
    }
}

void TFCustomDataSet::execute(FBStatement &statement, const Record *record)
{
    if (record)
        fillParams(statement, *record);
    statement.execute();
}

Record TFCustomDataSet::readRow(const FBStatement &statement)
{
    Record record = newRecord();
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].dataIndex >= 0)
            record.values[m_columns[i].dataIndex] = statement.value(int(i));
    return record;
}

// Overwrites a slot and ties it to its position, m_base + index. Shifts change m_base and the
// indexes by opposite amounts, so a record keeps its position for as long as it stays in this
// window.
void TFCustomDataSet::store(int index, const FBStatement &statement)
{
    Record &slot = m_window[size_t(index)];
    slot = readRow(statement);
    slot.position = m_base + index;
}

QVariantList TFCustomDataSet::keyValues(const Record &record) const
{
    QVariantList keys;
    for (int column : m_keyColumns)
        keys << record.values.value(m_columns[size_t(column)].dataIndex);
    return keys;
}

bool TFCustomDataSet::sameKeys(const Record &record, const QVariantList &keys) const
{
    const QVariantList own = keyValues(record);
    if (own.size() != keys.size())
        return false;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!sameValue(own[i], keys[i]))
            return false;
    return true;
}

QVariant TFCustomDataSet::blobValue(const Field &field, const QVariant &stored) const
{
    // A record holds only the id of a stored blob, and its content is read from the database when
    // asked for. A value of another type is returned as it is.
    if (stored.userType() != qMetaTypeId<FBBlobId>())
        return stored;
    const QByteArray data = FBBlob::read(*m_database, *m_transaction, stored.value<FBBlobId>());
    if (field.dataType() == FieldType::Memo)
        return m_database->decode(data.constData(), int(data.size()));
    return data;
}

// ---- the window ----

void TFCustomDataSet::resetWindow()
{
    // With the base moved this far, the position of an older record gives an index outside m_lo to
    // m_hi, so it has to be found by its keys or anchored anew. The old slots keep their contents
    // but no longer count as filled.
    m_base += epoch;
    m_lo = m_hi = 0;
    m_cur = -1;
    m_attached = false;
}

// Moves the filled part down to index 0, so that reading forward has room.
void TFCustomDataSet::compact()
{
    if (m_lo == 0)
        return;
    // With m_lo 50 and m_hi 100 the rows move to 0 to 49 and m_base grows by 50, so index 60
    // becomes 10 and its position is unchanged.
    std::rotate(m_window.begin(), m_window.begin() + m_lo, m_window.end());
    m_base += m_lo;
    m_hi -= m_lo;
    m_cur -= m_lo;
    m_lo = 0;
}

// Drops the lower half; records are moved, never copied or read again.
void TFCustomDataSet::shiftForward()
{
    // In a full window of 100 slots, rows 0 to 49 drop out and rows 50 to 99 become 0 to 49,
    // leaving the upper half free. m_cur may fall below m_lo when a view reads on far from the
    // cursor; internalSetToRecord deals with that.
    const int h = m_n / 2;
    std::rotate(m_window.begin(), m_window.begin() + h, m_window.end());
    m_base += h;
    m_hi -= h;
    m_cur -= h;
    m_lo = qMax(0, m_lo - h);
    m_firstIsReal = false;
    if (m_descending)
        m_attached = false;
}

// Drops the upper half.
void TFCustomDataSet::shiftBackward()
{
    const int h = m_n / 2;
    std::rotate(m_window.begin(), m_window.begin() + (m_n - h), m_window.end());
    m_base -= h;
    m_lo += h;
    m_cur += h;
    // Rows are lost only if they no longer fit. With 100 slots, m_hi 30 becomes 80 and the known
    // end stays known; m_hi 80 would become 130, so the last 30 rows drop out and the end has to
    // be found again.
    if (m_hi + h > m_n) {
        m_lastIsReal = false;
        if (!m_descending)
            m_attached = false;
    }
    m_hi = qMin(m_hi + h, m_n);
}

// Adds one row after the last held one, or returns false at the end of the data. Rows come from
// the running stream if it reads forward and adjoins the window; otherwise the part select starts
// after the last held row, which an empty window does not have.
bool TFCustomDataSet::extendForward()
{
    if (m_lastIsReal)
        return false;
    if (!m_attached || m_descending) {
        if (m_hi == m_lo)
            return false;
        // Must come before the part select is run, since it changes the index of the last row.
        compact();
        execute(*m_qSelectPart, &m_window[size_t(m_hi - 1)]);
        readFrom(m_qSelectPart.get(), false);
    }
    if (m_hi == m_n)
        shiftForward();
    if (!m_stream->fetch()) {
        m_lastIsReal = true;
        return false;
    }
    store(m_hi++, *m_stream);
    return true;
}

// The mirror of extendForward, filling downwards from m_lo. It needs no compact: there is either a
// free slot below m_lo, or shiftBackward makes half a window of them.
bool TFCustomDataSet::extendBackward()
{
    if (m_firstIsReal)
        return false;
    if (!m_attached || !m_descending) {
        if (m_hi == m_lo)
            return false;
        execute(*m_qSelectDescPart, &m_window[size_t(m_lo)]);
        readFrom(m_qSelectDescPart.get(), true);
    }
    if (m_lo == 0)
        shiftBackward();
    if (!m_stream->fetch()) {
        m_firstIsReal = true;
        return false;
    }
    store(--m_lo, *m_stream);
    return true;
}

// Reads one more row for a view without moving the cursor to another record. The signal is sent
// only when a row arrived.
bool TFCustomDataSet::fetchForward()
{
    const bool read = isActive() && extendForward();
    if (read)
        emit windowChanged();
    return read;
}

bool TFCustomDataSet::fetchBackward()
{
    const bool read = isActive() && extendBackward();
    if (read)
        emit windowChanged();
    return read;
}

// The window, empty, at the start (end) of the data, read by the select
// (its reverse) from there.
void TFCustomDataSet::restartAtEnd(bool last)
{
    resetWindow();
    // Until the select runs: a restart that fails (its statement is
    // prepared only now) is tried again by the next first or last.
    m_firstIsReal = m_lastIsReal = false;
    if (last) {
        execute(*m_qSelectDesc, &current());
        // Empty at the upper end, so that reading backward has the whole window to fill: with 100
        // slots the last row of the data goes to index 99.
        m_lo = m_hi = m_n;
    } else {
        setSelectParams();
        m_qSelect->execute();
    }
    readFrom(last ? m_qSelectDesc.get() : m_qSelect.get(), last);
    m_firstIsReal = !last;
    m_lastIsReal = last;
    emit windowChanged();
}

// The stream must have just been executed, and its next row must be the neighbour of the window's
// edge in the given direction; extendForward and extendBackward fetch from it on that condition
// alone.
void TFCustomDataSet::readFrom(FBStatement *stream, bool descending)
{
    m_stream = stream;
    m_descending = descending;
    m_attached = true;
}

void TFCustomDataSet::internalFirst()
{
    m_postDropped = false;
    // A window that already starts at the first row is kept and nothing is run again. Callers that
    // want fresh rows clear m_firstIsReal first.
    if (!m_firstIsReal)
        restartAtEnd(false);
    // Before the first row, so that the next step forward lands on it.
    m_cur = m_lo - 1;
}

void TFCustomDataSet::internalLast()
{
    m_postDropped = false;
    if (!m_lastIsReal)
        restartAtEnd(true);
    m_cur = m_hi;
}

void TFCustomDataSet::windowToFirst()
{
    checkActive();
    internalFirst();
    // One row is read so that a view has something to go on from. The dataset's current record is
    // not changed; internalSetToRecord brings the window back to it when it is needed.
    extendForward();
    emit windowChanged();
}

void TFCustomDataSet::windowToLast()
{
    checkActive();
    internalLast();
    extendBackward();
    emit windowChanged();
}

DataSet::GetResult TFCustomDataSet::getRecord(Record &record, GetMode mode)
{
    if (m_window.empty())
        return GetResult::Error;
    if (mode != GetMode::Current)
        m_postDropped = false; // the user moved on from a dropped post
    switch (mode) {
    case GetMode::Current:
        if (m_cur < m_lo || m_cur >= m_hi)
            return m_cur < m_lo ? GetResult::Bof : GetResult::Eof;
        break;
    case GetMode::Next:
        if (m_cur + 1 >= m_hi) {
            if (!extendForward()) {
                m_cur = m_hi;
                return GetResult::Eof;
            }
            // Not m_cur + 1: extendForward may have compacted or shifted the window, and the new
            // row is the last one in any case.
            m_cur = m_hi - 1;
            emit windowChanged();
        } else {
            // A cursor left below the filled part by a shift continues at the first held row.
            m_cur = qMax(m_cur + 1, m_lo);
        }
        break;
    case GetMode::Prior:
        if (m_cur - 1 < m_lo) {
            if (!extendBackward()) {
                m_cur = m_lo - 1;
                return GetResult::Bof;
            }
            m_cur = m_lo;
            emit windowChanged();
        } else {
            m_cur = qMin(m_cur - 1, m_hi - 1);
        }
        break;
    }
    record = m_window[size_t(m_cur)];
    record.flag = Record::Flag::Current;
    return GetResult::Ok;
}

// Puts the cursor on a record; a record the window no longer holds (a view
// moved the window away) becomes the only record of a new window.
void TFCustomDataSet::internalSetToRecord(const Record &record)
{
    // Only a record read from the data has a row to return to.
    if (record.flag != Record::Flag::Current)
        return;
    // A record at position 30 in a window whose base has moved to 50 gives index -20, so it is no
    // longer held.
    const qint64 index = record.position - m_base;
    if (index >= m_lo && index < m_hi)
        m_cur = int(index);
    else
        reanchor(record);
}

void TFCustomDataSet::reanchor(const Record &record)
{
    resetWindow();
    // The middle leaves room on both sides: with 100 slots the record goes to index 50. No stream
    // adjoins it, so the next read in either direction runs a part select from this record.
    m_lo = m_n / 2;
    m_hi = m_lo + 1;
    m_cur = m_lo;
    m_window[size_t(m_lo)] = record;
    m_window[size_t(m_lo)].position = m_base + m_lo;
    m_firstIsReal = m_lastIsReal = false;
    emit windowChanged();
}

int TFCustomDataSet::recNo() const
{
    if (!isActive() || isEmpty())
        return 0;
    // Counts from the start of the window, not of the result: index 60 is number 61, and after a
    // forward shift of 50 the same record is number 11.
    return m_cur - m_lo + 1;
}

// ---- positioning at a found row ----

// The statement has been executed; its next row is the row to show. The
// window is rebuilt around it from the short part selects.
bool TFCustomDataSet::fillWindowAt(FBStatement &statement)
{
    // If no row is found the window is left untouched, so the caller can still try something else.
    if (!statement.fetch())
        return false;
    // The statement may be m_qSelectPart itself, as in refreshAt, and that one is run again below.
    statement.close();
    resetWindow();
    // With a bufferCount of 20 the window takes 21 rows and the found one goes to index 10. If
    // only 4 rows precede it, m_lo stops at 6 and compact moves the found row to index 4; the
    // forward read then fills up to 21 rows.
    const int count = qMin(bufferCount() + 1, m_n);
    const int found = count / 2;
    store(found, statement);
    m_lo = found;
    m_hi = found + 1;
    m_cur = found;
    m_firstIsReal = m_lastIsReal = false;

    execute(*m_qSelectDescPart, &m_window[size_t(found)]);
    while (m_lo > 0 && m_qSelectDescPart->fetch())
        store(--m_lo, *m_qSelectDescPart);
    if (m_lo > 0) {
        // Fewer rows before it than the window shows: the window starts at the first row.
        m_firstIsReal = true;
        compact();
    }
    execute(*m_qSelectPart, &m_window[size_t(m_cur)]);
    // This stream stays attached, so extendForward goes on from it. Reading backward runs its part
    // select anew.
    readFrom(m_qSelectPart.get(), false);
    while (m_hi < count) {
        if (!m_stream->fetch()) {
            m_lastIsReal = true;
            break;
        }
        store(m_hi++, *m_stream);
    }
    emit windowChanged();
    return true;
}

// Re-reads the row of a record by its keys (the refresh statement, or the
// select limited to the keys) and rebuilds the window there; a row gone
// gives way to the next one, and at the end to the last.
bool TFCustomDataSet::refreshAt(const Record &record)
{
    FBStatement &statement = refreshStatementFor(record);
    execute(statement, &record);
    if (fillWindowAt(statement))
        return true;
    // The record's old values still mark its place in the order, so the rows after it can be read
    // although it is gone.
    execute(*m_qSelectPart, &record);
    return fillWindowAt(*m_qSelectPart);
}

// The statement that reads one row by its key: the refresh statement (its
// null comparisons replaced when asked), or the select limited to the keys.
FBStatement &TFCustomDataSet::refreshStatementFor(const Record &record)
{
    if (m_refreshText.isEmpty()) {
        // The text is made for each record, because a null key value changes the comparison
        // itself. For the same reason the null check below sets the refresh statement anew each
        // time.
        m_qLocate->setSQL(keyLocateText(keyValues(record)));
        return *m_qLocate;
    }
    if (m_options.testFlag(opCheckNullsInRefreshWhere)) {
        m_qRefresh->setSQL(RemovePlan(ReplaceNullComparisons(expandText(m_refreshText), NullMode::Where, dialect(),
                                                             [&](const QString &name) {
                                                                 return getFieldValue(name, record).isNull();
                                                             }),
                                      dialect()));
    }
    return *m_qRefresh;
}

// Takes the record by value: rebuilding the window overwrites the slot it came from.
void TFCustomDataSet::refreshWindowAt(Record record)
{
    if (!refreshAt(record)) {
        // Makes internalLast run the reversed select again instead of trusting the old end.
        m_lastIsReal = false;
        internalLast();
    }
}

void TFCustomDataSet::internalRefresh()
{
    if (isEmpty() || m_cur >= m_hi || m_cur < m_lo) {
        m_lastIsReal = false;
        if (isEmpty()) {
            m_firstIsReal = false;
            internalFirst();
        } else {
            internalLast();
        }
        return;
    }
    refreshWindowAt(Record(m_window[size_t(m_cur)]));
}

void TFCustomDataSet::reQuery(bool keepPosition)
{
    checkBrowseMode();
    // Views are held back until the window is rebuilt, and the catch below switches them on again
    // on failure, so that the disable and enable calls stay paired.
    disableControls();
    try {
        bool found = false;
        if (keepPosition && !isEmpty()) {
            internalSetToRecord(current());
            const Record record = current();
            FBStatement &statement = refreshStatementFor(record);
            execute(statement, &record);
            // Only the same row counts here: if it is gone, the dataset goes to the first row,
            // while refreshAt would take the next one.
            found = fillWindowAt(statement);
            if (found)
                resync();
        }
        if (!found) {
            m_firstIsReal = false;
            first();
        }
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

void TFCustomDataSet::masterChanged(bool)
{
    // Whether the master moved or closed makes no difference: the select runs again, and
    // getMasterValue gives null for a closed master.
    if (isActive())
        reQuery(false);
}

// ---- bookmarks ----

Bookmark TFCustomDataSet::bookmarkOf(const Record &record) const
{
    return Bookmark{record.position, keyValues(record)};
}

int TFCustomDataSet::compareBookmarks(const Bookmark &a, const Bookmark &b) const
{
    if (!a.isValid() || !b.isValid())
        return 0;
    // The keys decide first, because a row's position changes whenever the window is rebuilt:
    // equal keys mean the same row, whatever the positions. Only for different rows does the
    // position, and after it the key values, give the order.
    bool same = a.keys.size() == b.keys.size();
    for (qsizetype i = 0; same && i < a.keys.size(); ++i)
        same = sameValue(a.keys[i], b.keys[i]);
    if (same)
        return 0;
    if (a.position != b.position)
        return a.position < b.position ? -1 : 1;
    for (qsizetype i = 0; i < qMin(a.keys.size(), b.keys.size()); ++i) {
        const auto order = QVariant::compare(a.keys[i], b.keys[i]);
        if (order == QPartialOrdering::Less)
            return -1;
        if (order == QPartialOrdering::Greater)
            return 1;
    }
    return a.keys.size() < b.keys.size() ? -1 : 1;
}

// The select limited to the row with these key values (null keys as IS NULL).
QString TFCustomDataSet::keyLocateText(const QVariantList &keys)
{
    const int d = dialect();
    const QStringList written = m_keyFieldsForBookmark.split(';', Qt::SkipEmptyParts);
    QStringList terms;
    QStringList nullParams;
    for (qsizetype i = 0; i < m_keyColumns.size(); ++i) {
        const QString param = QuoteName(m_columns[size_t(m_keyColumns[i])].column.name, d);
        // Key names and key columns are matched by index, as resolveKeys built them. Quoting
        // aside, the key T.ID on a column named ID gives T.ID=:ID, and IS NULL takes the place of
        // the comparison if its value is null.
        const QString name = written.isEmpty() ? m_orderKeys[i].name : written[i].trimmed();
        terms << name + "=:" + param;
        if (keys.value(i).isNull())
            nullParams << NormalizeName(param, d);
    }
    QString text = AddWhere(" " + terms.join(" and ") + " ", m_liveSelect, d);
    if (!nullParams.isEmpty())
        text = ReplaceNullComparisons(text, NullMode::Where, d,
                                      [&](const QString &name) { return nullParams.contains(name); });
    return m_options.testFlag(opUseFirstStatement) ? AddFirstOne(text, d) : text;
}

bool TFCustomDataSet::internalGotoBookmark(const Bookmark &bookmark)
{
    const qint64 index = bookmark.position - m_base;
    // The position alone is not enough, as the slot may hold another row by now, so the keys are
    // compared too. If they differ, the whole window is searched, and only then the database,
    // which moves the window to the found row.
    if (index >= m_lo && index < m_hi && sameKeys(m_window[size_t(index)], bookmark.keys)) {
        m_cur = int(index);
        return true;
    }
    for (int i = m_hi - 1; i >= m_lo; --i) {
        if (sameKeys(m_window[size_t(i)], bookmark.keys)) {
            m_cur = i;
            return true;
        }
    }
    m_qLocate->setSQL(keyLocateText(bookmark.keys));
    m_qLocate->prepare();
    // Serves only to carry the key values to the statement's parameters, which fillParams finds by
    // column name.
    Record keys = newRecord();
    for (qsizetype i = 0; i < m_keyColumns.size(); ++i)
        keys.values[m_columns[size_t(m_keyColumns[i])].dataIndex] = bookmark.keys.value(i);
    execute(*m_qLocate, &keys);
    return fillWindowAt(*m_qLocate);
}

QStringList TFCustomDataSet::getFieldsInOrder() const
{
    QStringList names;
    // Parses the text itself instead of using m_orderKeys, which is filled only on opening, so the
    // names can also be had from a closed dataset.
    for (const OrderKey &key : ParseOrderBy(expandText(m_selectText), dialect()))
        names << key.name;
    return names;
}
