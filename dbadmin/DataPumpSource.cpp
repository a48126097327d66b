#include "DataPumpSource.h"

#include "BasmarConnection.h"
#include "EFBError.h"
#include "ExceptionHandler.h"
#include "CommonErrors.h"
#include "FBStatement.h"
#include "ParadoxTable.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

int TPumpRow::index(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TPumpRow::value(const QString &name) const
{
    const int i = index(name);
    return i < 0 ? QVariant() : m_values[i];
}

namespace {

// Text blobs as text, other blobs as their bytes.
QVariant valueOf(const FBStatement &statement, int i)
{
    if (statement.isNull(i))
        return QVariant();
    const FBColumn column = statement.column(i);
    if (column.sqlType != SQL_BLOB)
        return statement.value(i);
    return column.subType == 1 ? QVariant(statement.asString(i)) : QVariant(statement.asBlob(i));
}

} // namespace

QList<QVariantList> PumpQuery(FBDatabase &database, const QString &sql, const QVariantList &values)
{
    FBTransaction transaction(&database);
    transaction.start();
    FBStatement statement(&database, &transaction);
    QList<QVariantList> rows;
    try {
        statement.setSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            statement.setParam(i, values[i]);
        statement.execute();
        while (statement.type() == FBStatement::Type::Select && statement.fetch()) {
            QVariantList row;
            for (int i = 0; i < statement.columnCount(); ++i)
                row << valueOf(statement, i);
            rows << row;
        }
    } catch (...) {
        statement.close();
        transaction.rollback();
        throw;
    }
    statement.close();
    transaction.commit();
    return rows;
}

namespace {

class ParadoxCursor : public TPumpCursor
{
public:
    ParadoxCursor(const QString &path, TPumpFilter filter) : m_table(path), m_filter(std::move(filter))
    {
        for (const TParadoxField &field : m_table.Fields())
            m_names << field.name;
        if (!m_filter.accept) {
            m_total = m_table.RecordCount();
            return;
        }
        for (int i = 0; i < m_table.RecordCount(); ++i)
            if (m_filter.accept(TPumpRow(m_names, m_table.Record(i))))
                ++m_total;
    }
    int Total() const override { return m_total; }
    bool Next(TPumpRow &row) override
    {
        while (m_next < m_table.RecordCount()) {
            row = TPumpRow(m_names, m_table.Record(m_next++));
            if (!m_filter.accept || m_filter.accept(row))
                return true;
        }
        return false;
    }

private:
    TParadoxTable m_table;
    TPumpFilter m_filter;
    QStringList m_names;
    int m_total = 0;
    int m_next = 0;
};

class StatementCursor : public TPumpCursor
{
public:
    StatementCursor(FBDatabase &database, FBTransaction &transaction, const QString &sql, int total)
        : m_statement(&database, &transaction), m_total(total)
    {
        m_statement.setSQL(sql);
        m_statement.execute();
        for (int i = 0; i < m_statement.columnCount(); ++i)
            m_names << m_statement.column(i).name;
    }
    int Total() const override { return m_total; }
    bool Next(TPumpRow &row) override
    {
        if (!m_statement.fetch())
            return false;
        QVariantList values;
        for (int i = 0; i < m_names.size(); ++i)
            values << valueOf(m_statement, i);
        row = TPumpRow(m_names, values);
        return true;
    }

private:
    FBStatement m_statement;
    QStringList m_names;
    int m_total;
};

} // namespace

TFolderSource::TFolderSource(QString folder) : m_folder(std::move(folder)) {}

QString TFolderSource::TablePath(const QString &table) const
{
    const QDir dir(m_folder);
    for (const QString &file : dir.entryList(QDir::Files))
        if (file.compare(table + QStringLiteral(".db"), Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return QString();
}

std::unique_ptr<TPumpCursor> TFolderSource::Open(const QString &table, const TPumpFilter &filter, const QString &)
{
    const QString path = TablePath(table);
    if (path.isEmpty())
        return nullptr;
    return std::make_unique<ParadoxCursor>(path, filter);
}

QList<int> TFolderSource::EventTableNumbers() const
{
    static const QRegularExpression name(QStringLiteral("^Ev(\\d+)\\.db$"), QRegularExpression::CaseInsensitiveOption);
    QList<int> numbers;
    for (const QString &file : QDir(m_folder).entryList(QDir::Files)) {
        const auto match = name.match(file);
        if (match.hasMatch() && match.captured(1).toInt() > 0)
            numbers << match.captured(1).toInt();
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TFileSource::TFileSource(const FBConnectParams &params) : m_transaction(&m_database)
{
    m_database.attach(params);
}

TFileSource::~TFileSource()
{
    try {
        if (m_transaction.inTransaction())
            m_transaction.rollback();
        m_database.detach();
    } catch (const EFBError &) {
    }
}

std::unique_ptr<TPumpCursor> TFileSource::Open(const QString &table, const TPumpFilter &filter, const QString &order)
{
    const QString where = filter.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.sql;
    int total = 0;
    try {
        const auto rows = Query(QStringLiteral("SELECT COUNT(*) FROM ") + table + where);
        total = rows.value(0).value(0).toInt();
    } catch (const EFBError &error) {
        // A table the source does not know is not transferred.
        if (IsNeedMigration(SaveExceptionInfo(error)))
            return nullptr;
        throw;
    }
    if (!m_transaction.inTransaction())
        m_transaction.start();
    const QString sql = QStringLiteral("SELECT * FROM ") + table + where + (order.isEmpty() ? QString() : " ORDER BY " + order);
    return std::make_unique<StatementCursor>(m_database, m_transaction, sql, total);
}

QList<QVariantList> TFileSource::Query(const QString &sql, const QVariantList &values)
{
    return PumpQuery(m_database, sql, values);
}

void TFileSource::Execute(const QString &sql, const QVariantList &values)
{
    FBTransaction transaction(&m_database);
    transaction.start();
    FBStatement statement(&m_database, &transaction);
    statement.setSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        statement.setParam(i, values[i]);
    try {
        statement.execute();
    } catch (...) {
        transaction.rollback();
        throw;
    }
    transaction.commit();
}

namespace {

// The server part of "host:path" (empty for a local file; a drive letter is no host).
QString hostOf(const QString &path)
{
    const int colon = path.indexOf(':');
    return colon > 1 ? path.left(colon).toLower() : QString();
}

} // namespace

FBConnectParams SourceConnectParams(const QString &sourcePath, const FBConnectParams &current)
{
    const QString host = hostOf(sourcePath);
    if (!host.isEmpty() && host != hostOf(current.path))
        return BasmarConnectParams(sourcePath);
    FBConnectParams params = current;
    params.path = sourcePath;
    return params;
}
