#pragma once
#include "DataSet.h"
#include "FCustomDataSet.h"
#include "TableIndexDefs.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class FBDatabase;
class FBStatement;
class TFTable;

// The routines through which every program works on its datasets: opening
// with retries, posting and cancelling a table together with its detail
// tables (TableState().DetailTables), saving and restoring positions, key
// ranges and filters applied as SQL conditions of a table, locating and
// looking up, counting rows on the server, ids from generators, one-statement
// inserts and record copies. Main thread only.
//
// Operations named below as "logged" write "Start<name>" and "End<name>"
// lines into the database log (DBLog.h) with the dataset's objectName; the
// end line is missing when a failure propagates.
//
// Statements built here take values only as bound parameters and names only
// from the datasets' own definitions (plain SQL names, checked). Key ranges
// and extra filters become a table's Filter, which is SQL text by the
// dataset's design: their values go in as SQL literals (GetVarText: numbers as
// numbers, texts quoted with apostrophes doubled, dates in ISO form).

// ---- states ----

// Not both at the beginning and at the end, or inserting.
bool HasRecords(const DataSet *dataSet);
bool IsInserting(const DataSet *dataSet);
// In edit or insert, or any open detail table is (recursively).
bool IsEditing(const DataSet *dataSet);
// A table's column filled from the table's generator: the table's single
// primary key field F with a generator named table + F + "_GENERATOR" (the
// schema's ID columns). The row with ID 0 of such a table is never counted
// or deleted by these routines.
bool IsAutoIncField(const Field *field);
bool IsTableConnected(const TFCustomDataSet *table);

// ---- open, post, cancel, refresh ----

// A table: count reset, range emptied, range and filter applied, then three
// tries 100 ms apart whose failures are swallowed and a last one whose
// failure propagates. Another dataset: opened.
void OpenTable(DataSet *dataSet);
// Posts (when in edit or insert) or else posts the details; true when
// nothing is left editing.
bool PostTable(DataSet *dataSet);
// PostTable for every open detail, then its details; raises EAbort when a
// detail stays editing.
void PostDetails(DataSet *dataSet);
// Cancels (when in edit or insert) or else cancels the details; true when
// nothing is left editing.
bool CancelTable(DataSet *dataSet);
// Cancels every open detail (running its delete handlers when the dataset
// itself is inserting: the detail rows go with the new master), recursively.
void CancelDetails(DataSet *dataSet);
// The before-delete, then the after-delete handler, where assigned.
void RunDeleteEvents(DataSet *dataSet);
// Logged as Refresh: count reset, up to three refreshes of an open dataset; failures swallowed.
void RefreshDataSet(DataSet *dataSet);
// Every open table of TableList in edit or insert is posted; a failing post
// propagates, except while hosted, where that table is cancelled. False
// without a table list.
bool PostAllTables();
// Writes to the log what every open table of TableList still holds in edit
// or insert: the program is ending and those values are dropped. Pictures
// and texts of blobs are named only; a password column never. Returns the
// lines written.
QStringList LogUnpostedEdits();
// The table's newest known change counter is the one it was last refreshed at.
bool IsTableCurrent(const DataSet *table);

// Marks the record modified (when it is not yet) by giving the first
// writable data field that is not auto-increment its own value again.
void MarkModified(DataSet *dataSet);
// Puts the blob field's dataset into edit and marks the blob (and record) modified.
void MarkBlobModified(Field *blobField);

// One DELETE for every row the table shows (with its master condition and
// its filter, as asked); the ID-0 row stays. Refreshes the table when open.
// Only for tables (EDataSetError otherwise); database failures propagate.
void DeleteRecords(DataSet *dataSet, bool withMaster, bool withFilter);

// ---- positions ----

using PositionBookmark = std::optional<Bookmark>;
PositionBookmark GetPositionBookmark(const DataSet *dataSet);
bool SameBookmark(const DataSet *dataSet, const PositionBookmark &a, const PositionBookmark &b);
// False without records; else makes the bookmark's record current (two tries);
// true when it is current. Never raises.
bool GotoPositionBookmark(DataSet *dataSet, const PositionBookmark &bookmark);
void FreePositionBookmark(DataSet *dataSet, PositionBookmark &bookmark);
// Visits every record of an open dataset and comes back to the record it was
// on. Its controls are told nothing meanwhile, unless it is a master, whose
// details must follow every step.
void ForEachRecord(DataSet *dataSet, const std::function<void(DataSet &)> &visit, bool isMaster = false);
// Positions kept per tag (-1: the dataset's own tag); logged.
void SavePosition(DataSet *dataSet, int tag = -1);
void RestorePosition(DataSet *dataSet, int tag = -1);
void FreePosition(DataSet *dataSet, int tag = -1);

// ---- lists ----

// Replaces the items by the texts unless they already hold exactly these
// texts (in any order); true when replaced.
bool SetStringsItems(QStringList &items, const QStringList &texts);

// A name table of the Common library: the name of a code, empty past the end.
using NameFunction = std::function<QString(int code)>;
// The name of the field's code; empty for a null field.
QString FieldCodeToText(const Field *field, const NameFunction &name);
// Stores the first code whose name equals the text ignoring case; no match
// leaves the field as it is and answers false, for the caller to tell.
// Code 0 may be unnamed (tables counted from 1).
bool FieldTextToCode(Field *field, const QString &text, const NameFunction &name);

// ---- texts ----

// "label=shown text" of every non-blob field with a label and a value, joined by ", ".
QString RecordToText(const DataSet *dataSet);
// "column=value" of every column of the current row but blobs and arrays.
QString RecordToText(const FBStatement &statement);
// Texts as they are, quoted (apostrophes doubled) when asked; other values as SQL literals.
QString VariantToSQL(const QVariant &value, bool quote);
// The operator, a blank and the value's SQL literal (a text for a date-time
// field read as a date first).
QString VarRecToSQL(const QVariant &value, const QString &op, const Field *field);

// A statement over a table: its text with '?' for each value, in order.
struct TTableSQL
{
    QString text;
    QVariantList params;
};
// head + " FROM " + view or table name; " WHERE " conditions joined by " AND ":
// auto-increment field > 0, the filter when filtered (in parentheses), the
// master condition (detail field = the master's current value); " ORDER BY "
// the index fields.
TTableSQL BuildTableSQL(const TFTable *table, const QString &head = QStringLiteral("SELECT *"),
                        bool withOrder = true, bool withView = true, bool withFilter = true,
                        bool withMaster = true);

// ---- ranges, filters, locate ----

// The table's range and extra filter joined by "and" become its Filter.
void ApplyRangeAndFilter(DataSet *dataSet);
// Whether the text is the table's extra filter (an empty text: none is set).
bool SameFilter(const DataSet *dataSet, const QString &text);
// Logged as Filter: the text (an SQL condition; empty: none) becomes the
// table's extra filter. True when the dataset is not editing afterwards.
// Only tables filter (EDataSetError for a text on another dataset).
bool FilterTable(DataSet *dataSet, const QString &text);
// Logged as SetRange: the rows from the lower to the upper values over the
// fields (";"-separated; empty: IndexFieldNames), in their order. Equal
// bounds give plain equality. Only for tables.
void SetRange(DataSet *dataSet, const QVariantList &lower, const QVariantList &upper,
              const QString &fieldNames = QString());
// Logged as CancelRange: the range is emptied and applied.
void CancelRange(DataSet *dataSet);

// True without moving when the current record already has the (single)
// value; else posts pending edits and, when nothing is left editing,
// locates (logged as Locate). False when closed, empty, for a null value or
// for 0 in an auto-increment field.
bool LocateRecord(DataSet *dataSet, const QString &keyFields, const QVariant &value,
                  TFCustomDataSet::LocateOptionsExt options = {});
// The result field of the row whose key has the value (the current row
// first; else logged as Lookup); null as LocateRecord would give false.
QVariant LookupValue(DataSet *dataSet, const QString &keyField, const QVariant &value, const QString &resultField);
// Locates by the first values.size() fields of IndexFieldNames.
bool LocateByIndex(TFTable *table, const QVariantList &values);

// ---- fields and lists ----

// A look-up field added before the dataset opens: the result field of the
// source's row whose ID is the key field's value, under the label (a null one: its name).
Field *AddLookupField(DataSet *dataSet, const QString &name, const QString &keyField, DataSet *source,
                      const QString &label = {}, const QString &resultField = QStringLiteral("NAME"));

// The field of the same dataset whose lookup dataset is the master of this
// lookup field's (table) lookup dataset; none otherwise.
Field *FindMasterLookupField(const Field *lookupField);
// The key field of a lookup field and (when asked) its result field in the lookup dataset.
Field *GetLookupKeyField(const Field *lookupField, Field **resultField = nullptr);
// For a table: its ascending indexes that are no foreign keys, each field
// list once; returns IndexFieldNames. For another dataset: none, empty.
QString GetTableIndexes(QList<IndexDef> &indexes, const DataSet *dataSet);
// The fields named (";"-separated); EDataSetError for an unknown name.
void FillFieldList(QList<Field *> &fields, const QString &fieldNames, const DataSet *dataSet);

// ---- counts and ids ----

// Before a post: a row being inserted gets N one above the largest N of the
// whole table, so that it sorts last among the rows of its master.
void NumberNewRow(DataSet &rows);

// Marks the cached row count stale (unless keepOwn), and those of the open details.
void ResetRecordCount(const DataSet *dataSet, bool keepOwn = false);
// The row count, cached per dataset. A table counts on the server (through
// its view on the second try), 1 when that fails; a query counts the records
// it holds in its window; a dataset in memory counts its rows. Logged when
// counted.
int RecordCount(DataSet *dataSet);
int GetRecNo(const DataSet *dataSet);
// Logged: the largest value of the table's field (under an SQL condition
// whose '?' take the values), 0 for none.
qint64 GetLastID(const TFTable *table, const QString &field, const QString &condition = QString(),
                 const QVariantList &conditionValues = {});
// Logged: a new id from the generator table + field + "_GENERATOR", kept
// above the stored ids: an id keeps the generator's top 8 bits and counts in
// its lower 24; the generator is raised past the low bits of the largest id
// + offset. Returns the generator value - offset (32-bit arithmetic: offset
// 0x80000000 sets the top bit). Two programs never get the same id.
int GetGenID(const TFTable *table, const QString &field, int offset = 0, const QString &condition = QString(),
             const QVariantList &conditionValues = {});
// The same for a table the caller holds no dataset of (the queue writers).
int GetGenID(FBDatabase *database, const QString &tableName, const QString &field);
// The id that the generator hands out next, not taken from it: programs
// that must agree on the id of one row (the first row of an empty table,
// written by whichever comes first) all get the same.
int PeekGenID(const TFTable *table, const QString &field);

// Copies the source's current record (or the source row's columns, by
// position) into a new record of the target. With a source row and key
// fields the first key field is left to the master link; the prefix field
// gets prefix (+ " " + the copied text). With details the target is posted
// and the rows of every open detail table of the source are copied along
// (recursively), under the new record.
void CopyRecord(DataSet *source, DataSet *target, bool withDetails, const QString &keyFields = QString(),
                const FBStatement *sourceRow = nullptr, const QString &prefix = QString(),
                const QString &prefixField = QString());

// Logged as AppendRecord: inserts one row by a single INSERT of the values
// for the table's fields in order. An invalid QVariant leaves its field out
// (the column's default applies); a valid null QVariant stores NULL. Runs
// the table's before-post and after-post handlers around it; a failure
// propagates (and the after-post handler does not run).
void AppendRecordSQL(TFTable *table, const QVariantList &values);
