#pragma once
#include <QDateTime>
#include <QString>

// The database log "db.log": one shared text file in the data folder of the
// database alias into which every program of the installation appends the
// start and end of its dataset operations and its unhandled failures. Lines
// are Windows-1251 text ended by CR LF with five fields separated by ";":
// local time "dd.MM.yyyy hh:mm:ss.zzz", program, operation, component or
// class name, detail. Fields are written as they are, except that a line
// break inside a field becomes a blank.

// Opens (creating when missing) folder + "db.log" for appending; the
// program's display name fills the second field of its lines. False, and
// logging off, when the file cannot be opened.
bool OpenDBLog(const QString &folder, const QString &programName);
void CloseDBLog();
bool IsDBLogOpen();

// Appends one line when the log is open; does nothing otherwise.
void WriteDBLog(const QString &operation, const QString &name, const QString &detail);

// One line of the log, without its line end (for the time `at`).
QString FormatDBLogLine(const QDateTime &at, const QString &programName, const QString &operation,
                        const QString &name, const QString &detail);
