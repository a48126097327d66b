#include "SchemaScripts.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBTransaction.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>

QString SchemaFile(const QString &name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw EFBError(QStringLiteral("Schema file %1 is missing").arg(name));
    return QString::fromUtf8(file.readAll());
}

QStringList SchemaStatements()
{
    QStringList statements;
    const QStringList files = QDir(QStringLiteral(":/schema/sql")).entryList(QDir::Files, QDir::Name);
    for (const QString &name : files)
        statements << SplitSqlScript(SchemaFile(QStringLiteral("sql/") + name));
    return statements;
}

void RunInOneTransaction(FBTransaction &transaction, const QStringList &statements)
{
    transaction.start();
    try {
        for (const QString &statement : statements)
            transaction.executeImmediate(statement);
        transaction.commit();
    } catch (const EFBError &) {
        transaction.rollback();
        throw;
    }
}

namespace {

// Runs and commits one statement; a failure rolls back and rises.
void executeAlone(FBTransaction &transaction, const QString &statement)
{
    RunInOneTransaction(transaction, {statement});
}

} // namespace

void CreateGardixDatabase(FBDatabase &database, const FBConnectParams &params)
{
    database.create(params);
    FBTransaction transaction(&database);
    for (const QString &statement : SchemaStatements()) {
        try {
            executeAlone(transaction, statement);
        } catch (const EFBError &error) {
            throw EFBError(error.message() + QStringLiteral("\nin:\n") + statement, error.sqlCode(),
                           error.ibErrorCode());
        }
    }
}

int ApplyReplicationScript(FBDatabase &database)
{
    return ApplyBlockScript(database, SchemaFile(QStringLiteral("replication.sql")));
}

int ApplyBlockScript(FBDatabase &database, const QString &script)
{
    int skipped = 0;
    FBTransaction transaction(&database);
    for (const QString &statement : SplitBlockScript(script)) {
        try {
            executeAlone(transaction, statement);
        } catch (const EFBError &) {
            ++skipped;
        }
    }
    return skipped;
}
