#pragma once
#include <QString>

// Points the Firebird client library at our own root folder, so that the
// embedded engine runs in SuperClassic mode and every program on the machine
// can open the same database file at once and hear each other's events.
// Call it before the first call into the client library; later calls only
// return the folder. Throws std::runtime_error when the root cannot be made.
QString PrepareEmbeddedFirebird();
