#pragma once
#include "ActionData.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class FBDatabase;

// What the step grid of a reaction shows for a step: its object with the
// command or event, and the icon of that object's class.

// The tables whose row names a step shows.
enum class TStepNameTable { Actions, PanelDevices, Panels, AZones, AGroups, GZones, GGroups, Systems, Controllers };
using TStepNameLookup = std::function<QString(TStepNameTable table, int id)>;
// The table of the object of a journal event, by the class of the event.
TStepNameTable EventObjectTable(int event, int commentType);

// A step as its ASTEPS row holds it, each column read by name.
TActionStepData ActionStepOfRow(const std::function<QVariant(const QString &column)> &columnValue);
// The object column (LObject) of a step.
QString ActionStepLObject(const TActionStepData &step, const TStepNameLookup &nameOf);
// Names read from the database, empty for a missing row.
TStepNameLookup DatabaseStepNames(FBDatabase &db);

// The event and comment type whose object class gives a step its icon: the
// command event with the step's command code, or an event step's own event;
// none for pictures, sounds and delays.
struct TStepIconEvent { int event; int commentType; };
std::optional<TStepIconEvent> ActionStepIconEvent(const TActionStepData &step);
