#pragma once
#include <QDateTime>

class FBDatabase;
class TDM;

// The request that every running program of the system ends, and starts
// again after a delay when asked: one EVINFO row of event 45. Only an
// operator who holds the right to manage the active users may post it, and
// every reader checks that right of the writer again before obeying, so that
// a row written by hand or by an older program cannot stop the site.

inline constexpr int CloseAppsEvent = 45;

// The values of the row (its POBJECT, INFO and MISC).
struct TCloseAppsRow
{
    int delayMs = -1;   // restart delay; below 0: only end
    int info = 0;       // the writer's user id, or the day number of its start moment
    int misc = -1;      // -1, or the milliseconds of the writer's start moment
};

// The row a writer posts: with closeSelf INFO is the user and MISC -1 (every
// program ends, the writer too); otherwise INFO and MISC are the writer's
// start moment, by which it knows its own row again.
TCloseAppsRow MakeCloseAppsRow(int delayMs, bool closeSelf, int userId, const QDateTime &writerStart);

// Whether the row is the request of the program that started at ownStart,
// written without closing itself.
bool IsOwnCloseAppsRow(const TCloseAppsRow &row, const QDateTime &ownStart);

// The writer's user id: INFO when MISC is -1, otherwise the operator of the
// newest journal row of the request (event 30, comment type 45) since the
// writer's start moment; 0 when unknown.
int CloseAppsWriter(FBDatabase &db, const TCloseAppsRow &row);

// Whether the user may post the request (RIGHT_USERS, with the no-holder rule;
// the configurator's own right grants it too).
bool MayCloseApps(FBDatabase &db, int userId);

// What a reader does with a row: programs that can write the request
// (canWrite) ignore their own; every program ignores a row whose writer does
// not hold the right. Raises the database's errors.
bool MustObeyCloseApps(FBDatabase &db, const TCloseAppsRow &row, const QDateTime &ownStart, bool canWrite);

// The writer's side, for the logged-in operator: the journal row (event 30,
// comment type 45) and then the request. False, with nothing written, when
// the operator does not hold the right. Raises the database's errors.
bool PostCloseAppsRequest(TDM &dm, int delayMs, bool closeSelf);
