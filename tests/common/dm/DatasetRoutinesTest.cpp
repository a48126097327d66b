// The dataset routines against a real database: firms with their departments
// as a master and its detail, keys with a two-field index, card owners read
// through their view.
#include "DatasetRoutines.h"

#include "DBLog.h"
#include "DataSetFixture.h"
#include "EAbort.h"
#include "EFBError.h"
#include "FDataSet.h"
#include "FTable.h"
#include "HostLink.h"
#include "TableState.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int firmsTag = 6;
constexpr int departsTag = 7;
constexpr int keysTag = 13;

class Routines : public ::testing::Test, protected DataSetFixture
{
protected:
    Routines()
    {
        TableState().Clear();
        db.run({"insert into FIRMS (ID, NAME) values (1, 'Alpha')", "insert into FIRMS (ID, NAME) values (2, 'Beta')",
                "insert into FIRMS (ID, NAME) values (3, 'Gamma')",
                "insert into DEPARTS (ID, PFIRM, NAME) values (10, 1, 'A-1')",
                "insert into DEPARTS (ID, PFIRM, NAME) values (11, 1, 'A-2')",
                "insert into DEPARTS (ID, PFIRM, NAME) values (20, 2, 'B-1')",
                "insert into KEYS (ID, K, KTYPE, NAME) values (11, 1001, 0, 'A')",
                "insert into KEYS (ID, K, KTYPE, NAME) values (12, 1002, 1, 'O''Neil')",
                "insert into KEYS (ID, K, KTYPE, NAME) values (13, 1003, 0, 'C')",
                "insert into KEYS (ID, K, KTYPE, NAME) values (14, 1002, 0, 'D')",
                "alter sequence FIRMSID_GENERATOR restart with 3", "alter sequence DEPARTSID_GENERATOR restart with 20",
                "alter sequence KEYSID_GENERATOR restart with 14"});
        firms = &table("FIRMS", firmsTag, "TableFirms", "VFIRMS");
        departs = &table("DEPARTS", departsTag, "TableDeparts", "VDEPARTS");
        departs->setIndexFieldNames("PFIRM");
        departs->setMasterSource(firms);
        departs->setMasterFields("ID");
        TableState().DetailTables[firmsTag] << departs;
        keys = &table("KEYS", keysTag, "TableKeys", "VKEYS");
        keys->setIndexFieldNames("K;KTYPE");
    }
    ~Routines() override { TableState().Clear(); }

    // A table of the program's list, as the data module names and numbers them.
    TFTable &table(const QString &name, int tag, const QString &component, const QString &view = QString())
    {
        TFTable &t = DataSetFixture::table(name, view);
        t.setObjectName(component);
        t.setTag(tag);
        TableState().TableList << &t;
        return t;
    }

    // The ids the dataset shows, in its order.
    static QList<int> ids(DataSet &ds)
    {
        QList<int> list;
        for (ds.first(); !ds.eof(); ds.next())
            list << ds.fieldByName("ID")->asInteger();
        return list;
    }

    TFTable *firms = nullptr;
    TFTable *departs = nullptr;
    TFTable *keys = nullptr;
};

// ---- ranges and filters ----

struct RangeCase
{
    const char *name;
    QVariantList lower, upper;
    QString fields;
    QString text;
    QList<int> shown;
};

// The range texts byte for byte, and the rows each selects; values are SQL
// literals (a text's apostrophe doubled).
TEST_F(Routines, SetRangeBuildsTheConditionsAndSelectsTheRows)
{
    const QList<RangeCase> cases = {
        {"equal bounds", {1002}, {1002}, "K", "((K= 1002))", {14, 12}},
        {"equal on two fields", {1002, 1}, {1002, 1}, QString(), "((K= 1002)and(KTYPE= 1))", {12}},
        {"one field", {1001}, {1002}, "K", "(((K>= 1001))and((K<= 1002)))", {11, 14, 12}},
        {"two fields", {1001, 1}, {1002, 0}, QString(),
         "(((K= 1001 and KTYPE>= 1)or(K> 1001))and((K= 1002 and KTYPE<= 0)or(K< 1002)))", {14}},
        {"lower only", {1002, 1}, {}, QString(), "(((K= 1002 and KTYPE>= 1)or(K> 1002)))", {12, 13}},
        {"upper only", {}, {1001}, QString(), "(((K<= 1001)))", {11}},
        {"quoted text", {"O'Neil"}, {"O'Neil"}, "NAME", "((NAME= 'O''Neil'))", {12}},
        {"no bounds", {}, {}, QString(), QString(), {11, 14, 12, 13}},
    };
    OpenTable(keys);
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetRange(keys, c.lower, c.upper, c.fields);
        EXPECT_EQ(keys->filter(), c.text);
        EXPECT_EQ(keys->isFiltered(), !c.text.isEmpty());
        EXPECT_EQ(ids(*keys), c.shown);
        EXPECT_EQ(RecordCount(keys), c.shown.size());
    }
    EXPECT_THROW(SetRange(keys, {1, 2, 3}, {}), EDataSetError);
}

// A date bound on a date-time field, typed as text, goes in ISO form.
TEST_F(Routines, SetRangeReadsADateTextForADateField)
{
    db.run({"insert into CTYPES (ID, NAME) values (0, '')",
            "insert into CKEYS (PKEY, PCARD, DFROM) values (11, 0, '2020-02-01 00:00:00')",
            "insert into CKEYS (PKEY, PCARD, DFROM) values (12, 0, '2020-03-01 00:00:00')"});
    TFTable &cardKeys = table("CKEYS", 14, "TableCardKeys");
    OpenTable(&cardKeys);
    SetRange(&cardKeys, {"01.02.2020"}, {"01.02.2020"}, "DFROM");
    EXPECT_EQ(cardKeys.filter(), "((DFROM= '2020-02-01 00:00:00.000'))");
    EXPECT_EQ(cardKeys.fieldByName("PKEY")->asInteger(), 11);
    EXPECT_EQ(RecordCount(&cardKeys), 1);
}

// The range and the extra filter make one filter; each goes on its own, and
// opening a table drops its range but keeps the extra filter.
TEST_F(Routines, FilterTableAndCancelRangeKeepEachOther)
{
    OpenTable(keys);
    SetRange(keys, {1002}, {1003}, "K");
    EXPECT_TRUE(FilterTable(keys, "KTYPE=0"));
    EXPECT_EQ(keys->filter(), "(((K>= 1002))and((K<= 1003)))and(KTYPE=0)");
    EXPECT_EQ(ids(*keys), QList<int>({14, 13}));
    EXPECT_TRUE(SameFilter(keys, "KTYPE=0"));
    EXPECT_FALSE(SameFilter(keys, "KTYPE=1"));

    CancelRange(keys);
    EXPECT_EQ(keys->filter(), "(KTYPE=0)");
    EXPECT_EQ(RecordCount(keys), 3);

    SetRange(keys, {1001}, {1001}, "K");
    keys->close();
    OpenTable(keys);
    EXPECT_EQ(keys->filter(), "(KTYPE=0)");

    EXPECT_TRUE(FilterTable(keys, QString()));
    EXPECT_TRUE(SameFilter(keys, QString()));
    EXPECT_FALSE(keys->isFiltered());
    EXPECT_EQ(keys->filter(), QString());
    EXPECT_EQ(ids(*keys), QList<int>({11, 14, 12, 13}));
}

// ---- counts ----

// Counts are taken on the server once and kept until reset; resetting a
// master resets its open details. The ID-0 row is never counted.
TEST_F(Routines, RecordCountIsCachedUntilReset)
{
    OpenTable(firms);
    OpenTable(departs);
    EXPECT_EQ(RecordCount(firms), 3);
    EXPECT_EQ(RecordCount(departs), 2); // the rows of firm 1
    db.run({"insert into FIRMS (ID, NAME) values (4, 'Delta')", "insert into DEPARTS (ID, PFIRM) values (12, 1)"});
    EXPECT_EQ(RecordCount(firms), 3);
    EXPECT_EQ(RecordCount(departs), 2);
    ResetRecordCount(firms, true); // only the details
    EXPECT_EQ(RecordCount(firms), 3);
    EXPECT_EQ(RecordCount(departs), 3);
    ResetRecordCount(firms);
    EXPECT_EQ(RecordCount(firms), 4);

    // An open dataset without rows counts 0.
    FilterTable(firms, "NAME='none'");
    EXPECT_EQ(RecordCount(firms), 0);
}

// A filter on a column only the view has fails on the table and is counted
// through the view.
TEST_F(Routines, RecordCountFallsBackToTheView)
{
    db.run({"insert into CTYPES (ID, NAME) values (0, '')",
            "insert into CARDS (ID, NAME1, PFIRM) values (1, 'One', 1)",
            "insert into CARDS (ID, NAME1, PFIRM) values (2, 'Two', 2)"});
    TFTable &cards = table("CARDS", 10, "TableCards", "VCARDS");
    OpenTable(&cards);
    EXPECT_EQ(RecordCount(&cards), 2);
    FilterTable(&cards, "LFIRM='Alpha'");
    EXPECT_EQ(RecordCount(&cards), 1);
}

// A query reads a window at a time: its count is all the rows it selects,
// counted on the server rather than by reading its whole selection, and
// its cursor stays where it was; a selection its window holds whole is
// counted there.
TEST_F(Routines, QueryCountsAllItsRowsWithoutReadingToTheEnd)
{
    QStringList inserts;
    for (int id = 100; id < 400; ++id)
        inserts << QStringLiteral("insert into FIRMS (ID, NAME) values (%1, 'F%1')").arg(id);
    db.run(inserts);
    TFDataSet query;
    query.setDatabase(&db.db());
    query.setTransaction(&read);
    query.setBufferChunks(100);
    query.setSelectSQL(QStringLiteral("select ID from FIRMS order by ID"));
    query.open();
    query.next();
    const int rows = int(db.scalar("select count(*) from FIRMS").toInt());
    ASSERT_GT(rows, 300);
    EXPECT_EQ(RecordCount(&query), rows);
    EXPECT_EQ(query.fieldByName(QStringLiteral("ID"))->asInteger(), 1);
    EXPECT_FALSE(query.lastIsReal()) << "not read to the end";

    TFDataSet few;
    few.setDatabase(&db.db());
    few.setTransaction(&read);
    few.setSelectSQL(QStringLiteral("select ID from FIRMS where ID between :LOW and 109 order by ID"));
    few.setParamValue(QStringLiteral("LOW"), 105);
    few.open();
    EXPECT_EQ(RecordCount(&few), 5);
}

// ---- deleting ----

// One DELETE for the rows the table shows: the master's rows, the filtered
// rows; the ID-0 row stays even when the filter would take it.
TEST_F(Routines, DeleteRecordsKeepsTheRowWithIdZero)
{
    OpenTable(firms);
    OpenTable(departs);
    EXPECT_EQ(BuildTableSQL(departs, "DELETE", false, false, true, true).text,
              "DELETE FROM DEPARTS WHERE ID>0 AND PFIRM=?");
    DeleteRecords(departs, true, false);
    EXPECT_EQ(db.rows("select ID from DEPARTS order by ID"), QStringList({"0", "20"}));
    EXPECT_TRUE(departs->isEmpty());

    FilterTable(firms, "ID=0 or NAME='Beta'");
    EXPECT_EQ(BuildTableSQL(firms, "DELETE", false, false, true, true).text,
              "DELETE FROM FIRMS WHERE ID>0 AND ((ID=0 or NAME='Beta'))");
    DeleteRecords(firms, false, true);
    EXPECT_EQ(db.rows("select ID from FIRMS order by ID"), QStringList({"0", "1", "3"}));

    DeleteRecords(firms, false, false);
    EXPECT_EQ(db.rows("select ID from FIRMS order by ID"), QStringList({"0"}));
    TFDataSet query;
    EXPECT_THROW(DeleteRecords(&query, false, false), EDataSetError);
}

// With the master closed the master condition matches nothing: no detail row goes.
TEST_F(Routines, DeleteRecordsWithAClosedMasterDeletesNothing)
{
    OpenTable(departs);
    DeleteRecords(departs, true, false);
    EXPECT_EQ(count("select count(*) from DEPARTS"), 4);
}

// ---- ids ----

// A generator behind the stored ids is raised past them.
TEST_F(Routines, GetGenIdKeepsAheadOfTheStoredIds)
{
    db.run({"alter sequence FIRMSID_GENERATOR restart with 0"});
    EXPECT_EQ(GetLastID(firms, "ID"), 3);
    EXPECT_EQ(GetLastID(firms, "ID", "NAME<?", {"Beta"}), 1);
    EXPECT_EQ(GetGenID(firms, "ID"), 4);
    EXPECT_EQ(GetGenID(firms, "ID"), 5);
    db.run({"insert into FIRMS (ID, NAME) values (9, 'Late')"});
    EXPECT_EQ(GetGenID(firms, "ID"), 10);
    EXPECT_EQ(db.scalar("select gen_id(FIRMSID_GENERATOR, 0) from RDB$DATABASE").toInt(), 10);
}

// An id keeps the generator's top 8 bits (the database's number) and counts
// above the low 24 bits of the largest id, whatever database wrote it.
TEST_F(Routines, GetGenIdKeepsTheObjectNumberBits)
{
    const int ours = 5 << 24;
    const int theirs = 7 << 24;
    db.run({QString("alter sequence FIRMSID_GENERATOR restart with %1").arg(ours + 10),
            QString("insert into FIRMS (ID, NAME) values (%1, 'Other database')").arg(theirs + 50)});
    EXPECT_EQ(GetGenID(firms, "ID"), ours + 51);
    db.run({QString("alter sequence FIRMSID_GENERATOR restart with %1").arg(ours + 100)});
    EXPECT_EQ(GetGenID(firms, "ID"), ours + 101);
}

// Pass numbers: offset 0x80000000 compares the stored numbers (top bit set)
// on their low bits and hands out the next one with the top bit set.
TEST_F(Routines, GetGenIdWithTheTopBitOffset)
{
    const int topBit = int(0x80000000u);
    db.run({QString("insert into KEYS (ID, K, KTYPE, NAME) values (20, %1, 6, 'Pass 7')").arg(topBit | 7),
            "alter sequence KEYSK_GENERATOR restart with 0"});
    EXPECT_EQ(GetGenID(keys, "K", topBit, "KTYPE=?", {6}), topBit | 8);
    EXPECT_EQ(GetGenID(keys, "K", topBit, "KTYPE=?", {6}), topBit | 9);
}

// Two programs raising one generator never get the same id.
TEST_F(Routines, GetGenIdNeverHandsOneIdTwice)
{
    FBDatabase other;
    other.attach(db.params());
    TFTable otherFirms;
    otherFirms.setDatabase(&other);
    otherFirms.setTableName("FIRMS");
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        db.run({QString("insert into FIRMS (ID, NAME) values (%1, 'x')").arg(100 + 3 * i)});
        EXPECT_TRUE(seen.insert(GetGenID(firms, "ID")).second);
        EXPECT_TRUE(seen.insert(GetGenID(&otherFirms, "ID")).second);
    }
    EXPECT_THROW(GetGenID(firms, "ID; drop table FIRMS"), EDataSetError);
    other.detach();
}

// ---- inserting ----

// Left-out values take the columns' defaults, a null value stores NULL,
// texts go in as they are; the post handlers run around the insert.
TEST_F(Routines, AppendRecordSqlUsesDefaultsAndParameters)
{
    OpenTable(keys);
    int before = 0, after = 0;
    keys->beforePost = [&](DataSet &) { ++before; };
    keys->afterPost = [&](DataSet &) { ++after; };
    const QVariant useDefault;
    const QVariant null = QVariant(QMetaType::fromType<int>());
    AppendRecordSQL(keys, {useDefault, 2001, "It's mine", useDefault, useDefault, null});
    EXPECT_EQ(db.rows("select ID, K, NAME, KTYPE, STOPCARD, coalesce(USE, -1) from KEYS where K = 2001"),
              QStringList({"15|2001|It's mine|0|F|-1"}));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);

    // A refused insert propagates, and the after-post handler does not run.
    EXPECT_THROW(AppendRecordSQL(keys, {useDefault, 2001, "again", 0}), EFBError);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    EXPECT_THROW(AppendRecordSQL(keys, QVariantList(20, 1)), EDataSetError);
}

// ---- post, cancel, editing ----

// A master that is browsing while its detail inserts: editing through the
// detail; posting or cancelling the master settles the detail.
TEST_F(Routines, PostAndCancelTableSettleAnInsertingDetail)
{
    OpenTable(firms);
    OpenTable(departs);
    ASSERT_EQ(firms->fieldByName("ID")->asInteger(), 1);
    EXPECT_FALSE(IsEditing(firms));

    departs->append();
    departs->fieldByName("NAME")->setValue("A-3");
    EXPECT_TRUE(IsEditing(firms));
    EXPECT_TRUE(IsInserting(departs));
    EXPECT_TRUE(HasRecords(departs));
    EXPECT_TRUE(PostTable(firms));
    EXPECT_FALSE(IsEditing(firms));
    EXPECT_EQ(db.rows("select PFIRM from DEPARTS where NAME = 'A-3'"), QStringList({"1"}));

    int deletes = 0;
    departs->beforeDelete = [&](DataSet &) { ++deletes; };
    departs->afterDelete = [&](DataSet &) { ++deletes; };
    departs->append();
    departs->fieldByName("NAME")->setValue("A-4");
    EXPECT_TRUE(CancelTable(firms));
    EXPECT_FALSE(IsEditing(firms));
    EXPECT_EQ(count("select count(*) from DEPARTS where NAME = 'A-4'"), 0);
    EXPECT_EQ(deletes, 0); // the master was not inserting

    // The details of a master being inserted go with it: their delete handlers run.
    firms->append();
    CancelDetails(firms);
    EXPECT_EQ(deletes, 2);
    firms->cancel();

    // A closed detail is not editing, whatever it was.
    departs->close();
    EXPECT_FALSE(IsEditing(firms));
}

// A detail whose post fails stops the master's post with the failure; one
// that stays editing after its post stops it silently.
TEST_F(Routines, PostDetailsStopsAtADetailThatStaysEditing)
{
    OpenTable(firms);
    OpenTable(departs);
    departs->beforePost = [](DataSet &ds) { ds.fieldByName("NAME")->setValue(QString(60, 'x')); };
    departs->append();
    EXPECT_THROW(PostTable(firms), EFBError); // the database refuses the long name
    EXPECT_TRUE(IsEditing(firms));
    departs->cancel();

    departs->beforePost = nullptr;
    departs->afterPost = [](DataSet &ds) { ds.edit(); };
    departs->append();
    departs->fieldByName("NAME")->setValue("A-5");
    EXPECT_THROW(PostTable(firms), EAbort);
    EXPECT_TRUE(IsEditing(firms));
    departs->cancel();
}

// Posting every table: a failing post propagates, unless hosted, where that
// table's edits are dropped.
TEST_F(Routines, PostAllTablesCancelsWhenHosted)
{
    OpenTable(firms);
    firms->edit();
    firms->fieldByName("NAME")->setValue(QString(60, 'x'));
    EXPECT_THROW(PostAllTables(), EFBError);
    SetHostWindow(0x1234);
    EXPECT_TRUE(PostAllTables());
    SetHostWindow(0);
    EXPECT_EQ(firms->state(), DataSetState::Browse);
    EXPECT_EQ(firms->fieldByName("NAME")->asString(), "Alpha");

    firms->edit();
    firms->fieldByName("NAME")->setValue("Alpha 2");
    EXPECT_TRUE(PostAllTables());
    EXPECT_EQ(db.scalar("select NAME from FIRMS where ID = 1").toString(), "Alpha 2");
    TableState().TableList.clear();
    EXPECT_FALSE(PostAllTables());
}

// Three failed opens are waited out; the fourth failure is reported.
TEST_F(Routines, OpenTableRetries)
{
    int failures = 3;
    firms->beforeOpen = [&](DataSet &) {
        if (failures-- > 0)
            throw EFBError("unavailable");
    };
    OpenTable(firms);
    EXPECT_TRUE(firms->isActive());
    firms->close();
    failures = 4;
    EXPECT_THROW(OpenTable(firms), EFBError);
}

// ---- locate and positions ----

// Locating by the leading index fields; the current row is found without
// posting its pending edits; null and id 0 find nothing.
TEST_F(Routines, LocateByIndexAndLocateRecord)
{
    OpenTable(keys);
    EXPECT_TRUE(LocateByIndex(keys, {1002}));
    EXPECT_EQ(keys->fieldByName("K")->asInteger(), 1002);
    EXPECT_TRUE(LocateByIndex(keys, {1002, 1}));
    EXPECT_EQ(keys->fieldByName("ID")->asInteger(), 12);
    EXPECT_FALSE(LocateByIndex(keys, {1009}));
    EXPECT_FALSE(LocateByIndex(keys, {QVariant()}));
    EXPECT_EQ(LookupValue(keys, "ID", 13, "NAME").toString(), "C");
    EXPECT_EQ(LookupValue(keys, "ID", 12, "NAME").toString(), "O'Neil");
    EXPECT_FALSE(LookupValue(keys, "ID", 0, "NAME").isValid());

    keys->edit();
    keys->fieldByName("NAME")->setValue("changed");
    EXPECT_TRUE(LocateRecord(keys, "ID", 12));
    EXPECT_EQ(keys->state(), DataSetState::Edit);
    EXPECT_FALSE(LocateRecord(keys, "ID", 0));
    EXPECT_TRUE(LocateRecord(keys, "ID", 11)); // posts first
    EXPECT_EQ(db.scalar("select NAME from KEYS where ID = 12").toString(), "changed");
    EXPECT_TRUE(IsAutoIncField(keys->fieldByName("ID")));
    EXPECT_FALSE(IsAutoIncField(keys->fieldByName("K")));
}

TEST_F(Routines, SaveAndRestorePosition)
{
    OpenTable(firms);
    ASSERT_TRUE(LocateRecord(firms, "ID", 2));
    SavePosition(firms);
    firms->first();
    RestorePosition(firms);
    EXPECT_EQ(firms->fieldByName("ID")->asInteger(), 2);
    firms->first();
    RestorePosition(firms); // the slot was emptied
    EXPECT_EQ(firms->fieldByName("ID")->asInteger(), 1);

    const PositionBookmark third = [&] { firms->last(); return GetPositionBookmark(firms); }();
    firms->first();
    EXPECT_TRUE(GotoPositionBookmark(firms, third));
    EXPECT_TRUE(SameBookmark(firms, GetPositionBookmark(firms), third));
    db.run({"delete from FIRMS where ID = 3"});
    RefreshDataSet(firms);
    EXPECT_FALSE(GotoPositionBookmark(firms, third));
    SavePosition(firms, 99);
    FreePosition(firms, 99);
    EXPECT_FALSE(TableState().SavedPositions[TagSlot(99)].has_value());
}

// ---- copying ----

// A firm copied with its departments: the copy gets the prefix, a new id,
// and departments of its own.
TEST_F(Routines, CopyRecordWithDetails)
{
    OpenTable(firms);
    OpenTable(departs);
    CopyRecord(firms, firms, true, QString(), nullptr, QString::fromUtf8("Копия"), "NAME");
    const int copy = firms->fieldByName("ID")->asInteger();
    EXPECT_EQ(copy, 4);
    EXPECT_EQ(db.scalar("select NAME from FIRMS where ID = 4").toString(), QString::fromUtf8("Копия Alpha"));
    EXPECT_EQ(db.rows("select PFIRM, NAME from DEPARTS where ID > 20 order by NAME"),
              QStringList({"4|A-1", "4|A-2"}));
    EXPECT_EQ(count("select count(*) from DEPARTS where PFIRM = 1"), 2);
}

// ---- texts, lists, codes ----

TEST_F(Routines, RecordToTextAndIndexes)
{
    OpenTable(keys);
    keys->fieldByName("K")->setDisplayLabel(QString::fromUtf8("Номер"));
    keys->fieldByName("DKUSES")->setDisplayLabel(" ");
    EXPECT_EQ(RecordToText(keys), QString::fromUtf8("ID=11, Номер=1001, NAME=A, KTYPE=0, STOPCARD=F"));

    FBTransaction transaction(&db.db());
    FBStatement row(&db.db(), &transaction);
    row.setSQL("select ID, NAME, KUSES from KEYS where ID = 12");
    row.execute();
    ASSERT_TRUE(row.fetch());
    EXPECT_EQ(RecordToText(row), "ID=12, NAME=O'Neil");
    row.close();
    transaction.commit();

    QList<IndexDef> indexes;
    EXPECT_EQ(GetTableIndexes(indexes, keys), "K;KTYPE");
    QStringList names;
    for (const IndexDef &index : indexes)
        names << index.name;
    EXPECT_EQ(names, QStringList({"KEYS_KTYPES", "RDB$PRIMARY90"}));

    QList<Field *> fields;
    FillFieldList(fields, "NAME; K", keys);
    EXPECT_EQ(fields, QList<Field *>({keys->fieldByName("NAME"), keys->fieldByName("K")}));
    EXPECT_THROW(FillFieldList(fields, "NOPE", keys), EDataSetError);

    EXPECT_EQ(VariantToSQL("It's", true), "'It''s'");
    EXPECT_EQ(VariantToSQL("It's", false), "It's");
    EXPECT_EQ(VariantToSQL(12, true), "12");
}

// Code tables counted from 1 have no name for 0: the search goes on to 1.
TEST_F(Routines, FieldCodesAndNames)
{
    OpenTable(keys);
    const NameFunction names = [](int code) {
        static const QStringList table = {QString(), QString::fromUtf8("Карта"), QString::fromUtf8("Брелок")};
        return table.value(code);
    };
    keys->edit();
    Field *type = keys->fieldByName("KTYPE");
    EXPECT_TRUE(FieldTextToCode(type, QString::fromUtf8("брелок"), names));
    EXPECT_EQ(type->asInteger(), 2);
    EXPECT_EQ(FieldCodeToText(type, names), QString::fromUtf8("Брелок"));
    EXPECT_FALSE(FieldTextToCode(type, "unknown", names));
    EXPECT_EQ(type->asInteger(), 2);
    type->clear();
    EXPECT_EQ(FieldCodeToText(type, names), QString());
    keys->cancel();

    QStringList items = {"a", "b"};
    EXPECT_FALSE(SetStringsItems(items, {"b", "a"}));
    EXPECT_TRUE(SetStringsItems(items, {"a", "c"}));
    EXPECT_EQ(items, QStringList({"a", "c"}));
}

// Re-assigning a value marks the record modified; a blob field puts its
// dataset into edit first.
TEST_F(Routines, MarkModifiedAndMarkBlobModified)
{
    OpenTable(keys);
    keys->edit();
    EXPECT_FALSE(keys->isModified());
    MarkModified(keys);
    EXPECT_TRUE(keys->isModified());
    EXPECT_EQ(keys->fieldByName("K")->asInteger(), 1001);
    keys->cancel();

    MarkBlobModified(keys->fieldByName("KUSES"));
    EXPECT_EQ(keys->state(), DataSetState::Edit);
    EXPECT_TRUE(keys->isModified());
    keys->cancel();
}

// A card owner's department lookup reads a detail of firms: its master
// lookup is the owner's firm lookup.
TEST_F(Routines, LookupFieldsAndTheirKeys)
{
    TFTable &cards = table("CARDS", 10, "TableCards", "VCARDS");
    Field *department = cards.addField("LDEP", FieldType::String, FieldKind::Lookup, 50);
    department->lookupDataSet = departs;
    department->lookupKeyFields = "ID";
    department->lookupResultField = "NAME";
    department->keyFields = "PDEPARTMENT";
    Field *firm = cards.addField("LFIRMNAME", FieldType::String, FieldKind::Lookup, 50);
    firm->lookupDataSet = firms;
    firm->lookupKeyFields = "ID";
    firm->lookupResultField = "NAME";
    firm->keyFields = "PFIRM";
    OpenTable(firms);
    OpenTable(departs);
    OpenTable(&cards);

    EXPECT_EQ(FindMasterLookupField(department), firm);
    EXPECT_EQ(FindMasterLookupField(firm), nullptr);
    Field *result = nullptr;
    EXPECT_EQ(GetLookupKeyField(department, &result), cards.fieldByName("PDEPARTMENT"));
    EXPECT_EQ(result, departs->fieldByName("NAME"));
}

// The operation log gets a start and an end line with the table's name.
TEST_F(Routines, OperationsAreLogged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(OpenDBLog(folder.path() + "/", "Test"));
    OpenTable(keys);
    SetRange(keys, {1001}, {1001}, "K");
    CloseDBLog();
    QFile log(folder.path() + "/db.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(";Test;StartSetRange;TableKeys;K\r\n"));
    EXPECT_TRUE(text.contains(";Test;EndSetRange;TableKeys;((K= 1001))\r\n"));
}

// IsTableCurrent compares the newest known counter with the refreshed one.
TEST(IsTableCurrent, ComparesTheRefreshCounters)
{
    TableState().Clear();
    TFTable table;
    table.setTag(-14);
    EXPECT_TRUE(IsTableCurrent(&table));
    TableState().Known[14] = 3;
    EXPECT_FALSE(IsTableCurrent(&table));
    TableState().Refreshed[14] = 3;
    EXPECT_TRUE(IsTableCurrent(&table));
    EXPECT_FALSE(IsTableCurrent(nullptr));
    TableState().Clear();
}

} // namespace
