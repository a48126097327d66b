#include "FDataSet.h"

#include "EFBError.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// A query dataset over a copy of the schema's database, reading in a
// read-only transaction as the data module's datasets do.
struct Query
{
    explicit Query(const QString &select)
    {
        q.setDatabase(&db.db());
        q.setTransaction(&read);
        q.setSelectSQL(select);
    }
    QList<int> ids()
    {
        QList<int> list;
        for (q.first(); !q.eof(); q.next())
            list << q.fieldByName("ID")->asInteger();
        return list;
    }
    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFDataSet q;
};

const QString paramClash = "Names of fields can not be used as names of parameters!\r\n"
                           "Change parameters names and try again.";

} // namespace

TEST(FDataSetTest, ParametersAndTheirNames)
{
    Query query("select * from KEYS where ID >= :MINID order by ID");
    query.db.run({"insert into KEYS (ID, K, NAME) values (5, 5, 'E')", "insert into KEYS (ID, K, NAME) values (6, 6, 'F')"});
    const QList<TFDataSet::Param> params = query.q.params(); // prepared while closed
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params.first().name(), "MINID");
    query.q.paramByName("minid").setValue(6);
    EXPECT_THROW(query.q.paramByName("MAXID"), EDataSetError);
    query.q.open();
    EXPECT_EQ(query.ids(), QList<int>{6});

    for (const QString select : {"select ID, NAME from KEYS where ID = :ID order by ID",
                                 "select * from KEYS where NAME = :NAME order by ID"}) {
        TFDataSet clash;
        clash.setDatabase(&query.db.db());
        clash.setTransaction(&query.read);
        clash.setSelectSQL(select);
        try {
            clash.params();
            FAIL() << select.toStdString();
        } catch (const EDataSetError &error) {
            EXPECT_EQ(error.message(), paramClash);
        }
        EXPECT_THROW(clash.open(), EDataSetError);
        EXPECT_FALSE(clash.isActive());
    }
}

TEST(FDataSetTest, MacrosExpandAtOpenAndTheTextsReadAsWritten)
{
    const QString written = "select * from KEYS %WHERE %X order by ID";
    Query query(written);
    query.db.run({"insert into KEYS (ID, K, NAME) values (5, 5, 'E')"});
    query.q.setUseMacros(true);
    query.q.macroByName("where").macroValue = "where ID > 0";
    query.q.open();
    EXPECT_EQ(query.ids(), QList<int>{5});
    EXPECT_EQ(query.q.selectSQL(), written);
    ASSERT_EQ(query.q.macros().size(), 2); // X was added, empty
    EXPECT_EQ(query.q.macros()[1].macroName, "X");
    EXPECT_TRUE(query.q.macros()[1].macroValue.isEmpty());
    EXPECT_EQ(query.q.expandMacros("a %X%Y b"), "a  b"); // one token, one macro: "X%Y"

    query.q.macroByName("WHERE").macroValue.clear(); // takes effect at the next open
    EXPECT_EQ(query.ids(), QList<int>{5});
    query.q.setMacroChar('&');
    EXPECT_FALSE(query.q.isActive());
}

// Plans go into the ascending and descending selects; a plan that names a
// wrong index shows as the database's error: at the open for the select's,
// at the first read backwards for the descending one (the descending selects
// are prepared when first run), after which the data is still there.
TEST(FDataSetTest, PlansForBothDirections)
{
    Query query("select * from CARDS order by ID");
    query.db.run({"insert into CARDS (ID) values (5)"});
    query.q.setPlanForAsc("PLAN (CARDS ORDER RDB$PRIMARY84)");
    query.q.setPlanForDesc("PLAN (CARDS ORDER CARDS_IDS_DESC)");
    query.q.open();
    EXPECT_TRUE(query.q.getQSelect()->sql().contains("PLAN (CARDS ORDER RDB$PRIMARY84)"));
    query.q.last();
    EXPECT_EQ(query.q.fieldByName("ID")->asInteger(), 5);
    query.q.close();
    query.q.setPlanForAsc("PLAN (CARDS ORDER NO_SUCH_INDEX)");
    EXPECT_THROW(query.q.open(), EFBError);

    query.q.setPlanForAsc({});
    query.q.setPlanForDesc("PLAN (CARDS ORDER NO_SUCH_INDEX)");
    query.q.open();
    EXPECT_THROW(query.q.last(), EFBError);
    EXPECT_EQ(query.ids(), (QList<int>{0, 5}));
}

// A query dataset writes through its own statements; the lock comes from
// the update statement; old values that are null compare with IS NULL.
TEST(FDataSetTest, WritesThroughItsOwnStatements)
{
    Query query("select * from KEYS where ID > 0 order by ID");
    query.db.run({"insert into KEYS (ID, K, KTYPE) values (5, 5, 1)"});
    TFDataSet &q = query.q;
    q.setInsertSQL("insert into KEYS (ID, K, NAME) values (:ID, :K, :NAME)");
    q.setUpdateSQL("update KEYS set K = :K, NAME = :NAME where ID = :OLD_ID and NAME = :OLD_NAME");
    q.setDeleteSQL("delete from KEYS where ID = :OLD_ID");
    q.setRefreshSQL("select * from KEYS where ID = :ID");
    q.open();
    EXPECT_EQ(q.lockSQL(), "select \"ID\" from KEYS where \"ID\" =:\"ID\" with lock");
    EXPECT_TRUE(q.fieldByName("NAME")->isNull());
    q.edit();
    q.fieldByName("NAME")->setValue("Named");
    q.post(); // NAME = :OLD_NAME became NAME IS NULL
    EXPECT_EQ(query.db.scalar("select NAME from KEYS where ID = 5").toString(), "Named");

    q.append();
    q.fieldByName("ID")->setValue(7);
    q.fieldByName("K")->setValue(7);
    q.post(); // NAME left out: the column default applies
    EXPECT_EQ(query.ids(), (QList<int>{5, 7}));
    q.last();
    q.remove();
    EXPECT_EQ(query.db.rows("select ID from KEYS where ID > 0"), QStringList{"5"});

    // Writes committed at each post need a reading transaction that sees them.
    FBTransaction snapshot(&query.db.db(), {"read", "concurrency", "nowait"});
    TFDataSet stale;
    stale.setDatabase(&query.db.db());
    stale.setTransaction(&snapshot);
    stale.setSelectSQL("select * from KEYS order by ID");
    try {
        stale.open();
        FAIL();
    } catch (const EDataSetError &error) {
        EXPECT_EQ(error.message(), "Transaction has no \"read_committed\" attribute, but opCommitOnPost in UpdateOptions");
    }
    stale.setUpdateOptions({});
    EXPECT_NO_THROW(stale.open());
}
