#pragma once
#include <QString>

// Places, identity and settings roots of the installation. Folders are the
// desktop's standard locations (XDG); registry roots are key texts of our
// settings store (TReg: '\\'-separated, a leading '\\' from the root).
// Folder results end with a '/'.

// Root key of the system's settings shared by every program, ending with
// '\\' so that a program's internal name can be appended; and the key under
// which programs that start with the session are listed.
QString GetRKey_MAIN(int app);
QString GetRKey_RUN(int app);

// The database alias: its name, and its parameters kept in the user's
// settings ("PATH": the database file; the default is the alias's data
// folder joined with the alias name and ".gdb").
QString GetALIAS_NAME(int app);
QString GetALIAS_PAR(int app, const QString &name);
void SetALIAS_PAR(int app, const QString &name, const QString &value);

// The data folder of an alias, or its sub-folder, created when missing
// (db.log, basmar.log and the caches live there).
QString GetAppFolder(const QString &aliasName, const QString &subFolder = QString());
// The database manager's run log: "basmar.log" in the folder of the
// system's alias (application 4), where every program finds it.
QString GetBasmarLogPath();

// The version of the programs ("0.1.0").
QString GetAppVersion();

// A file name not yet taken: folder (the temporary folder when empty),
// base name and extension, with "_2", "_3"... added to the base name when needed.
QString GetTempFileName(const QString &folder, const QString &baseName, const QString &extension);

// Creates a new empty file named as GetTempFileName names it, readable by
// its owner alone (0600), and answers its path; empty when none could be
// created. The name is taken atomically: a file or link planted at it in a
// shared temporary folder is never followed or written into.
QString CreatePrivateTempFile(const QString &folder, const QString &baseName, const QString &extension);

// Removes a folder with everything in it; true when it is gone.
bool DeleteDirectory(const QString &folder);

// The report templates under a folder as comma text: paths relative to the
// folder, sub-folders separated by '\', sorted.
QString GetAppReports(const QString &folder);

// Whether a file is a report template (by its extension ".fr3").
bool IsFR(const QString &fileName);

// Whether a reaction script is VBScript rather than a shell script.
bool IsVBS(const QString &script);

// The style to apply from a style file: its base name when the file exists,
// else empty (no style).
QString GetStyleName(int app, const QString &styleFile);

// The font the programs use: the given family, or the desktop's default
// when none is given; the size passes unchanged.
QString GetAppFont(int app, const QString &family, int &size, bool scaled);

// How the database services are reached for a database path: 0 TCP (a
// "host:path" name), 3 local.
int GetNetProtocol(const QString &databaseName, const QString &fileName);

// Name of the server's background service by index (0 the only one).
QString GetServiceName(int index);

// A setting of the installation ("Maker/Site" and the like) from
// "gardix/installation.ini" in the configuration folders; the fallback when unset.
QString InstallationSetting(const QString &key, const QString &fallback = QString());
