#pragma once
#include <QString>

// The grant template: one statement per table, view and procedure that the
// programs use ("#OP# ... ON <object> #UN#;"), and a second one for the
// replication tables.
enum class AccessOperation { Grant, Revoke };
enum class AccessObjects { Main, Replication };

// A database user name as a quoted identifier: a name typed in double quotes
// keeps its case, any other is upper-cased as the engine does with plain
// names; quotes inside are doubled. So "ivan" reaches the user IVAN and
// "\"Ivan\"" the user Ivan, and no name can end the statement early.
QString QuotedUserName(const QString &userName);

// The template with #OP# and #UN# filled in for one user:
// "GRANT ... TO "NAME";" or "REVOKE ... FROM "NAME";".
QString AccessScript(AccessOperation operation, const QString &userName, AccessObjects objects);
