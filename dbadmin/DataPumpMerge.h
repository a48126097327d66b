#pragma once
#include "FBDatabase.h"

#include <QString>

class TPumpSource;
class TStatusList;

// The identifiers of a merged source move into the range of its object:
// ObjectNumber shifted left by 24 bits; only values up to the limit move,
// so a preparation repeated on the same source shifts nothing twice.
constexpr int mergeIdLimit = 0xFFFFFF;
inline int MergeOffset(int objectNumber)
{
    return objectNumber << 24;
}

// Prepares a source database for a merge into the current one: its
// identifiers are shifted by the object's offset, and rows that the current
// database already holds (by name, by key, by person) take the current
// row's identifier, so their copies are refused as duplicates while the rows
// pointing to them point to the current row. The source is rewritten: the
// transfer runs it only on its own copy (CopyDatabase). Values travel as
// bound parameters.
void PrepareMerge(FBDatabase &current, TPumpSource &source, TStatusList &status, int objectNumber, bool journal);

// Makes every foreign key of a database, and the links the schema keeps
// without one, follow a change of the identifier it refers to, so that the
// shift of a table carries over to the rows pointing at it. Only for the
// transfer's own copy of a source.
void CascadeForeignKeys(TPumpSource &source);
