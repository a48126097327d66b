/*
 * Drives Firebird table and query datasets for the rest of the program: opening, posting,
 * cancelling, filtering, locating, counting, copying and numbering rows. The shared TableState
 * ties the routines together: it maps a dataset's tag to its detail tables and saved position, and
 * a table's place in TableList to its range and extra filter. Posting, cancelling, edit checks and
 * count resets walk down those detail lists, so the lists must not loop back on themselves. Range
 * and extra filter are stored first and take effect when ApplyRangeAndFilter joins them into the
 * table's filter, which BuildTableSQL then writes into the statements for counting and deleting.
 * Counts are cached on the dataset and dropped when the filter changes or the data is refreshed.
 */
#include "DatasetRoutines.h"

#include "CommonConvert.h"
#include "CommonValues.h"
#include "DBLog.h"
#include "DynSQL.h"
#include "EAbort.h"
#include "EFBError.h"
#include "FTable.h"
#include "HostLink.h"
#include "ProgramState.h"
#include "TableState.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace {

// takeValues stops at this many fields. A target field beyond it has no copied entry, and copiedAt
// then hands fillCopy a null for it.
constexpr int maxCopiedFields = 128;
// The low 24 bits of an id. genID compares generator and stored ids within these bits and keeps
// the bits above them from the generator.
constexpr quint32 lowBits = 0xFFFFFFu;

// ---- operation log ----

// "Start" + name now, "End" + name when finished; nothing more when a
// failure propagates before that.
class LoggedOperation
{
public:
    // The object name is copied here, so finish() does not touch the dataset again. Without a
    // dataset the component is logged empty.
    LoggedOperation(const QString &name, const QObject *dataSet, const QString &detail)
        : m_name(name), m_component(dataSet ? dataSet->objectName() : QString()), m_detail(detail)
    {
        WriteDBLog(QStringLiteral("Start") + m_name, m_component, m_detail);
    }
    void finish() { finish(m_detail); }
    void finish(const QString &detail) { WriteDBLog(QStringLiteral("End") + m_name, m_component, detail); }

private:
    QString m_name;
    QString m_component;
    QString m_detail;
};

// ---- small helpers ----

bool isEditingState(const DataSet *dataSet)
{
    return dataSet->state() == DataSetState::Edit || dataSet->state() == DataSetState::Insert;
}

// "ID; N" gives "ID" and "N". Empty parts are dropped before trimming, so a part made of blanks
// stays in the list as an empty name.
QStringList splitNames(const QString &names)
{
    QStringList list;
    for (const QString &name : names.split(';', Qt::SkipEmptyParts))
        list << name.trimmed();
    return list;
}

// A name written into a statement: only plain SQL names, so that no name
// can change what a statement does.
QString sqlName(const QString &name)
{
    // Static, so the pattern is built once. The dollar sign is allowed because Firebird names may
    // contain it. An empty name fails too, since a first letter is required.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        throw EDataSetError(QStringLiteral("Not a plain SQL name: \"%1\"").arg(name));
    return name;
}

// qobject_cast turns both null and a dataset of another class into null, so callers get a usable
// table or an EDataSetError naming the routine.
TFTable *requireTable(DataSet *dataSet, const char *routine)
{
    auto *table = qobject_cast<TFTable *>(dataSet);
    if (!table)
        throw EDataSetError(QStringLiteral("%1 works on table datasets only").arg(QLatin1String(routine)));
    return table;
}

// Details are found by tag. A tag without an entry yields an empty list, which ends the recursions
// built on this. The list is returned by value, so a loop over it is not disturbed when a handler
// changes the registered one.
QList<TFTable *> detailsOf(const DataSet *dataSet)
{
    return TableState().DetailTables.value(dataSet->tag());
}

// The range that may be passed to TagSlot for indexing SavedPositions. savedSlot tests it first,
// so a tag such as 500 yields null and not a wrong slot.
bool isTag(int tag)
{
    return tag >= -127 && tag <= 127;
}

// -1 stands for "the dataset's own tag", so a caller cannot name slot -1 for a dataset that
// carries a different tag.
int positionTag(const DataSet *dataSet, int tag)
{
    return tag == -1 ? dataSet->tag() : tag;
}

PositionBookmark *savedSlot(int tag)
{
    return isTag(tag) ? &TableState().SavedPositions[TagSlot(tag)] : nullptr;
}

// The cached row count lives on the dataset itself: datasets outside the
// data module share tag 0, and one's count must never show for another.
const char *const cachedCountProperty = "gardixRecordCount";

// -1 means "not counted", whether the property was never set or was dropped by storeCount(dataSet,
// -1). 0 is a real count and is served from the cache.
int cachedCount(const DataSet *dataSet)
{
    const QVariant count = dataSet->property(cachedCountProperty);
    return count.isValid() ? count.toInt() : -1;
}

void storeCount(const DataSet *dataSet, int count)
{
    // A cache, not the dataset's state: storing it changes nothing the caller sees.
    const_cast<DataSet *>(dataSet)->setProperty(cachedCountProperty, count);
}

// The slot of a table's range and extra filter: its position in TableList
// + 1; 0 for a table that is not in the list.
int filterSlot(const DataSet *dataSet)
{
    const QList<TFTable *> &tables = TableState().TableList;
    const auto found = std::find(tables.begin(), tables.end(), dataSet);
    return found == tables.end() ? 0 : int(found - tables.begin()) + 1;
}

// Returns a reference into TableState, so assigning through it stores the range. The table itself
// does not change until ApplyRangeAndFilter is called; the same holds for extraFilterOf.
QString &rangeOf(const DataSet *dataSet)
{
    return TableState().RangeFilters[filterSlot(dataSet)];
}

QString &extraFilterOf(const DataSet *dataSet)
{
    return TableState().ExtraFilters[filterSlot(dataSet)];
}

// The generator of a table's id column: the table and column names and "_GENERATOR".
QString generatorOf(const QString &tableName, const QString &field)
{
    // Table T with column ID gives TID_GENERATOR, with no separator between table and column. The
    // joined name goes through sqlName because a generator name cannot be bound as a parameter.
    return sqlName(tableName + field + QStringLiteral("_GENERATOR"));
}

// The generator's value after adding step to it, in one atomic statement.
qint64 addToGenerator(FBDatabase *database, const QString &generator, qint64 step)
{
    qint64 value = 0;
    // RDB$DATABASE holds a single row, so GEN_ID runs once. A step of 0 reads the value without
    // changing it, which PeekGenID relies on.
    RunOneOff(database, QStringLiteral("SELECT GEN_ID(%1, CAST(? AS BIGINT)) FROM RDB$DATABASE").arg(generator), {step},
              [&](FBStatement &s) { value = s.asInt64(0); });
    return value;
}

// ---- auto-increment columns ----

// The table's primary key column when it is a single column with a
// generator of its own; read once per database and table.
QStringList autoIncColumns(const TFTable *table)
{
    FBDatabase *database = table->database();
    // Returning before the cache is touched matters: an empty answer stored while disconnected
    // would hide the id column for the rest of the run.
    if (!database || !database->isConnected() || table->tableName().isEmpty())
        return {};
    // Lives as long as the program and is not emptied here, so a primary key or generator created
    // after the first question about a table goes unnoticed until restart. The database path is
    // part of the key because two databases may hold tables of the same name.
    static QHash<QString, QStringList> known;
    const QString key = database->params().path + QLatin1Char('|') + table->tableName();
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    QStringList keys;
    // System tables pad names with blanks, hence the trimming. The table name is compared as it
    // stands, so its case must match the stored name.
    RunOneOff(database,
              QStringLiteral("SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C"
                             " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME"
                             " WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              {table->tableName()}, [&](FBStatement &s) { keys << s.asString(0).trimmed(); });
    QStringList columns;
    // A primary key of several columns is not treated as an id, even when a generator with a
    // fitting name exists.
    if (keys.size() == 1) {
        bool hasGenerator = false;
        // Firebird stores unquoted names in capitals, so the name is raised to capitals before it
        // is compared with the stored one.
        RunOneOff(database, QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                  {(table->tableName() + keys.first() + QStringLiteral("_GENERATOR")).toUpper()},
                  [&](FBStatement &) { hasGenerator = true; });
        if (hasGenerator)
            columns = keys;
    }
    // An empty answer is stored as well, so tables without an id column are not asked about again.
    // If a query throws, nothing is stored and the next call tries anew.
    known.insert(key, columns);
    return columns;
}

// The detail fields of a table's master link: IndexFieldNames, or its primary key.
QStringList detailFieldsOf(const TFTable *table)
{
    const QStringList names = splitNames(table->indexFieldNames());
    return names.isEmpty() ? table->indexDefs().primaryKey : names;
}

// A master field's current value; null while the master is closed, so that
// a statement limited to the master's rows touches none.
QVariant masterValue(const DataSet *master, const QString &field)
{
    return master->isActive() ? master->fieldByName(field)->value() : QVariant();
}

// ---- counting ----

int countOnServer(const TFTable *table)
{
    // The first attempt counts in the table itself unless the table has additional index fields;
    // the second reads the view. Both apply the table's filter and master link, so the count
    // matches the rows the table is limited to.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const bool withView = attempt == 2 || !table->indexFieldNamesAdd().isEmpty();
        try {
            const TTableSQL sql = BuildTableSQL(table, QStringLiteral("SELECT COUNT(*)"), false, withView, true, true);
            // Stays empty when no row arrives, which sends the loop to the next attempt and keeps
            // that case apart from a real count of 0.
            std::optional<int> count;
            RunOneOff(table->database(), sql.text, sql.params, [&](FBStatement &s) {
                if (!count)
                    count = s.asInt(0);
            });
            if (count)
                return *count;
        } catch (const std::exception &) {
            // A filter may name columns that only the view has: the second try reads the view.
        }
    }
    // Reached when neither attempt produced a number. Errors from building or running the
    // statement end here and do not reach the caller.
    return 1;
}

// A query reads its rows a window at a time: walking it to the end would
// read the whole selection (a month of the journal) before the grid shows
// anything. When its window holds every row it counts them; else the server
// counts them (once: the count is cached until it is dropped).
int heldCount(TFCustomDataSet *query)
{
    if (!query->isActive())
        return 0;
    if (query->firstIsReal() && query->lastIsReal())
        return query->windowCount();
    // countAllRows returns 64 bits. The value is capped before the cast, so a huge selection shows
    // as the largest int and not as a negative number.
    return int(std::min<qint64>(query->countAllRows(), std::numeric_limits<int>::max()));
}

// Walks the rows of a dataset held in memory and comes back to the current one.
int countByWalking(DataSet *dataSet)
{
    // The guard returns to the bookmark before it enables the controls, so they do not show the
    // walk, and it does so on an exception too. RecordCount keeps this from running on an empty
    // dataset or one being edited: moving would post the edit, and the sum below would give 1 for
    // no rows.
    const Bookmark here = dataSet->bookmark();
    dataSet->disableControls();
    const auto back = qScopeGuard([&] {
        dataSet->gotoBookmark(here);
        dataSet->enableControls();
    });
    dataSet->first();
    // moveBy returns how many rows it moved, and the starting row is added: with 5 rows it moves 4
    // and the count is 5.
    return 1 + dataSet->moveBy(std::numeric_limits<int>::max());
}

// ---- ranges ----

bool isDateTimeField(const Field *field)
{
    // A missing field counts as "not a date", so VarRecToSQL can be called without one.
    if (!field)
        return false;
    const FieldType type = field->dataType();
    return type == FieldType::DateTime || type == FieldType::Date || type == FieldType::Time;
}

// Compares the values as they would be written in SQL, not as variants, so two values of different
// types are equal when their text is. The caller must supply at least as many fields as values;
// SetRange checks this.
bool sameBounds(const QList<Field *> &fields, const QVariantList &lower, const QVariantList &upper)
{
    if (lower.size() != upper.size())
        return false;
    for (int i = 0; i < lower.size(); ++i)
        if (VarRecToSQL(lower[i], QString(), fields[i]) != VarRecToSQL(upper[i], QString(), fields[i]))
            return false;
    return true;
}

QString term(const Field *field, const QVariant &value, const QString &op)
{
    return sqlName(field->fieldName()) + VarRecToSQL(value, op, field);
}

// (F1=V1)and(F2=V2)...
QString equalityRange(const QList<Field *> &fields, const QVariantList &values)
{
    QStringList conditions;
    for (int i = 0; i < values.size(); ++i)
        conditions << QLatin1Char('(') + term(fields[i], values[i], QStringLiteral("=")) + QLatin1Char(')');
    return conditions.join(QStringLiteral("and"));
}

// One bound over the leading fields in their order: group j holds equality
// on the first k-j-1 fields and the bound's comparison on the next, inclusive
// in group 0 and strict after; the groups are joined by "or".
QString boundPart(const QList<Field *> &fields, const QVariantList &values, const QString &inclusive,
                  const QString &strict)
{
    // Two fields A, B with lower values 1, 5 give ((A=1 and B>=5)or(A>1)): group 0 fixes A and
    // compares B inclusively, group 1 compares A strictly. Comparing every field on its own (A>=1
    // and B>=5) would lose the row A=2, B=0, which sorts after the bound. With one value the
    // result is ((A>=1)).
    const int k = int(values.size());
    if (k == 0)
        return QString();
    QStringList groups;
    for (int j = 0; j < k; ++j) {
        QString group;
        const int last = k - j - 1;
        for (int t = 0; t < last; ++t)
            group += term(fields[t], values[t], QStringLiteral("=")) + QStringLiteral(" and ");
        group += term(fields[last], values[last], j == 0 ? inclusive : strict);
        groups << QLatin1Char('(') + group + QLatin1Char(')');
    }
    return QLatin1Char('(') + groups.join(QStringLiteral("or")) + QLatin1Char(')');
}

// Equal bounds become plain equalities, which is shorter and selects the same rows. Otherwise each
// bound is built from its own number of values, so lower may name one field and upper two. An open
// end contributes an empty string.
QString rangeText(const QList<Field *> &fields, const QVariantList &lower, const QVariantList &upper)
{
    if (sameBounds(fields, lower, upper))
        return equalityRange(fields, lower);
    return AddListItem(boundPart(fields, lower, QStringLiteral(">="), QStringLiteral(">")),
                       boundPart(fields, upper, QStringLiteral("<="), QStringLiteral("<")), QStringLiteral("and"),
                       false);
}

// ---- locate ----

bool isZeroId(const Field *key, const QVariant &value)
{
    // toLongLong also returns 0 for text that is not a number, so ok must be checked as well;
    // "abc" is not id 0. BuildTableSQL limits tables with an id column to ids above 0, so looking
    // for 0 there is pointless.
    bool ok = false;
    return IsAutoIncField(key) && value.toLongLong(&ok) == 0 && ok;
}

// Closed, empty, a null value or id 0: nothing can be found.
bool nothingToFind(const DataSet *dataSet, const QString &keyField, const QVariant &value, bool single)
{
    // The null and zero tests apply to a single key field. For several fields the value is a list,
    // and keyField would not name one field.
    if (!dataSet->isActive() || !HasRecords(dataSet))
        return true;
    return single && (value.isNull() || isZeroId(dataSet->fieldByName(keyField), value));
}

// Engine datasets receive the full option set. For others just the case and partial key options
// are passed on, and further options have no effect.
bool locateIn(DataSet *dataSet, const QString &keyFields, const QVariant &value,
              TFCustomDataSet::LocateOptionsExt options)
{
    if (auto *engine = qobject_cast<TFCustomDataSet *>(dataSet))
        return engine->locateExt(keyFields, value, options);
    return dataSet->locate(keyFields, value, options.testFlag(TFCustomDataSet::leCaseInsensitive),
                           options.testFlag(TFCustomDataSet::lePartialKey));
}

// ---- copying ----

using CopiedValues = QList<std::optional<QVariant>>;

// A column of a row as copied: blobs whole, arrays not at all.
std::optional<QVariant> columnValue(const FBStatement &row, int column)
{
    const FBColumn info = row.column(column);
    if (info.sqlType == SQL_ARRAY || info.sqlType == SQL_QUAD)
        return std::nullopt;
    return row.plainValue(column);
}

// The value of every data field of the source, by its position among the source's fields.
CopiedValues takeValues(const DataSet *source, const FBStatement *row)
{
    // Each field gets an entry, with an empty optional for fields that are not data, so that index
    // i keeps meaning field i. A given row is read by column number, so its columns must come in
    // the order of the source's fields. If the row has fewer columns, the remaining values come
    // from the source's current record.
    CopiedValues values;
    const QList<Field *> &fields = source->fields();
    for (int i = 0; i < int(fields.size()) && i < maxCopiedFields; ++i) {
        if (fields[i]->kind() != FieldKind::Data)
            values << std::nullopt;
        else if (row && i < row->columnCount())
            values << columnValue(*row, i);
        else
            values << fields[i]->value();
    }
    return values;
}

// Turns a position outside the list (including -1 from a failed indexOf), a field that was not
// copied and a null value into the same null.
QVariant copiedAt(const CopiedValues &values, int position)
{
    return position >= 0 && position < values.size() && values[position] ? *values[position] : QVariant();
}

// An empty b matches nothing, so an empty skipped name or prefix field in fillCopy means "none".
bool sameName(const QString &a, const QString &b)
{
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Fills the target's new record from the copied values, position by position.
void fillCopy(DataSet *target, const CopiedValues &values, const QString &skipped, const QString &prefix,
              const QString &prefixField)
{
    const QList<Field *> &fields = target->fields();
    for (int i = 0; i < int(fields.size()); ++i) {
        Field *field = fields[i];
        // These fields keep what append() left in them. The id must not be copied, or the new
        // record would carry the key of the old one, and the skipped name is the link field when
        // detail rows are copied.
        if (field->kind() != FieldKind::Data || field->isReadOnly() || IsAutoIncField(field)
            || sameName(field->fieldName(), skipped))
            continue;
        QVariant value = copiedAt(values, i);
        if (sameName(field->fieldName(), prefixField)) {
            // With prefix "Copy", the text "Abc" becomes "Copy Abc". A value that is not a string
            // is replaced by the prefix alone.
            const bool isText = value.typeId() == QMetaType::QString;
            value = isText ? prefix + QLatin1Char(' ') + value.toString() : prefix;
        }
        field->setValue(value);
    }
}

// The master key the detail rows of the copied record carry.
QVariant copiedMasterKey(const DataSet *target, const TFTable *detail, const CopiedValues &values)
{
    // The values come from the source record, so this is the old master's key, which finds the
    // rows to copy. The position is looked up among the target's fields, so source and target must
    // have their fields in the same order. Without a master link the first field is taken as the
    // key.
    const QStringList masters = splitNames(detail->masterFields());
    if (masters.isEmpty())
        return copiedAt(values, 0);
    return copiedAt(values, int(target->fields().indexOf(target->fieldByName(masters.first()))));
}

void copyDetails(const DataSet *source, const DataSet *target, const CopiedValues &values, const QString &prefix)
{
    for (TFTable *detail : detailsOf(source)) {
        // The first index field is the one that links detail rows to their master. Details without
        // index fields have no such link to select by, so they are left out, as are closed ones.
        const QStringList index = splitNames(detail->indexFieldNames());
        if (index.isEmpty() || !detail->isActive())
            continue;
        TDynSQL rows(detail->database());
        const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2=?")
                                .arg(sqlName(detail->tableName()), sqlName(index.first()));
        // The parameter can be bound once the statement has its text, so setSQL comes before
        // setParam and the run comes last.
        rows.statement().setSQL(sql);
        rows.statement().setParam(0, copiedMasterKey(target, detail, values));
        rows.ExecSQL(sql);
        // Rows are read from this separate statement because append() moves the detail table away
        // from its current record. The link field, first in indexFieldNames, is not taken from the
        // old row. Passing true copies the details of each detail row as well, level by level. The
        // prefix travels along but changes nothing, since no prefix field is named.
        while (rows.Next())
            CopyRecord(detail, detail, true, detail->indexFieldNames(), &rows.statement(), prefix, QString());
    }
}

// Order is not compared: "A", "B" and "B", "A" count as the same, so SetStringsItems then keeps
// the existing order.
bool sameItems(const QStringList &items, const QStringList &texts)
{
    return items.size() == texts.size()
           && std::all_of(texts.begin(), texts.end(), [&](const QString &text) { return items.contains(text); });
}

} // namespace

// ---- states ----

bool HasRecords(const DataSet *dataSet)
{
    // bof and eof together mean there are no rows. A record being inserted counts as one, so a
    // form on an empty table can still work with its new record.
    return dataSet->isActive() && (!(dataSet->bof() && dataSet->eof()) || IsInserting(dataSet));
}

bool IsInserting(const DataSet *dataSet)
{
    return dataSet->state() == DataSetState::Insert;
}

// True also when an active detail at any depth has an open edit, so PostTable and CancelTable can
// report on the whole tree below the dataset.
bool IsEditing(const DataSet *dataSet)
{
    if (isEditingState(dataSet))
        return true;
    const QList<TFTable *> details = detailsOf(dataSet);
    return std::any_of(details.begin(), details.end(),
                       [](const TFTable *detail) { return detail->isActive() && IsEditing(detail); });
}

// Just fields of table datasets can qualify; a query's id field is treated as an ordinary one. The
// first question about a table queries the database, later ones use the cache in autoIncColumns.
bool IsAutoIncField(const Field *field)
{
    if (!field || field->kind() != FieldKind::Data)
        return false;
    const auto *table = qobject_cast<const TFTable *>(field->dataSet());
    return table && autoIncColumns(table).contains(field->fieldName(), Qt::CaseInsensitive);
}

bool IsTableConnected(const TFCustomDataSet *table)
{
    return table && table->database() && table->database()->isConnected();
}

// ---- open, post, cancel, refresh ----

void OpenTable(DataSet *dataSet)
{
    if (auto *table = qobject_cast<TFTable *>(dataSet)) {
        // Opening starts with an unknown count and without a range, while the extra filter is
        // kept. The filter is put in place before open(), so the first rows read are already the
        // right ones.
        storeCount(table, -1);
        rangeOf(table).clear();
        ApplyRangeAndFilter(table);
        // Up to three tries with a pause of 100 ms after each failure, for troubles that pass by
        // themselves.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            try {
                table->open();
                return;
            } catch (const std::exception &) {
                Delay(100);
            }
        }
    }
    // The first and only try for datasets that are not tables. For a table it is the fourth, and
    // it stands outside the try block so that its error reaches the caller.
    dataSet->open();
}

// A dataset that is being edited is posted itself; otherwise pending edits of its details are
// posted. False means an edit is still open somewhere below, and callers then give up moving or
// copying.
bool PostTable(DataSet *dataSet)
{
    if (isEditingState(dataSet))
        dataSet->post();
    else
        PostDetails(dataSet);
    return !IsEditing(dataSet);
}

void PostDetails(DataSet *dataSet)
{
    for (TFTable *detail : detailsOf(dataSet)) {
        if (!detail->isActive())
            continue;
        // PostTable answers for the detail's own details as well. EAbort stops the loop, so
        // details later in the list are not posted.
        if (!PostTable(detail))
            throw EAbort();
        // Needed when the detail itself was being edited, because PostTable then posted just that
        // record. Otherwise this pass finds the work already done.
        PostDetails(detail);
    }
}

bool CancelTable(DataSet *dataSet)
{
    if (isEditingState(dataSet))
        dataSet->cancel();
    else
        CancelDetails(dataSet);
    return !IsEditing(dataSet);
}

void CancelDetails(DataSet *dataSet)
{
    // Read before the loop, because handlers run inside it could change the dataset's state.
    const bool inserting = IsInserting(dataSet);
    for (TFTable *detail : detailsOf(dataSet)) {
        if (!detail->isActive())
            continue;
        detail->cancel();
        // The master is a new record that was not posted. The detail's delete handlers run once
        // for the table although no row is deleted here, so whatever they maintain is brought up
        // to date.
        if (inserting)
            RunDeleteEvents(detail);
        CancelDetails(detail);
    }
}

// An exception from beforeDelete leaves afterDelete uncalled.
void RunDeleteEvents(DataSet *dataSet)
{
    if (dataSet->beforeDelete)
        dataSet->beforeDelete(*dataSet);
    if (dataSet->afterDelete)
        dataSet->afterDelete(*dataSet);
}

void RefreshDataSet(DataSet *dataSet)
{
    LoggedOperation log(QStringLiteral("Refresh"), dataSet, QString());
    // Dropped before the refresh, so anything that asks for the count while refreshing gets a
    // fresh one.
    ResetRecordCount(dataSet);
    // isActive is asked before each try, since a failed refresh may leave the dataset closed.
    // After three failures the routine ends without an error, so a caller cannot tell whether the
    // rows are new.
    for (int attempt = 1; attempt <= 3 && dataSet->isActive(); ++attempt) {
        try {
            dataSet->refresh();
            break;
        } catch (const std::exception &) {
            // Refreshing is best effort: the next change refreshes again.
        }
    }
    log.finish();
}

bool PostAllTables()
{
    // Works on a copy of the list, so post handlers may change the registered one. The result is
    // false just for an empty list and does not tell whether an edit was dropped.
    const QList<TFTable *> tables = TableState().TableList;
    if (tables.isEmpty())
        return false;
    for (TFTable *table : tables) {
        if (!table->isActive() || !isEditingState(table))
            continue;
        try {
            table->post();
        } catch (const std::exception &) {
            // A hosted program cannot ask: its pending edits are dropped.
            if (!IsHosted())
                throw;
            table->cancel();
        }
    }
    return true;
}

namespace {

// "NAME1=«Иванов», N=«1031»": what an operator typed, so that it can be typed
// again; blobs by name only, and a password hash not at all.
QString unpostedValues(const DataSet &table)
{
    QStringList values;
    for (const Field *field : table.fields()) {
        if (field->kind() != FieldKind::Data || field->fieldName().compare(QLatin1String("PASSWRD"), Qt::CaseInsensitive) == 0)
            continue;
        // Tested before isNull, so a blob is named even when it is empty. Other null fields are
        // left out.
        if (field->dataType() == FieldType::Blob)
            values << field->fieldName();
        else if (!field->isNull())
            values << QStringLiteral("%1=«%2»").arg(field->fieldName(), field->asString());
    }
    return values.join(QStringLiteral(", "));
}

} // namespace

// Writes to the log and returns the same lines; the edits themselves stay open. A record opened
// for editing but not changed is passed over.
QStringList LogUnpostedEdits()
{
    QStringList lines;
    for (TFTable *table : TableState().TableList) {
        if (!table->isActive() || !isEditingState(table) || !table->isModified())
            continue;
        const QString line = QStringLiteral("Несохранённые изменения таблицы %1 отброшены при завершении программы: %2")
                                 .arg(table->tableName(), unpostedValues(*table));
        WriteDBLog(QStringLiteral("Cancel"), table->tableName(), line);
        // The line goes in as an argument, not as the format, because typed values may contain
        // percent signs.
        qWarning("%s", qPrintable(line));
        lines << line;
    }
    return lines;
}

bool IsTableCurrent(const DataSet *table)
{
    if (!table)
        return false;
    // A tag and its negative share one number. IsBusNumber comes first because the number indexes
    // both arrays; a dataset without such a number is reported as not current.
    const int n = std::abs(table->tag());
    return IsBusNumber(n) && TableState().Known[n] == TableState().Refreshed[n];
}

void MarkModified(DataSet *dataSet)
{
    if (dataSet->isModified() || !isEditingState(dataSet))
        return;
    for (Field *field : dataSet->fields()) {
        if (field->kind() == FieldKind::Data && !field->isReadOnly() && !IsAutoIncField(field)) {
            // Assigning a field its own value sets the modified flag and leaves the data as it
            // was. One field is enough; a record without a writable data field stays unmodified.
            field->setValue(field->value());
            return;
        }
    }
}

void MarkBlobModified(Field *blobField)
{
    DataSet *dataSet = blobField->dataSet();
    // Assigning to a field needs an open edit, so one is started here; the caller has to post it.
    if (!isEditingState(dataSet))
        dataSet->edit();
    blobField->setValue(blobField->value());
    MarkModified(dataSet);
}

// Removes the rows with one statement, so the delete handlers do not run for them. Without master
// and filter it covers the whole table, apart from ids of 0 or below. A closed master gives a null
// link value, which matches no row.
void DeleteRecords(DataSet *dataSet, bool withMaster, bool withFilter)
{
    TFTable *table = requireTable(dataSet, "DeleteRecords");
    table->disableControls();
    // Runs when the statement throws as well. Refreshing comes before enabling the controls, so
    // they do not show rows that are already gone.
    const auto done = qScopeGuard([table] {
        if (table->isActive())
            RefreshDataSet(table);
        table->enableControls();
    });
    // The view is switched off because the rows must be deleted from the table itself. withFilter
    // covers the range too, since both live in the table's filter.
    const TTableSQL sql = BuildTableSQL(table, QStringLiteral("DELETE"), false, false, withFilter, withMaster);
    RunOneOff(table->database(), sql.text, sql.params);
}

// ---- positions ----

PositionBookmark GetPositionBookmark(const DataSet *dataSet)
{
    const Bookmark bookmark = dataSet->bookmark();
    return bookmark.isValid() ? PositionBookmark(bookmark) : std::nullopt;
}

// compareBookmarks is reached with two valid bookmarks; a missing or invalid one on either side
// means "not the same".
bool SameBookmark(const DataSet *dataSet, const PositionBookmark &a, const PositionBookmark &b)
{
    return a && b && a->isValid() && b->isValid() && dataSet->compareBookmarks(*a, *b) == 0;
}

// visit must leave the dataset on the record it was given, because next() goes on from there. With
// isMaster set the controls stay enabled throughout the walk.
void ForEachRecord(DataSet *dataSet, const std::function<void(DataSet &)> &visit, bool isMaster)
{
    if (!dataSet || !dataSet->isActive())
        return;
    const PositionBookmark position = GetPositionBookmark(dataSet);
    if (!isMaster)
        dataSet->disableControls();
    try {
        for (dataSet->first(); !dataSet->eof(); dataSet->next())
            visit(*dataSet);
    } catch (...) {
        // The position is restored before the error goes on. GotoPositionBookmark swallows
        // standard exceptions, so they do not replace the one being rethrown.
        GotoPositionBookmark(dataSet, position);
        if (!isMaster)
            dataSet->enableControls();
        throw;
    }
    GotoPositionBookmark(dataSet, position);
    if (!isMaster)
        dataSet->enableControls();
}

bool GotoPositionBookmark(DataSet *dataSet, const PositionBookmark &bookmark)
{
    try {
        if (!HasRecords(dataSet) || !bookmark)
            return false;
        // Checks before each jump and once after the last, so a dataset already in place is not
        // moved and a jump that misses is repeated once.
        for (int move = 0; move < 2; ++move) {
            // A walk that ended past the bookmark's (last) record still has
            // to come back onto it.
            if (!dataSet->eof() && SameBookmark(dataSet, GetPositionBookmark(dataSet), bookmark))
                return true;
            dataSet->gotoBookmark(*bookmark);
        }
        return SameBookmark(dataSet, GetPositionBookmark(dataSet), bookmark);
    } catch (const std::exception &) {
        return false;
    }
}

void FreePositionBookmark(DataSet *, PositionBookmark &bookmark)
{
    bookmark.reset();
}

void SavePosition(DataSet *dataSet, int tag)
{
    tag = positionTag(dataSet, tag);
    LoggedOperation log(QStringLiteral("SavePosition"), dataSet, QString::number(tag));
    PositionBookmark *slot = savedSlot(tag);
    // On an empty dataset nothing is saved and an earlier bookmark stays in the slot. A tag
    // outside the range has no slot and is ignored.
    if (slot && HasRecords(dataSet)) {
        FreePositionBookmark(dataSet, *slot);
        try {
            *slot = GetPositionBookmark(dataSet);
        } catch (const std::exception &) {
            slot->reset();
        }
    }
    log.finish();
}

void RestorePosition(DataSet *dataSet, int tag)
{
    tag = positionTag(dataSet, tag);
    LoggedOperation log(QStringLiteral("RestorePosition"), dataSet, QString::number(tag));
    if (PositionBookmark *slot = savedSlot(tag); slot && *slot) {
        GotoPositionBookmark(dataSet, *slot);
        // A saved position serves once: the slot is emptied even when the record could not be
        // found.
        FreePositionBookmark(dataSet, *slot);
    }
    log.finish();
}

void FreePosition(DataSet *dataSet, int tag)
{
    tag = positionTag(dataSet, tag);
    LoggedOperation log(QStringLiteral("FreePosition"), dataSet, QString::number(tag));
    if (PositionBookmark *slot = savedSlot(tag))
        FreePositionBookmark(dataSet, *slot);
    log.finish();
}

// ---- lists ----

bool SetStringsItems(QStringList &items, const QStringList &texts)
{
    if (sameItems(items, texts))
        return false;
    items = texts;
    return true;
}

QString FieldCodeToText(const Field *field, const NameFunction &name)
{
    // Null gives an empty text; code 0 is a real code and is looked up.
    return field->isNull() ? QString() : name(field->asInteger());
}

bool FieldTextToCode(Field *field, const QString &text, const NameFunction &name)
{
    // A guard against a name function that never runs out of names.
    constexpr int maxCodes = 100000;
    // Codes are tried upwards from 0 until a name is empty, except that code 0 may be nameless.
    // With the names "", "Red", "Blue", the text "blue" skips 0, misses 1 and stores 2, while
    // "Green" stops at the empty name of 3 and leaves the field unchanged. A gap in the numbering
    // therefore hides the codes behind it.
    for (int code = 0; code < maxCodes; ++code) {
        const QString codeName = name(code);
        if (codeName.isEmpty()) {
            if (code == 0)
                continue;
            return false;
        }
        if (codeName.compare(text, Qt::CaseInsensitive) == 0) {
            field->setValue(code);
            return true;
        }
    }
    return false;
}

// ---- texts ----

QString RecordToText(const DataSet *dataSet)
{
    QStringList parts;
    for (const Field *field : dataSet->fields()) {
        if (field->dataType() == FieldType::Blob)
            continue;
        const QString label = field->displayLabel();
        const QString text = field->displayText();
        // Fields with a blank label or blank text are dropped, so the result lists what a user
        // would see filled in.
        if (!label.trimmed().isEmpty() && !text.trimmed().isEmpty())
            parts << label + QLatin1Char('=') + text;
    }
    return parts.join(QStringLiteral(", "));
}

QString RecordToText(const FBStatement &statement)
{
    QStringList parts;
    for (int i = 0; i < statement.columnCount(); ++i) {
        const FBColumn column = statement.column(i);
        if (column.sqlType == SQL_BLOB || column.sqlType == SQL_ARRAY || column.sqlType == SQL_QUAD)
            continue;
        parts << column.name + QLatin1Char('=') + statement.asString(i);
    }
    return parts.join(QStringLiteral(", "));
}

QString VariantToSQL(const QVariant &value, bool quote)
{
    const int type = value.typeId();
    // quote matters just for text that is not null: without it the bare text is returned. Numbers,
    // dates and nulls take the same path either way.
    if (!value.isNull() && (type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar))
        return quote ? GetVarText(value.toString()) : value.toString();
    return GetVarText(value);
}

QString VarRecToSQL(const QVariant &value, const QString &op, const Field *field)
{
    return GetVarRecText(value, op, isDateTimeField(field));
}

// Returns the text together with the values for its question marks, in the same order. For table T
// with id ID, filter N>5 and detail field MID linked to a master value of 7, the result is SELECT
// * FROM T WHERE ID>0 AND (N>5) AND MID=? with 7 as parameter. A head such as DELETE replaces
// SELECT * and keeps the rest.
TTableSQL BuildTableSQL(const TFTable *table, const QString &head, bool withOrder, bool withView, bool withFilter,
                        bool withMaster)
{
    TTableSQL sql;
    const bool view = withView && table->viewTypes().testFlag(TFTable::vtView) && !table->viewName().isEmpty();
    sql.text = (head.isEmpty() ? QStringLiteral("SELECT *") : head) + QStringLiteral(" FROM ")
               + sqlName(view ? table->viewName() : table->tableName());
    QStringList conditions;
    // Rows whose id is 0 or negative stay out of each statement built here, so they are neither
    // counted nor deleted.
    for (const QString &column : autoIncColumns(table))
        conditions << sqlName(column) + QStringLiteral(">0");
    // In parentheses: an "or" in the filter must not reach the other conditions.
    if (withFilter && table->isFiltered() && !table->filter().isEmpty())
        conditions << QLatin1Char('(') + table->filter() + QLatin1Char(')');
    const QStringList masters = splitNames(table->masterFields());
    if (withMaster && table->masterSource() && !masters.isEmpty()) {
        const QStringList details = detailFieldsOf(table);
        for (int i = 0; i < masters.size(); ++i) {
            // Master and detail fields are paired by position. Master ID with index fields MID;N
            // links MID alone, and N just takes part in the order. Too few detail fields is an
            // error, because a missing condition would widen a DELETE to rows of other masters.
            if (i >= details.size())
                throw EFBError(QStringLiteral("Index Field Missing"));
            conditions << sqlName(details[i]) + QStringLiteral("=?");
            sql.params << masterValue(table->masterSource(), masters[i]);
        }
    }
    if (!conditions.isEmpty())
        sql.text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const QStringList order = splitNames(table->indexFieldNames());
    if (withOrder && !order.isEmpty()) {
        QStringList names;
        for (const QString &name : order)
            names << sqlName(name);
        sql.text += QStringLiteral(" ORDER BY ") + names.join(QLatin1Char(','));
    }
    return sql;
}

// ---- ranges, filters, locate ----

void ApplyRangeAndFilter(DataSet *dataSet)
{
    auto *table = qobject_cast<TFTable *>(dataSet);
    if (!table)
        return;
    const QString text = AddListItem(rangeOf(table), extraFilterOf(table), QStringLiteral("and"), false);
    // Leaves an unchanged table alone, which spares rebuilding its statements and keeps the cached
    // count.
    if (text == table->filter() && table->isFiltered() == !text.isEmpty())
        return;
    ResetRecordCount(table);
    // One rebuild of the table's statements either way.
    if (text.isEmpty()) {
        // Filtering goes off before the text is cleared, and below the text is set before
        // filtering goes on, so the table does not filter by an outdated or empty text in between.
        table->setFiltered(false);
        table->setFilter(QString());
    } else {
        table->setFilter(text);
        table->setFiltered(true);
    }
}

bool SameFilter(const DataSet *dataSet, const QString &text)
{
    if (!qobject_cast<const TFTable *>(dataSet))
        return text.isEmpty();
    const QString extra = extraFilterOf(dataSet);
    // FilterTable stores the text in parentheses, so it is compared in that form. The comparison
    // is literal: "A=1" and "A = 1" count as different filters.
    return (text.isEmpty() && extra.isEmpty()) || extra == QLatin1Char('(') + text + QLatin1Char(')');
}

bool FilterTable(DataSet *dataSet, const QString &text)
{
    LoggedOperation log(QStringLiteral("Filter"), dataSet, QString());
    // Other datasets have no filter of their own: only "no filter" applies to them.
    if (qobject_cast<TFTable *>(dataSet) || !text.isEmpty()) {
        // The parentheses keep an "or" inside the text from spreading to the range it is joined
        // with.
        const QString extra = text.isEmpty() ? QString() : QLatin1Char('(') + text + QLatin1Char(')');
        extraFilterOf(requireTable(dataSet, "FilterTable")) = extra;
        ApplyRangeAndFilter(dataSet);
    }
    log.finish(text);
    // False tells the caller that the dataset is still in an open edit.
    return !isEditingState(dataSet);
}

void SetRange(DataSet *dataSet, const QVariantList &lower, const QVariantList &upper, const QString &fieldNames)
{
    TFTable *table = requireTable(dataSet, "SetRange");
    LoggedOperation log(QStringLiteral("SetRange"), table, fieldNames);
    QString range;
    // With both lists empty the range stays empty, which removes the current one.
    if (!lower.isEmpty() || !upper.isEmpty()) {
        QList<Field *> fields;
        FillFieldList(fields, fieldNames.isEmpty() ? table->indexFieldNames() : fieldNames, table);
        // The builders index the fields by value position, so this check keeps them within the
        // list. Fewer values than fields is fine: index fields A;B with lower and upper both 1
        // give the range ((A=1)). When it throws, the previous range remains in force.
        if (lower.size() > fields.size() || upper.size() > fields.size())
            throw EDataSetError(QStringLiteral("More range values than range fields"));
        const QString text = rangeText(fields, lower, upper);
        if (!text.isEmpty())
            range = QLatin1Char('(') + text + QLatin1Char(')');
    }
    rangeOf(table) = range;
    ApplyRangeAndFilter(table);
    log.finish(range);
}

void CancelRange(DataSet *dataSet)
{
    LoggedOperation log(QStringLiteral("CancelRange"), dataSet, QString());
    if (qobject_cast<TFTable *>(dataSet)) {
        // The extra filter is left in place and becomes the whole filter.
        rangeOf(dataSet).clear();
        ApplyRangeAndFilter(dataSet);
    }
    log.finish();
}

bool LocateRecord(DataSet *dataSet, const QString &keyFields, const QVariant &value,
                  TFCustomDataSet::LocateOptionsExt options)
{
    const bool single = splitNames(keyFields).size() == 1;
    if (nothingToFind(dataSet, keyFields.trimmed(), value, single))
        return false;
    // Answered before PostTable, so an open edit on the wanted record is not posted. The
    // comparison is exact, whatever the options say; a looser match is left to the search below.
    if (single && dataSet->fieldByName(keyFields.trimmed())->value() == value)
        return true;
    // Moving to another record would leave the pending edit behind, so it must be finished first.
    // A failing detail ends the call with EAbort instead of false.
    if (!PostTable(dataSet))
        return false;
    LoggedOperation log(QStringLiteral("Locate"), dataSet, keyFields);
    const bool found = locateIn(dataSet, keyFields, value, options);
    log.finish();
    return found;
}

QVariant LookupValue(DataSet *dataSet, const QString &keyField, const QVariant &value, const QString &resultField)
{
    // keyField must name one field, since the value is treated as a single key. Unlike
    // LocateRecord, this posts nothing.
    if (nothingToFind(dataSet, keyField, value, true))
        return QVariant();
    // The current record answers directly, including values typed but not yet posted.
    if (dataSet->fieldByName(keyField)->value() == value)
        return dataSet->fieldByName(resultField)->value();
    LoggedOperation log(QStringLiteral("Lookup"), dataSet, resultField);
    const QVariant result = dataSet->lookup(keyField, value, resultField);
    log.finish();
    return result;
}

bool LocateByIndex(TFTable *table, const QVariantList &values)
{
    if (!table->isActive() || values.isEmpty() || values.first().isNull())
        return false;
    // A single value is passed bare, not as a list, so that LocateRecord can compare it with the
    // current record. Values 1, 5 on index fields A;B become the key "A;B" with a list of two.
    if (values.size() == 1)
        return LocateRecord(table, table->indexField(0)->fieldName(), values.first());
    QStringList names;
    for (int i = 0; i < values.size(); ++i)
        names << table->indexField(i)->fieldName();
    return LocateRecord(table, names.join(QLatin1Char(';')), QVariant(values));
}

// ---- fields and lists ----

Field *AddLookupField(DataSet *dataSet, const QString &name, const QString &keyField, DataSet *source,
                      const QString &label, const QString &resultField)
{
    Field *field = dataSet->addField(name, FieldType::String, FieldKind::Lookup);
    // A null label keeps the field's default one, while an empty but not null string is set as a
    // blank label.
    if (!label.isNull())
        field->setDisplayLabel(label);
    field->keyFields = keyField;
    field->lookupDataSet = source;
    // The source is looked up by a column called ID, so it must have one; keyField names the
    // column on this dataset's side.
    field->lookupKeyFields = QStringLiteral("ID");
    field->lookupResultField = resultField;
    return field;
}

Field *FindMasterLookupField(const Field *lookupField)
{
    // Serves lookups that depend on each other: if the lookup's source table is a detail of some
    // master, the field of the same dataset that looks up in that master is returned. The first
    // match wins, and null means the lookup stands alone.
    const auto *lookupTable = qobject_cast<const TFTable *>(lookupField->lookupDataSet);
    const DataSet *master = lookupTable ? lookupTable->masterSource() : nullptr;
    if (!master)
        return nullptr;
    for (Field *field : lookupField->dataSet()->fields())
        if (field->lookupDataSet == master)
            return field;
    return nullptr;
}

Field *GetLookupKeyField(const Field *lookupField, Field **resultField)
{
    // Written even when nothing is found, so the caller need not preset it. The result field
    // belongs to the lookup source, the returned key field to the dataset that holds the lookup.
    if (resultField)
        *resultField = lookupField->lookupDataSet && !lookupField->lookupResultField.isEmpty()
                           ? lookupField->lookupDataSet->findField(lookupField->lookupResultField)
                           : nullptr;
    return lookupField->keyFields.isEmpty() ? nullptr : lookupField->dataSet()->findField(lookupField->keyFields);
}

QString GetTableIndexes(QList<IndexDef> &indexes, const DataSet *dataSet)
{
    indexes.clear();
    const auto *table = qobject_cast<const TFTable *>(dataSet);
    if (!table)
        return QString();
    for (const IndexDef &index : table->indexDefs().indexes) {
        // Compared with the indexes already accepted, so the first usable index for a field list
        // is kept. A skipped descending index does not block a later ascending one on the same
        // fields.
        const bool repeated = std::any_of(indexes.begin(), indexes.end(),
                                          [&](const IndexDef &earlier) { return earlier.fields == index.fields; });
        if (!index.name.contains(QLatin1String("RDB$FOREIGN")) && !index.descending && !repeated)
            indexes << index;
    }
    return table->indexFieldNames();
}

void FillFieldList(QList<Field *> &fields, const QString &fieldNames, const DataSet *dataSet)
{
    fields.clear();
    // The order of the names is kept, because ranges pair fields and values by position.
    for (const QString &name : splitNames(fieldNames))
        fields << dataSet->fieldByName(name);
}

// ---- counts and ids ----

void ResetRecordCount(const DataSet *dataSet, bool keepOwn)
{
    // With keepOwn just the counts of the details are dropped. Otherwise a count that is already
    // dropped ends the descent at this dataset.
    if (!keepOwn) {
        if (cachedCount(dataSet) == -1)
            return;
        storeCount(dataSet, -1);
    }
    for (const TFTable *detail : detailsOf(dataSet))
        if (detail->isActive())
            ResetRecordCount(detail, false);
}

int RecordCount(DataSet *dataSet)
{
    const int cached = cachedCount(dataSet);
    // While the program is terminating nothing is counted any more, so the result can be -1 and
    // callers must allow for it.
    if (cached >= 0 || IsTerminating())
        return cached;
    auto *table = qobject_cast<TFTable *>(dataSet);
    // Walking another dataset would post its pending edits: it is counted once they are done.
    if (!table && isEditingState(dataSet))
        return 1;
    LoggedOperation log(QStringLiteral("RecordCount"), dataSet, QString());
    int count = 0;
    // An open, empty dataset needs no query. A closed table is still counted on the server, while
    // a closed dataset of another kind gives 0.
    if (dataSet->isActive() && !HasRecords(dataSet))
        count = 0;
    else if (table)
        count = countOnServer(table);
    else if (auto *query = qobject_cast<TFCustomDataSet *>(dataSet))
        count = heldCount(query);
    else if (dataSet->isActive())
        count = countByWalking(dataSet);
    storeCount(dataSet, count);
    log.finish(QString::number(count));
    return count;
}

int GetRecNo(const DataSet *dataSet)
{
    return dataSet->recNo();
}

namespace {

qint64 lastID(FBDatabase *database, const QString &tableName, const QObject *logged, const QString &field,
              const QString &condition, const QVariantList &conditionValues)
{
    LoggedOperation log(QStringLiteral("GetLastID"), logged, field);
    QString sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(sqlName(field), sqlName(tableName));
    // The condition is written into the statement as it stands, so it must be SQL text, with its
    // values passed separately for its question marks.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    qint64 largest = 0;
    RunOneOff(database, sql, conditionValues, [&](FBStatement &s) { largest = s.asInt64(0); });
    log.finish();
    return largest;
}

// Returns a new id and moves the generator past ids already stored, for rows that were added
// without it. Say the generator yields 5 and the largest id is 9: the candidate is 9, the step
// 9-5+1=5, and the generator returns 10. If the largest id were 3, the 5 would be used as it is.
int genID(FBDatabase *database, const QString &tableName, const QObject *logged, const QString &field, int offset,
          const QString &condition, const QVariantList &conditionValues)
{
    LoggedOperation log(QStringLiteral("GetGenID"), logged, field);
    const QString generator = generatorOf(tableName, field);
    const qint64 largest = lastID(database, tableName, logged, field, condition, conditionValues);
    qint64 value = addToGenerator(database, generator, 1);
    // The largest id is reduced to its low 24 bits, and the next line puts the generator's upper
    // bits above them. A stored id with other upper bits thus cannot drag the generator into its
    // own range.
    const quint32 low = (quint32(largest) + quint32(offset)) & lowBits;
    const qint64 candidate = (value & ~qint64(lowBits)) | low;
    // GEN_ID hands every caller its own value: raising by a step takes the
    // value it returns, never one read separately.
    if (candidate >= value)
        value = addToGenerator(database, generator, candidate - value + 1);
    log.finish();
    // The generator counts with the offset included, the caller gets the id without it: offset
    // 100, largest id 9 and generator value 5 give candidate 109, step 105, value 110 and the
    // result 10. The unsigned subtraction cannot overflow as a signed one could.
    return int(quint32(value) - quint32(offset));
}

} // namespace

qint64 GetLastID(const TFTable *table, const QString &field, const QString &condition,
                 const QVariantList &conditionValues)
{
    return lastID(table->database(), table->tableName(), table, field, condition, conditionValues);
}

int GetGenID(const TFTable *table, const QString &field, int offset, const QString &condition,
             const QVariantList &conditionValues)
{
    return genID(table->database(), table->tableName(), table, field, offset, condition, conditionValues);
}

int GetGenID(FBDatabase *database, const QString &tableName, const QString &field)
{
    return genID(database, tableName, nullptr, field, 0, QString(), {});
}

int PeekGenID(const TFTable *table, const QString &field)
{
    // Adding 0 reads the generator, and 1 more is what it would give next. Nothing is reserved:
    // another caller may take that value, and genID may skip beyond it.
    return int(quint32(addToGenerator(table->database(), generatorOf(table->tableName(), field), 0) + 1));
}

void CopyRecord(DataSet *source, DataSet *target, bool withDetails, const QString &keyFields,
                const FBStatement *sourceRow, const QString &prefix, const QString &prefixField)
{
    // append() would leave an open edit of the target behind, so it is posted first. If an edit
    // remains open, nothing is copied and the caller gets no sign of it.
    if (!PostTable(target))
        return;
    // Taken before append(), because source and target may be the same dataset, and append() moves
    // it off the record being copied.
    const CopiedValues values = takeValues(source, sourceRow);
    const QStringList keys = splitNames(keyFields);
    target->append();
    fillCopy(target, values, sourceRow && !keys.isEmpty() ? keys.first() : QString(), prefix, prefixField);
    // The details need a stored master, so the record is posted first. Without details it stays in
    // insert state, for the caller to change, post or cancel.
    if (withDetails) {
        target->post();
        copyDetails(source, target, values, prefix);
    }
}

void AppendRecordSQL(TFTable *table, const QVariantList &values)
{
    LoggedOperation log(QStringLiteral("AppendRecord"), table, QString());
    const QList<Field *> &fields = table->fields();
    if (values.size() > fields.size())
        throw EDataSetError(QStringLiteral("More values than fields of %1").arg(table->tableName()));
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (int i = 0; i < values.size(); ++i) {
        // An invalid variant leaves the column out, so the database fills in its default; a valid
        // null is written as null. With fields ID, A, B and an invalid first value, the statement
        // names A and B.
        if (!values[i].isValid())
            continue;
        if (fields[i]->kind() != FieldKind::Data)
            throw EDataSetError(QStringLiteral("Field '%1' is not a column").arg(fields[i]->fieldName()));
        names << sqlName(fields[i]->fieldName());
        marks << QStringLiteral("?");
        bound << values[i];
    }
    // Runs with the table's current record, not with the row being added. The values are already
    // collected, so what the handler does to the table does not change the insert, but an
    // exception from it prevents the insert.
    if (table->beforePost)
        table->beforePost(*table);
    const QString target = sqlName(table->tableName());
    // An empty column list is not valid SQL, so an insert without values needs the other form.
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    RunOneOff(table->database(), sql, bound);
    if (table->afterPost)
        table->afterPost(*table);
    log.finish();
}

void NumberNewRow(DataSet &rows)
{
    if (!IsInserting(&rows))
        return;
    auto *table = qobject_cast<TFTable *>(&rows);
    // One more than the largest N in the whole table, without regard to the current filter or
    // master. A dataset that is not a table has no table name to ask for and starts at 1.
    rows.fieldByName(QStringLiteral("N"))->setValue(table ? GetLastID(table, QStringLiteral("N")) + 1 : 1);
}
