/*
 * Carries one SQL statement through its life: prepare, bind, execute, fetch, close, unprepare.
 * Preparing happens on demand, from setParam, execute or plan, and describe then sizes the input
 * and output areas and maps each '?' to a parameter. Values wait in m_values until execute binds
 * them; fetch fills m_outputs, which the value readers look into. The end of the transaction
 * closes the cursor, and a disconnect or a new SQL text drops the prepared statement. FBQueryRows
 * runs the whole path in a transaction of its own.
 */
#include "FBStatement.h"

#include "EFBError.h"
#include "FBBlob.h"
#include "FBDatabase.h"
#include "FBSqlText.h"
#include "FBTransaction.h"

namespace {

// Reads one integer item of an info answer; -1 when it is missing.
qint64 infoValue(const char *buffer, int size, char item)
{
    // Each item is a code byte, a two-byte length and the value, so an item with a 4-byte value is
    // stepped over by 7.
    for (int i = 0; i < size && buffer[i] != isc_info_end;) {
        const char code = buffer[i];
        const int length = int(isc_vax_integer(buffer + i + 1, 2));
        if (code == item)
            return isc_vax_integer(buffer + i + 3, short(length));
        i += 3 + length;
    }
    return -1;
}

} // namespace

FBStatement::FBStatement(FBDatabase *database, FBTransaction *transaction, QObject *parent)
    : QObject(parent), m_database(database)
{
    // setTransaction does nothing for an unchanged pointer, so the member must be null first for
    // the given transaction to be linked.
    m_transaction = nullptr;
    setTransaction(transaction);
    // The signal comes while the attachment still stands, so the handle can be freed in the
    // engine.
    connect(database, &FBDatabase::aboutToDisconnect, this, &FBStatement::unprepare);
}

FBStatement::~FBStatement()
{
    unprepare();
}

void FBStatement::setTransaction(FBTransaction *transaction)
{
    if (transaction == m_transaction)
        return;
    // An open cursor belongs to the old transaction and must go before the switch; cutting the
    // link then keeps that transaction's end from closing a later cursor.
    close();
    disconnect(m_transactionLink);
    m_transaction = transaction;
    if (transaction)
        m_transactionLink = connect(transaction, &FBTransaction::aboutToEnd, this, &FBStatement::onTransactionEnd);
}

void FBStatement::setSQL(const QString &sql)
{
    if (sql == m_sql)
        return;
    unprepare();
    m_sql = sql;
}

void FBStatement::setParamCheck(bool on)
{
    if (on == m_paramCheck)
        return;
    unprepare();
    m_paramCheck = on;
}

FBTransaction &FBStatement::requireTransaction() const
{
    if (!m_database || !m_database->isConnected())
        throw EFBError("Database not assigned");
    if (!m_transaction)
        throw EFBError("Transaction not assigned");
    return *m_transaction;
}

void FBStatement::prepare()
{
    if (isPrepared())
        return;
    FBTransaction &transaction = requireTransaction();
    transaction.ensureStarted();
    FBParsedSql parsed{m_sql, {}};
    if (m_paramCheck)
        parsed = ParseNamedParams(m_sql);
    const QByteArray text = m_database->encode(parsed.text);
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, m_database->handle(), &m_handle);
    EFBError::check(status);
    // Room for one column to begin with; describe enlarges it once the real number is known.
    m_outputs.resize(1);
    isc_dsql_prepare(status, transaction.handle(), &m_handle, 0, text.constData(),
                     ushort(m_database->dialect()), m_outputs.get());
    // The allocated handle has to be dropped before the error leaves, so a plain EFBError::check
    // does not do here.
    if (status[0] == isc_arg_gds && status[1] != 0) {
        const EFBError error = EFBError::fromStatus(status);
        unprepare();
        throw error;
    }
    m_positionNames = parsed.names;
    describe();
    m_type = readType();
}

void FBStatement::describe()
{
    ISC_STATUS_ARRAY status;
    // sqld is the number of columns the statement has, sqln the number of slots provided. With 5
    // columns and 1 slot the area grows to 5 and has to be described again.
    if (m_outputs.get()->sqld > m_outputs.get()->sqln) {
        m_outputs.resize(m_outputs.get()->sqld);
        isc_dsql_describe(status, &m_handle, 1, m_outputs.get());
        EFBError::check(status);
    }
    m_outputs.allocateOutputs();
    m_inputs.resize(int(m_positionNames.size()));
    isc_dsql_describe_bind(status, &m_handle, 1, m_inputs.get());
    EFBError::check(status);
    if (m_inputs.get()->sqld > m_inputs.get()->sqln) {
        // '?' that the name mapping did not see (parameter check off)
        m_inputs.resize(m_inputs.get()->sqld);
        isc_dsql_describe_bind(status, &m_handle, 1, m_inputs.get());
        EFBError::check(status);
    }
    // Positions without a name get an empty one, so that the mapping below covers every '?'.
    while (m_positionNames.size() < m_inputs.get()->sqld)
        m_positionNames << QString();
    m_inputs.rememberDescribed();

    m_paramNames.clear();
    m_positionParam.clear();
    for (const QString &name : std::as_const(m_positionNames)) {
        // A repeated name shares one parameter, while each unnamed '?' gets its own: names ID,
        // empty, ID give the parameters ID and empty, with positions mapped to 0, 1, 0.
        int index = name.isEmpty() ? -1 : int(m_paramNames.indexOf(name));
        if (index < 0) {
            index = int(m_paramNames.size());
            m_paramNames << name;
        }
        m_positionParam << index;
    }
    // A new prepare forgets earlier values; parameters not set afterwards hold an invalid
    // QVariant.
    m_values = QVariantList(m_paramNames.size());
}

FBStatement::Type FBStatement::readType()
{
    const char items[] = {isc_info_sql_stmt_type, isc_info_end};
    char buffer[32] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &m_handle, sizeof items, items, sizeof buffer, buffer);
    EFBError::check(status);
    const qint64 type = infoValue(buffer, sizeof buffer, isc_info_sql_stmt_type);
    return type < 0 ? Type::Unknown : Type(type);
}

QString FBStatement::plan()
{
    prepare();
    const char items[] = {isc_info_sql_get_plan, isc_info_end};
    QByteArray buffer(16384, '\0');
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &m_handle, sizeof items, items, short(buffer.size()), buffer.data());
    EFBError::check(status);
    if (buffer[0] != isc_info_sql_get_plan)
        return {};
    const int length = int(isc_vax_integer(buffer.constData() + 1, 2));
    return QString::fromUtf8(buffer.mid(3, length)).trimmed();
}

void FBStatement::unprepare()
{
    // No separate close is needed, since dropping the statement frees its cursor too.
    m_open = false;
    if (!m_handle)
        return;
    ISC_STATUS_ARRAY status;
    if (m_database && m_database->isConnected())
        isc_dsql_free_statement(status, &m_handle, DSQL_drop);
    // Cleared even without an attachment, where the handle means nothing any more and no engine
    // call is made.
    m_handle = 0;
    m_type = Type::Unknown;
}

int FBStatement::paramIndex(const QString &name) const
{
    // The match is exact and unquoted names are stored in upper case, so :id is found as "ID", not
    // as "id".
    return int(m_paramNames.indexOf(name));
}

FBColumn FBStatement::paramInfo(int index) const
{
    // A parameter used several times is described by its first position.
    const int position = int(m_positionParam.indexOf(index));
    return position < 0 ? FBColumn{} : m_inputs.column(position);
}

void FBStatement::setParam(int index, const QVariant &value)
{
    // The number of parameters is known only after preparing, so errors in the SQL can already
    // surface here.
    prepare();
    if (index < 0 || index >= m_values.size())
        throw EFBError(QStringLiteral("Parameter index %1 out of range").arg(index));
    m_values[index] = value;
}

void FBStatement::setParam(const QString &name, const QVariant &value)
{
    prepare();
    const int index = paramIndex(name);
    if (index < 0)
        throw EFBError("Unknown parameter: " + name);
    m_values[index] = value;
}

void FBStatement::clearParams()
{
    m_values = QVariantList(m_paramNames.size());
}

void FBStatement::bindInputs()
{
    // Goes by position, so the value of a repeated name is written into each of its places.
    for (int position = 0; position < m_positionParam.size(); ++position)
        m_inputs.setInput(position, m_values.at(m_positionParam.at(position)), *m_database, *m_transaction);
}

void FBStatement::execute()
{
    prepare();
    // The cursor of an earlier run has to be closed before the statement can be executed again.
    close();
    FBTransaction &transaction = requireTransaction();
    transaction.ensureStarted();
    bindInputs();
    XSQLDA *inputs = m_positionParam.isEmpty() ? nullptr : m_inputs.get();
    const ushort dialect = ushort(m_database->dialect());
    ISC_STATUS_ARRAY status;
    // A procedure returns its single row straight into m_outputs. No cursor opens, so fetch gives
    // false and the values are read right after execute.
    if (m_type == Type::ExecProcedure)
        isc_dsql_execute2(status, transaction.handle(), &m_handle, dialect, inputs, m_outputs.get());
    else
        isc_dsql_execute(status, transaction.handle(), &m_handle, dialect, inputs);
    EFBError::check(status);
    m_open = m_type == Type::Select || m_type == Type::SelectForUpdate;
}

bool FBStatement::fetch()
{
    if (!m_open)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS result = isc_dsql_fetch(status, &m_handle, 1, m_outputs.get());
    // 100 is the engine's code for no more rows, not an error, so it is handled before the check.
    if (result == 100) {
        close();
        return false;
    }
    EFBError::check(status);
    return true;
}

void FBStatement::close()
{
    if (!m_open)
        return;
    // Cleared first, so the statement counts as closed whatever the engine answers; the status
    // goes unread.
    m_open = false;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &m_handle, DSQL_close);
    // A cursor whose transaction has already gone is closed by the engine.
}

void FBStatement::onTransactionEnd()
{
    // Only the cursor goes; the statement stays prepared and can be executed in a later
    // transaction.
    close();
}

qint64 FBStatement::affectedRows()
{
    if (!isPrepared())
        return 0;
    const char items[] = {isc_info_sql_records, isc_info_end};
    char buffer[128] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &m_handle, sizeof items, items, sizeof buffer, buffer);
    EFBError::check(status);
    if (buffer[0] != isc_info_sql_records)
        return 0;
    // The records item wraps a list of counters with the same item layout, so the search starts
    // behind its 3-byte header.
    const char *counts = buffer + 3;
    const int size = int(sizeof buffer) - 3;
    // A counter missing from the answer comes back as -1 and counts as 0.
    const auto count = [&](char item) { return qMax<qint64>(0, infoValue(counts, size, item)); };
    switch (m_type) {
    case Type::Insert: return count(isc_info_req_insert_count);
    case Type::Update: return count(isc_info_req_update_count);
    case Type::Delete: return count(isc_info_req_delete_count);
    case Type::Select: return count(isc_info_req_select_count);
    default:
        return count(isc_info_req_insert_count) + count(isc_info_req_update_count)
               + count(isc_info_req_delete_count);
    }
}

int FBStatement::columnIndex(const QString &name) const
{
    // With duplicate column names the first one wins.
    for (int i = 0; i < columnCount(); ++i)
        if (m_outputs.column(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int FBStatement::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw EFBError("Unknown column: " + name);
    return index;
}

bool FBStatement::isNull(int index) const
{
    return IsNullVariable(m_outputs.var(index));
}

QVariant FBStatement::value(int index) const
{
    return ReadVariable(m_outputs.var(index), *m_database);
}

QString FBStatement::asString(int index) const
{
    const QVariant v = value(index);
    if (v.userType() != qMetaTypeId<FBBlobId>())
        return v.toString();
    const QByteArray data = asBlob(index);
    return m_database->decode(data.constData(), int(data.size()));
}

QByteArray FBStatement::asBlob(int index) const
{
    const QVariant v = value(index);
    if (v.userType() != qMetaTypeId<FBBlobId>())
        return v.toByteArray();
    // The variable holds only the blob's id; the content is read through the transaction, so it
    // has to be fetched before that ends.
    return FBBlob::read(*m_database, requireTransaction(), v.value<FBBlobId>());
}

QVariant FBStatement::plainValue(int index) const
{
    // Tested first, so a null of any type, blobs included, becomes an invalid QVariant and no blob
    // is read.
    if (isNull(index))
        return QVariant();
    const FBColumn info = column(index);
    if (info.sqlType != SQL_BLOB)
        return value(index);
    return info.subType == isc_blob_text ? QVariant(asString(index)) : QVariant(asBlob(index));
}

QVariantList FBStatement::plainRow() const
{
    QVariantList row;
    for (int i = 0; i < columnCount(); ++i)
        row << plainValue(i);
    return row;
}

FBRows FBQueryRows(FBDatabase *database, const QString &sql, const QVariantList &values,
                   const QStringList &transactionParams)
{
    FBTransaction transaction(database, transactionParams);
    transaction.start();
    // Declared after the transaction and therefore destroyed before it.
    FBStatement statement(database, &transaction);
    FBRows result;
    try {
        statement.setSQL(sql);
        // Values go by parameter, not by '?': a repeated name takes one value. Too many values
        // raise EFBError, and missing ones stay unset.
        for (int i = 0; i < values.size(); ++i)
            statement.setParam(i, values[i]);
        statement.execute();
        for (int i = 0; i < statement.columnCount(); ++i)
            result.columns << statement.column(i).name;
        while (statement.fetch())
            result.rows << statement.plainRow();
    } catch (...) {
        // The cursor is closed before its transaction ends, and the rethrow passes the first error
        // on unchanged.
        statement.close();
        transaction.rollback();
        throw;
    }
    statement.close();
    transaction.commit();
    return result;
}
