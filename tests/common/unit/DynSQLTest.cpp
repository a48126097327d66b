/*
 * Runs statements through TDynSQL on a scratch Firebird database and checks which transaction they
 * get, when it commits or rolls back, and how rows are read. SetUp() gives each test the table T
 * and the generator G. Results are read back through count(), which uses a TDynSQL of its own and
 * so sees committed work but not what another object still holds open. RunOneOff() is covered as
 * well; it passes rows to a callback.
 */
#include "DynSQL.h"

#include "EFBError.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class DynSQL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_test.run({"create table T (ID integer not null primary key)", "create generator G"});
    }

    FBDatabase &db() { return m_test.db(); }

    // Whether the statement's own transaction is read-only, asked inside it.
    bool runsReadOnly(const QString &select)
    {
        TDynSQL sql(&db());
        sql.ExecSQL(select);
        EXPECT_TRUE(sql.Next());
        return sql.statement().asInt(0) == 1;
    }

    // The query must return a row, since the first column of the first row is the result.
    int count(const QString &sql)
    {
        TDynSQL query(&db());
        query.ExecSQL(sql);
        EXPECT_TRUE(query.Next());
        return query.statement().asInt(0);
    }

    TestDatabase m_test{TestDatabase::Empty};
};

// The word "select" is left out so that a test can put its own spelling, or a comment, in front.
const QString readOnlyFlag = QStringLiteral(
    "MON$READ_ONLY from MON$TRANSACTIONS where MON$TRANSACTION_ID = current_transaction");

} // namespace

TEST_F(DynSQL, SelectsRunReadOnlyWhateverTheirFirstCharacter)
{
    EXPECT_TRUE(runsReadOnly(QStringLiteral("select ") + readOnlyFlag));
    EXPECT_TRUE(runsReadOnly(QStringLiteral("SELECT ") + readOnlyFlag));
    EXPECT_TRUE(runsReadOnly(QStringLiteral("  /* current state */ select ") + readOnlyFlag));
}

TEST_F(DynSQL, StatementsThatWriteGetAWritableTransaction)
{
    // Both begin with 'S' but change the database.
    TDynSQL sql(&db());
    sql.ExecSQL(QStringLiteral("set generator G to 5"));
    sql.Commit();
    // Adding 0 with gen_id reads the generator without moving it.
    EXPECT_EQ(count(QStringLiteral("select gen_id(G, 0) from RDB$DATABASE")), 5);

    // The same object goes from a select, with its row just read, to inserts, so the read-only
    // transaction has to give way to a writable one. The two inserts then share it until Commit().
    sql.ExecSQL(QStringLiteral("select count(*) from T"));
    ASSERT_TRUE(sql.Next());
    sql.ExecSQL(QStringLiteral("insert into T values (1)"));
    sql.ExecSQL(QStringLiteral("insert into T values (2)"));
    sql.Commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from T")), 2);
}

TEST_F(DynSQL, FailureRollsBackAndIsPassedOnOnlyWhenAsked)
{
    TDynSQL raising(&db());
    raising.ExecSQL(QStringLiteral("insert into T values (1)"));
    // The second insert breaks the primary key. The rollback also takes back the first insert, as
    // both ran in one transaction.
    EXPECT_THROW(raising.ExecSQL(QStringLiteral("insert into T values (1)")), EFBError);
    EXPECT_FALSE(raising.transaction().inTransaction());

    // With false the error is swallowed; the caller can tell by the ended transaction and by
    // Next() returning false.
    TDynSQL quiet(&db(), false);
    quiet.ExecSQL(QStringLiteral("insert into T values (3)"));
    EXPECT_NO_THROW(quiet.ExecSQL(QStringLiteral("insert into NO_SUCH_TABLE values (1)")));
    EXPECT_FALSE(quiet.transaction().inTransaction());
    EXPECT_FALSE(quiet.Next());
    // Both rolled back what they had done before the failure.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T")), 0);
}

TEST_F(DynSQL, DestructionCommitsWhatIsOpen)
{
    {
        // The inner block destroys the object before count() looks for the row.
        TDynSQL sql(&db());
        sql.ExecSQL(QStringLiteral("insert into T values (7)"));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from T where ID = 7")), 1);
}

TEST_F(DynSQL, RowsAreReadOneByOne)
{
    m_test.run({"insert into T values (1)", "insert into T values (2)", "insert into T values (3)"});
    TDynSQL sql(&db());
    sql.ExecSQL(QStringLiteral("select ID from T order by ID"));
    QList<int> ids;
    while (sql.Next())
        ids << sql.statement().asInt(0);
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
}

TEST_F(DynSQL, AOneOffStatementReadsItsRowsAndUndoesAFailedReader)
{
    // The procedure has no suspend, so it is run with "execute procedure" and gives a single
    // output row. G is new and starts at 0, which makes the first result 1.
    m_test.run({"insert into T values (1)", "insert into T values (2)",
                "create procedure NEXT_G returns (R integer) as begin R = gen_id(G, 1); end"});
    QList<int> ids;
    RunOneOff(&db(), QStringLiteral("select ID from T where ID >= ? order by ID"), {1},
              [&](FBStatement &s) { ids << s.asInt(0); });
    EXPECT_EQ(ids, (QList<int>{1, 2}));

    int next = 0;
    RunOneOff(&db(), QStringLiteral("execute procedure NEXT_G"), {}, [&](FBStatement &s) { next = s.asInt(0); });
    EXPECT_EQ(next, 1) << "the output row of an executable procedure";

    // Throws after the insert has already run, so the row can be gone only if a failure in the
    // callback rolls the statement back.
    const auto failingReader = [](FBStatement &) { throw EFBError(QStringLiteral("reader failed")); };
    EXPECT_THROW(RunOneOff(&db(), QStringLiteral("insert into T values (3) returning ID"), {}, failingReader),
                 EFBError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T")), 2) << "the insert was rolled back";
}
