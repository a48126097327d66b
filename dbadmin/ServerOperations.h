#pragma once
#include "FBDatabase.h"
#include "FBService.h"

#include <QString>
#include <QStringList>

#include <array>

class FBDatabase;
class TStatusList;

// Where a service finds a database: the services manager (this process's
// engine for a local file, else the server the connection reached) and the
// database's file name on that server's machine.
struct TServiceTarget
{
    FBServiceParams service;
    QString databaseName;
};

// The target of an attached database, with the connection's credentials and
// the file name as the server reports it.
TServiceTarget ServiceTargetOf(FBDatabase &database);

// The other attachments of an attached database, one line each: who, from
// where, with which program. This connection and the engine's own
// attachments (garbage collector, cache writer) are left out.
QStringList OtherAttachments(FBDatabase &database);

// The operations that the database server carries out through its services
// interface. Each copies the server's output line by line into the status
// list and ends with "OK"; a failure of the server is raised as EFBError.

// The full validation (read-only): the server reads every page, record and
// index and reports what it found; the findings are summed up in the status
// list and do not fail the operation. Returns the number of errors found
// (0: none; at least 1 once the server reported damage). The database must
// not be in use.
int ValidateStructure(const TServiceTarget &target, TStatusList &status);

// The sweep (garbage collection) of the optimisation. It does not make the
// file smaller, and the status list says so.
void SweepDatabase(const TServiceTarget &target, TStatusList &status);

// Read-write access, no automatic sweep, and synchronous writes (forced
// writes) or asynchronous ones.
void SetDatabaseProperties(const TServiceTarget &target, bool forcedWrites, TStatusList &status);

// The backup into an archive file on the server's machine, verbose, without
// garbage collection. On this machine it goes into a fresh file (readable by
// its owner only, when this process's engine writes it) that replaces the
// archive only when the backup went through, so the last good archive
// survives a failed or killed backup; what a killed one left is removed.
// There the archive also gets its checksum file (ArchiveChecksum.h).
void BackupDatabase(const TServiceTarget &target, const QString &archive, TStatusList &status);

// The restore of an archive. It goes into a new file beside the database
// and replaces the database only after it succeeded, so a broken archive
// leaves the database as it was; a database file that does not exist yet is
// simply created. New files that a killed restore left beside the database
// are removed first. An archive on this machine is checked against its
// checksum file before anything is restored; a mismatch raises.
void RestoreDatabase(const TServiceTarget &target, const QString &archive, TStatusList &status);

// A copy of the target's database, made by a backup and a restore on its
// server under a fresh name beside it; the database itself is only read.
// The archive is removed when it lies on this machine. The copy's name on
// the server's machine is returned.
QString CopyDatabase(const TServiceTarget &target, TStatusList &status);
// Removes a copy made by CopyDatabase (errors are swallowed: the original is untouched either way).
void DiscardCopy(const TServiceTarget &target, const QString &copy);
// How a client connects to a database of the target's server.
FBConnectParams ConnectParamsOn(const TServiceTarget &target, const QString &database);

// The tuning of firebird.conf: the keys in the order in which each line is
// tested, with the value text written after the key.
struct TConfSetting
{
    const char *key;
    const char *value;
};
const std::array<TConfSetting, 13> &ServerTuning();

// The lines of firebird.conf with the tuning applied: a line that holds "#"
// and a key (whole) anywhere becomes the key with its value, whatever else it held;
// an active line of a key stays as it is, and a key found on no line is not
// added. written receives the new lines.
QStringList TuneFirebirdConf(const QStringList &lines, QStringList *written);

// The firebird.conf of the engine that serves a database path on this
// machine: a local file is opened by the engine embedded in the programs,
// "localhost:..." by the installed server. The path is fixed here, never
// taken from what a server answers; a server on another machine is tuned on
// that machine (raises std::runtime_error).
QString ServerConfigurationPath(const QString &databasePath);

// Tunes the file at confPath: reads it (a missing or unreadable file raises
// std::runtime_error before anything is written), keeps the unchanged file
// as confPath + ".bak", then writes the tuned lines.
void ConfigureServer(const QString &confPath, TStatusList &status);
