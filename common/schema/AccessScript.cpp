/*
 * Turns a template of access statements into a grant or revoke script for one database user, whose
 * name is first made a quoted identifier.
 */
#include "AccessScript.h"

#include "SchemaScripts.h"

QString QuotedUserName(const QString &userName)
{
    QString name = userName.trimmed();
    // A lone quote would pass both end tests; the size check sends it to the other branch, where
    // it becomes four quotes.
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    else
        name = name.toUpper();
    return '"' + name.replace('"', QStringLiteral("\"\"")) + '"';
}

QString AccessScript(AccessOperation operation, const QString &userName, AccessObjects objects)
{
    const bool grant = operation == AccessOperation::Grant;
    QString script = SchemaFile(objects == AccessObjects::Main ? QStringLiteral("access.sql")
                                                               : QStringLiteral("access-repl.sql"));
    script.replace(QStringLiteral("#OP#"), grant ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"));
    // Filled in after #OP#, so that replacement cannot alter a name containing #OP#.
    script.replace(QStringLiteral("#UN#"),
                   (grant ? QStringLiteral("TO ") : QStringLiteral("FROM ")) + QuotedUserName(userName));
    return script;
}
