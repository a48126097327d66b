// The schema upgrade: a database of an older shape ends with exactly the
// catalogue (and the same view, trigger and procedure texts) of a newly
// created database, and a second upgrade changes nothing.
#include "Migration.h"
#include "SchemaCatalogue.h"
#include "StatusList.h"
#include "BasmarTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The catalogue plus the source texts that it leaves out.
QString FullCatalogue(TemplateDatabase &db)
{
    return SchemaCatalogue(db.db()) + SchemaSources(db.db());
}

void ExpectSameLines(const QString &expected, const QString &actual)
{
    const QStringList want = expected.split('\n'), have = actual.split('\n');
    for (const QString &line : want)
        EXPECT_TRUE(have.contains(line)) << "missing after the upgrade: " << line.toStdString();
    for (const QString &line : have)
        EXPECT_TRUE(want.contains(line)) << "not in a new database: " << line.toStdString();
}

QString Migrate(TemplateDatabase &db)
{
    TStatusList status;
    MigrateDatabase(db.db(), status);
    return status.Lines().join('\n');
}

} // namespace

TEST(Migration, OldestShapeEndsWithTheCatalogueOfANewDatabaseAndKeepsItsData)
{
    TemplateDatabase fresh;
    const QString target = FullCatalogue(fresh);
    TemplateDatabase db;
    ASSERT_TRUE(MakeOldestShape(db));
    ASSERT_NE(FullCatalogue(db), target);

    EXPECT_TRUE(Migrate(db).startsWith(QStringLiteral("Структура базы данных обновлена.\n")));
    ExpectSameLines(target, FullCatalogue(db));
    EXPECT_EQ(db.scalar("SELECT CAST(FIELDS AS VARCHAR(100)) FROM CARDS WHERE ID = 1").toString(),
              QStringLiteral("00000001Склад"));
    EXPECT_EQ(db.rows("SELECT POGROUP, POBJECT, N FROM OGOBJS"), QStringList{"1|5|0"});
    EXPECT_EQ(db.rows("SELECT PAZONEIN, PAZONEOUT, PMAKET FROM EVENTS"), QStringList{"0|0|0"});
    EXPECT_EQ(MigrationChecks(db.db()).join('\n').toStdString(), "");

    Migrate(db);
    ExpectSameLines(target, FullCatalogue(db));
}

// The objects the upgrade made keep the journal's companions as a new database does.
TEST(Migration, UpgradedObjectsKeepOccupancyStatesAndQueues)
{
    TemplateDatabase db;
    ASSERT_TRUE(MakeOldestShape(db));
    Migrate(db);
    // A portable-reader row without comment type and key: comment type 195, no person.
    db.run({"INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (45001, 1, 91, 0)"});
    EXPECT_EQ(db.rows("SELECT COMMENTTYPE, PCARD FROM EVENTS WHERE T = 1"), QStringList{"195|0"});
    // Entering zone 3, then reading at an exit-only reader of zone 3.
    db.run({"INSERT INTO AZONES (ID, NAME) VALUES (3, 'Склад')",
            "INSERT INTO EVENTS (D, T, EVENT, PCARD, PAZONEIN, PAZONEOUT) VALUES (45001, 2, 100, 1, 3, 0)"});
    EXPECT_EQ(db.rows("SELECT PAZONE, D, T, PCARD FROM AZICARDS"), QStringList{"3|45001|2|1"});
    db.run({"INSERT INTO EVENTS (D, T, EVENT, PCARD, PAZONEIN, PAZONEOUT) VALUES (45001, 3, 100, 1, 0, 3)"});
    EXPECT_TRUE(db.rows("SELECT PAZONE FROM AZICARDS").isEmpty());
    // An active user saved twice is one row.
    db.run({"EXECUTE PROCEDURE SAVEOBJECTSTATE(-13, -6, 1, 1, 45001, 4)",
            "EXECUTE PROCEDURE SAVEOBJECTSTATE(-13, -6, 1, 1, 45001, 4)"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -6 AND POBJECT = -13").toInt(), 1);
    // CLEAREV empties the queues and the next rows start at 1 again.
    db.run({"INSERT INTO EVIN (EVENT) VALUES (1)", "INSERT INTO EVOUT (EVENT) VALUES (1)",
            "INSERT INTO EVINFO (EVENT) VALUES (1)", "EXECUTE PROCEDURE CLEAREV",
            "INSERT INTO EVIN (EVENT) VALUES (2)", "INSERT INTO EVOUT (EVENT) VALUES (2)",
            "INSERT INTO EVINFO (EVENT) VALUES (2)"});
    EXPECT_EQ(db.rows("SELECT ID, EVENT FROM EVIN UNION ALL SELECT ID, EVENT FROM EVOUT "
                      "UNION ALL SELECT ID, EVENT FROM EVINFO"),
              (QStringList{"1|2", "1|2", "1|2"}));
}

TEST(Migration, ACurrentDatabaseStaysAsItIsAndIsSaidToBeCurrent)
{
    TemplateDatabase db;
    const QString before = FullCatalogue(db);
    EXPECT_EQ(MigrationChecks(db.db()).join('\n').toStdString(), "");
    const QString log = Migrate(db);
    EXPECT_EQ(FullCatalogue(db), before);
    EXPECT_TRUE(log.startsWith(QStringLiteral("Структура базы данных уже текущая"))) << log.left(200).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("CREATE DOMAIN D_STR1000")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nOK")));
}

TEST(Migration, ASecondForeignKeyOnAJournalColumnIsDropped)
{
    TemplateDatabase db;
    db.run({"ALTER TABLE EVENTS ADD CONSTRAINT FK_EXTRA FOREIGN KEY (PAZONEIN) REFERENCES AZONES (ID)"});
    EXPECT_EQ(MigrationChecks(db.db()).join('\n').toStdString(), "ALTER TABLE EVENTS DROP CONSTRAINT FK_EXTRA\n-");
}

TEST(BlockScript, RunsBlocksUnderTheCurrentTerminatorAndSkipsFailures)
{
    TemplateDatabase db;
    TStatusList status;
    ExecuteBlockScript(db.db(),
                       {"SET TERM ^ ;", "-",
                        "CREATE PROCEDURE P_TWO RETURNS (R INTEGER) AS", "BEGIN", "  R = 1;", "  R = R + 1;",
                        "  SUSPEND;", "END", "-",
                        "CREATE TABLE NOT_A_TABLE (", "-",
                        "SET TERM ; ^", "-",
                        "CREATE GENERATOR G_ONE;", "CREATE GENERATOR G_TWO", "-",
                        "CREATE GENERATOR G_NEVER"},
                       status);
    EXPECT_EQ(db.scalar("SELECT R FROM P_TWO").toInt(), 2);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN ('G_ONE', 'G_TWO')").toInt(),
              2);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_NEVER'").toInt(), 0);
    const QStringList lines = status.Lines();
    // Each block: an empty line, its text, then "OK" or the error.
    ASSERT_EQ(lines.size(), 5 * 3);
    EXPECT_EQ(lines[7], QStringLiteral("CREATE TABLE NOT_A_TABLE ("));
    EXPECT_NE(lines[8], QStringLiteral("OK"));
    EXPECT_EQ(lines[14], QStringLiteral("OK"));
}

namespace {

// A decline table of an older edition: its type still accepts null, and the
// key over it is only unique.
void MakeDeclineTypeNullable(TemplateDatabase &db)
{
    db.run({"ALTER TABLE WGDECS DROP CONSTRAINT INTEG_133", "ALTER TABLE WGDECS ADD DTYPE_OLD D_SINT",
            "ALTER TABLE WGDECS DROP DTYPE", "ALTER TABLE WGDECS ALTER DTYPE_OLD TO DTYPE",
            "ALTER TABLE WGDECS ALTER DTYPE POSITION 4",
            "ALTER TABLE WGDECS ADD CONSTRAINT INTEG_133 UNIQUE (PCARD, DTO, DFROM, DTYPE, PWGRAPH)"});
}

struct NullDeclineCase
{
    const char *name;
    QStringList rows;
    bool rebuilt;
};

class DeclinesWithNullTypes : public ::testing::TestWithParam<NullDeclineCase>
{
};

} // namespace

TEST_P(DeclinesWithNullTypes, GetTheKeyOrFailTheUpgrade)
{
    TemplateDatabase db;
    MakeDeclineTypeNullable(db);
    db.run(GetParam().rows);
    ASSERT_FALSE(MigrationChecks(db.db()).filter(QStringLiteral("DROP CONSTRAINT INTEG_133")).isEmpty())
        << "the check sees the nullable type";
    TStatusList status;
    if (!GetParam().rebuilt) {
        EXPECT_THROW(MigrateDatabase(db.db(), status), std::runtime_error);
        EXPECT_EQ(status.Lines().value(0), QStringLiteral("Структура базы данных обновлена не полностью."));
        return;
    }
    MigrateDatabase(db.db(), status);
    EXPECT_EQ(db.scalar("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS "
                        "WHERE RDB$CONSTRAINT_NAME = 'INTEG_133'")
                  .toString(),
              QStringLiteral("PRIMARY KEY"))
        << status.Lines().join('\n').toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM WGDECS WHERE DTYPE IS NULL").toInt(), 0);
    EXPECT_EQ(db.rows("SELECT PCARD, DTYPE FROM WGDECS ORDER BY PCARD, DTYPE"), (QStringList{"0|0", "0|3"}));
    EXPECT_EQ(MigrationChecks(db.db()).join('\n').toStdString(), "") << "a second upgrade has nothing to add";
}

INSTANTIATE_TEST_SUITE_P(
    , DeclinesWithNullTypes,
    ::testing::Values(
        NullDeclineCase{"NullRowsTakeTheRowForNone",
                        {"INSERT INTO WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH) VALUES (0, 740010, 740000, NULL, 0)",
                         "INSERT INTO WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH) VALUES (0, 740020, 740015, 3, 0)"},
                        true},
        // A stored row with the very key the check would try: the check
        // must still see the type that accepts null.
        NullDeclineCase{"ANullRowOfTheOwnerNoneOnDayZero",
                        {"INSERT INTO WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH) VALUES (0, 0, 0, NULL, 0)",
                         "INSERT INTO WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH) VALUES (0, 740020, 740015, 3, 0)"},
                        true},
        // The row that the null one would become is already there.
        NullDeclineCase{"ANullRowBesideItsTwinFailsTheUpgrade",
                        {"INSERT INTO WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH) VALUES (0, 740010, 740000, NULL, 0)",
                         "INSERT INTO WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH) VALUES (0, 740010, 740000, 0, 0)"},
                        false}),
    [](const auto &info) { return std::string(info.param.name); });
