#pragma once
#include <QStringList>

// The upgrade script: the text that brings a database of any older schema
// version to the current one. Its lines form blocks, each ended by a line
// holding only "-"; every block runs in a transaction of its own and may fail
// without stopping the rest (an object that already exists, a drop of one
// that is missing), so the script upgrades every older version and can run
// again on a current database. Objects are created with the definitions of
// the current schema.
//
// Firebird 3 refuses writes to the system tables and some type changes:
// those steps are written as ALTER ... TYPE to a domain, SET NOT NULL and,
// for blob columns, add/copy/drop/rename (the migration's checks decide when
// those are needed). A primary key is dropped and added again within one
// block, so that no table is ever left without its key.
QStringList UpgradeScriptLines();

// The line that ends a block.
inline const char *const BlockEnd = "-";
