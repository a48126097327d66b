#pragma once
#include <QString>
#include <QStringList>

class FBDatabase;
class FBTransaction;
struct FBConnectParams;

// The database schema of the system, kept as SQL files built into the program.

// The statements that build the schema of a new database, in the order the
// engine needs them: domains, generators, tables, keys and indexes, the rows
// with ID 0, views, procedures, triggers.
QStringList SchemaStatements();

// Creates a new database file and builds the schema in it; each statement is
// committed on its own, so that later ones see the objects of earlier ones.
// The database stays attached. Throws EFBError.
void CreateGardixDatabase(FBDatabase &database, const FBConnectParams &params);

// Rows written with their ids given leave the generators behind, and the next
// row that takes its id from the trigger would collide: every generator named
// after a table's column (table + field + "_GENERATOR") is raised to the
// column's largest value where it stands below it.
void RaiseGeneratorsToTheirRows(FBDatabase &database);

// Adds the replication objects (the journal's id generator and trigger, the
// change-logging triggers). Each statement runs in a transaction of its own;
// one that fails is rolled back and skipped, so the script can run again on a
// database that has part of them. The journal must already have its ID
// column. Returns the number of statements skipped.
int ApplyReplicationScript(FBDatabase &database);
// The same for a script of statements separated by lines holding only "-".
int ApplyBlockScript(FBDatabase &database, const QString &script);

// Runs the statements in the transaction and commits them together; the
// first that fails rolls them all back and rises.
void RunInOneTransaction(FBTransaction &transaction, const QStringList &statements);

// Reads one of the built-in schema files (for example "replication.sql").
QString SchemaFile(const QString &name);
