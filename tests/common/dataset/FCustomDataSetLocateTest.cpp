/*
 * Checks searching in a dataset that reads a database table through a limited window of records.
 * Expected positions come from a separate full read of the same select, or from the IDs themselves
 * when the rows are ordered by ID. The searches that may move the cursor are checked for where
 * they leave it, both on success and on failure, and lookups for not moving it.
 */
#include "JournalFixture.h"

#include <gtest/gtest.h>

namespace {

// K repeats among the rows, so ID is needed to settle ties; without it two reads could differ in
// order and the positions compared below would mean nothing.
const QString byKey = "select * from T\r\norder by K, ID\r\n";
const QString byId = "select * from T\r\norder by ID\r\n";

int idOf(const DataSet &ds)
{
    return ds.fieldByName("ID")->asInteger();
}

} // namespace

TEST(FCustomDataSetLocateTest, FindsRowsInTheWindowOrInTheDatabase)
{
    Journal journal(1001);
    // Position in this list is position in the dataset, which lets a test name a row by its
    // distance from the start.
    const QList<int> ids = journal.fullRead(byKey);
    Reader reader(journal.test.db(), byKey);
    TFCustomDataSet &ds = reader.dataSet;
    ds.open();
    EXPECT_TRUE(ds.locate("ID", ids[10]));
    EXPECT_EQ(idOf(ds), ids[10]);
    EXPECT_TRUE(ds.locate("ID", ids[900])); // far outside the window
    EXPECT_EQ(idOf(ds), ids[900]);
    // After the jump the neighbours must follow on without a gap: one step on gives 901, and ten
    // back from there give 891.
    ds.next();
    EXPECT_EQ(idOf(ds), ids[901]);
    for (int i = 0; i < 10; ++i)
        ds.prior();
    EXPECT_EQ(idOf(ds), ids[891]);
    EXPECT_FALSE(ds.locate("ID", 5000));
    EXPECT_EQ(idOf(ds), ids[891]); // not found: the cursor stays
    // A null among the key values has to match a null K. In SQL a comparison with = never holds
    // for null, so a search in the database needs IS NULL for it.
    EXPECT_TRUE(ds.locate("K;ID", QVariantList{QVariant(), 7}));
    EXPECT_EQ(idOf(ds), 7);
    EXPECT_TRUE(ds.locate("ID", ids[2])); // few rows before it: the window starts at the first row
    EXPECT_TRUE(ds.firstIsReal());
    // Only two rows lie before this one, so the move stops at the first.
    ds.moveBy(-5);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(idOf(ds), ids[0]);
}

TEST(FCustomDataSetLocateTest, OptionsNextPriorAndNearest)
{
    Journal journal(300);
    // Two names that share their opening letters but differ in case, Ё included, far enough apart
    // to test the direction of a search.
    journal.test.run({QString::fromUtf8("update T set NAME = 'Ёлкин Пётр' where ID = 150"),
                      QString::fromUtf8("update T set NAME = 'ёлкина анна' where ID = 250")});
    Reader reader(journal.test.db(), byId);
    TFCustomDataSet &ds = reader.dataSet;
    ds.setOptions(TFCustomDataSet::opUseCyrCollate | TFCustomDataSet::opUseFirstStatement);
    ds.open();
    using LO = TFCustomDataSet::LocateOptionExt;
    EXPECT_TRUE(ds.locateExt("NAME", QString::fromUtf8("ЁЛКИН"), LO::leCaseInsensitive | LO::lePartialKey));
    EXPECT_EQ(idOf(ds), 150);
    // Searches on from the row after the current one, so it passes over 150, which still matches,
    // and reaches 250.
    EXPECT_TRUE(ds.locateNext("NAME", QString::fromUtf8("ЁЛКИН"), LO::leCaseInsensitive | LO::lePartialKey));
    EXPECT_EQ(idOf(ds), 250);
    EXPECT_FALSE(ds.locateNext("NAME", QString::fromUtf8("ЁЛКИН"), LO::leCaseInsensitive | LO::lePartialKey));
    EXPECT_EQ(idOf(ds), 250); // the last match stays current
    // The wanted text stands in the middle of the name, so a match on the beginning alone would
    // not find it.
    EXPECT_TRUE(ds.locatePrior("NAME", QString::fromUtf8("пётр"), LO::leCaseInsensitive | LO::leContaining));
    EXPECT_EQ(idOf(ds), 150);
    EXPECT_TRUE(ds.locateNearest("ID", 77));
    EXPECT_EQ(idOf(ds), 77);
    EXPECT_TRUE(ds.locateNearest("ID", 5000)); // beyond the last key: the last row
    EXPECT_EQ(idOf(ds), 300);
}

TEST(FCustomDataSetLocateTest, LookupNeverMoves)
{
    Journal journal(300);
    Reader reader(journal.test.db(), byId);
    TFCustomDataSet &ds = reader.dataSet;
    ds.open();
    EXPECT_EQ(ds.lookup("ID", 3, "NAME").toString(), QString::fromUtf8("Запись 3"));
    // Several result fields come back as one list in the order they were asked for; K is 281 % 13,
    // which is 8.
    const QVariantList both = ds.lookup("ID", 281, "K;NAME").toList();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].toInt(), 281 % 13);
    EXPECT_EQ(both[1].toString(), QString::fromUtf8("Запись 281"));
    EXPECT_FALSE(ds.lookup("ID", 9999, "NAME").isValid());
    EXPECT_FALSE(ds.lookup("ID", QVariant(), "NAME").isValid());
    // Still the first row, where open left the cursor, after lookups that found a row and lookups
    // that did not.
    EXPECT_EQ(idOf(ds), 1);
}
