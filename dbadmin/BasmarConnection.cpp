/*
 * Starts from the default user and password and replaces both together when credentials are stored
 * for the path, so the pair never mixes sources.
 */
#include "BasmarConnection.h"

#include "CommonBridge.h"
#include "DatabaseCredentials.h"

FBConnectParams BasmarConnectParams(const QString &path)
{
    FBConnectParams params;
    params.path = path;
    params.user = DBParamUserDefault();
    params.password = DBParamPasswordDefault();
    if (const auto stored = LoadDatabaseCredentials(path)) {
        params.user = stored->user;
        params.password = stored->password;
    }
    return params;
}
