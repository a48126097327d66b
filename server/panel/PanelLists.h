#pragma once
// The site's lists that panel images and their fingerprints are built from,
// besides the controller tree and the key lists.
#include "ReferenceLists.h"
#include "TimeZones.h"

#include <QList>

class FBDatabase;

struct TPanelLists
{
    QList<TALDevData> ALDevices;
    QList<int> TZones;          // every time zone, in the site's order
    QList<TTZInterval> TZInts;
    QList<THoliday> Holids;

    // Raises the database's errors.
    void Load(FBDatabase &db);
    // Only what a key's access needs (levels' devices and time zones).
    void LoadAccess(FBDatabase &db);
};
