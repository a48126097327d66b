#pragma once
#include <QString>

class FBDatabase;

// The object number of a database (0..127): the top byte of its id
// generators, so that ids made in different objects never meet. An id is
// number * 2^24 plus a running number below 2^24.

inline constexpr int maxObjectNumber = 127;

// The number read from KEYSID_GENERATOR. Raises the database's errors.
int ReadObjectNumber(FBDatabase &db);

// Moves every id generator of the database into the number's range, keeping
// its running part: the generator of each table with an ID column (but the
// journal, queues and fixed tables) and KEYSK_GENERATOR. A generator never
// moves to or below an id the table already holds in that range, so no id
// is given out twice. A generator that fails is left and the next one done.
// Returns the number of generators that failed.
int SetObjectNumber(FBDatabase &db, int number);
