/*
 * Turns an optional path, or the alias's stored one, into a full database file name and picks the
 * login for it. ResolveConnectParams settles the file first, since stored credentials are looked
 * up by that name.
 */
#include "DatabaseConnection.h"

#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "DatabaseCredentials.h"

#include <QFileInfo>

QString GetDatabasePath()
{
    return GetALIAS_PAR(CommonLibID(), QStringLiteral("PATH"));
}

bool SetAliasPath(const QString &path)
{
    SetALIAS_PAR(CommonLibID(), QStringLiteral("PATH"), path);
    // Read back, so success means the setting now holds exactly this path.
    return GetDatabasePath() == path;
}

QString DatabaseFileOf(const QString &path)
{
    // The extension is judged from the text alone: host:/data becomes host:/data/ plus the alias
    // name and .gdb.
    if (path.contains(':') && !path.startsWith('/')) // host:path names a file on the server
        return path.toLower().endsWith(QLatin1String(".gdb")) ? path : path + '/' + GetAliasNameW() + ".gdb";
    if (QFileInfo(path).suffix().toLower() == QLatin1String("gdb"))
        return path;
    return (path.endsWith('/') ? path : path + '/') + GetAliasNameW() + QStringLiteral(".gdb");
}

FBConnectParams ResolveConnectParams(const std::optional<QString> &path)
{
    FBConnectParams params;
    params.path = DatabaseFileOf(path && !path->isEmpty() ? *path : GetDatabasePath());
    params.user = DBParamUserDefault();
    params.password = DBParamPasswordDefault();
    if (const auto stored = LoadDatabaseCredentials(params.path)) {
        params.user = stored->user;
        params.password = stored->password;
    }
    return params;
}
