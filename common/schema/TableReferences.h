#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class FBDatabase;

// A column of one table that holds the ID of a row of another table.
struct TTableReference
{
    QString table;  // the table holding the column
    QString column;
    QString master; // the table whose ID it names
    // The column leads its table's primary key of several columns: its rows
    // are parts of the master (a device of an access level, a picture of a
    // set, a day of a work graph's date), not uses of it. A later key column
    // (the device of that access level row) is a use.
    bool link = false;
    // A foreign key deletes the rows or resets the column with the master.
    bool followsDelete = false;
};

// Every reference of the schema, read from the built-in table and key
// definitions: the columns named after the table they point to with a leading
// P (PCARD, PRIGHTTYPE, PWGRAPH ...), and every foreign key. Columns that
// begin with P but name no single table (TableReferenceExceptions) are left out.
const QList<TTableReference> &TableReferences();
// The references that name rows of a table.
QList<TTableReference> ReferencesTo(const QString &master);

// The integer columns that begin with P but are no reference to one table:
// numbered parameters, a PIN, a priority, a kind, and the object references
// whose table follows from an object type (POBJECT, PAOBJECT).
bool IsNotTableReference(const QString &column);

// The tables that still use a row: for each reference to it that a delete
// would break (neither a link nor followed by a foreign key), the table when
// one of its rows names the id. Empty for a row nobody names.
QStringList TablesUsingRow(FBDatabase &database, const QString &master, int id);

// The table's number, by which the common library names it; 0 for a table
// without one.
int TableNumberOf(const QString &table);

// The name the operator knows a table by ("Уровни доступа"); the table's own
// name for a table the common library does not name.
QString TableTitle(const QString &table);
