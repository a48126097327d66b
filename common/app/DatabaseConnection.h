#pragma once
#include "FBDatabase.h"

#include <QString>

#include <optional>

// Where a program's database is and how it logs in: one road for every
// program, the Server and the clients alike.

// The database alias's "PATH" (the installation's settings).
QString GetDatabasePath();
bool SetAliasPath(const QString &path);
// A path whose extension is not ".gdb" names a folder: the alias name and ".gdb" are added.
QString DatabaseFileOf(const QString &path);

// The connection to try: the database file of the given path (the command
// line's -D), or of the alias's path when none is given; the user name and
// password stored for that file, else the installation's defaults; no role.
FBConnectParams ResolveConnectParams(const std::optional<QString> &path);
