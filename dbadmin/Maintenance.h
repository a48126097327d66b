#pragma once

class FBDatabase;
class TStatusList;

// Maintenance of the data with plain SQL on an attached database. Each task
// writes its status line and appends "OK" when it has gone through.

// The clean-up of the service tables that opens the optimisation: the
// command and event tables are emptied only while no program of the system
// is active; stale rows (dated after today) of the active users, object
// states and zone occupancy always go. A failing statement is rolled back
// and the next one runs.
void CleanServiceTables(FBDatabase &database, TStatusList &status, int today);

// The repair of references (second option of the validation): the stale
// rows above, occupancy and reaction steps of what no longer exists, and
// journal rows of missing persons and keys pointed at the row 0. A failing
// statement is rolled back and the next one runs.
void RepairReferences(FBDatabase &database, TStatusList &status, int today);

// The journal recalculation: zones of passages, object names and the persons
// of portable-reader rows, recomputed. Stops at the first failing statement
// (raised); the statements before it stay committed.
void RecalcEvents(FBDatabase &database, TStatusList &status);
