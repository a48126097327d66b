/*
 * Adds rows to KEYS and looks up which key numbers are already there, each through a one-off
 * statement on the caller's database.
 */
#include "KeyRows.h"

#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "FBStatement.h"
#include "KeySql.h"

namespace {

// KEYS.NAME holds this many characters.
constexpr int KeyNameSize = 50;

} // namespace

int AppendKey(FBDatabase &db, const TNewKey &key)
{
    // The ID is drawn before the insert, so it can be returned without reading the row back.
    const int id = GetGenID(&db, QStringLiteral("KEYS"), QStringLiteral("ID"));
    RunOneOff(&db, KeySql::InsertKey(),
              {id, key.K, key.Name.left(KeyNameSize), key.KType, key.Use});
    return id;
}

QSet<int> KnownKeyNumbers(FBDatabase &db, int low, int high)
{
    QSet<int> known;
    RunOneOff(&db, KeySql::KeyNumbersBetween(), {low, high},
              [&known](FBStatement &row) { known.insert(row.asInt(0)); });
    return known;
}
