#pragma once
#include <QStringList>

class FBDatabase;
class TStatusList;

// The schema upgrade ("Миграция") of an attached database: the catalogue
// checks look at the database and append blocks for what only a check can
// decide, then the upgrade script with those blocks runs block by block,
// each in a transaction of its own. A failing block is reported in the
// status list, rolled back and skipped. The first line the run adds says
// whether the schema changed or was already current; the last, when it adds
// the names of events the database lacked, how many. Throws EFBError when a
// check itself fails outside its own protection, and std::runtime_error
// when a block that the checks appended failed.
void MigrateDatabase(FBDatabase &database, TStatusList &status);

// The blocks the catalogue checks append (each followed by its end line).
QStringList MigrationChecks(FBDatabase &database);

// A block that failed: the index of its end line in the script, its text
// and the engine's message.
struct TFailedBlock
{
    int endLine = 0;
    QString text;
    QString message;
};

// Runs a script of blocks ended by "-" lines; lines after the last end line
// never run. "SET TERM x y" blocks change the terminator for the blocks that
// follow; a block's last statement needs no terminator. A failing block is
// reported, rolled back and returned; the next block runs.
QList<TFailedBlock> ExecuteBlockScript(FBDatabase &database, const QStringList &lines, TStatusList &status);
