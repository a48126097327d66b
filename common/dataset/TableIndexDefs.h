#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class FBDatabase;
class FBTransaction;

// A table's indexes as the database catalogue describes them.
struct IndexDef
{
    QString name;
    QStringList fields; // in segment order
    bool primary = false;
    bool unique = false;
    bool descending = false;
};

struct TableIndexDefs
{
    QList<IndexDef> indexes; // ordered by name
    QStringList primaryKey;  // in segment order
    // The table has no primary key: primaryKey then lists every column but
    // the blobs (in column order), and a row is named by all of them, nulls
    // included. Rows equal in all those columns cannot be told apart.
    bool wholeRow = false;

    // Reads them for a table (name as written: quoted or not). The primary
    // key is the index of the table's PRIMARY KEY constraint, whatever its
    // name; a table without one is keyed by its whole row. Throws
    // EDataSetError "Not Correct TableName or Table has no primary key" when
    // the table does not exist (or has nothing but blobs to key a row by).
    static TableIndexDefs read(FBDatabase &database, FBTransaction &transaction, const QString &tableName);

    // The order of a table dataset for ";"-separated sort fields: the
    // primary key for none; else the fields (with `indexFieldNamesAdd` when
    // an index has exactly them), always followed by the primary key fields
    // not among them, so that the order names every row and reading on from
    // a row never skips or repeats one.
    QStringList orderFields(const QString &indexFieldNames, const QString &indexFieldNamesAdd) const;
    // The same as an ORDER BY list: names quoted, joined by ",".
    QString orderList(const QString &indexFieldNames, const QString &indexFieldNamesAdd, int dialect) const;
};
