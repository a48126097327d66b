/*
 * Reads a template's datasets through a database attachment that the host lends or describes. The
 * connection asks the host once, in its constructor, and keeps no database when there is nothing
 * to attach to or attaching fails, so that later reads stop at isOpen(). Opening a dataset checks
 * its text, and the cursor then prepares the statement, merges in the host's filter, binds the
 * parameters and executes. Rows are pulled a window at a time, and read() drains such a cursor
 * into one table. A cursor holds on to the connection's database by a bare pointer, so the
 * connection must outlive it.
 */
#include "HostConnection.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ReadOnlySql.h"
#include "ReportError.h"

#include <QDebug>
#include <QRegularExpression>

#include <optional>


namespace {

QHash<QString, QString> parameters(const QString &lines)
{
    QHash<QString, QString> result;
    for (const QString &line : lines.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        // Only the first "=" splits the line, so "a=b=c" gives "a" the value "b=c". A line without
        // "=" or beginning with it is skipped, and a repeated name keeps its last value. Names are
        // stored in lower case, so lookups must use lower case too.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            result.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return result;
}

// The dialog value a parameter names, if any.
std::optional<QVariant> dialogValue(const QVariantMap &values, const QString &parameter)
{
    // The map's own lookup respects case, hence the scan. Of keys that differ only in case, the
    // first in the map's order wins.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(parameter, Qt::CaseInsensitive) == 0)
            return it.value();
    return std::nullopt;
}

bool isPeriodParameter(const QString &name)
{
    // Unlike the dialog names, these two are matched with case.
    return name == QLatin1String("DFROM") || name == QLatin1String("DTO");
}

// Whether the dataset names the host's period, and so takes its selection.
bool takesSelection(const FBStatement &statement)
{
    // One of the two names is enough: a dataset with only :DFROM takes the filter as well.
    for (int i = 0; i < statement.paramCount(); ++i)
        if (isPeriodParameter(statement.paramName(i)))
            return true;
    return false;
}

// Binds the host's period and the dialog pages' values to the parameters
// that name them.
void bindSelection(FBStatement &statement, const QString &dataSet, const HostSelection &selection)
{
    for (int i = 0; i < statement.paramCount(); ++i) {
        const QString name = statement.paramName(i);
        // The period goes first, so a dialog control named DFROM or DTO cannot replace it. With
        // dayFrom 0 and dayTo 500 the bound values are 0 and 500; an open end binds the largest
        // int.
        if (isPeriodParameter(name)) {
            statement.setParam(i, name == QLatin1String("DFROM") ? selection.firstDay() : selection.lastDay());
        } else if (const std::optional<QVariant> value = dialogValue(selection.dialogValues, name)) {
            statement.setParam(i, *value);
        } else {
            throw ReportError(QStringLiteral("Набор данных %1: параметр %2 неизвестен (шаблон получает от программы "
                                             "только период :DFROM и :DTO, а от своих диалогов — значения их полей)")
                                  .arg(dataSet, name));
        }
    }
}

} // namespace

HostConnection::HostConnection(const HostCallback &host)
{
    const QString ownDatabase = host.askText('d');
    // The answer is not used, but the request is made whatever "d" gave, before the constructor
    // can return.
    host.ask('p');
    if (!ownDatabase.isEmpty())
        return;
    const QString path = host.askText('D');
    if (path.isEmpty())
        return;
    open(path, host.askText('P'));
}

HostConnection::~HostConnection()
{
    // A lent attachment goes back to the host as it came: never detached here.
    if (m_borrowed && m_database)
        *m_database->handle() = 0;
}

void HostConnection::open(const QString &path, const QString &parameterLines)
{
    const QHash<QString, QString> given = parameters(parameterLines);
    m_database = std::make_unique<FBDatabase>();
    // A missing or unreadable number gives 0, which means nothing was lent, and the library
    // attaches by itself.
    const isc_db_handle lent = isc_db_handle(given.value(QStringLiteral("attachment")).toUInt());
    if (lent != 0) {
        // The host's connections speak UTF8, as this wrapper does by default.
        *m_database->handle() = lent;
        m_borrowed = true;
        return;
    }
    FBConnectParams params;
    params.path = path;
    params.user = given.value(QStringLiteral("user_name"));
    params.password = given.value(QStringLiteral("password"));
    params.role = given.value(QStringLiteral("sql_role_name"));
    // The default applies only when the name is absent: a line "lc_ctype=" passes an empty charset
    // on.
    params.charset = given.value(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    try {
        m_database->attach(params);
    } catch (const EFBError &error) {
        qWarning().noquote() << "Lodrin: no connection to" << path << ":" << error.what();
        // Without the object isOpen() is false, so the failure surfaces only when a dataset is
        // opened.
        m_database.reset();
    }
}

bool HostConnection::isOpen() const
{
    return m_database && m_database->isConnected();
}

ReportTable HostConnection::read(const ReportDataSetDef &dataSet, const HostSelection &selection, qint64 maxRows)
{
    const std::unique_ptr<DataSetCursor> cursor = open(dataSet, selection, maxRows);
    ReportTable table = cursor->header();
    // The loop has no body because readWindow() itself appends to the table. A failure part way
    // leaves by exception, so no partial table is returned.
    while (cursor->readWindow(table)) {
    }
    return table;
}

std::unique_ptr<DataSetCursor> HostConnection::open(const ReportDataSetDef &dataSet, const HostSelection &selection,
                                                    qint64 maxRows)
{
    if (!isOpen())
        throw ReportError(QStringLiteral("Нет соединения с базой данных для набора данных %1").arg(dataSet.name));
    // The text is checked before a transaction is started or the server sees the statement.
    if (const QString refusal = ReadOnlySelectRefusal(dataSet.sql); !refusal.isEmpty())
        throw ReportError(QStringLiteral("Набор данных %1 не прочитан: %2").arg(dataSet.name, refusal));
    return std::unique_ptr<DataSetCursor>(new DataSetCursor(m_database.get(), dataSet, selection, maxRows));
}

DataSetCursor::DataSetCursor(FBDatabase *database, const ReportDataSetDef &dataSet, const HostSelection &selection,
                             qint64 maxRows)
    : m_maxRows(maxRows)
{
    m_header.name = dataSet.name;
    m_transaction = std::make_unique<FBTransaction>(database, FBTransaction::readParams());
    try {
        m_transaction->start();
        m_statement = std::make_unique<FBStatement>(database, m_transaction.get());
        m_statement->setSQL(dataSet.sql);
        m_statement->prepare();
        // The text check's second line: the server's own word on the kind.
        if (m_statement->type() != FBStatement::Type::Select)
            throw ReportError(QStringLiteral("Набор данных %1 не прочитан: допускается только запрос SELECT").arg(dataSet.name));
        // A dataset of the host's period takes the host's filter into its
        // statement: the server reads only the rows the host's grid shows.
        if (takesSelection(*m_statement) && !selection.filter.isEmpty()) {
            // The parameters are known only after the first prepare, which is why the filter is
            // merged in here and the statement prepared again. The merged text passes the text
            // check anew, since the filter was not part of it before.
            const QString filtered = HostFilteredSql(dataSet.sql, selection.filter);
            if (const QString refusal = ReadOnlySelectRefusal(filtered); !refusal.isEmpty())
                throw ReportError(QStringLiteral("Набор данных %1 не прочитан: %2").arg(dataSet.name, refusal));
            m_statement->setSQL(filtered);
            m_statement->prepare();
        }
        // Binding goes by index, so it has to follow the last prepare: the merged text may number
        // its parameters differently.
        bindSelection(*m_statement, dataSet.name, selection);
        m_statement->execute();
        for (int i = 0; i < m_statement->columnCount(); ++i) {
            const FBColumn column = m_statement->column(i);
            m_header.fields << column.name;
            // The database gives decimals as a negative scale: -2 becomes 2 decimals, while 0
            // becomes -1, no fixed number.
            m_header.decimals << (column.scale < 0 ? -column.scale : -1);
        }
    } catch (const EFBError &error) {
        // The transaction rolls back as it goes.
        throw ReportError(QStringLiteral("Набор данных %1 не прочитан: %2").arg(dataSet.name, QString::fromUtf8(error.what())));
    }
}

// Defined here because the header only declares the database classes. Members go in reverse order,
// the statement before the transaction it runs in.
DataSetCursor::~DataSetCursor() = default;

bool DataSetCursor::readWindow(ReportTable &table)
{
    if (!m_statement)
        return false;
    // The table may already hold earlier windows, so the window is counted from its size on entry.
    // A dataset of 250 rows comes as 100, 100 and 50, and the fourth call returns false.
    const qsizetype before = table.rows.size();
    try {
        while (table.rows.size() - before < windowRows) {
            if (!m_statement->fetch()) {
                // The statement is closed and released before its transaction commits. The empty
                // m_statement then marks the end for later calls.
                m_statement->close();
                m_statement.reset();
                m_transaction->commit();
                break;
            }
            ++m_fetched;
            QVariantList row = m_statement->plainRow();
            // Exactly m_maxRows rows are allowed: with a limit of 3 the fourth row raises the
            // error, and the three before it stay in the caller's table.
            if (++m_kept > m_maxRows)
                throw ReportError(QStringLiteral("Набор данных %1 длиннее %2 строк и не прочитан").arg(m_header.name).arg(m_maxRows));
            table.rows << std::move(row);
        }
    } catch (const EFBError &error) {
        throw ReportError(QStringLiteral("Набор данных %1 не прочитан: %2").arg(m_header.name, QString::fromUtf8(error.what())));
    }
    return table.rows.size() > before;
}
