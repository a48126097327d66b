#include "HostConnection.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "ReportError.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

QHash<QString, QString> parameters(const QString &lines)
{
    QHash<QString, QString> result;
    for (const QString &line : lines.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            result.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return result;
}

} // namespace

HostConnection::HostConnection(const HostCallback &host)
{
    const QString ownDatabase = host.askText('d');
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
    params.charset = given.value(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    try {
        m_database->attach(params);
    } catch (const EFBError &error) {
        qWarning().noquote() << "Lodrin: no connection to" << path << ":" << error.what();
        m_database.reset();
    }
}

bool HostConnection::isOpen() const
{
    return m_database && m_database->isConnected();
}

ReportTable HostConnection::read(const ReportDataSetDef &dataSet)
{
    if (!isOpen())
        throw ReportError(QStringLiteral("Нет соединения с базой данных для набора данных %1").arg(dataSet.name));
    ReportTable table;
    table.name = dataSet.name;
    try {
        FBRows read = FBQueryRows(m_database.get(), dataSet.sql, {}, FBTransaction::readParams());
        table.fields = read.columns;
        table.rows = std::move(read.rows);
    } catch (const EFBError &error) {
        throw ReportError(QStringLiteral("Набор данных %1 не прочитан: %2").arg(dataSet.name, QString::fromUtf8(error.what())));
    }
    return table;
}
