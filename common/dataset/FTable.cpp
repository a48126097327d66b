#include "FTable.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBStatement.h"

using namespace StatementText;

namespace {

const QString masterPrefix = QStringLiteral("M$S$T$_");
const QString lineEnd = QStringLiteral("\r\n");

} // namespace

TFTable::TFTable(QObject *parent) : TFCustomDataSet(parent) {}

void TFTable::setTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    close();
    m_tableName = name;
    m_indexFieldNames.clear();
    m_indexFieldNamesAdd.clear();
    m_indexDefs = {};
    m_indexDefsRead = false;
    setSelectSQL(QString());
    // The catalogue is read now when it can be, else at the open.
    if (!name.isEmpty() && database() && database()->isConnected())
        setSelectSQL(buildSelect());
}

void TFTable::setViewName(const QString &name)
{
    if (name == m_viewName)
        return;
    close();
    m_viewName = name;
    m_indexDefsRead = false;
    setSelectSQL(QString());
}

void TFTable::setIndexFieldNames(const QString &names)
{
    if (names == m_indexFieldNames)
        return;
    m_indexFieldNames = names;
    rebuild();
}

void TFTable::setIndexFieldNamesAdd(const QString &names)
{
    if (names == m_indexFieldNamesAdd)
        return;
    m_indexFieldNamesAdd = names;
    rebuild();
}

void TFTable::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    if (m_filtered)
        rebuild();
}

void TFTable::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    rebuild();
}

void TFTable::setMasterFields(const QString &fields)
{
    m_masterFields = fields;
    masterLink().fieldNames = fields;
}

int TFTable::indexFieldCount() const
{
    return int(m_indexFieldNames.split(';', Qt::SkipEmptyParts).size());
}

Field *TFTable::indexField(int index) const
{
    const QString name = m_indexFieldNames.split(';').value(index).trimmed();
    if (name.isEmpty())
        throw EFBError("Index Field Missing");
    return fieldByName(name);
}

TGeneratorDef &TFTable::addGenerator(const QString &fieldName, TGeneratorDef::Type type)
{
    generatorDefs() << TGeneratorDef{fieldName, m_tableName + fieldName + "_GENERATOR", type, 1};
    return generatorDefs().last();
}

// ---- statements ----

void TFTable::readIndexDefs()
{
    if (m_indexDefsRead)
        return;
    if (!database())
        throw EFBError("Database not assigned");
    if (!database()->isConnected())
        database()->attach(database()->params());
    FBTransaction read(database(), FBTransaction::readParams());
    m_indexDefs = TableIndexDefs::read(*database(), read, m_tableName);
    read.commit();
    m_indexDefsRead = true;
}

// The detail fields of the master condition: IndexFieldNames, or the primary key.
QStringList TFTable::detailFields() const
{
    const QStringList names = m_indexFieldNames.split(';', Qt::SkipEmptyParts);
    return names.isEmpty() ? m_indexDefs.primaryKey : names;
}

bool TFTable::masterActive() const
{
    return masterSource() && masterSource()->isActive() && !m_masterFields.isEmpty();
}

// "select * from" the view or table, the filter and master condition, and
// an ORDER BY that names every row. Bookmarks use the primary key.
QString TFTable::buildSelect()
{
    readIndexDefs();
    setKeyFieldsForBookmark(m_indexDefs.primaryKey.join(';'));
    const int d = dialect();
    const bool view = m_viewTypes.testFlag(vtView) && !m_viewName.isEmpty();
    QStringList lines{"select * from " + QuoteName(view ? m_viewName : m_tableName, d)};
    QString condition = m_filtered && !m_filter.isEmpty() ? m_filter : QString();
    if (masterActive()) {
        const QStringList masters = m_masterFields.split(';', Qt::SkipEmptyParts);
        const QStringList details = detailFields();
        QStringList pairs;
        for (qsizetype i = 0; i < qMin(masters.size(), details.size()); ++i)
            pairs << QuoteName(details[i].trimmed(), d) + "=:" + QuoteName(masterPrefix + masters[i].trimmed(), d);
        condition = condition.isEmpty() ? pairs.join(" and ") : condition + " and " + pairs.join(" and ");
    }
    if (!condition.isEmpty())
        lines << "where " + condition;
    lines << "order by " + m_indexDefs.orderList(m_indexFieldNames, m_indexFieldNamesAdd, d);
    setRefreshSQL(QString());
    setUpdateSQL(QString());
    return lines.join(lineEnd) + lineEnd;
}

// The refresh, lock and write statements from the primary key and the
// columns that belong to the table. Values are always bound parameters.
void TFTable::buildStatements()
{
    const int d = dialect();
    const QString table = QuoteName(m_tableName, d);
    // A whole-row key may hold nulls: its terms compare null-safe.
    const QString equals = m_indexDefs.wholeRow ? QStringLiteral(" is not distinct from :") : QStringLiteral("=:");
    QStringList keyTerms, oldKeyTerms, returning;
    for (const QString &key : std::as_const(m_indexDefs.primaryKey)) {
        keyTerms << QuoteName(key, d) + equals + QuoteName(key, d);
        oldKeyTerms << QuoteName(key, d) + equals + QuoteName("OLD_" + key, d);
        returning << QuoteName(key, d);
    }
    const QString k = keyTerms.join(" and ");

    QString refresh = selectSQL();
    refresh = AddWhere(k, refresh.left(FindClause(refresh, "ORDER", d).start), d);
    if (options().testFlag(opUseFirstStatement))
        refresh = AddFirstOne(refresh, d);
    setRefreshSQL(refresh);
    // A lock that runs no trigger (an update that changes nothing would).
    setLockSQL("select " + returning.first() + " from " + table + " where " + k + " with lock");
    setOptions(options() & ~opCheckNullsInRefreshWhere);

    QStringList sets, columns;
    for (const ColumnInfo &info : columnInfo()) {
        if (info.skipped || info.computed)
            continue;
        const QString name = QuoteName(info.column.name, d);
        sets << name + "=:" + name;
        columns << name;
    }
    // Rows equal in every compared column stand for one another: a write
    // touches one of them, as the dataset shows one record for each.
    const QString where = "where " + oldKeyTerms.join(" and ") + lineEnd
                          + (m_indexDefs.wholeRow ? "rows 1" + lineEnd : QString());
    setDeleteSQL("delete from " + table + lineEnd + where);
    setUpdateSQL("update " + table + lineEnd + "set " + sets.join(", ") + lineEnd + where);
    setInsertSQL("insert into " + table + " (" + columns.join(",") + ")" + lineEnd + "values (:" + columns.join(",:")
                 + ")" + lineEnd + "returning " + returning.join(",") + lineEnd);
}

// Columns of the view that the table does not have are read, never written.
void TFTable::markViewColumns()
{
    if (!m_viewTypes.testFlag(vtView) || m_viewName.isEmpty())
        return;
    FBTransaction read(database(), FBTransaction::readParams());
    FBStatement st(database(), &read);
    st.setSQL("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABLE_NAME");
    st.setParam("TABLE_NAME", NormalizeName(QuoteName(m_tableName, dialect()), dialect()));
    st.execute();
    QStringList tableColumns;
    while (st.fetch())
        tableColumns << st.asString(0).trimmed();
    read.commit();
    for (const ColumnInfo &info : columnInfo())
        if (!info.skipped && !info.computed && !tableColumns.contains(info.column.name))
            markComputed(info.column.name);
}

// ---- open, plans, master ----

void TFTable::internalOpen()
{
    if (m_tableName.isEmpty())
        throw EFBError("No Table Name assigned");
    setSelectSQL(buildSelect());
    TFCustomDataSet::internalOpen();
    markViewColumns();
    buildStatements();
}

TFCustomDataSet::SelectPlans TFTable::selectPlans()
{
    SelectPlans plans;
    if (onGetAscPlanText)
        onGetAscPlanText(*this, plans.ascending);
    if (onGetDescPlanText)
        onGetDescPlanText(*this, plans.descending);
    return plans;
}

// Without an open master the master's parameters read 1.
QVariant TFTable::getMasterValue(const QString &fieldName) const
{
    if (!masterSource() || !masterSource()->isActive())
        return 1;
    return TFCustomDataSet::getMasterValue(fieldName);
}

// A new sort, filter or master condition: the statements are built again
// and the data read again, around the active row when it is still there
// (not while an edit of this table holds its write transaction).
void TFTable::rebuild()
{
    if (!isActive())
        return;
    replaceSelect(buildSelect());
    buildStatements();
    if (!postTransaction() || !postTransaction()->inTransaction())
        reQuery(true);
}

void TFTable::masterChanged(bool disabled)
{
    if (!disabled || !m_masterWasDisabled)
        rebuild();
    m_masterWasDisabled = disabled;
}

void TFTable::doOnNewRecord()
{
    if (masterActive()) {
        const QStringList masters = m_masterFields.split(';', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < qMin(masters.size(), qsizetype(indexFieldCount())); ++i)
            indexField(int(i))->setValue(masterSource()->fieldByName(masters[i].trimmed())->value());
    }
    TFCustomDataSet::doOnNewRecord();
}
