#pragma once
// The site's event settings (ENAMES) as every program shows events: the
// event names of the Common library, and the per-event tables (EventTables:
// colour, priority, TView, TCheck and sound) that the journal grids, the
// monitor's list and its plans read.
class TFTable;

// Reads ENAMES into the per-event tables and the names: every row whose ID
// is an event code; events without a row keep the library's name and have
// no colour, times or sound. Sounds become files of the record cache.
void EventNamesAfterRefresh(TFTable &names);

// The table of event names fills the tables whenever it opens or is
// refreshed (another program changed ENAMES).
void WireEventNames(TFTable *names);
