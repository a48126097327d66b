#pragma once
#include <QList>
#include <QString>

#include <optional>

// The error record that the common exception handler fills for every
// failure: class name, message and a signed code (the SQL code of a database
// error, the error code of an I/O or system error, else 0), plus the
// Firebird status code of a database error (the first isc_* code of its
// status vector, 0 otherwise). The classifiers decide on the codes, never on
// the wording of the message.
struct TExceptionInfo
{
    QString className;
    QString message;
    int code = 0;
    long ibErrorCode = 0;
    // The whole status vector's isc_* codes and its operating system error
    // (errno), for the failures whose first code alone does not say why.
    QList<long> statusCodes;
    int osError = 0;
};

// The attachment is gone: the network or the server dropped it, or an
// administrator shut it or the database down.
bool IsDisconnect(const TExceptionInfo &info);
// A column's rule refused the value: a required column left empty, a
// domain's check. A row that a program fills as its own table has it
// never breaks such a rule: the table has another shape there.
bool IsColumnRuleViolation(const TExceptionInfo &info);
// The link to the database server broke (the server or the network went
// away, a server restarted): the database itself is not touched by it, and a
// new attachment reaches it once the server answers again.
bool IsLinkLost(const TExceptionInfo &info);
// The database cannot be opened: no such file, not a database of a readable
// version, no server at that address.
bool IsUnavailableDatabase(const TExceptionInfo &info);
// The file system under the database has no room for a write (or the
// user's quota is spent): the operator can free space and save again.
bool IsDiskFull(const TExceptionInfo &info);
// The server refused the user name or password.
bool IsNeedLogin(const TExceptionInfo &info);
// The user has no privilege for the object.
bool IsAccessDenied(const TExceptionInfo &info);
// The database can only be read: its file or disk is read-only, or it is
// marked so. No other login changes that.
bool IsReadOnlyDatabase(const TExceptionInfo &info);
// A table, column or procedure the program needs is missing from the schema.
bool IsNeedMigration(const TExceptionInfo &info);
// A primary or unique key already holds the value.
bool IsKeyViolation(const TExceptionInfo &info);
// A row refers to a missing row, or a referenced row is still in use.
bool IsForeignKeyViolation(const TExceptionInfo &info);
// Another transaction holds the row (update conflict, deadlock, lock time-out),
// or erased it while this one was about to change it.
bool IsLockConflict(const TExceptionInfo &info);
// The database refused a value itself: too long for its column, not of the
// column's type (a number, a date), out of its range or against a check.
bool IsBadValue(const TExceptionInfo &info);

// The text to show for an error that has a rule of its own (a row locked by
// another user); empty to stay silent (a deliberate abort, class "EAbort");
// nothing when the common handling applies.
std::optional<QString> GetExceptionMsg(const TExceptionInfo &info);
