#pragma once
#include <QList>

class FBDatabase;

// The site's event names (ENAMES) start as the Common library's names: a
// report or a program that reads the table then names every event the
// system writes, before anyone has opened the configurator.

// The events that lists and the journal offer: those of a category
// (GetEventTypeW > 0).
QList<int> TypedEvents();

// Adds a row with the library's name (no colour, priority or times) for
// every typed event that ENAMES lacks, in one transaction, unless ENAMES
// already holds as many rows as there are typed events. The site's own rows
// stay as they are. Returns the number of rows added. Throws EFBError.
int CompleteEventNames(FBDatabase &database);
