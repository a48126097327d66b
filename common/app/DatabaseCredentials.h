#pragma once
#include <QString>

#include <optional>

// The database user name and password that a re-login stored for a database
// path, reused at the next start. Kept in the desktop's keyring where one is
// running; otherwise in the user's private settings file (mode 0600) under
// the settings root, as a value named after the database path.
struct TDatabaseCredentials
{
    QString user;
    QString password;
};

std::optional<TDatabaseCredentials> LoadDatabaseCredentials(const QString &databasePath);
bool StoreDatabaseCredentials(const QString &databasePath, const TDatabaseCredentials &credentials);
