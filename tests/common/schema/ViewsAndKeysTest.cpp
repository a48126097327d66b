// What programs rely on of the views, keys and constraint names.
#include "EFBError.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// The message of the error that a statement raises, or an empty text.
QString errorOf(TemplateDatabase &db, const QString &sql)
{
    // Only database errors are turned into text; another kind of exception still fails the test.
    // An empty result means that the statement went through.
    try {
        db.run({sql});
    } catch (const EFBError &error) {
        return error.message();
    }
    return {};
}

TEST(Views, HideTheRowsWithIdZero)
{
    TemplateDatabase db;
    db.run({"INSERT INTO FIRMS (NAME) VALUES ('Фирма')", "INSERT INTO KEYS (K, NAME) VALUES (5, 'Ключ')"});
    // The table is counted first to prove that its row 0 exists; without that, a view over an
    // empty table would pass the second check as well.
    for (const char *table : {"CGROUPS", "FIRMS", "DEPARTS", "POSTS", "WGRAPHS", "AZONES", "ALEVELS", "GLEVELS",
                              "MAKETS", "CARDS", "KEYS", "USERS", "COMPS"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = 0").arg(table)).toInt(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM V%1 WHERE ID = 0").arg(table)).toInt(), 0);
    }
    // The insert gives no ID, so the 1 also shows that the database numbers new rows itself and
    // that row 0 does not take part in the numbering.
    EXPECT_EQ(db.rows("SELECT ID, NAME FROM VFIRMS"), QStringList{"1|Фирма"});
    EXPECT_EQ(db.rows("SELECT ID, K, PCARD FROM VKEYSCARD"), QStringList{"1|5|null"});
}

TEST(Views, OwnersWithoutKeysAndUsersWithoutRightTypeAreListed)
{
    TemplateDatabase db;
    // The rows are numbered in the order of their inserts: Орлов is card 1, Сидоров is card 2, and
    // the key with number 7 gets ID 1. The CKEYS row therefore ties that key to Сидоров.
    db.run({"INSERT INTO CARDS (NAME1, NAME2, NAME3) VALUES ('Орлов', 'Пётр', 'Ильич')",
            "INSERT INTO CARDS (NAME1) VALUES ('Сидоров')", "INSERT INTO KEYS (K) VALUES (7)",
            "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PMAKET) VALUES (1, 2, NULL, 0, 0, 0)",
            "INSERT INTO USERS (NAME) VALUES ('Гость')"});
    // CFIO joins the three names with a space each even when a name is empty, so "Сидоров" is
    // followed by two spaces. The card without a key stays in the list with nulls for its key,
    // while LFIRM reads as an empty text.
    EXPECT_EQ(db.rows("SELECT ID, CFIO, LFIRM, PKEY, LKEY FROM VCARDSKEYS ORDER BY ID"),
              (QStringList{"1|Орлов Пётр Ильич||null|null", "2|Сидоров  ||1|7"}));
    EXPECT_EQ(db.rows("SELECT NAME, LRIGHTTYPE FROM VUSERS"), QStringList{"Гость|null"});
}

TEST(References, NullReferencesOfOwnersAndLimitsReadZero)
{
    TemplateDatabase db;
    // NULL is given on purpose: for the card's ID it has to produce the next number, here 1, and
    // for PFIRM it has to be stored as 0.
    db.run({"INSERT INTO CARDS (ID) VALUES (NULL)", "INSERT INTO AZONES (NAME) VALUES ('Зона')",
            "INSERT INTO AZLIMITS (PAZONE, PFIRM, LIMIT) VALUES (1, NULL, 10)"});
    // The references left out of the insert read 0, the row that stands for "none", and NAME1
    // reads as an empty text. Code that joins or compares these columns needs no case for null.
    EXPECT_EQ(db.rows("SELECT N, NAME1, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH, RES1 FROM CARDS WHERE ID = 1"),
              QStringList{"0||0|0|0|0|0|0"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM VCARDS").toInt(), 1);
    EXPECT_EQ(db.rows("SELECT PAZONE, PFIRM, LIMIT FROM AZLIMITS"), QStringList{"1|0|10"});
    db.run({"DELETE FROM AZONES WHERE ID = 1"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM AZLIMITS").toInt(), 0) << "a zone's limits go with it";
}

// Programs find the failed reference by the constraint's name in double quotes.
TEST(References, ViolationsNameTheirConstraint)
{
    TemplateDatabase db;
    // Key 1 must exist, so that the CKEYS statements below fail on the reference under test and
    // not on PKEY.
    db.run({"INSERT INTO KEYS (K) VALUES (1)", "INSERT INTO KEYS (K) VALUES (2)"});
    struct Case { const char *sql; const char *constraint; };
    // Each statement names one missing row, 99 or 42, so one constraint can be the cause. The last
    // three texts have no closing quote and so match by the beginning of the name.
    for (const Case &c : {Case{"INSERT INTO CKEYS (PKEY, CARDTYPE, PCARD) VALUES (1, NULL, 99)", "\"INTEG_94\""},
                          Case{"INSERT INTO CKEYS (PKEY, CARDTYPE) VALUES (1, 42)", "\"INTEG_95\""},
                          Case{"INSERT INTO CKEYS (PKEY, CARDTYPE, PALEVEL) VALUES (1, NULL, 99)", "\"INTEG_96\""},
                          Case{"INSERT INTO CKEYS (PKEY, CARDTYPE, PGLEVEL) VALUES (1, NULL, 99)", "\"INTEG_97\""},
                          Case{"INSERT INTO CKEYS (PKEY, CARDTYPE, PMAKET) VALUES (1, NULL, 99)", "\"INTEG_98\""},
                          Case{"INSERT INTO EVENTS (D, T, PCARD) VALUES (1, 1, 99)", "\"INTEG_122\""},
                          Case{"INSERT INTO EVENTS (D, T, PUSER) VALUES (1, 1, 99)", "\"INTEG_123\""},
                          Case{"INSERT INTO EVENTS (D, T, PCOMPUTER) VALUES (1, 1, 99)", "\"INTEG_124\""},
                          Case{"INSERT INTO EVENTS (D, T, PKEY) VALUES (1, 1, 99)", "\"INTEG_125\""},
                          Case{"INSERT INTO EVENTS (D, T, PALEVEL) VALUES (1, 1, 99)", "\"INTEG_126\""},
                          Case{"INSERT INTO EVENTS (D, T, PGLEVEL) VALUES (1, 1, 99)", "\"INTEG_127\""},
                          Case{"INSERT INTO EVENTS (D, T, PAZONEOUT) VALUES (1, 1, 99)", "\"INTEG_102"},
                          Case{"INSERT INTO EVENTS (D, T, PAZONEIN) VALUES (1, 1, 99)", "\"INTEG_26"},
                          Case{"INSERT INTO EVENTS (D, T, PMAKET) VALUES (1, 1, 99)", "\"INTEG_104"}}) {
        SCOPED_TRACE(c.sql);
        // The statement runs a second time only when the check fails, to print the message that
        // was found instead.
        EXPECT_TRUE(errorOf(db, c.sql).contains(c.constraint)) << errorOf(db, c.sql).toStdString();
    }
}

// Deleting a zone or a layout keeps the journal rows, which then point to the row 0.
TEST(References, JournalRowsSurviveTheirZoneAndLayout)
{
    TemplateDatabase db;
    // The journal row points to zone 1 on both sides and to layout 1, so the two deletes touch all
    // three of its references.
    db.run({"INSERT INTO AZONES (NAME) VALUES ('Зона')", "INSERT INTO MAKETS (NAME) VALUES ('Макет')",
            "INSERT INTO EVENTS (D, T, EVENT, PAZONEIN, PAZONEOUT, PMAKET) VALUES (1, 1, 100, 1, 1, 1)",
            "DELETE FROM AZONES WHERE ID = 1", "DELETE FROM MAKETS WHERE ID = 1"});
    EXPECT_EQ(db.rows("SELECT PAZONEIN, PAZONEOUT, PMAKET FROM EVENTS"), QStringList{"0|0|0"});
    // The view has to keep showing the row, although its references now lead to row 0.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM VEVENTS").toInt(), 1);
}

TEST(Keys, UniqueRulesOfKeysAndLoops)
{
    TemplateDatabase db;
    // Both keys with number 77 are accepted because their KTYPE differs: the rule covers the pair,
    // not the number alone.
    db.run({"INSERT INTO KEYS (K, KTYPE) VALUES (77, 0)", "INSERT INTO KEYS (K, KTYPE) VALUES (77, 1)",
            "INSERT INTO GZDEVS (PDEVICE, PGZONE) VALUES (5, 1)"});
    EXPECT_FALSE(errorOf(db, "INSERT INTO KEYS (K, KTYPE) VALUES (77, 0)").isEmpty()) << "same number, same format";
    // Device 5 already belongs to zone 1. The new row differs in its zone and is still refused, so
    // the rule is on the device alone.
    EXPECT_FALSE(errorOf(db, "INSERT INTO GZDEVS (PDEVICE, PGZONE) VALUES (5, 2)").isEmpty())
        << "a loop in a second guard zone";
}

// A changed owner: the service is asked to reload him once per key.
TEST(Owners, ChangeQueuesAReloadPerKeyAndStampsTheRow)
{
    TemplateDatabase db;
    // Card 1 gets keys 1 and 2 before the update, which changes a name and no key.
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Носов')", "INSERT INTO KEYS (K) VALUES (1)",
            "INSERT INTO KEYS (K) VALUES (2)",
            "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE) VALUES (1, 1, NULL)",
            "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE) VALUES (2, 1, NULL)",
            "UPDATE CARDS SET NAME2 = 'Олег' WHERE ID = 1"});
    // Exactly two rows are expected after all six statements, with POBJECT running over the keys 1
    // and 2 while INFO stays 1. A further row here would mean that one of the inserts queues a
    // request too.
    EXPECT_EQ(db.rows("SELECT EVENT, POBJECT, INFO FROM EVOUT ORDER BY ID"), (QStringList{"136|1|1", "136|2|1"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID = 1 AND DCREATE IS NOT NULL AND DMODIFY IS NOT NULL")
                  .toInt(), 1);
    // Row 0 comes with the schema and carries no creation stamp, so the stamps seen on card 1 come
    // from its own insert and update.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID = 0 AND DCREATE IS NULL").toInt(), 1);
}

TEST(Text, CyrillicNamesRoundTripThroughWindows1251Columns)
{
    TemplateDatabase db;
    // Ё, the angle quotes and the № sign lie outside the plain run of Cyrillic letters but do
    // exist in Windows-1251, so they show a wrong conversion first.
    db.run({"INSERT INTO FIRMS (NAME) VALUES ('Ёлки-палки «Сибирь» №1')"});
    EXPECT_EQ(db.scalar("SELECT NAME FROM FIRMS WHERE ID = 1").toString(), QStringLiteral("Ёлки-палки «Сибирь» №1"));
    EXPECT_FALSE(errorOf(db, "INSERT INTO FIRMS (NAME) VALUES ('漢字')").isEmpty())
        << "text that Windows-1251 cannot hold is refused";
}

} // namespace
