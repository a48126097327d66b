/*
 * Reads the site's reference lists through one table that pairs a reading function with the
 * refresh numbers of the tables it draws on. Load runs the whole table, Reload just the entries
 * that name a changed table, and DependsOn answers the same question without touching the
 * database. LoadAccess and LoadPanelImages bypass the table and call the getters directly, for
 * callers that need a smaller set.
 */
#include "SiteLists.h"

#include "FBStatement.h"
#include "JournalSql.h"
#include "TableNumbers.h"

#include <functional>

namespace {

using Reader = std::function<void(TSiteLists &, FBDatabase &)>;

struct TListSource
{
    QList<int> tables; // refresh numbers of the tables it is built from
    Reader read;
};

QHash<int, int> priorities(FBDatabase &db)
{
    // A code that occurs twice keeps the priority of the later row, since insert replaces the
    // value.
    QHash<int, int> list;
    ReadRows(db, JournalSql::EventPriorities(), {}, [&](FBStatement &s) { list.insert(s.asInt(0), s.asInt(1)); });
    return list;
}

// Each list with the tables it is built from.
const QList<TListSource> &sources()
{
    using namespace TableNumber;
    // A new list needs an entry here that names every table its query reads. Without the entry
    // Load would leave it empty, and with a table left out Reload would miss that table's changes.
    static const QList<TListSource> list = {
        {{AccessLevels, ALDevices}, [](TSiteLists &l, FBDatabase &db) { l.ALDevices = GetALDevs(db); }},
        {{TimeZones}, [](TSiteLists &l, FBDatabase &db) { l.TZones = GetTZones(db); }},
        {{TimeZones, TZIntervals}, [](TSiteLists &l, FBDatabase &db) { l.TZInts = GetTZInts(db); }},
        {{Holidays}, [](TSiteLists &l, FBDatabase &db) { l.Holids = GetHolids(db); }},
        {{AccessLevels}, [](TSiteLists &l, FBDatabase &db) { l.ALevels = GetALevels(db); }},
        {{GuardLevels}, [](TSiteLists &l, FBDatabase &db) { l.GLevels = GetGLevels(db); }},
        {{TableNumber::Makets}, [](TSiteLists &l, FBDatabase &db) { l.Makets = GetMakets(db); }},
        {{AccessZones}, [](TSiteLists &l, FBDatabase &db) { l.AZones = GetAZones(db); }},
        {{TableNumber::Users}, [](TSiteLists &l, FBDatabase &db) { l.Users = GetUsers(db); }},
        {{Computers}, [](TSiteLists &l, FBDatabase &db) { l.Computers = GetComputers(db); }},
        {{TableNumber::AZLimits}, [](TSiteLists &l, FBDatabase &db) { l.AZLimits = GetAZLimits(db); }},
        {{EventNames}, [](TSiteLists &l, FBDatabase &db) { l.Priorities = priorities(db); }},
        {{AccessGroups, AGZones}, [](TSiteLists &l, FBDatabase &db) { l.AGroups = GetAGroups(db); }},
        {{GuardGroups, GGZones}, [](TSiteLists &l, FBDatabase &db) { l.GGroups = GetGGroups(db); }},
        {{PanelLinksVideo}, [](TSiteLists &l, FBDatabase &db) { l.VideoObjects = GetVideoObjects(db); }},
    };
    return list;
}

bool builtFrom(const TListSource &source, int tableNumber)
{
    return source.tables.contains(tableNumber);
}

} // namespace

void TSiteLists::Load(FBDatabase &db)
{
    for (const TListSource &source : sources())
        source.read(*this, db);
}

bool TSiteLists::Reload(FBDatabase &db, int tableNumber)
{
    // The loop goes on after a match because one table can feed several lists: TimeZones refreshes
    // both TZones and TZInts, AccessLevels both ALDevices and ALevels.
    bool any = false;
    for (const TListSource &source : sources())
        if (builtFrom(source, tableNumber)) {
            source.read(*this, db);
            any = true;
        }
    return any;
}

bool TSiteLists::DependsOn(int tableNumber)
{
    for (const TListSource &source : sources())
        if (builtFrom(source, tableNumber))
            return true;
    return false;
}

void TSiteLists::LoadAccess(FBDatabase &db)
{
    ALDevices = GetALDevs(db);
    TZones = GetTZones(db);
}

void TSiteLists::LoadPanelImages(FBDatabase &db)
{
    // Starts with the access lists, so a change to LoadAccess also changes what is read here.
    LoadAccess(db);
    TZInts = GetTZInts(db);
    Holids = GetHolids(db);
}
