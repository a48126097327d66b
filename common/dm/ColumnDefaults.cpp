/*
 * Finds the value a table column takes when the operator leaves it empty, using the default
 * expressions in Firebird's system tables. The first question about a table reads the defaults of
 * all its columns into a cache shared by the whole process; later questions are answered from
 * there. Defaults are cached as text and turned into a number only when handed out, according to
 * the type of the field that asks.
 */
#include "ColumnDefaults.h"

#include "FBStatement.h"
#include "FTable.h"
#include "Field.h"

#include <QHash>
#include <QPair>

namespace {

using Defaults = QHash<QString, QString>; // column -> default text

// "DEFAULT 'F'" -> F, "default 500" -> 500.
QString defaultText(QString source)
{
    source = source.trimmed();
    if (source.startsWith(QStringLiteral("DEFAULT"), Qt::CaseInsensitive))
        source = source.mid(7).trimmed();
    // The size check keeps a lone quote from counting as both ends. Doubled quotes inside are SQL
    // escapes: 'it''s' becomes it's.
    if (source.size() >= 2 && source.startsWith('\'') && source.endsWith('\''))
        source = source.mid(1, source.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return source;
}

Defaults readDefaults(const TFTable &table)
{
    Defaults defaults;
    FBStatement statement(table.database(), table.transaction());
    // COALESCE puts the column's own default ahead of its domain's.
    statement.setSQL(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME), COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ?"));
    statement.setParam(0, table.tableName());
    statement.execute();
    while (statement.fetch())
        if (!statement.isNull(1))
            defaults.insert(statement.asString(0), defaultText(statement.asString(1)));
    statement.close();
    return defaults;
}

// The reference points into the cache, so use it before asking about another table: an insertion
// may move the entries. Entries stay for the life of the process, so a default altered in the
// database meanwhile is not noticed.
const Defaults &defaultsOf(const TFTable &table)
{
    static QHash<QPair<const void *, QString>, Defaults> cache;
    const auto key = qMakePair(static_cast<const void *>(table.database()), table.tableName());
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, readDefaults(table));
    return *it;
}

bool isNumeric(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariant ColumnDefault(const Field *field)
{
    const auto *table = qobject_cast<const TFTable *>(field->dataSet());
    if (!table || field->isCalculated() || !table->database())
        return QVariant();
    const Defaults &defaults = defaultsOf(*table);
    const auto it = defaults.find(field->fieldName());
    // An explicit DEFAULT NULL counts as having no default.
    if (it == defaults.end() || it->compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (isNumeric(field->dataType()))
        return it->toLongLong();
    if (field->dataType() == FieldType::Float)
        return it->toDouble();
    return *it;
}

void SetColumnDefault(Field *field)
{
    field->setValue(ColumnDefault(field));
}
