/*
 * Reads a table's indexes and primary key from Firebird's system tables and derives from them a
 * list of columns to sort by. read builds the definitions and leaves primaryKey filled or throws;
 * orderFields relies on that to end the order with columns that tell rows apart, and orderList
 * quotes the result for SQL.
 */
#include "TableIndexDefs.h"

#include "DataSet.h"
#include "FBDatabase.h"
#include "FBStatement.h"
#include "StatementText.h"

using namespace StatementText;

namespace {

// The columns that can name a row of a table without a primary key: all
// but blobs and arrays, which cannot be compared or sorted.
QStringList comparableColumns(FBDatabase &database, FBTransaction &transaction, const QString &normalizedName)
{
    FBStatement st(&database, &transaction);
    st.setSQL("select R.RDB$FIELD_NAME from RDB$RELATION_FIELDS R"
              " join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
              " where R.RDB$RELATION_NAME = :TABLE_NAME and F.RDB$FIELD_TYPE <> 261"
              " and F.RDB$DIMENSIONS is null"
              " order by R.RDB$FIELD_POSITION");
    st.setParam("TABLE_NAME", normalizedName);
    st.execute();
    QStringList columns;
    while (st.fetch())
        columns << st.asString(0).trimmed();
    return columns;
}

} // namespace

TableIndexDefs TableIndexDefs::read(FBDatabase &database, FBTransaction &transaction, const QString &tableName)
{
    FBStatement st(&database, &transaction);
    // Gives one row per index column. The constraint name is null except for the primary key's
    // index, and the ordering keeps an index's rows together and its columns in sequence, which
    // the grouping below depends on.
    st.setSQL("select I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, S.RDB$FIELD_NAME,"
              " RC.RDB$CONSTRAINT_NAME"
              " from RDB$INDICES I"
              " join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
              " left join RDB$RELATION_CONSTRAINTS RC on RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
              "  and RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
              " where I.RDB$RELATION_NAME = :TABLE_NAME"
              " order by I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    // Quoting first keeps the case in dialect 3, where emp stays emp; in other dialects it becomes
    // EMP. The result is compared with the stored name, so it carries no quotes.
    const QString normalized = NormalizeName(QuoteName(tableName, database.dialect()), database.dialect());
    st.setParam("TABLE_NAME", normalized);
    st.execute();
    TableIndexDefs defs;
    while (st.fetch()) {
        const QString name = st.asString(0).trimmed();
        // A change of name starts a new index; further rows with the same name only add their
        // column.
        if (defs.indexes.isEmpty() || defs.indexes.last().name != name) {
            IndexDef index;
            index.name = name;
            index.unique = st.asInt(1) == 1;
            index.descending = st.asInt(2) == 1;
            index.primary = !st.isNull(4);
            defs.indexes << index;
        }
        defs.indexes.last().fields << st.asString(3).trimmed();
    }
    for (const IndexDef &index : std::as_const(defs.indexes))
        if (index.primary)
            defs.primaryKey = index.fields;
    // Without a primary key, all comparable columns together stand in for it, and wholeRow records
    // this. An unknown table yields no columns and ends in the exception.
    if (defs.primaryKey.isEmpty()) {
        defs.primaryKey = comparableColumns(database, transaction, normalized);
        defs.wholeRow = true;
    }
    if (defs.primaryKey.isEmpty())
        throw EDataSetError("Not Correct TableName or Table has no primary key");
    return defs;
}

QStringList TableIndexDefs::orderFields(const QString &indexFieldNames, const QString &indexFieldNamesAdd) const
{
    QStringList fields = indexFieldNames.split(';', Qt::SkipEmptyParts);
    for (const IndexDef &index : indexes) {
        // The match needs the same columns in the same order and case. The addition is joined on
        // as it stands, so it must bring its own leading semicolon: "NAME" and ";CITY" give NAME,
        // CITY. If no index matches, the addition is ignored.
        if (!fields.isEmpty() && index.fields.join(';') == indexFieldNames) {
            fields = (indexFieldNames + indexFieldNamesAdd).split(';', Qt::SkipEmptyParts);
            break;
        }
    }
    // Key columns not yet named go last, so rows with equal sort values still have a fixed order:
    // NAME, CITY with key ID becomes NAME, CITY, ID.
    for (const QString &key : primaryKey)
        if (!fields.contains(key, Qt::CaseInsensitive))
            fields << key;
    return fields;
}

QString TableIndexDefs::orderList(const QString &indexFieldNames, const QString &indexFieldNamesAdd, int dialect) const
{
    QStringList quoted;
    for (const QString &field : orderFields(indexFieldNames, indexFieldNamesAdd))
        quoted << QuoteName(field, dialect);
    return quoted.join(',');
}
