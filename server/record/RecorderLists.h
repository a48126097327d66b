#pragma once
// The reference data the event recorder reads for every event: the names
// that go into the monitors' record, the event priorities and the zone
// limits. Kept in memory so that recording asks the database nothing for them.
#include "ReferenceLists.h"

#include <QHash>
#include <QList>

class FBDatabase;

struct TRecorderLists
{
    QList<TIDNameData> ALevels, GLevels, Makets, AZones, Users, Computers;
    QList<TAZLimitData> AZLimits;
    QHash<int, int> Priorities; // event code -> ENAMES.PRIORITY

    // Reads every list. Raises the database's errors.
    void Load(FBDatabase &db);
    int Priority(int event) const { return Priorities.value(event, 0); }
};
