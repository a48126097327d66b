#pragma once
#include "FBDatabase.h"

// How the database manager reaches a database path: the one place that
// resolves the database user and password for it, so that it follows the
// programs' common connection road.
FBConnectParams BasmarConnectParams(const QString &path);
