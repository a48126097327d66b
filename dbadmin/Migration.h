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
// the names of events the database lacked, how many. Throws EFBError only when a check
// itself fails outside its own protection.
void MigrateDatabase(FBDatabase &database, TStatusList &status);

// The blocks the catalogue checks append (each followed by its end line).
QStringList MigrationChecks(FBDatabase &database);

// Runs a script of blocks ended by "-" lines; lines after the last end line
// never run. "SET TERM x y" blocks change the terminator for the blocks that
// follow; a block's last statement needs no terminator.
void ExecuteBlockScript(FBDatabase &database, const QStringList &lines, TStatusList &status);
