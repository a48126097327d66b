/*
 * Reads a table's indexes and row key from the database's own catalogue and checks the sort lists
 * built from them. TableIndexDefs::read collects the definitions for one table, and orderList then
 * completes a requested sort with the key columns it lacks, so that the order of rows is unique.
 */
#include "TableIndexDefs.h"

#include "DataSet.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

class TableIndexDefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A primary key whose index name does not start with RDB$PRIMARY, and
        // an index whose name sorts before it.
        test.run({"create table CKEYS (PKEY integer not null, CARD integer not null, NAME varchar(20),"
                  " constraint CKEYS_KEY primary key (CARD, PKEY))",
                  "create index A_CKEYS_NAME on CKEYS (NAME, CARD)",
                  "create unique descending index CKEYS_NAME_DESC on CKEYS (NAME)",
                  "create table NOKEY (X integer, B blob, Y varchar(5))",
                  "create table BLOBS (B blob)"});
    }
    // Declared before the transaction, which is built on this database and so must be destroyed
    // first.
    TestDatabase test{TestDatabase::Empty};
    FBTransaction read{&test.db(), FBTransaction::readParams()};
};

TEST_F(TableIndexDefsTest, FindsThePrimaryKeyByItsConstraint)
{
    const TableIndexDefs defs = TableIndexDefs::read(test.db(), read, "CKEYS");
    // The columns come in the order of the constraint, not of the table, where PKEY is declared
    // first.
    EXPECT_EQ(defs.primaryKey, (QStringList{"CARD", "PKEY"}));
    // The list is sorted by index name, so the primary key's index is second and has to be
    // recognised by its flag, not its place.
    ASSERT_EQ(defs.indexes.size(), 3);
    EXPECT_EQ(defs.indexes[0].name, "A_CKEYS_NAME");
    EXPECT_EQ(defs.indexes[0].fields, (QStringList{"NAME", "CARD"}));
    EXPECT_FALSE(defs.indexes[0].primary);
    EXPECT_EQ(defs.indexes[1].name, "CKEYS_KEY");
    EXPECT_TRUE(defs.indexes[1].primary);
    EXPECT_TRUE(defs.indexes[2].unique);
    EXPECT_TRUE(defs.indexes[2].descending);
    EXPECT_FALSE(defs.wholeRow);
    try {
        TableIndexDefs::read(test.db(), read, "MISSING");
        FAIL();
    } catch (const EDataSetError &error) {
        EXPECT_EQ(error.message(), "Not Correct TableName or Table has no primary key");
    }
}

// Without a primary key a row is named by every column that can be compared.
TEST_F(TableIndexDefsTest, ATableWithoutKeyIsKeyedByItsWholeRow)
{
    const TableIndexDefs defs = TableIndexDefs::read(test.db(), read, "NOKEY");
    EXPECT_TRUE(defs.wholeRow);
    EXPECT_EQ(defs.primaryKey, (QStringList{"X", "Y"})) << "blobs cannot be compared";
    // Y is requested, so only X is left to add; a column already in the sort is not repeated.
    EXPECT_EQ(defs.orderList("Y", "", 3), "\"Y\",\"X\"");
    EXPECT_THROW(TableIndexDefs::read(test.db(), read, "BLOBS"), EDataSetError) << "nothing to key a row by";
}

TEST_F(TableIndexDefsTest, EverySortEndsWithThePrimaryKey)
{
    const TableIndexDefs defs = TableIndexDefs::read(test.db(), read, "CKEYS");
    EXPECT_EQ(defs.orderList("", "", 3), "\"CARD\",\"PKEY\"");
    EXPECT_EQ(defs.orderList("CARD;PKEY", "", 3), "\"CARD\",\"PKEY\"");
    EXPECT_EQ(defs.orderList("NAME", "", 3), "\"NAME\",\"CARD\",\"PKEY\"");
    // The empty item before the semicolon in the second list is skipped, and PKEY is not added
    // again as part of the key.
    EXPECT_EQ(defs.orderList("NAME;CARD", ";PKEY", 3), "\"NAME\",\"CARD\",\"PKEY\"");
    // PKEY keeps its place at the front although it is the key's second column; only CARD is
    // appended.
    EXPECT_EQ(defs.orderList("PKEY", "", 1), "PKEY,CARD");
}
