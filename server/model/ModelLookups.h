#pragma once
// Small lookups over the reference lists and the controller tree that event
// processing, the command dispatch and the configuration upload share.
#include "ControllerTree.h"
#include "ReferenceLists.h"
#include "TimeZones.h"

#include <QList>
#include <QString>

// Time zones 0 and 1 never admit, 2 always; access levels 0 and 1 admit
// nowhere, 2 everywhere; guard level 2 holds for every keypad.
inline bool IsTZNever(int id) { return id == 0 || id == 1; }
inline bool IsTZAlways(int id) { return id == 2; }
inline bool IsALevelNone(int id) { return id == 0 || id == 1; }
inline bool IsALevelAll(int id) { return id == 2; }
inline bool IsGLevelAll(int id) { return id == 2; }

// The 1-based place of a time zone among the ordinary ones (all but 0, 1
// and 2); for an unknown or fixed zone, the number of ordinary zones.
int TZoneIndex(const QList<int> &tzones, int tz);

bool SameTZInterval(const TTZInterval &a, const TTZInterval &b);
// The number an interval is written under: equal intervals share one; an
// unknown ID gives the list's count.
int TZIntervalIndex(const QList<TTZInterval> &intervals, int id);

// The first entry of the access level and device, or nullptr.
const TALDevData *FindALDevice(const QList<TALDevData> &devices, int level, int device);
// The name of the first entry with that ID; empty when none.
QString GetListItemName(const QList<TIDNameData> *list, int id);

// Kind 0: a panel by ID; 1: a device by ID; -1: the panel whose PAR11 and
// PAR12 hold the first two words of the serial number (a portable reader).
bool FindPanel(TControllerTree &tree, int value, int kind, const TSN &serial);
