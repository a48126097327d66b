#pragma once
// The reference lists the Server answers events and commands from: read
// once with the model, and again list by list when another program changes
// a table they are built from. The event processing, the recorder, the
// panel writer and the one-panel commands all read this one set.
#include "ReferenceLists.h"
#include "TimeZones.h"

#include <QHash>
#include <QList>

class FBDatabase;

struct TSiteLists
{
    // Access decisions and panel images.
    QList<TALDevData> ALDevices;
    QList<int> TZones; // every time zone, in the site's order
    QList<TTZInterval> TZInts;
    QList<THoliday> Holids;
    // Names in the monitors' record, zone limits and event priorities.
    QList<TIDNameData> ALevels, GLevels, Makets, AZones, Users, Computers;
    QList<TAZLimitData> AZLimits;
    QHash<int, int> Priorities; // event code -> ENAMES.PRIORITY
    // Access and guard groups with their zones.
    QList<TGroupZoneData> AGroups, GGroups;
    // Cameras with their links.
    QList<TVideoObjectData> VideoObjects;

    // Reads every list. Raises the database's errors.
    void Load(FBDatabase &db);
    // Reads again the lists built from the table of that refresh number;
    // false when no list is. Raises the database's errors.
    bool Reload(FBDatabase &db, int tableNumber);
    // Whether a list is built from the table of that refresh number.
    static bool DependsOn(int tableNumber);
    // Only what a key's access needs (levels' devices and time zones).
    void LoadAccess(FBDatabase &db);
    // What the panels' configuration images are built from.
    void LoadPanelImages(FBDatabase &db);

    int Priority(int event) const { return Priorities.value(event, 0); }
};
