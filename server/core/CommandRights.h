#pragma once
#include <QString>

class FBDatabase;

// The rights an EVOUT command needs of the user who queued it (the row's
// INFO), as the client programs check it before they queue the command; any
// one of them will do (named joined by " или "). Empty for codes whose INFO
// is no user (values of the command) and for codes that change nothing.
QString RightNeededFor(int event);

// Whether the user may have the command carried out: the user must exist
// and hold the right (or, as in the clients, no user's right type mentions
// it at all). Raises the database's errors.
bool UserMayRun(FBDatabase &db, int userId, int event);
