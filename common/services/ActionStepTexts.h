#pragma once
#include "ActionData.h"

#include <QDateTime>
#include <QString>

#include <functional>

class FBDatabase;

// The texts the reaction editor shows for a step: its object with the
// command or event, and the step's text key.

// The tables whose row names a step shows.
enum class TStepNameTable { Actions, PanelDevices, Panels, AZones, AGroups, GZones, GGroups, Systems, Controllers };
using TStepNameLookup = std::function<QString(TStepNameTable table, int id)>;
// The table of the object of a journal event, by the class of the event.
TStepNameTable EventObjectTable(int event, int commentType);

// "id/number": the step ID and DPARAM as a day count since 1899-12-30 (the
// stamp of the step's text); "id/0" without a stamp.
QString ActionStepCDParam(int stepId, const QDateTime &dParam);
// The object column (LObject) of a step.
QString ActionStepLObject(const TActionStepData &step, const TStepNameLookup &nameOf);
// Names read from the database, empty for a missing row.
TStepNameLookup DatabaseStepNames(FBDatabase &db);
