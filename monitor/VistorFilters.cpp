/*
 * Turns an operator's rights into text conditions and tests events against them.
 * BuildObjectFilters reads the ids of each object kind, puts them to the right test and writes
 * either a summary or a list such as "(PObject=3)or(PObject=7)". Accepts later picks one of these
 * texts by event class and searches it for the event's own item, so both sides must spell the
 * items alike. BuildCardFilters works the other way round: it lists what is denied, inside a
 * "not".
 */
#include "VistorFilters.h"

#include "EventClass.h"
#include "ReferenceLists.h"

#include "FBStatement.h"

#include <QSet>
#include <QStringList>

// The brackets are part of the item, so "(PObject=1)" is not found inside "(PObject=12)". An empty
// filter holds no item and lets nothing through.
bool IsInFilter(const QString &item, const QString &filter)
{
    return filter.contains(item) || filter.contains(QLatin1String("PObject>0"));
}

// The pointer leads into this struct and is good only while the struct lives. A class without a
// case of its own falls to DevFilter.
const QString *TVistorFilters::FilterOfClass(int eventClass) const
{
    switch (eventClass) {
    case -5:
    case -4: return nullptr;
    case 0: return &PanelFilter;
    case 3: case 9: case 10: case 11: return &AZoneFilter;
    case 4: case 12: case 13: case 14: return &AGroupFilter;
    case 6: case 15: case 16: case 17: case 18: return &GZoneFilter;
    case 7: case 19: case 20: case 21: case 22: return &GGroupFilter;
    default: return &DevFilter;
    }
}

bool TVistorFilters::Accepts(int event, int commentType, int pObject) const
{
    const QString *filter = FilterOfClass(GetEventClass(event, commentType));
    return !filter || IsInFilter(QStringLiteral("(PObject=%1)").arg(pObject), *filter);
}

namespace {

// Items of the allowed objects joined by "or", duplicates skipped.
struct ItemList
{
    QStringList items;
    void add(int id)
    {
        const QString item = QStringLiteral("(PObject=%1)").arg(id);
        if (!items.contains(item))
            items << item;
    }
    QString text() const { return items.join(QLatin1String("or")); }
};

// "PObject>0" when every row passed, "PObject=-1" when none did.
QString summed(const ItemList &list, int total, int allowed)
{
    // Equality comes first, so a kind without rows (0 of 0) gives "PObject>0" rather than
    // "PObject=-1".
    if (allowed == total)
        return QStringLiteral("PObject>0");
    return allowed == 0 ? QStringLiteral("PObject=-1") : list.text();
}

QList<int> ids(FBDatabase &db, const QString &sql, const QVariantList &params = {})
{
    QList<int> result;
    ReadRows(db, sql, params, [&](FBStatement &s) { result << s.asInt(0); });
    return result;
}

// The objects of one kind whose events the operator sees: the filter is
// "PObject>0" when every object is allowed, "PObject=-1" when none is.
struct KindRights
{
    QList<int> all;
    QSet<int> allowed;
    ItemList objects;
    void allow(int id)
    {
        // An id outside the table's list gets its item but is not counted, which keeps the two
        // counts comparable. The set stops an object granted both by its own right and through a
        // group from counting twice: with 1, 2 and 3 listed, granting 1, 1 and 2 counts 2 of 3 and
        // gives "(PObject=1)or(PObject=2)".
        objects.add(id);
        if (all.contains(id))
            allowed.insert(id);
    }
    QString filter() const { return summed(objects, int(all.size()), int(allowed.size())); }
};

KindRights readKind(FBDatabase &db, const TRightTest &isRight, const QString &table, int eventsRight)
{
    KindRights kind;
    kind.all = ids(db, QStringLiteral("SELECT ID FROM %1 WHERE ID>0").arg(table));
    for (const int id : std::as_const(kind.all))
        if (isRight(id, eventsRight))
            kind.allow(id);
    return kind;
}

// A zone kind with the groups holding its allowed zones: the group filter
// follows the zones' counts.
void buildZones(FBDatabase &db, const TRightTest &isRight, const QString &table, int eventsRight,
                const QString &groupLinks, QString &zoneFilter, QString &groupFilter)
{
    const KindRights zones = readKind(db, isRight, table, eventsRight);
    ItemList groups;
    // The link query takes the zone id as its one parameter and returns group ids in its first
    // column. A group holding several allowed zones is listed once, since add skips duplicates.
    for (const int zone : zones.all)
        if (zones.allowed.contains(zone))
            for (const int group : ids(db, groupLinks, {zone}))
                groups.add(group);
    zoneFilter = zones.filter();
    // With all zones allowed every group passes, even one that holds no zone; with some allowed,
    // only the groups found through them. If those zones belong to no group the text stays empty,
    // which matches nothing.
    const bool allOrNone = zones.allowed.isEmpty() || zones.allowed.size() == zones.all.size();
    groupFilter = allOrNone ? summed(groups, int(zones.all.size()), int(zones.allowed.size())) : groups.text();
}

// Object groups with their events right: their panels and devices count as
// allowed with the others of their kind.
void allowObjectGroups(FBDatabase &db, const TRightTest &isRight, KindRights &panels, KindRights &devices,
                       QString &groupFilter)
{
    // Members with any other OBJECTTYPE are passed over.
    constexpr int objectTypePanel = 0, objectTypeDevice = 1;
    ItemList groups;
    for (const int group : ids(db, QStringLiteral("SELECT ID FROM OGROUPS WHERE ID>0"))) {
        if (!isRight(group, -197))
            continue;
        groups.add(group);
        ReadRows(db, QStringLiteral("SELECT POBJECT, OBJECTTYPE FROM OGOBJS WHERE POGROUP=? ORDER BY N"), {group},
                 [&](FBStatement &s) {
                     if (s.asInt(1) == objectTypePanel)
                         panels.allow(s.asInt(0));
                     else if (s.asInt(1) == objectTypeDevice)
                         devices.allow(s.asInt(0));
                 });
    }
    // This filter is always a plain list, never a summary, and is empty when no group is granted.
    groupFilter = groups.text();
}

} // namespace

void BuildObjectFilters(FBDatabase &db, const TRightTest &isRight, TVistorFilters &filters)
{
    KindRights panels = readKind(db, isRight, QStringLiteral("PANELS"), -200);
    KindRights devices = readKind(db, isRight, QStringLiteral("PDEVICES"), -201);
    // Must run before the two filter() calls below, because the groups can still add panels and
    // devices and so change the counts.
    allowObjectGroups(db, isRight, panels, devices, filters.OGroupFilter);
    filters.PanelFilter = panels.filter();
    filters.DevFilter = devices.filter();
    buildZones(db, isRight, QStringLiteral("AZONES"), -203, QStringLiteral("SELECT PAGROUP FROM AGZONES WHERE PAZONE=?"),
               filters.AZoneFilter, filters.AGroupFilter);
    buildZones(db, isRight, QStringLiteral("GZONES"), -206, QStringLiteral("SELECT PGGROUP FROM GGZONES WHERE PGZONE=?"),
               filters.GZoneFilter, filters.GGroupFilter);
}

namespace {

QString notAny(const QStringList &items)
{
    // Nothing denied gives an empty text, meaning no condition. Groups 2 and 5 denied give
    // "(not((PGroup=2)or(PGroup=5)))".
    return items.isEmpty() ? QString() : QStringLiteral("(not(") + items.join(QLatin1String("or")) + QStringLiteral("))");
}

} // namespace

void BuildCardFilters(FBDatabase &db, const TRightTest &isRight, TVistorFilters &filters)
{
    // Zero means the rights are tested, so they are also tested when SYSTEMS returns no row. With
    // a nonzero flag the matching filter is left as the caller passed it.
    int allGroups = 0, allFirms = 0;
    ReadRows(db, QStringLiteral("SELECT PAR14, PAR15 FROM SYSTEMS"), {}, [&](FBStatement &s) {
        allGroups = s.asInt(0);
        allFirms = s.asInt(1);
    });
    if (allGroups == 0) {
        QStringList items;
        for (const int group : ids(db, QStringLiteral("SELECT ID FROM CGROUPS WHERE ID>0")))
            if (!isRight(group, -45))
                items << QStringLiteral("(PGroup=%1)").arg(group);
        filters.CGroupFilter = notAny(items);
    }
    if (allFirms == 0) {
        QStringList items;
        for (const int firm : ids(db, QStringLiteral("SELECT ID FROM FIRMS WHERE ID>0")))
            if (!isRight(firm, -46))
                items << QStringLiteral("(PFirm=%1)").arg(firm);
        // Departments are tested on their own right, whatever the answer for their firm, and share
        // one "not" with the firms.
        ReadRows(db, QStringLiteral("SELECT ID, PFIRM FROM DEPARTS WHERE ID>0"), {}, [&](FBStatement &s) {
            if (!isRight(s.asInt(0), -47))
                items << QStringLiteral("((PFirm=%1)and(PDepartment=%2))").arg(s.asInt(1)).arg(s.asInt(0));
        });
        filters.CFirmFilter = notAny(items);
    }
}
