/*
 * Gives a database its own id range by shifting its generators. SetObjectNumber lists the
 * generators from the system tables, then handles them one at a time: read the value, work out the
 * target from its running part and the ids already stored, move by the difference.
 * ReadObjectNumber goes the other way and takes the number back out of one generator's value.
 */
#include "ReplObjectNumber.h"

#include "DynSQL.h"
#include "FBStatement.h"

#include <QStringList>

namespace {

constexpr qint64 numberUnit = qint64(1) << 24;

// Tables whose ids are not the site's objects, or are fixed.
const QStringList skippedTables = {"EVENTS", "EVIN",    "EVINFO",   "EVOUT",   "REFRESH", "APPS",  "SYSTEMS",
                                   "ENAMES", "CTYPES",  "MOBJECTS", "POBJECTS", "VFIELDS", "REPLS", "REPLICS"};

struct TGenerator
{
    QString name;
    QString table; // empty: no id column to keep clear of
};

qint64 generatorValue(FBDatabase &db, const QString &generator)
{
    qint64 value = 0;
    // A step of 0 reads the generator without advancing it. The name is put into the text because
    // SQL cannot bind an identifier as a parameter.
    RunOneOff(&db, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator), {},
              [&](FBStatement &s) { value = s.asInt64(0); });
    return value;
}

// Tables with an ID column whose generator is named after them.
QList<TGenerator> idGenerators(FBDatabase &db)
{
    QList<TGenerator> generators;
    // A table CARDS with an ID column is matched to CARDSID_GENERATOR; a table without such a
    // generator drops out of the join. The names are trimmed because system tables pad them with
    // blanks.
    RunOneOff(&db,
              QStringLiteral("SELECT TRIM(R.RDB$RELATION_NAME), TRIM(G.RDB$GENERATOR_NAME) FROM RDB$RELATIONS R "
                             "JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                             "AND F.RDB$FIELD_NAME = 'ID' "
                             "JOIN RDB$GENERATORS G ON G.RDB$GENERATOR_NAME = TRIM(R.RDB$RELATION_NAME) || 'ID_GENERATOR' "
                             "WHERE R.RDB$VIEW_BLR IS NULL AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                             "ORDER BY R.RDB$RELATION_NAME"),
              {}, [&](FBStatement &s) {
                  if (!skippedTables.contains(s.asString(0)))
                      generators << TGenerator{s.asString(1), s.asString(0)};
              });
    // This name does not fit the table name + ID_GENERATOR pattern, so the query cannot find it.
    // The empty table makes highestIdInRange return the bare start of the range.
    generators << TGenerator{QStringLiteral("KEYSK_GENERATOR"), QString()};
    return generators;
}

// The highest id of the table inside the number's range; below the range when none.
qint64 highestIdInRange(FBDatabase &db, const QString &table, int number)
{
    qint64 highest = number * numberUnit;
    if (table.isEmpty())
        return highest;
    RunOneOff(&db, QStringLiteral("SELECT MAX(ID) FROM %1 WHERE ID >= ? and ID < ?").arg(table),
              {number * numberUnit, (number + 1) * numberUnit}, [&](FBStatement &s) {
                  // MAX over no rows still gives one row, holding null; highest then stays at the
                  // start of the range.
                  if (!s.isNull(0))
                      highest = s.asInt64(0);
              });
    return highest;
}

} // namespace

int ReadObjectNumber(FBDatabase &db)
{
    return int(quint32(generatorValue(db, QStringLiteral("KEYSID_GENERATOR"))) >> 24);
}

int SetObjectNumber(FBDatabase &db, int number)
{
    int failed = 0;
    for (const TGenerator &generator : idGenerators(db)) {
        try {
            const qint64 current = generatorValue(db, generator.name);
            // For number 5 and a current value of 3 * 2^24 + 16 the first operand is 5 * 2^24 + 16
            // = 83886096. If the table already holds 83886200 in that range, that id wins, and the
            // next one generated is 83886201.
            const qint64 target = qMax(number * numberUnit + (quint32(current) % numberUnit),
                                       highestIdInRange(db, generator.table, number));
            if (target != current)
                RunOneOff(&db, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator.name).arg(target - current));
        } catch (...) {
            ++failed;
        }
    }
    return failed;
}
