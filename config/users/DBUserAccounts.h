#pragma once
#include <QString>
#include <QStringList>

class FBDatabase;
struct FBConnectParams;

// The accounts of the database server (not the system's operators): added,
// changed and deleted through the server's security service, and given or
// denied the use of the system's tables with the grant templates.

struct TDBUserAccount
{
    QString name;
    QString password;
    QString firstName, middleName, lastName;
    int userId = 0;
    int groupId = 0;
};

// One account per line of the data module's list (comma texts of Name,
// FirstName, MiddleName, LastName, UserID, GroupID), without passwords.
QList<TDBUserAccount> ParseDBUsers(const QString &lines);

// Whether an account of that name is in the list (names in capitals, as the
// editor takes them).
bool DBUserExists(const QList<TDBUserAccount> &accounts, const QString &name);

enum class TDBUserChange { Add, Modify, Delete };

// Sends the account to the security service of the server that holds the
// database of the connection, under the connection's user. A refused login
// is tried once more with the password the program connects with now.
// Raises the service's errors (a duplicate name is a key violation).
void ChangeDBUser(const FBConnectParams &connection, TDBUserChange change, const TDBUserAccount &account);

// Grants the account the use of every table, view and procedure of the
// system, then of the replication tables; a template whose objects the
// database lacks (a part of the schema not there yet) is skipped quietly.
void GrantDBUser(FBDatabase &db, const QString &name);
// Takes the grants back; a failure of the main template rises, one of the
// replication template is ignored.
void RevokeDBUser(FBDatabase &db, const QString &name);

// Whether the connection's user is the server's default user (the settings'
// user name, case ignored): only then may the program manage accounts and
// replication.
bool IsDefaultDBUser(const FBConnectParams &connection);
