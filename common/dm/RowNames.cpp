#include "RowNames.h"

#include "CommonBridge.h"
#include "DynSQL.h"
#include "EAbort.h"
#include "EInputError.h"
#include "FTable.h"
#include "Field.h"
#include "OperatorQuestions.h"

#include <optional>

namespace {

using enum TNameRule;

// The tables whose rows operators know by name. Hardware, plan objects and
// the system's own parameter rows are left out: their names repeat by design
// (a reader of each panel, an object per plan) or no operator picks them.
constexpr TNamedTable namedTables[] = {
    {"USERS", "NAME", "", Refuse},
    {"RTYPES", "NAME", "", Warn},
    {"FIRMS", "NAME", "", Warn},
    {"DEPARTS", "NAME", "PFIRM", Warn},
    {"POSTS", "NAME", "", Warn},
    {"CGROUPS", "NAME", "", Warn},
    {"FIELDS", "NAME", "", Warn},
    {"VFIELDS", "NAME", "PFIELD", Warn},
    {"MAKETS", "NAME", "", Warn},
    {"WGRAPHS", "NAME", "", Warn},
    {"TZONES", "NAME", "", Warn},
    {"ALEVELS", "NAME", "", Warn},
    {"AZONES", "NAME", "", Warn},
    {"AGROUPS", "NAME", "", Warn},
    {"GLEVELS", "NAME", "", Warn},
    {"GZONES", "NAME", "", Warn},
    {"GGROUPS", "NAME", "", Warn},
    {"OGROUPS", "NAME", "RES1", Warn}, // object groups and routes are two lists
    {"PLANS", "NAME", "", Warn},
    {"ACTIONS", "NAME", "", Warn},
    {"CONTROLS", "NAME", "", Warn},
};

QString comparable(const QString &name)
{
    return name.trimmed().toUpper();
}

// The conditions of one table's rows of a name in the row's scope; ID 0 is
// the hidden "none" row that no list shows.
QString sameNameSql(const TNamedTable &rule)
{
    QString sql = QStringLiteral("SELECT FIRST 1 ID FROM %1 WHERE UPPER(TRIM(%2)) = ? AND ID <> 0")
                      .arg(QLatin1String(rule.table), QLatin1String(rule.nameField));
    if (*rule.scopeField)
        sql += QStringLiteral(" AND %1 IS NOT DISTINCT FROM ?").arg(QLatin1String(rule.scopeField));
    return sql;
}

// The name the row holds in the database now; nothing for a new row.
std::optional<QString> storedName(FBDatabase *database, const TNamedTable &rule, const QVariant &id)
{
    std::optional<QString> name;
    if (id.isNull())
        return name;
    RunOneOff(database, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(rule.nameField),
                                                                            QLatin1String(rule.table)),
              {id}, [&](FBStatement &s) { name = s.asString(0); });
    return name;
}

// Any row of the name in the scope, the row itself among them when it is
// stored under that name.
bool anyRowNamed(FBDatabase *database, const TNamedTable &rule, const QString &name, const QVariant &scope)
{
    QVariantList values{comparable(name)};
    if (*rule.scopeField)
        values << scope;
    bool found = false;
    RunOneOff(database, sameNameSql(rule), values, [&](FBStatement &) { found = true; });
    return found;
}

} // namespace

const TNamedTable *NamedTableOf(const DataSet &dataSet)
{
    const auto *table = qobject_cast<const TFTable *>(&dataSet);
    if (!table)
        return nullptr;
    for (const TNamedTable &rule : namedTables)
        if (table->tableName().compare(QLatin1String(rule.table), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

void CheckRowName(DataSet &dataSet)
{
    const TNamedTable *rule = NamedTableOf(dataSet);
    if (!rule)
        return;
    auto &table = static_cast<TFTable &>(dataSet);
    const Field *nameField = table.findField(QLatin1String(rule->nameField));
    const Field *idField = table.findField(QStringLiteral("ID"));
    if (!nameField || !idField || !table.database())
        return;
    const QString name = nameField->asString().trimmed();
    if (name.isEmpty())
        return;
    const QVariant scope = *rule->scopeField ? table.fieldValue(QLatin1String(rule->scopeField)) : QVariant();
    if (!anyRowNamed(table.database(), *rule, name, scope))
        return;
    // Read after the other rows: a row committed meanwhile under this row's
    // id (another program's start-up writing the same first row) is seen
    // here too, and it is this row, not another one.
    const std::optional<QString> stored = storedName(table.database(), *rule, idField->value());
    if (stored && comparable(*stored) == comparable(name))
        return;
    const QString where = QStringLiteral("В таблице «%1» уже есть запись «%2» (столбец «%3»).")
                              .arg(GetTableNameW(dataSet.tag()), name, nameField->displayLabel());
    if (rule->rule == TNameRule::Refuse)
        throw EInputError(where + QStringLiteral(" Имя должно быть единственным: запись выбирают "
                                                 "по нему. Введите другое имя."));
    if (!AskOperator(where + QStringLiteral("\nСохранить ещё одну запись с тем же именем?")))
        throw EAbort();
}
