#include "PlanTexts.h"

#include "FTable.h"

#include <QStringList>

namespace {

struct OrderIndexRule
{
    QString ascendingDefault;
    QString descendingDefault;
    QString byOwnerName; // taken when no index fits and the order names the owner ("LNAME")
};

bool readsView(const TFTable &table)
{
    return table.viewTypes().testFlag(TFTable::vtView) && !table.viewName().isEmpty();
}

QStringList upper(const QStringList &names)
{
    QStringList fields;
    for (const QString &name : names)
        fields << name.trimmed().toUpper();
    return fields;
}

QStringList orderFields(const TFTable &table)
{
    return upper(table.indexFieldNames().split(';', Qt::SkipEmptyParts));
}

// The index whose fields are exactly the order: ascending ones for the
// ascending select; descending ones, else foreign-key ones, for the
// descending select. The primary index counts as none (the default serves).
// Failing that, the index whose fields are the whole order the select reads
// in (the sort fields and the primary key after them): only an index of the
// plan that covers the ORDER BY lets the engine read the rows along it
// instead of sorting the whole table for every window.
QString orderIndex(const TFTable &table, bool descending, const OrderIndexRule &rule)
{
    const auto find = [&](const QStringList &fields, const auto &accepts) -> const IndexDef * {
        for (const IndexDef &index : table.indexDefs().indexes)
            if (index.fields == fields && accepts(index))
                return &index;
        return nullptr;
    };
    const auto byFields = [&](const QStringList &fields) {
        const IndexDef *index = descending ? find(fields, [](const IndexDef &i) { return i.descending; })
                                           : find(fields, [](const IndexDef &i) { return !i.descending; });
        if (!index && descending)
            index = find(fields, [](const IndexDef &i) { return i.name.contains(QLatin1String("RDB$FOREIGN")); });
        return index;
    };
    const QStringList fields = orderFields(table);
    const IndexDef *index = byFields(fields);
    if (!index && !fields.isEmpty())
        index = byFields(upper(table.indexDefs().orderFields(table.indexFieldNames(), table.indexFieldNamesAdd())));
    if (index && !index->primary)
        return index->name;
    if (!index && !rule.byOwnerName.isEmpty() && fields.join(';').contains(QLatin1String("LNAME")))
        return rule.byOwnerName;
    return descending ? rule.descendingDefault : rule.ascendingDefault;
}

// The indexes of the reference columns the filter names, in this order.
QString filterIndexes(const TFTable &table, const QStringList &words, int firstForeign)
{
    QString text;
    // Under a negation (an operator's hidden firms, say) the optimiser cannot
    // use the column's index, and a plan that names it is refused.
    if (!table.isFiltered() || table.filter().contains(QLatin1String("not"), Qt::CaseInsensitive))
        return text;
    for (int i = 0; i < words.size(); ++i)
        if (table.filter().contains(words[i], Qt::CaseInsensitive))
            text += QStringLiteral(",RDB$FOREIGN%1").arg(firstForeign + i);
    return text;
}

QStringList ownerEntries()
{
    return {"VCARDS CARDS INDEX (RDB$PRIMARY84)", "VCARDS CGROUPS INDEX (RDB$PRIMARY69)",
            "VCARDS FIRMS INDEX (RDB$PRIMARY65)", "VCARDS DEPARTS INDEX (RDB$PRIMARY66)",
            "VCARDS POSTS INDEX (RDB$PRIMARY68)", "VCARDS WGRAPHS INDEX (RDB$PRIMARY76)"};
}

QString planOf(const QString &view, const QStringList &entries)
{
    QStringList items;
    for (const QString &entry : entries)
        items << view + ' ' + entry;
    return QStringLiteral("PLAN (") + items.join(',') + ')';
}

} // namespace

QString CardsPlanText(const TFTable &table, bool descending)
{
    const QString view = table.viewName().toUpper();
    if (!readsView(table) || view == QLatin1String("VCARDSKEYS"))
        return QString();
    const QString index = orderIndex(table, descending, {"RDB$PRIMARY84", "CARDS_IDS_DESC", QString()})
                          + QStringLiteral(",RDB$PRIMARY84")
                          + filterIndexes(table, {"PGROUP", "PFIRM", "PDEPARTMENT", "PPOST", "PWGRAPH"}, 85);
    QStringList entries{"CARDS INDEX (" + index + ')', "CGROUPS INDEX (RDB$PRIMARY69)", "FIRMS INDEX (RDB$PRIMARY65)",
                        "DEPARTS INDEX (RDB$PRIMARY66)", "POSTS INDEX (RDB$PRIMARY68)",
                        "WGRAPHS INDEX (RDB$PRIMARY76)"};
    if (view == QLatin1String("VCARDSAZ")) {
        for (QString &entry : entries)
            entry.prepend(QStringLiteral("VCARDS "));
        entries << QStringLiteral("AZICARDS INDEX (AZICARDS_CARDS)") << QStringLiteral("AZONES INDEX (RDB$PRIMARY37)");
    }
    return planOf(view, entries);
}

QString CardKeysPlanText(const TFTable &table, bool descending)
{
    if (!readsView(table))
        return QString();
    const QString index = orderIndex(table, descending, {"RDB$PRIMARY92", "CKEYS_KEYS_DESC", "RDB$FOREIGN94"})
                          + filterIndexes(table, {"CARDTYPE", "PALEVEL", "PGLEVEL", "PMAKET"}, 95);
    QStringList entries{"CKEYS INDEX (" + index + ')', "KEYS INDEX (RDB$PRIMARY90)", "ALEVELS INDEX (RDB$PRIMARY32)",
                        "GLEVELS INDEX (RDB$PRIMARY56)", "MAKETS INDEX (RDB$PRIMARY73)"};
    const QString view = table.viewName().toUpper();
    if (view != QLatin1String("VCKEYSKEYS"))
        entries << ownerEntries();
    return planOf(view, entries);
}

QString AZInCardsPlanText(const TFTable &table, bool descending)
{
    if (!readsView(table))
        return QString();
    // The descending zone index covers the zone alone and cannot order the
    // unbounded descending select by the whole key: there the occupancy rows
    // are read in table order and sorted.
    const QString index = orderIndex(table, descending, {"RDB$PRIMARY108", QString(), QString()});
    const QString entry = index.isEmpty() ? QStringLiteral("AZICARDS NATURAL") : "AZICARDS INDEX (" + index + ')';
    return planOf(table.viewName().toUpper(), QStringList{entry} + ownerEntries());
}

QString EventsPlanText(const QString &alias, bool descending)
{
    const QString order = descending ? QStringLiteral("DTS_DESC") : QStringLiteral("RDB$PRIMARY121");
    return planOf(alias, {"EVENTS INDEX (" + order + ')', "KEYS INDEX (RDB$PRIMARY90)", "CARDS INDEX (RDB$PRIMARY84)",
                          "CGROUPS INDEX (RDB$PRIMARY69)", "FIRMS INDEX (RDB$PRIMARY65)",
                          "DEPARTS INDEX (RDB$PRIMARY66)", "POSTS INDEX (RDB$PRIMARY68)", "USERS INDEX (RDB$PRIMARY4)",
                          "COMPS INDEX (RDB$PRIMARY7)", "ALEVELS INDEX (RDB$PRIMARY32)",
                          "GLEVELS INDEX (RDB$PRIMARY56)", "MAKETS INDEX (RDB$PRIMARY73)",
                          "AZONESIN INDEX (RDB$PRIMARY37)", "AZONESOUT INDEX (RDB$PRIMARY37)"});
}

void WirePlanTexts(TFTable *table)
{
    using PlanFunction = QString (*)(const TFTable &, bool);
    const QString name = table->tableName();
    PlanFunction plan = nullptr;
    if (name == QLatin1String("CARDS"))
        plan = CardsPlanText;
    else if (name == QLatin1String("CKEYS"))
        plan = CardKeysPlanText;
    else if (name == QLatin1String("AZICARDS"))
        plan = AZInCardsPlanText;
    else if (name == QLatin1String("EVENTS"))
        plan = [](const TFTable &t, bool descending) {
            return readsView(t) ? EventsPlanText(t.viewName(), descending) : QString();
        };
    if (!plan)
        return;
    table->onGetAscPlanText = [plan](DataSet &d, QString &text) { text = plan(static_cast<TFTable &>(d), false); };
    table->onGetDescPlanText = [plan](DataSet &d, QString &text) { text = plan(static_cast<TFTable &>(d), true); };
}
