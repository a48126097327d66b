#include "ClientDataSet.h"

#include <gtest/gtest.h>

namespace {

// A table of events keyed like the monitor's list: (D, T, ID) unique, and a
// second index by object and moment, newest first.
struct EventTable
{
    EventTable()
    {
        table.addField("D", FieldType::Integer);
        table.addField("T", FieldType::Integer);
        table.addField("ID", FieldType::Integer);
        table.addField("PObject", FieldType::Integer);
        table.addField("Name", FieldType::String, FieldKind::Data, 30);
        table.addIndex({"ByMoment", "D;T;ID", {}, true});
        table.addIndex({"ByObject", "PObject;D;T", "*", false});
        table.createDataSet();
    }
    QList<int> ids()
    {
        QList<int> result;
        for (table.first(); !table.eof(); table.next())
            result << table.fieldValue("ID").toInt();
        return result;
    }
    TClientDataSet table;
};

TEST(ClientDataSet, KeepsRowsInTheOrderOfTheCurrentIndex)
{
    EventTable t;
    t.table.setIndexName("ByMoment");
    t.table.appendRecord({2, 100, 3, 7, "c"});
    t.table.appendRecord({1, 500, 1, 8, "a"});
    t.table.appendRecord({2, 50, 2, 7, "b"});
    EXPECT_EQ(t.ids(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(t.table.recordCount(), 3);

    // Descending on every field: object 8 first, then object 7 newest first.
    t.table.setIndexName("ByObject");
    EXPECT_EQ(t.ids(), (QList<int>{1, 3, 2}));
    // Without an index: insertion order.
    t.table.setIndexName({});
    EXPECT_EQ(t.ids(), (QList<int>{3, 1, 2}));
}

// Each post puts its row at its place among the others without a rebuild:
// a list of many rows posted out of order, then overwritten oldest first as
// the monitor's full list is, stays in the order a rebuild gives, and each
// posted row is current.
TEST(ClientDataSet, RowsPostedOneByOneKeepTheOrderARebuildGives)
{
    EventTable t;
    t.table.setIndexName("ByMoment");
    const auto current = [&t] { return t.table.fieldValue("ID").toInt(); };
    for (int i = 0; i < 300; ++i) {
        const int id = (i * 7919) % 300; // every id once, in a scattered order
        t.table.appendRecord({1, id, id, id % 5, "x"});
        ASSERT_EQ(current(), id) << "the posted row is current";
    }
    for (int i = 0; i < 50; ++i) {
        t.table.first();
        const int oldest = current();
        t.table.edit();
        t.table.fieldByName("D")->setValue(2);
        t.table.post();
        ASSERT_EQ(current(), oldest);
        ASSERT_EQ(t.table.recNo(), t.table.recordCount()) << "the newest moment is the last row";
    }
    const QList<int> posted = t.ids();
    t.table.setIndexName("ByObject");
    t.table.setIndexName("ByMoment"); // a rebuild
    EXPECT_EQ(posted, t.ids());
    EXPECT_EQ(posted.size(), 300);
}

TEST(ClientDataSet, UniqueIndexRefusesASecondRowWithTheSameKey)
{
    EventTable t;
    t.table.appendRecord({1, 1, 1, 7, "a"});
    EXPECT_THROW(t.table.appendRecord({1, 1, 1, 9, "b"}), EDataSetError);
    EXPECT_EQ(t.table.recordCount(), 1);
    EXPECT_EQ(t.table.state(), DataSetState::Browse);
}

TEST(ClientDataSet, EditMovesTheRowAndFindKeyAndLocateFindIt)
{
    EventTable t;
    t.table.setIndexName("ByMoment");
    for (int id = 1; id <= 5; ++id)
        t.table.appendRecord({1, id * 10, id, id % 2, QStringLiteral("n%1").arg(id)});
    // The oldest row overwritten by a newer event goes to the end.
    t.table.first();
    t.table.edit();
    t.table.fieldByName("T")->setValue(99);
    t.table.fieldByName("ID")->setValue(6);
    t.table.post();
    EXPECT_EQ(t.table.fieldValue("ID").toInt(), 6);
    EXPECT_EQ(t.table.recNo(), 5);
    EXPECT_EQ(t.ids(), (QList<int>{2, 3, 4, 5, 6}));

    EXPECT_TRUE(t.table.findKey({1, 40, 4}));
    EXPECT_EQ(t.table.fieldValue("Name").toString(), "n4");
    EXPECT_FALSE(t.table.findKey({1, 40, 5}));
    EXPECT_EQ(t.table.fieldValue("Name").toString(), "n4"); // the cursor stays
    EXPECT_TRUE(t.table.locate("Name", "N3", true));
    EXPECT_EQ(t.table.fieldValue("ID").toInt(), 3);
    EXPECT_EQ(t.table.lookup("ID", 5, "Name").toString(), "n5");

    t.table.remove();
    EXPECT_EQ(t.table.fieldValue("ID").toInt(), 4); // the next row becomes current
    t.table.emptyDataSet();
    EXPECT_TRUE(t.table.isEmpty());
    EXPECT_EQ(t.table.recordCount(), 0);
}

TEST(ClientDataSet, FilterTextAndRecordFilterBothDecide)
{
    EventTable t;
    t.table.appendRecord({1, 1, 1, 7, "a"});
    t.table.appendRecord({1, 2, 2, QVariant(), "b"});
    t.table.appendRecord({1, 3, 3, 9, "c"});
    t.table.setFilter("(not PObject is Null) and (not((PObject=9)))");
    t.table.setFiltered(true);
    EXPECT_EQ(t.ids(), (QList<int>{1}));

    t.table.setFilter("(not PObject is Null)");
    t.table.onFilterRecord = [](TClientDataSet &table, const Record &record) {
        return table.valueIn(*table.fieldByName("Name"), record).toString() != "a";
    };
    t.table.setFiltered(true);
    EXPECT_EQ(t.ids(), (QList<int>{3}));
    // A row appended while filtered shows only when it passes.
    t.table.appendRecord({1, 4, 4, 5, "a"});
    EXPECT_EQ(t.table.recordCount(), 1);
    t.table.setFiltered(false);
    EXPECT_EQ(t.table.recordCount(), 4);

    EXPECT_THROW(t.table.setFilter("PObject = = 1"), EFilterSyntax);
}

TEST(ClientDataSet, ModelShowsVisibleFieldsOfTheRowsInOrder)
{
    EventTable t;
    t.table.fieldByName("D")->setVisible(false);
    t.table.fieldByName("Name")->setDisplayLabel("Имя");
    ClientDataSetModel model(&t.table);
    t.table.setIndexName("ByMoment");
    t.table.appendRecord({1, 20, 2, 7, "b"});
    t.table.appendRecord({1, 10, 1, 7, "a"});
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Имя");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "a");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "2");
}

} // namespace
