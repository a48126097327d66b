/*
 * Runs SQL on a new database through FBStatement and FBQueryRows, and checks the values that come
 * back and the errors raised. A statement gets its text first, then its parameters, and is
 * executed before rows are fetched; an explicit prepare is needed only to look at its type or
 * parameters before a run. It works inside a transaction, whose end closes its cursor. FBQueryRows
 * does all of this in one call with its own transaction.
 */
#include "EFBError.h"
#include "FBBlob.h"
#include "FBStatement.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

class FBStatementTest : public testing::Test
{
protected:
    // Created through the database helper and not through `write`, so that transaction is left to
    // the test. The columns cover the types that the round trip binds.
    void SetUp() override
    {
        test.run({"create table T (ID integer not null primary key, BIG bigint, MONEY numeric(18,4),"
                  " RATE double precision, NAME varchar(40), CODE char(6), STAMP timestamp, DAY_ date,"
                  " TIME_ time, DATA blob sub_type 0, NOTE blob sub_type 1)"});
    }

    // Declared before the transaction that takes its address: members are destroyed in reverse
    // order, so the transaction goes first.
    TestDatabase test{TestDatabase::Empty};
    FBTransaction write{&test.db()};
};

TEST_F(FBStatementTest, NamedParametersRoundTripEveryType)
{
    FBStatement insert(&test.db(), &write);
    insert.setSQL("insert into T values (:ID, :BIG, :MONEY, :RATE, :NAME, :CODE, :STAMP, :DAY_, :TIME_, :DATA, :NOTE)");
    insert.prepare();
    EXPECT_EQ(insert.type(), FBStatement::Type::Insert);
    EXPECT_EQ(insert.paramCount(), 11);
    const QDateTime stamp(QDate(2018, 3, 5), QTime(9, 7, 3, 45));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    const QByteArray binary("\0\1\2\xff", 4);
    const QString cyrillic = QString::fromUtf8("Иванов Пётр");
    insert.setParam("ID", 1);
    insert.setParam("BIG", Q_INT64_C(9000000000000));
    insert.setParam("MONEY", 12.3456);
    insert.setParam("RATE", 0.125);
    insert.setParam("NAME", cyrillic);
    insert.setParam("CODE", "AB");
    insert.setParam("STAMP", stamp);
    // The first day that a Firebird DATE can hold.
    insert.setParam("DAY_", QDate(1, 1, 1));
    insert.setParam("TIME_", QTime(23, 59, 59, 999));
    insert.setParam("DATA", binary);
    insert.setParam("NOTE", cyrillic);
    insert.execute();
    EXPECT_EQ(insert.affectedRows(), 1);
    // The read below runs in another transaction, which sees the row only once it is committed.
    write.commit();

    FBTransaction read(&test.db(), FBTransaction::readParams());
    FBStatement select(&test.db(), &read);
    select.setSQL("select * from T");
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.type(), FBStatement::Type::Select);
    EXPECT_EQ(select.asInt("ID"), 1);
    EXPECT_EQ(select.asInt64("BIG"), Q_INT64_C(9000000000000));
    EXPECT_DOUBLE_EQ(select.asDouble("MONEY"), 12.3456);
    EXPECT_DOUBLE_EQ(select.asDouble("RATE"), 0.125);
    EXPECT_EQ(select.asString("NAME"), cyrillic);
    EXPECT_EQ(select.asString("CODE"), "AB    "); // CHAR keeps its padding, not the UTF8 bytes
    EXPECT_EQ(select.asDateTime("STAMP"), stamp);
    EXPECT_EQ(select.asDate("DAY_"), QDate(1, 1, 1));
    EXPECT_EQ(select.asTime("TIME_"), QTime(23, 59, 59, 999));
    EXPECT_EQ(select.asBlob("DATA"), binary);
    EXPECT_EQ(select.asString("NOTE"), cyrillic);
    const FBColumn money = select.column(select.columnIndex("MONEY"));
    // The scale is a power of ten: 12.3456 is stored as the integer 123456, times 10 to the power
    // of -4.
    EXPECT_EQ(money.scale, -4);
    EXPECT_EQ(money.relation, "T");
    // Going past the last row returns false and closes the cursor too, with no call to close().
    EXPECT_FALSE(select.fetch());
    EXPECT_FALSE(select.isOpen());
}

TEST_F(FBStatementTest, NullsAndRepeatedNames)
{
    write.executeImmediate("insert into T (ID, NAME) values (1, 'x')");
    FBStatement st(&test.db(), &write);
    st.setSQL("select ID, NAME, BIG from T where (NAME = :N or :N is null) and ID > ?");
    st.prepare();
    // The text has three question marks, but both uses of N are one parameter: N has index 0, the
    // plain ? has index 1 and an empty name.
    ASSERT_EQ(st.paramCount(), 2);
    EXPECT_EQ(st.paramName(0), "N");
    EXPECT_EQ(st.paramName(1), "");
    // Bound once for all the runs below: values stay bound from one execution to the next while N
    // changes.
    st.setParam(1, 0);
    // The null passes through ":N is null", the 'x' through "NAME = :N", so both find the row. The
    // second run starts without closing the cursor of the first.
    for (const QVariant &name : {QVariant(), QVariant("x")}) {
        st.setParam("N", name);
        st.execute();
        ASSERT_TRUE(st.fetch());
        EXPECT_TRUE(st.isNull("BIG"));
        EXPECT_FALSE(st.value("BIG").isValid());
    }
    st.setParam("N", "y");
    st.execute();
    EXPECT_FALSE(st.fetch());
    EXPECT_THROW(st.setParam("NOPE", 1), EFBError);
}

TEST_F(FBStatementTest, ErrorsCarrySqlAndStatusCodes)
{
    write.executeImmediate("insert into T (ID) values (1)");
    try {
        write.executeImmediate("insert into T (ID) values (1)");
        FAIL();
    } catch (const EFBError &error) {
        // The same failure carries both codes: the general SQL code, -803 for a duplicate key, and
        // the engine's own, more exact one.
        EXPECT_EQ(error.sqlCode(), -803);
        EXPECT_EQ(error.ibErrorCode(), isc_unique_key_violation);
    }
    FBStatement st(&test.db(), &write);
    st.setSQL("select NOPE from T");
    EXPECT_THROW(st.prepare(), EFBError);
    // A failed prepare leaves the statement unprepared, not half ready.
    EXPECT_FALSE(st.isPrepared());
}

TEST_F(FBStatementTest, TextOutsideWin1251IsRejectedByTheDatabase)
{
    FBStatement st(&test.db(), &write);
    st.setSQL("insert into T (ID, NAME) values (1, :NAME)");
    st.setParam("NAME", QString::fromUtf8("漢字"));
    try {
        st.execute();
        FAIL() << "stored text that WIN1251 cannot hold";
    } catch (const EFBError &error) {
        // The exact code is left open; what counts is that the engine's code and a message reach
        // the caller.
        EXPECT_NE(error.ibErrorCode(), 0);
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_F(FBStatementTest, ReadOnlyTransactionRefusesWrites)
{
    FBTransaction read(&test.db(), FBTransaction::readParams());
    EXPECT_TRUE(read.hasParam("read_committed"));
    EXPECT_THROW(read.executeImmediate("insert into T (ID) values (1)"), EFBError);
    // An unknown word among the parameters is refused by the constructor, before any statement
    // runs.
    EXPECT_THROW(FBTransaction(&test.db(), {"read", "sometimes"}), EFBError);
}

TEST_F(FBStatementTest, CommitRetainingKeepsTheCursorOpen)
{
    for (int id = 1; id <= 3; ++id)
        write.executeImmediate(QString("insert into T (ID) values (%1)").arg(id));
    // The transaction object is used again after its commit, so it must serve the statements that
    // follow.
    write.commit();
    FBStatement select(&test.db(), &write);
    select.setSQL("select ID from T order by ID");
    select.execute();
    ASSERT_TRUE(select.fetch());
    write.commitRetaining();
    ASSERT_TRUE(select.fetch());
    // The second row, not the first: the cursor keeps its place across commitRetaining.
    EXPECT_EQ(select.asInt(0), 2);
    write.commit(); // ending the transaction closes the cursor
    EXPECT_FALSE(select.isOpen());
    // Fetching from a closed cursor returns false and does not throw.
    EXPECT_FALSE(select.fetch());
}

TEST_F(FBStatementTest, AffectedRowsAndProcedures)
{
    test.run({"insert into T (ID) values (1)", "insert into T (ID) values (2)",
              "create procedure P (A integer) returns (B integer) as begin B = A * 2; end"});
    FBStatement update(&test.db(), &write);
    update.setSQL("update T set BIG = 1");
    update.execute();
    EXPECT_EQ(update.type(), FBStatement::Type::Update);
    EXPECT_EQ(update.affectedRows(), 2);

    FBStatement procedure(&test.db(), &write);
    procedure.setSQL("execute procedure P :A");
    procedure.setParam("A", 21);
    procedure.execute();
    EXPECT_EQ(procedure.type(), FBStatement::Type::ExecProcedure);
    // A procedure's output is readable right after execute, without a fetch: 21 * 2 = 42.
    EXPECT_EQ(procedure.asInt("B"), 42);

    FBStatement ddl(&test.db(), &write);
    ddl.setSQL("create table U (X integer)");
    // Only prepared, never executed: the type is known by then, and table U is not created.
    ddl.prepare();
    EXPECT_EQ(ddl.type(), FBStatement::Type::DDL);
}

TEST_F(FBStatementTest, BlobIdentifiersCanBeReused)
{
    // The blob is made before the row that will hold it, and its id is then bound like any other
    // value. At 100000 bytes it exceeds the 65535 that one blob segment can hold, so it has to be
    // written and read in pieces.
    const FBBlobId id = FBBlob::create(test.db(), write, QByteArray(100000, 'z'));
    FBStatement st(&test.db(), &write);
    st.setSQL("insert into T (ID, DATA) values (1, :DATA)");
    st.setParam("DATA", QVariant::fromValue(id));
    st.execute();
    // Uses the inserting transaction, which sees its own row without a commit.
    FBStatement select(&test.db(), &write);
    select.setSQL("select DATA from T");
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.asBlob(0), QByteArray(100000, 'z'));
}

// A parameter's description stays the database's after values were bound
// and run: callers size their values by it.
TEST_F(FBStatementTest, ParameterInfoIsTheDescribedOneAfterARun)
{
    FBStatement select(&test.db(), &write);
    select.setSQL("select ID from T where NAME = :NAME");
    select.prepare();
    // A copy taken before binding, to compare with. The bound "ab" is far shorter than the column,
    // so a description overwritten by the value would show in the length.
    const FBColumn described = select.paramInfo(0);
    select.setParam("NAME", "ab");
    select.execute();
    select.close();
    const FBColumn after = select.paramInfo(0);
    EXPECT_EQ(after.sqlType, described.sqlType);
    EXPECT_EQ(after.length, described.length);
    // At least, not exactly, 40: a length in bytes is larger where a character may take several.
    EXPECT_GE(after.length, 40);
}

TEST_F(FBStatementTest, QueryRowsReadsBlobsAsPlainDataInATransactionOfItsOwn)
{
    const QByteArray binary("\0\1\2\xff", 4);
    const QString cyrillic = QString::fromUtf8("Иванов Пётр");
    // Each call commits its own work: the rows are found below by a call with a separate
    // transaction.
    FBQueryRows(&test.db(), "insert into T (ID, DATA, NOTE) values (?, ?, ?)", {1, binary, cyrillic});
    FBQueryRows(&test.db(), "insert into T (ID) values (?)", {2});

    const FBRows read = FBQueryRows(&test.db(), "select ID, DATA, NOTE from T order by ID", {},
                                    FBTransaction::readParams());
    EXPECT_EQ(read.columns, QStringList({"ID", "DATA", "NOTE"}));
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0], QVariantList({1, binary, cyrillic}));
    // The binary blob arrives as bytes and the text blob as a string, both already read, so no
    // blob id outlives the transaction.
    EXPECT_EQ(read.rows[0][1].typeId(), QMetaType::QByteArray);
    EXPECT_EQ(read.rows[0][2].typeId(), QMetaType::QString);
    for (const QVariant &value : {read.rows[1][1], read.rows[1][2]})
        EXPECT_FALSE(value.isValid());
}

TEST_F(FBStatementTest, QueryRowsRaisesAFailureAndLeavesNothingBehind)
{
    // The first of the two rows is accepted and the second repeats its key, so the statement fails
    // halfway and the row already stored must go too.
    EXPECT_THROW(FBQueryRows(&test.db(), "insert into T (ID) select 1 from RDB$DATABASE union all select 1 from RDB$DATABASE"),
                 EFBError);
    EXPECT_THROW(FBQueryRows(&test.db(), "insert into T (ID) values (3)", {}, FBTransaction::readParams()), EFBError);
    // Here the value is at fault: the text cannot become the integer that ID is compared with.
    EXPECT_THROW(FBQueryRows(&test.db(), "select ID from T where ID = ?", {"not a number"}), EFBError);
    // Still empty after the three failures, and readable, so no failed call left a row or blocked
    // the next one.
    EXPECT_TRUE(FBQueryRows(&test.db(), "select ID from T").rows.isEmpty());
}
