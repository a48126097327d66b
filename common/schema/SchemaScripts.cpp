/*
 * Builds a database schema from SQL scripts held in the program's Qt resources. The scripts are
 * split into single statements, and each goes through RunInOneTransaction in a transaction of its
 * own. Creating a database stops at the first failing statement, while a block script counts the
 * failure and goes on. Once the schema is committed, the generators are raised past the ids that
 * the scripts wrote themselves.
 */
#include "SchemaScripts.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBStatement.h"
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
    // Sorting by file name fixes the build order, so a script must sort after those that create
    // the objects it uses.
    const QStringList files = QDir(QStringLiteral(":/schema/sql")).entryList(QDir::Files, QDir::Name);
    for (const QString &name : files)
        statements << SplitSqlScript(SchemaFile(QStringLiteral("sql/") + name));
    return statements;
}

void RunInOneTransaction(FBTransaction &transaction, const QStringList &statements)
{
    // The transaction is started here, so the caller passes one that is not running; after a
    // commit or rollback it can be passed again.
    transaction.start();
    try {
        for (const QString &statement : statements)
            transaction.executeImmediate(statement);
        // The commit stands inside the try because the engine can also refuse work at commit time,
        // and that must roll back too.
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
            // The message gains the failing statement, while both error codes are carried over for
            // callers that test them.
            throw EFBError(error.message() + QStringLiteral("\nin:\n") + statement, error.sqlCode(),
                           error.ibErrorCode());
        }
    }
    RaiseGeneratorsToTheirRows(database);
}

void RaiseGeneratorsToTheirRows(FBDatabase &database)
{
    FBTransaction transaction(&database);
    transaction.start();
    FBStatement statement(&database, &transaction);
    // A table CARDS with a column ID is paired with the generator CARDSID_GENERATOR. TRIM removes
    // the blanks that pad names in the system tables, and views are left out by their
    // RDB$VIEW_BLR.
    statement.setSQL(QStringLiteral(
        "SELECT TRIM(G.RDB$GENERATOR_NAME), TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) "
        "FROM RDB$GENERATORS G JOIN RDB$RELATION_FIELDS F "
        "ON TRIM(F.RDB$RELATION_NAME) || TRIM(F.RDB$FIELD_NAME) || '_GENERATOR' = TRIM(G.RDB$GENERATOR_NAME) "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
        "WHERE R.RDB$VIEW_BLR IS NULL AND COALESCE(G.RDB$SYSTEM_FLAG, 0) = 0"));
    statement.execute();
    struct Column
    {
        QString generator, table, field;
    };
    // The pairs are collected first because the loop below reuses the same statement object for
    // its own queries.
    QList<Column> columns;
    while (statement.fetch())
        columns.append({statement.asString(0), statement.asString(1), statement.asString(2)});
    for (const Column &column : std::as_const(columns)) {
        // The names come from the catalogue; the step is a number computed here.
        statement.setSQL(QStringLiteral("SELECT COALESCE(MAX(\"%1\"), 0) - GEN_ID(\"%2\", 0) FROM \"%3\"")
                             .arg(column.field, column.generator, column.table));
        statement.execute();
        const qint64 behind = statement.fetch() ? statement.value(0).toLongLong() : 0;
        statement.close();
        if (behind <= 0)
            continue;
        // The generator moves as its value is read.
        statement.setSQL(QStringLiteral("SELECT GEN_ID(\"%1\", %2) FROM RDB$DATABASE").arg(column.generator).arg(behind));
        statement.execute();
        statement.fetch();
        statement.close();
    }
    transaction.commit();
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
