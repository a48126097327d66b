/*
 * Fills the lists in turn, so an error partway leaves earlier ones new and later ones as they
 * were.
 */
#include "RecorderLists.h"

#include "FBStatement.h"
#include "JournalSql.h"

void TRecorderLists::Load(FBDatabase &db)
{
    ALevels = GetALevels(db);
    GLevels = GetGLevels(db);
    Makets = GetMakets(db);
    AZones = GetAZones(db);
    Users = GetUsers(db);
    Computers = GetComputers(db);
    AZLimits = GetAZLimits(db);
    QHash<int, int> priorities;
    ReadRows(db, JournalSql::EventPriorities(), {},
             [&](FBStatement &s) { priorities.insert(s.asInt(0), s.asInt(1)); });
    // Replaces the whole map, so codes that lost their priority drop out.
    Priorities = priorities;
}
