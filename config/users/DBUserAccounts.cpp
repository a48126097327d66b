/*
 * Manages the accounts of the Firebird server along two paths. Adding, changing and deleting go
 * through a service request, which ChangeDBUser builds and sends, while rights on the tables come
 * from SQL templates that GrantDBUser and RevokeDBUser run over an open database. The two are
 * independent: nothing here grants rights after an add or revokes them before a delete, so the
 * caller has to combine them.
 */
#include "DBUserAccounts.h"

#include "AccessScript.h"
#include "CommaText.h"
#include "CommonErrors.h"
#include "CommonTexts.h"
#include "DatabasePath.h"
#include "EFBError.h"
#include "ExceptionInfo.h"
#include "FBDatabase.h"
#include "FBService.h"
#include "FBTransaction.h"
#include "SchemaScripts.h"
#include "SqlScript.h"

#include <algorithm>

namespace {

// The default user name of the connection parameters; the program's current connection password.
constexpr int textDefaultUser = 9352;
constexpr int textConnectionPassword = 9353;

// A delete carries only the name. Add and modify pass on every field, so the account must be
// filled in whole, not just with what changed.
FBServiceRequest accountRequest(TDBUserChange change, const TDBUserAccount &account)
{
    const char action = change == TDBUserChange::Add      ? char(isc_action_svc_add_user)
                        : change == TDBUserChange::Modify ? char(isc_action_svc_modify_user)
                                                          : char(isc_action_svc_delete_user);
    FBServiceRequest request(action);
    request.text(isc_spb_sec_username, account.name);
    if (change == TDBUserChange::Delete)
        return request;
    request.text(isc_spb_sec_password, account.password)
        .text(isc_spb_sec_firstname, account.firstName)
        .text(isc_spb_sec_middlename, account.middleName)
        .text(isc_spb_sec_lastname, account.lastName)
        .number(isc_spb_sec_userid, quint32(account.userId))
        .number(isc_spb_sec_groupid, quint32(account.groupId));
    return request;
}

// Each call opens its own service object, so the second attempt in ChangeDBUser logs in afresh
// with the new password. The wait keeps the call from returning before the server has done the
// work.
void sendAccount(const FBServiceParams &params, const FBServiceRequest &request)
{
    FBService service(params);
    service.start(request);
    service.waitUntilDone();
}

// Runs a template in one transaction; stops at its first failing statement,
// which rolls the template back and rises.
void runTemplate(FBDatabase &db, AccessOperation operation, const QString &name, AccessObjects objects)
{
    FBTransaction transaction(&db);
    RunInOneTransaction(transaction, SplitSqlScript(AccessScript(operation, name, objects)));
}

} // namespace

QList<TDBUserAccount> ParseDBUsers(const QString &lines)
{
    QList<TDBUserAccount> accounts;
    for (const QString &line : lines.split('\n', Qt::SkipEmptyParts)) {
        const QStringList values = FromCommaText(line);
        TDBUserAccount account;
        account.name = CommaTextValue(values, QStringLiteral("Name"));
        account.firstName = CommaTextValue(values, QStringLiteral("FirstName"));
        account.middleName = CommaTextValue(values, QStringLiteral("MiddleName"));
        account.lastName = CommaTextValue(values, QStringLiteral("LastName"));
        // A missing or non-numeric value becomes 0, since toInt gives 0 on failure; the same holds
        // for GroupID.
        account.userId = CommaTextValue(values, QStringLiteral("UserID")).toInt();
        account.groupId = CommaTextValue(values, QStringLiteral("GroupID")).toInt();
        accounts << account;
    }
    return accounts;
}

bool DBUserExists(const QList<TDBUserAccount> &accounts, const QString &name)
{
    return std::any_of(accounts.begin(), accounts.end(),
                       [&](const TDBUserAccount &a) { return a.name.compare(name, Qt::CaseInsensitive) == 0; });
}

void ChangeDBUser(const FBConnectParams &connection, TDBUserChange change, const TDBUserAccount &account)
{
    FBServiceParams params{DatabaseHost(connection.path), connection.user, connection.password};
    const FBServiceRequest request = accountRequest(change, account);
    try {
        sendAccount(params, request);
    } catch (const EFBError &error) {
        const QString current = GetStr(textConnectionPassword);
        // Another attempt makes sense only for a refused login and a current password that is
        // known and differs from the one just tried. Otherwise the first error goes on to the
        // caller, as does an error of the second attempt.
        if (!IsNeedLogin(SaveExceptionInfo(error)) || current.isEmpty() || current == params.password)
            throw;
        params.password = current;
        sendAccount(params, request);
    }
}

void GrantDBUser(FBDatabase &db, const QString &name)
{
    // Each template has its own transaction, so a missing replication schema leaves the main
    // grants in place, and a missing main object does not stop the replication grants.
    for (AccessObjects objects : {AccessObjects::Main, AccessObjects::Replication}) {
        try {
            runTemplate(db, AccessOperation::Grant, name, objects);
        } catch (const EFBError &error) {
            if (!IsNeedMigration(SaveExceptionInfo(error)))
                throw;
        }
    }
}

void RevokeDBUser(FBDatabase &db, const QString &name)
{
    // Stands outside the try: when it fails, the replication template is not run at all.
    runTemplate(db, AccessOperation::Revoke, name, AccessObjects::Main);
    try {
        runTemplate(db, AccessOperation::Revoke, name, AccessObjects::Replication);
    } catch (const EFBError &) {
    }
}

bool IsDefaultDBUser(const FBConnectParams &connection)
{
    return connection.user.compare(GetStr(textDefaultUser), Qt::CaseInsensitive) == 0;
}
