/*
 * Gives the transfer one way to read two sorts of source, a folder of Paradox tables and a
 * database file. Open returns a cursor that hands out rows until Next is false, or null for an
 * absent table. Paradox rows are loaded whole and filtered in memory by filter.accept, while a
 * database gets filter.sql as its WHERE clause. Cursors over a database use the connection and
 * transaction of their TFileSource, so they must not outlive it.
 */
#include "DataPumpSource.h"

#include "BasmarConnection.h"
#include "EFBError.h"
#include "ExceptionHandler.h"
#include "CommonErrors.h"
#include "DatabasePath.h"
#include "FBStatement.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

// A linear search in which the first of two equal names wins. The result -1 stands for a missing
// column, which value() turns into a null QVariant instead of reading outside the list.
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

QList<QVariantList> PumpQuery(FBDatabase &database, const QString &sql, const QVariantList &values)
{
    return FBQueryRows(&database, sql, values).rows;
}

namespace {

// The rows of a Paradox table, read whole before the first row is copied, so
// that a table refused while it is read leaves nothing half-copied.
class ParadoxCursor : public TPumpCursor
{
public:
    ParadoxCursor(TParadoxRows rows, TPumpFilter filter) : m_rows(std::move(rows)), m_filter(std::move(filter))
    {
        m_total = int(m_rows.records.size());
        // The filter runs here for the count and again in Next, so accept must answer the same for
        // the same row: with 10 records of which 4 are accepted, Total is 4 and Next succeeds 4
        // times.
        if (m_filter.accept)
            m_total = int(std::count_if(m_rows.records.cbegin(), m_rows.records.cend(), [this](const QVariantList &values) {
                return m_filter.accept(TPumpRow(m_rows.names, values));
            }));
    }
    int Total() const override { return m_total; }
    bool Next(TPumpRow &row) override
    {
        while (m_next < m_rows.records.size()) {
            row = TPumpRow(m_rows.names, m_rows.records[m_next++]);
            if (!m_filter.accept || m_filter.accept(row))
                return true;
        }
        return false;
    }

private:
    TParadoxRows m_rows;
    TPumpFilter m_filter;
    int m_total = 0;
    qsizetype m_next = 0;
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
        row = TPumpRow(m_names, m_statement.plainRow());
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
    return std::make_unique<ParadoxCursor>(Reader.Read(path), filter);
}

QList<int> TFolderSource::EventTableNumbers() const
{
    static const QRegularExpression name(QStringLiteral("^Ev(\\d+)\\.db$"), QRegularExpression::CaseInsensitiveOption);
    QList<int> numbers;
    for (const QString &file : QDir(m_folder).entryList(QDir::Files)) {
        const auto match = name.match(file);
        // Ev12.db gives 12. Ev0.db is left out, and so is a number too large for int, because
        // toInt then returns 0. The sort below is numeric, so 2 comes before 10.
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
        // Ends the transaction that Open may have left running before the connection goes. Engine
        // errors are swallowed here because an exception leaving a destructor would end the
        // program.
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
        // The count is a query of its own, made before the rows are selected; it also serves as
        // the probe for whether the source knows the table.
        const auto rows = Query(QStringLiteral("SELECT COUNT(*) FROM ") + table + where);
        total = rows.value(0).value(0).toInt();
    } catch (const EFBError &error) {
        // A table the source does not know is not transferred.
        if (IsNeedMigration(SaveExceptionInfo(error)))
            return nullptr;
        throw;
    }
    // Started on first use and kept open for later cursors; the destructor ends it.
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
    PumpQuery(m_database, sql, values);
}

FBConnectParams SourceConnectParams(const QString &sourcePath, const FBConnectParams &current)
{
    const QString host = DatabaseHost(sourcePath);
    // Only a named host that differs from the current one leads to the stored login. A path
    // without a host, or with the same host in other letter case, keeps the current parameters and
    // changes just the path.
    if (!host.isEmpty() && host.compare(DatabaseHost(current.path), Qt::CaseInsensitive) != 0)
        return BasmarConnectParams(sourcePath);
    FBConnectParams params = current;
    params.path = sourcePath;
    return params;
}
