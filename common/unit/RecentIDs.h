#pragma once
#include <QList>
#include <QString>

// The newest row ids a reader has seen, kept to find rows that other
// programs committed late (event-info readers).

// Inserts id at its place in the descending list; an id already there is
// refused. A list that held 100 ids loses its smallest. True when added.
bool AddRecentID(QList<int> &ids, int id);

// The ids missing between neighbours of the list, as " or ID in (...)" with
// the ids ascending and joined by ","; a gap of as many missing ids as the
// list has entries, or more, is left out. Empty when nothing is missing.
QString BuildMissingIDsFilter(const QList<int> &ids);
