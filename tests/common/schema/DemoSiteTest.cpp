// A created database and the demo site written into it: their rows are
// written with their ids, yet the next row that a trigger numbers finds its
// generator above every stored id.
#include "DemoSite.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// Every generator named after a table's column that stands below the
// column's largest value, as "GENERATOR value < max".
QStringList generatorsBehind(TestDatabase &db)
{
    const QStringList pairs = db.rows(QStringLiteral(
        "SELECT TRIM(G.RDB$GENERATOR_NAME), TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) "
        "FROM RDB$GENERATORS G JOIN RDB$RELATION_FIELDS F "
        "ON TRIM(F.RDB$RELATION_NAME) || TRIM(F.RDB$FIELD_NAME) || '_GENERATOR' = TRIM(G.RDB$GENERATOR_NAME) "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME WHERE R.RDB$VIEW_BLR IS NULL"));
    QStringList behind;
    for (const QString &pair : pairs) {
        const QStringList names = pair.split('|');
        const qint64 value = db.scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(names[0])).toLongLong();
        const qint64 largest = db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(names[2], names[1])).toLongLong();
        if (value < largest)
            behind << QStringLiteral("%1 %2 < %3").arg(names[0]).arg(value).arg(largest);
    }
    return behind;
}

} // namespace

TEST(DemoSite, EveryGeneratorStandsAtOrAboveItsTablesLargestId)
{
    TemplateDatabase db;
    EXPECT_EQ(generatorsBehind(db).join('\n').toStdString(), "") << "a created database";
    FillDemoSite(db.db());
    EXPECT_EQ(generatorsBehind(db).join('\n').toStdString(), "") << "the demo site";
    // The next extra field takes its id from the trigger without a collision.
    db.run({"INSERT INTO FIELDS (N, NAME, FTYPE) VALUES (1012, 'Документ|Серия', 0)"});
    EXPECT_GT(db.scalar("SELECT ID FROM FIELDS WHERE NAME = 'Документ|Серия'").toInt(), 2);
}
