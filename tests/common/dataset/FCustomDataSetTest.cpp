/*
 * Tests a dataset that scrolls through a large query result while holding just a bounded window of
 * records in memory. The table's size is passed to the journal, which also supplies a plain full
 * read of the IDs. That list is the yardstick: a reader opens the dataset on the same select and
 * its position, flags and field values are compared with it. The parameterized walk does this
 * under random navigation with a small model of the cursor. The single tests cover errors at open,
 * window size, refresh, text encoding, master and detail, calculated fields, transaction events
 * and parameters.
 */
#include "FCustomDataSet.h"

#include "EFBError.h"
#include "JournalFixture.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The three orders end with ID, so rows that tie on K or G still have one fixed place. The walk
// needs this because it looks a row up by ID and expects it at an exact position.
const QString byKey = "select * from T\r\norder by K, ID\r\n";
const QString byKeyDesc = "select ID, K, NAME from T\r\nwhere ID > 0\r\norder by K desc, ID desc\r\n";
// The quoted 'order by' in the select list must not be taken for the real clause when the dataset
// looks for its sort columns.
const QString byGroup = "select T.*, 'order by' as LITERAL from T\r\norder by T.G desc, T.ID\r\n";

// What a cursor over the full read must show: position and BOF/EOF.
struct Expected
{
    // Zero-based index into the full read's IDs. On an empty result it stays 0 and must not be
    // used as an index.
    int pos = 0;
    bool bof = true;
    bool eof = true;
};

} // namespace

// Rows, and which select: 0 by K, 1 by K descending, 2 by G descending.
class FCustomDataSetWalk : public testing::TestWithParam<std::tuple<int, int>> {};

// The argument must be 0, 1 or 2, as nothing checks the range. The array is static, so the
// returned reference stays valid after the call.
const QString &walkSelect(int which)
{
    static const QString selects[] = {byKey, byKeyDesc, byGroup};
    return selects[which];
}

// Builds the test's name suffix, so (1001, 2) becomes "1001_ByGroup". The names must stand in the
// same order as the selects in walkSelect, or a failure is reported under the wrong select.
std::string walkName(const testing::TestParamInfo<std::tuple<int, int>> &info)
{
    static const char *const names[] = {"ByKey", "ByKeyDesc", "ByGroup"};
    return std::to_string(std::get<0>(info.param)) + "_" + names[std::get<1>(info.param)];
}

// Random walks give the same rows in the same order as a plain full read,
// and the window never holds more than BufferChunks records.
TEST_P(FCustomDataSetWalk, MatchesAFullRead)
{
    const auto &[rows, which] = GetParam();
    const QString &select = walkSelect(which);
    Journal journal(rows);
    const QList<int> ids = journal.fullRead(select);
    // The expected positions below index this list, so a short or long read has to stop the test
    // here.
    ASSERT_EQ(ids.size(), rows);
    Reader reader(journal.test.db(), select);
    TFCustomDataSet &ds = reader.dataSet;
    ds.open();

    // After open the cursor is on the first row with BOF set; EOF is set too only if there are no
    // rows.
    Expected e{0, true, rows == 0};
    QList<QPair<Bookmark, int>> bookmarks;
    // The seed depends only on the row count and the length of the select, so a failed walk
    // repeats exactly on the next run. Changing a select's length gives a different walk.
    QRandomGenerator random(quint32(rows) * 31 + quint32(select.size()));
    // Models a relative move row by row and returns the signed number of rows really passed, which
    // moveBy must return as well. With 100 rows, position 98 and distance 5, it reaches 99, finds
    // no row 100, sets EOF and returns 1.
    const auto step = [&](int distance) {
        int moved = 0;
        // A cursor already flagged at the edge it is asked to cross doesn't move, and its flags
        // stay as they are.
        if ((distance > 0 && e.eof) || (distance < 0 && e.bof))
            return 0;
        e.bof = e.eof = false;
        while (moved != distance) {
            const int next = e.pos + (distance > 0 ? 1 : -1);
            if (next < 0 || next >= rows) {
                (distance > 0 ? e.eof : e.bof) = true;
                // The position stays on the last valid row: running off an end changes the flag,
                // not the current record.
                break;
            }
            e.pos = next;
            e.bof = e.eof = false;
            moved += distance > 0 ? 1 : -1;
        }
        return moved;
    };
    for (int op = 0; op < 400; ++op) {
        QString what;
        // Draws 0 to 9. Both 7 and 8 fall to the default branch, so going to a bookmark is twice
        // as likely as any other single operation.
        switch (random.bounded(10)) {
        case 0:
            what = "first";
            ds.first();
            e = {0, true, rows == 0};
            break;
        case 1:
            what = "last";
            ds.last();
            // qMax keeps the position at 0 for an empty result, where rows - 1 would be -1.
            e = {qMax(0, rows - 1), rows == 0, true};
            break;
        case 2:
            what = "next";
            ds.next();
            step(1);
            break;
        case 3:
            what = "prior";
            ds.prior();
            step(-1);
            break;
        case 4: {
            // Gives -250 to 250, so one move can jump further than the 100 records the window
            // holds, in either direction.
            const int distance = int(random.bounded(501)) - 250;
            what = QString("moveBy %1").arg(distance);
            EXPECT_EQ(ds.moveBy(distance), step(distance)) << qPrintable(what);
            break;
        }
        case 5:
            what = "refresh";
            ds.refresh();
            // Refreshing keeps the current row but clears both flags, even when the cursor had run
            // into an end.
            if (rows > 0)
                e.bof = e.eof = false;
            break;
        case 9: {
            if (rows == 0)
                break;
            const int pos = int(random.bounded(rows));
            what = QString("locate %1").arg(pos);
            ASSERT_TRUE(ds.locate("ID", ids[pos])) << qPrintable(what);
            // Landing on a row by search leaves both flags clear, even on the first or last row;
            // they are set only by first, last or an attempt to move past an end.
            e = {pos, false, false};
            break;
        }
        case 6:
            what = "bookmark";
            if (rows > 0)
                bookmarks << qMakePair(ds.bookmark(), e.pos);
            break;
        default:
            if (bookmarks.isEmpty())
                break;
            const auto &[bookmark, pos] = bookmarks[int(random.bounded(bookmarks.size()))];
            what = QString("goto %1").arg(pos);
            ds.gotoBookmark(bookmark);
            e = {pos, false, false};
            break;
        }
        const QString context = QString("op %1 (%2)").arg(op).arg(what);
        ASSERT_LE(ds.windowCount(), 100) << qPrintable(context);
        ASSERT_EQ(ds.bof(), e.bof) << qPrintable(context);
        ASSERT_EQ(ds.eof(), e.eof) << qPrintable(context);
        // With no rows there is no current record, and indexing the empty ID list below would be
        // out of range.
        if (rows == 0) {
            ASSERT_TRUE(ds.isEmpty());
            continue;
        }
        ASSERT_EQ(ds.fieldByName("ID")->asInteger(), ids[e.pos]) << qPrintable(context);
        ASSERT_EQ(ds.fieldByName("NAME")->asString(), QString::fromUtf8("Запись %1").arg(ids[e.pos]));
        // Two bookmarks of one row must compare equal even if the window was reloaded between
        // taking them.
        if (!bookmarks.isEmpty() && bookmarks.last().second == e.pos) {
            EXPECT_EQ(ds.compareBookmarks(ds.bookmark(), bookmarks.last().first), 0) << qPrintable(context);
        }
    }
}

// The sizes cover no rows, one row, the window's capacity of 100 with its neighbours on both
// sides, and a result of many windows.
INSTANTIATE_TEST_SUITE_P(Sizes, FCustomDataSetWalk,
                         testing::Combine(testing::Values(0, 1, 99, 100, 101, 1001),
                                          testing::Values(0, 1, 2)),
                         walkName);

TEST(FCustomDataSetTest, ScrollsThroughTheWholeResultBothWays)
{
    Journal journal(1001);
    for (const QString &select : {byKey, byKeyDesc, byGroup}) {
        const QList<int> ids = journal.fullRead(select);
        Reader reader(journal.test.db(), select);
        TFCustomDataSet &ds = reader.dataSet;
        ds.open();
        QList<int> forward, backward;
        for (ds.first(); !ds.eof(); ds.next())
            forward << ds.fieldByName("ID")->asInteger();
        // Prepending turns the backward read into forward order, so both lists can be compared
        // with the same full read. BOF is set only by a prior() that finds no row, so the first
        // row is still collected.
        for (ds.last(); !ds.bof(); ds.prior())
            backward.prepend(ds.fieldByName("ID")->asInteger());
        EXPECT_EQ(forward, ids);
        EXPECT_EQ(backward, ids);
        EXPECT_EQ(ds.windowCapacity(), 100);
    }
}

namespace {

// The message of what `call` throws, or an empty text.
template <typename Call> QString failure(Call call)
{
    try {
        call();
    } catch (const EDataSetError &error) {
        return error.message();
    } catch (const EFBError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

TEST(FCustomDataSetTest, ErrorsOfOpenAreTheSystemsTexts)
{
    Journal journal(3);
    FBDatabase &db = journal.test.db();
    TFCustomDataSet bare;
    bare.setSelectSQL(byKey);
    // The database is checked before the transaction, so with both unset the first message is
    // about the database.
    EXPECT_EQ(failure([&] { bare.open(); }), "Database not assigned");
    bare.setDatabase(&db);
    EXPECT_EQ(failure([&] { bare.open(); }), "Transaction not assigned");

    // Each call uses a new reader, so a failed open leaves nothing behind for the next case.
    const auto openWith = [&](const QString &select, const QString &refresh, const QString &keys) {
        Reader reader(db, select);
        reader.dataSet.setRefreshSQL(refresh);
        reader.dataSet.setKeyFieldsForBookmark(keys);
        return failure([&] { reader.dataSet.open(); });
    };
    EXPECT_EQ(openWith("select * from T\r\n", {}, {}), "Can not find ORDER BY statement");
    // The words inside a string literal don't count as an ORDER BY clause.
    EXPECT_EQ(openWith("select * from T where NAME <> 'order by ID'\r\n", {}, {}), "Can not find ORDER BY statement");
    EXPECT_EQ(openWith(byKey, {}, "NOPE"),
              "Field defined as KeyFieldsForBookmark is not present in Select statement \r\n"
              "or no full TableName in Order by statement");
    EXPECT_EQ(openWith(byKey, "select ID, K from T where ID = :ID\r\n", {}),
              "SelectSQL and RefreshSQL has a different order or count of fields.\r\n"
              "Sorry, for best perfomance it is not supported");
    // A key field qualified by its table and a refresh select with the same columns are accepted;
    // the empty text means that open succeeded.
    EXPECT_EQ(openWith(byKey, "select * from T where ID = :ID\r\n", "T.ID"), QString());
}

TEST(FCustomDataSetTest, BufferChunksAreAdjustedAtOpen)
{
    Journal journal(3);
    // The pairs fit a minimum of 100 and rounding up to an even number: 51 gives 100 and 1001
    // gives 1002. The first pair is written with its type so that the rest of the braced list can
    // be deduced.
    for (const auto &[asked, used] : {std::pair{51, 100}, {100, 100}, {1001, 1002}, {1000, 1000}}) {
        Reader reader(journal.test.db(), byKey, asked);
        reader.dataSet.open();
        EXPECT_EQ(reader.dataSet.windowCapacity(), used) << asked;
    }
}

TEST(FCustomDataSetTest, RecordNumberIsThePositionInTheWindow)
{
    Journal journal(1001);
    Reader reader(journal.test.db(), byKey);
    reader.dataSet.open();
    EXPECT_EQ(reader.dataSet.recNo(), 1);
    reader.dataSet.last();
    // The current row is the 1001st of the result, yet its number is 1, because counting starts at
    // the window's first record. It can't serve as a position in the whole result.
    EXPECT_EQ(reader.dataSet.recNo(), 1);
    reader.dataSet.moveBy(-150);
    EXPECT_LE(reader.dataSet.recNo(), 100);
}

// Refresh shows what other programs committed: a changed row's new values,
// and for a row gone, the next one.
TEST(FCustomDataSetTest, RefreshShowsCommittedChanges)
{
    Journal journal(300);
    const QList<int> ids = journal.fullRead(byKey);
    Reader reader(journal.test.db(), byKey);
    reader.dataSet.setRefreshSQL("select * from T where ID = :ID\r\n");
    TFCustomDataSet &ds = reader.dataSet;
    ds.open();
    // Row 150 lies beyond the first 100 records, so the refresh is tested on a window that has
    // moved.
    ds.moveBy(150);
    const int id = ds.fieldByName("ID")->asInteger();
    ASSERT_EQ(id, ids[150]);
    journal.test.run({QString("update T set NAME = 'changed' where ID = %1").arg(id)});
    ds.refresh();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), id);
    EXPECT_EQ(ds.fieldByName("NAME")->asString(), "changed");
    journal.test.run({QString("delete from T where ID = %1").arg(id)});
    ds.refresh();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), ids[151]);
    // The deleted row's neighbours are now adjacent, so one step back from ids[151] gives
    // ids[149].
    ds.prior();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), ids[149]);
}

TEST(FCustomDataSetTest, CyrillicRoundTripsThroughWin1251Storage)
{
    Journal journal(5);
    const QString name = QString::fromUtf8("Ёжиков Щ. Ъ-ыЭюЯ №5");
    journal.test.run({"update T set NAME = '" + name + "' where ID = 5"});
    FBTransaction read(&journal.test.db(), FBTransaction::readParams());
    FBStatement bytes(&journal.test.db(), &read);
    bytes.setSQL("select octet_length(NAME), char_length(NAME) from T where ID = 5");
    bytes.execute();
    ASSERT_TRUE(bytes.fetch());
    EXPECT_EQ(bytes.asInt(0), bytes.asInt(1)); // one byte per letter: stored as WIN1251
    Reader reader(journal.test.db(), "select * from T\r\norder by ID\r\n");
    reader.dataSet.open();
    reader.dataSet.last();
    EXPECT_EQ(reader.dataSet.fieldByName("NAME")->asString(), name);
}

// A detail reads the rows of its master's current record, and none while
// the master is closed.
TEST(FCustomDataSetTest, DetailFollowsItsMaster)
{
    Journal journal(60);
    journal.test.run({"create table M (ID integer not null primary key)", "insert into M values (3)",
                      "insert into M values (5)"});
    FBTransaction read(&journal.test.db(), FBTransaction::readParams());
    TFCustomDataSet master;
    master.setDatabase(&journal.test.db());
    master.setTransaction(&read);
    master.setSelectSQL("select * from M\r\norder by ID\r\n");
    // Declared after the master, the transaction and the journal, so it is destroyed before the
    // objects it points to.
    TFCustomDataSet detail;
    detail.setDatabase(&journal.test.db());
    detail.setTransaction(&read);
    // The parameter's name is the prefix M$S$T$_ followed by the master's field, here ID, whose
    // current value it receives.
    detail.setSelectSQL("select * from T\r\nwhere K = :M$S$T$_ID\r\norder by ID\r\n");
    detail.setMasterSource(&master);
    // A dataset can't be its own master. The refused call must leave the earlier link in place, as
    // the checks below depend on it.
    EXPECT_THROW(detail.setMasterSource(&detail), EDataSetError);

    // Collects distinct K values, so a single row belonging to another master record would show up
    // as an extra key.
    const auto detailKeys = [&] {
        QSet<int> keys;
        for (detail.first(); !detail.eof(); detail.next())
            keys << detail.fieldByName("K")->asInteger();
        return keys;
    };
    detail.open();
    EXPECT_TRUE(detail.isEmpty());
    master.open();
    EXPECT_EQ(detailKeys(), QSet<int>{3});
    master.next();
    EXPECT_EQ(detailKeys(), QSet<int>{5});
    master.close();
    EXPECT_TRUE(detail.isEmpty());
}

// Every record gets its calculated fields; a window is read without them:
// a record's are filled when one of them is first asked for, once.
TEST(FCustomDataSetTest, CalculatedFieldsOfEveryRecordFilledWhenFirstAskedFor)
{
    Journal journal(250);
    Reader reader(journal.test.db(), byKey);
    TFCustomDataSet &ds = reader.dataSet;
    Field *id = ds.addField("ID", FieldType::Integer);
    ds.addField("K", FieldType::Integer);
    Field *twice = ds.addField("TWICE", FieldType::Integer, FieldKind::Calculated);
    Field *label = ds.addField("LABEL", FieldType::String, FieldKind::Calculated, 20);
    int filled = 0;
    ds.onCalcFields = [&](DataSet &d) {
        ++filled;
        // TWICE has to be set before LABEL, which reads it. That read must not start the handler
        // again, or the count below would exceed one per record.
        d.fieldByName("TWICE")->setValue(d.fieldByName("ID")->asInteger() * 2);
        // A handler reading a field of the record being filled sees it as filled so far.
        d.fieldByName("LABEL")->setValue(d.fieldByName("TWICE")->asString() + "!");
    };
    ds.open();
    ds.moveBy(199);
    EXPECT_EQ(filled, 0) << "200 records visited, none of their calculated fields asked for";
    EXPECT_EQ(twice->asInteger(), id->asInteger() * 2);
    EXPECT_EQ(label->asString(), QString::number(id->asInteger() * 2) + "!");
    EXPECT_EQ(twice->asInteger(), id->asInteger() * 2);
    EXPECT_EQ(filled, 1) << "filled once per record";
    // Rows shown from the window are filled in place.
    for (int i = 0; i < 3; ++i) {
        const Record &row = ds.windowRecord(i);
        EXPECT_EQ(ds.valueIn(*twice, row).toInt(), ds.valueIn(*id, row).toInt() * 2);
    }
    ds.valueIn(*twice, ds.windowRecord(0));
    // One fill for the current record and one for each of the three window rows; asking row 0 a
    // second time adds none.
    EXPECT_EQ(filled, 4);

    // Scrolling back over the whole result loads records anew, and each must show values computed
    // from its own ID.
    for (ds.last(); !ds.bof(); ds.prior())
        ASSERT_EQ(twice->asInteger(), id->asInteger() * 2);
    ds.setReadOnly(true);
    EXPECT_FALSE(ds.canModify());
    EXPECT_THROW(ds.edit(), EDataSetError);
}

// The records live in the reading transaction: the dataset closes before it
// ends or the database disconnects, and says so.
TEST(FCustomDataSetTest, ClosesBeforeTheTransactionEndsOrTheDatabaseGoes)
{
    Journal journal(10);
    Reader reader(journal.test.db(), byKey);
    TFCustomDataSet &ds = reader.dataSet;
    QStringList heard;
    ds.beforeTransactionEnd = [&](DataSet &d) { heard << (d.isActive() ? "end-open" : "end-closed"); };
    ds.afterTransactionEnd = [&](DataSet &) { heard << "ended"; };
    ds.beforeDatabaseDisconnect = [&](DataSet &d) { heard << (d.isActive() ? "detach-open" : "detach-closed"); };
    ds.afterDatabaseDisconnect = [&](DataSet &) { heard << "detached"; };
    ds.open();
    // A retaining commit keeps the transaction's context, so the dataset stays open and no event
    // is recorded; the expected text at the end has no entry for it.
    reader.transaction.commitRetaining();
    EXPECT_TRUE(ds.isActive());
    reader.transaction.commit();
    EXPECT_FALSE(ds.isActive());
    ds.open(); // starts the transaction again
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), journal.fullRead(byKey).first());
    journal.test.db().detach();
    EXPECT_FALSE(ds.isActive());
    // Detaching rolls the open transaction back first.
    EXPECT_EQ(heard.join(' ').toStdString(), "end-closed ended end-closed ended detach-closed detached");
}

// The select's own parameters reach every statement derived from it, and
// memo fields read their text.
TEST(FCustomDataSetTest, QueryParametersAndMemoFields)
{
    Journal journal(400);
    journal.test.run({"create table NOTES (ID integer not null primary key, BODY blob sub_type 1, CODE char(3))",
                      QString::fromUtf8("insert into NOTES values (1, 'Пропуск утерян', 'AB')")});
    Reader reader(journal.test.db(), "select * from T\r\nwhere ID > :MINID\r\norder by ID desc\r\n");
    TFCustomDataSet &ds = reader.dataSet;
    // The name matches :MINID regardless of case. It is set before open because the query runs
    // with it.
    ds.setParamValue("MinId", 250);
    ds.open();
    ds.last();
    // IDs 400 down to 251 make 150 rows, more than one window. From the last, 120 rows back is 251
    // + 120 = 371.
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 251);
    ds.moveBy(-120); // past the window's start: the derived statements get MINID too
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 371);
    ds.first();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 400);

    Reader notes(journal.test.db(), "select * from NOTES\r\norder by ID\r\n");
    notes.dataSet.open();
    Field *body = notes.dataSet.fieldByName("BODY");
    EXPECT_EQ(body->dataType(), FieldType::Memo);
    EXPECT_EQ(body->asString(), QString::fromUtf8("Пропуск утерян"));
    Field *code = notes.dataSet.fieldByName("CODE");
    EXPECT_EQ(code->size(), 3);
    EXPECT_TRUE(code->isFixedChar());
    // CHAR(3) pads the stored 'AB' with a space, and the field returns it untrimmed.
    EXPECT_EQ(code->asString(), "AB ");
}
