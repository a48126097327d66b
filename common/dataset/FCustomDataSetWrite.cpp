// Writes of TFCustomDataSet: edit with its row lock and re-read, insert,
// post, delete and cancel in the dataset's own write transaction,
// generators and blob streams.
#include "FCustomDataSet.h"

#include "EFBError.h"
#include "FBBlob.h"
#include "FBDatabase.h"
#include "TFBlobStream.h"

using namespace StatementText;

const QString TFCustomDataSet::rowGoneText =
    QStringLiteral("The record was deleted or changed by another user!\r\nAfter refreshing you can try again");

// ---- the write transaction ----

FBTransaction *TFCustomDataSet::writeTransaction() const
{
    return m_updateOptions.testFlag(opCommitOnPost) ? m_postTransaction.get() : m_transaction.data();
}

void TFCustomDataSet::startPostTransaction()
{
    if (m_updateOptions.testFlag(opCommitOnPost))
        m_postTransaction->ensureStarted();
}

void TFCustomDataSet::commitPost()
{
    if (m_updateOptions.testFlag(opCommitOnPost) && m_postTransaction->inTransaction())
        m_postTransaction->commit();
}

void TFCustomDataSet::rollbackPost()
{
    if (m_postTransaction && m_postTransaction->inTransaction())
        m_postTransaction->rollback();
}

void TFCustomDataSet::rowGone()
{
    throw EFBError(rowGoneText);
}

// ---- the lock ----

// The lock derived from a query dataset's update statement: the row of its
// table with the key values, selected WITH LOCK. Unlike an update that
// changes nothing it fires no update trigger, and with nowait a second
// editor gets the lock conflict at once.
QString TFCustomDataSet::derivedLockText() const
{
    const int d = dialect();
    const Token update = NextToken(m_updateText, 0, d);
    const Token table = NextToken(m_updateText, update.end, d);
    const Token set = NextToken(m_updateText, table.end, d);
    if (update.text.compare("UPDATE", Qt::CaseInsensitive) != 0 || set.text.compare("SET", Qt::CaseInsensitive) != 0
        || m_keyColumns.isEmpty())
        return QString();
    QStringList terms;
    for (int column : m_keyColumns) {
        const QString name = QuoteName(m_columns[size_t(column)].column.name, d);
        terms << " " + name + " =:" + name;
    }
    return "select " + QuoteName(m_columns[size_t(m_keyColumns.first())].column.name, d) + " from " + table.text
           + " where" + terms.join(" AND ") + " with lock";
}

void TFCustomDataSet::lockRow()
{
    m_tecknics->setTransaction(writeTransaction());
    m_tecknics->setSQL(expandText(m_lockText));
    bool found = false;
    try {
        execute(*m_tecknics, &current());
        found = m_tecknics->fetch();
        m_tecknics->close();
    } catch (const EFBError &) {
        rollbackPost();
        throw;
    }
    if (!found) {
        rollbackPost();
        refreshCurrent();
        rowGone();
    }
}

// Reads the active row again (in `transaction`) into the window and the
// active record; false when it is gone.
bool TFCustomDataSet::rereadRecord(FBTransaction *transaction)
{
    FBStatement &statement = refreshStatementFor(current());
    FBTransaction *reading = statement.transaction();
    statement.setTransaction(transaction);
    bool found = false;
    try {
        execute(statement, &current());
        found = statement.fetch();
        if (found) {
            store(m_cur, statement);
            // Blob ids of a view's computed columns hold only in the
            // transaction that read them: a row read again for an edit
            // keeps its blobs' contents, not ids that the reading
            // transaction would resolve to another blob.
            if (transaction != m_transaction.data())
                for (Field *field : fields()) {
                    QVariant &value = m_window[size_t(m_cur)].values[field->fieldNo()];
                    if (!field->isCalculated() && value.userType() == qMetaTypeId<FBBlobId>()) {
                        const QByteArray data = FBBlob::read(*m_database, *transaction, value.value<FBBlobId>());
                        value = field->dataType() == FieldType::Memo
                                    ? QVariant(m_database->decode(data.constData(), int(data.size())))
                                    : QVariant(data);
                    }
                }
            current() = m_window[size_t(m_cur)];
        }
        statement.close();
    } catch (...) {
        statement.setTransaction(reading);
        throw;
    }
    statement.setTransaction(reading);
    return found;
}

void TFCustomDataSet::refreshCurrent()
{
    checkBrowseMode();
    internalSetToRecord(current());
    try {
        internalRefresh();
    } catch (...) {
        resync();
        throw;
    }
    resync();
}

// ---- edit, insert, post, delete, cancel ----

void TFCustomDataSet::internalEdit()
{
    m_postDropped = false;
    internalSetToRecord(current());
    startPostTransaction();
    const bool lock = m_updateOptions.testFlag(opLockRecOnEdit) && !m_lockText.isEmpty();
    if (lock)
        lockRow();
    FBTransaction *transaction = lock ? writeTransaction() : m_transaction.data();
    if (!rereadRecord(transaction)) {
        rollbackPost();
        refreshCurrent();
        rowGone();
    }
}

void TFCustomDataSet::internalInsert()
{
    m_postDropped = false;
    startPostTransaction();
}

// Runs a write statement for a record; a database failure rolls the write
// transaction back and propagates. Returns the rows it touched.
qint64 TFCustomDataSet::runWrite(const QString &text, const Record &record, const Record *old)
{
    m_tecknics->setTransaction(writeTransaction());
    m_tecknics->setSQL(text);
    try {
        fillParams(*m_tecknics, record, old);
        m_tecknics->execute();
        return m_tecknics->affectedRows();
    } catch (const EFBError &) {
        rollbackPost();
        throw;
    }
}

void TFCustomDataSet::internalPost()
{
    const bool inserting = state() == DataSetState::Insert;
    Record &record = editRecord();
    const Record &old = current();
    startPostTransaction();
    const int d = dialect();
    QString text = expandText(inserting ? m_insertText : m_updateText);
    if (inserting && m_updateOptions.testFlag(opWhereChangeOnInsert))
        text = ReplaceNullComparisons(text, NullMode::Insert, d,
                                      [&](const QString &name) { return paramIsNull(name, record, nullptr); });
    else if (!inserting && m_updateOptions.testFlag(opCheckNullsInWhere))
        text = ReplaceNullComparisons(text, NullMode::Where, d,
                                      [&](const QString &name) { return paramIsNull(name, record, &old); });
    if (inserting)
        text = defaultValuesWhenEmpty(text);
    if (runWrite(text, record, inserting ? nullptr : &old) == 0)
        dropPostedRecord(inserting);
    if (inserting)
        readReturnedKeys(record);
    if (beforeCommitPost) {
        try {
            beforeCommitPost(*writeTransaction());
        } catch (...) {
            rollbackPost();
            throw;
        }
    }
    commitPost();
    refreshWindowAt(record);
}

// A new record whose every column is null leaves an insert with empty
// lists, which the database refuses; DEFAULT VALUES lets the defaults and
// triggers fill the whole row instead.
QString TFCustomDataSet::defaultValuesWhenEmpty(const QString &text) const
{
    const int d = dialect();
    const Clause values = FindClause(text, "VALUES", d);
    if (!values.found())
        return text;
    const Token open = NextToken(text, values.start + 6, d);
    const Token close = NextToken(text, open.end, d);
    if (open.text != "(" || close.text != ")")
        return text;
    const Token into = NextToken(text, FindClause(text, "INTO", d).start, d);
    const Token table = NextToken(text, into.end, d);
    return text.left(table.end) + " default values" + text.mid(close.end);
}

// An insert that returns columns (the table dataset's returns its primary
// key) hands back the values the database's triggers gave them.
void TFCustomDataSet::readReturnedKeys(Record &record)
{
    if (m_tecknics->type() != FBStatement::Type::ExecProcedure)
        return;
    for (int i = 0; i < m_tecknics->columnCount(); ++i) {
        for (const ColumnMap &entry : m_columns)
            if (entry.dataIndex >= 0 && entry.column.name == m_tecknics->column(i).name)
                record.values[entry.dataIndex] = m_tecknics->value(i);
    }
}

// The row to write is gone: the record is dropped, an edit moves on to the
// next record, the data is refreshed there and the failure raised. A post
// repeated afterwards raises it again (postOutsideEditing) rather than
// pass for a success.
void TFCustomDataSet::dropPostedRecord(bool inserting)
{
    cancel();
    rollbackPost();
    if (!inserting)
        next();
    refreshCurrent();
    m_postDropped = true;
    rowGone();
}

void TFCustomDataSet::postOutsideEditing()
{
    if (m_postDropped)
        rowGone();
}

void TFCustomDataSet::internalDelete()
{
    m_postDropped = false;
    const Record record = current();
    QString text = expandText(m_deleteText);
    if (m_updateOptions.testFlag(opCheckNullsInWhere))
        text = ReplaceNullComparisons(text, NullMode::Where, dialect(),
                                      [&](const QString &name) { return paramIsNull(name, record, nullptr); });
    startPostTransaction();
    if (runWrite(text, record, nullptr) == 0) {
        rollbackPost();
        refreshCurrent();
        rowGone();
    }
    dropFromWindow(m_cur);
    commitPost();
    if (m_hi == m_lo)
        refreshWindowAt(record); // the window's last record went: read on from its place
}

// Removes a record from the window; the ones after it move up.
void TFCustomDataSet::dropFromWindow(int index)
{
    if (index < m_lo || index >= m_hi)
        return;
    for (int i = index; i + 1 < m_hi; ++i) {
        m_window[size_t(i)] = std::move(m_window[size_t(i + 1)]);
        m_window[size_t(i)].position = m_base + i;
    }
    --m_hi;
    emit windowChanged();
}

void TFCustomDataSet::internalCancel()
{
    const bool reread = state() == DataSetState::Edit && m_updateOptions.testFlag(opLockRecOnEdit);
    rollbackPost();
    // Shows the row as the database has it now; a row gone meanwhile
    // shows until the next refresh.
    if (reread)
        rereadRecord(m_transaction.data());
}

// ---- generators ----

void TFCustomDataSet::applyGenerators(std::initializer_list<TGeneratorDef::Type> types)
{
    std::unique_ptr<FBStatement> statement;
    for (const TGeneratorDef &def : std::as_const(m_generatorDefs)) {
        if (def.generatorType == TGeneratorDef::gtServer) {
            if (Field *field = findField(def.fieldName))
                field->setRequired(false);
            continue;
        }
        if (std::find(types.begin(), types.end(), def.generatorType) == types.end() || def.fieldName.isEmpty()
            || def.generatorName.isEmpty())
            continue;
        if (!statement) {
            // Generators stand outside transactions; the write transaction
            // is used because the reading one may be read-only.
            startPostTransaction();
            statement = std::make_unique<FBStatement>(m_database, writeTransaction());
        }
        statement->setSQL(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                              .arg(QuoteName(def.generatorName, dialect()))
                              .arg(def.incrementBy));
        statement->execute();
        statement->fetch();
        const qint64 id = statement->asInt64(0);
        statement->close();
        Field *field = fieldByName(def.fieldName);
        field->setValue(field->dataType() == FieldType::LargeInt ? QVariant(id) : QVariant(int(id)));
    }
}

void TFCustomDataSet::doBeforePost()
{
    if (state() == DataSetState::Insert)
        applyGenerators({TGeneratorDef::gtOnInsert, TGeneratorDef::gtOnInsertEdit});
    else
        applyGenerators({TGeneratorDef::gtOnEdit, TGeneratorDef::gtOnInsertEdit});
    DataSet::doBeforePost();
}

void TFCustomDataSet::doOnNewRecord()
{
    applyGenerators({TGeneratorDef::gtOnNewRecord});
    DataSet::doOnNewRecord();
}

// ---- blob streams and whole records ----

std::unique_ptr<TFBlobStream> TFCustomDataSet::createBlobStream(Field *field, BlobMode mode)
{
    if (!field || (field->dataType() != FieldType::Blob && field->dataType() != FieldType::Memo))
        throw EDataSetError("Not a blob field");
    if (mode != BlobMode::Read)
        startPostTransaction();
    return std::make_unique<TFBlobStream>(*field, mode);
}

void TFCustomDataSet::appendRecord(const QVariantList &values)
{
    append();
    int i = 0;
    for (Field *field : fields()) {
        if (field->isCalculated() || i >= values.size())
            continue;
        if (!field->isReadOnly())
            field->setValue(values[i]);
        ++i;
    }
    post();
}
