#include "FTable.h"

#include "EFBError.h"
#include "TFBlobStream.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

namespace {

int idOf(const DataSet &ds, const char *field = "ID")
{
    return ds.fieldByName(field)->asInteger();
}

} // namespace

// The statements come from the catalogue: the key of the table, every
// column the table has (a view's joined and computed columns never), and
// the values always as parameters.
TEST(FTableTest, StatementsFromTheKeyAndTheTableColumns)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS", "VCARDS");
    cards.open();
    EXPECT_EQ(cards.selectSQL(), "select * from \"VCARDS\"\r\norder by \"ID\"\r\n");
    EXPECT_EQ(cards.lockSQL(), "select \"ID\" from \"CARDS\" where \"ID\"=:\"ID\" with lock");
    EXPECT_EQ(cards.deleteSQL(), "delete from \"CARDS\"\r\nwhere \"ID\"=:\"OLD_ID\"\r\n");
    EXPECT_TRUE(cards.updateSQL().startsWith("update \"CARDS\"\r\nset \"ID\"=:\"ID\", \"N\"=:\"N\", "));
    EXPECT_TRUE(cards.insertSQL().endsWith("returning \"ID\"\r\n"));
    for (const QString viewOnly : {"CFIO", "LGROUP", "LWGRAPH"}) {
        EXPECT_FALSE(cards.insertSQL().contains(viewOnly)) << viewOnly.toStdString();
        EXPECT_FALSE(cards.updateSQL().contains(viewOnly)) << viewOnly.toStdString();
        EXPECT_TRUE(cards.fieldByName(viewOnly)->isReadOnly());
    }
    EXPECT_FALSE(cards.options().testFlag(TFCustomDataSet::opCheckNullsInRefreshWhere));

    TFTable &decs = f.table("WGDECS");
    decs.setIndexFieldNames("PWGRAPH");
    decs.open();
    EXPECT_EQ(decs.selectSQL(),
              "select * from \"WGDECS\"\r\norder by \"PWGRAPH\",\"PCARD\",\"DTO\",\"DFROM\",\"DTYPE\"\r\n");
    EXPECT_EQ(decs.deleteSQL(), "delete from \"WGDECS\"\r\nwhere \"PCARD\"=:\"OLD_PCARD\" and \"DTO\"=:\"OLD_DTO\""
                                " and \"DFROM\"=:\"OLD_DFROM\" and \"DTYPE\"=:\"OLD_DTYPE\""
                                " and \"PWGRAPH\"=:\"OLD_PWGRAPH\"\r\n");
    EXPECT_EQ(decs.lockSQL(), "select \"PCARD\" from \"WGDECS\" where \"PCARD\"=:\"PCARD\" and \"DTO\"=:\"DTO\""
                              " and \"DFROM\"=:\"DFROM\" and \"DTYPE\"=:\"DTYPE\" and \"PWGRAPH\"=:\"PWGRAPH\""
                              " with lock");

    TFTable missing;
    missing.setDatabase(&f.db.db());
    try {
        missing.setTableName("NO_SUCH_TABLE"); // the catalogue is read at once
        FAIL();
    } catch (const EDataSetError &error) {
        EXPECT_EQ(error.message(), "Not Correct TableName or Table has no primary key");
    }
    // The failure handler knows a dataset by its class and reads its table number.
    cards.setProperty("Tag", -84);
    EXPECT_TRUE(cards.inherits("DataSet"));
    EXPECT_EQ(cards.tag(), -84);

    TFTable unnamed;
    unnamed.setDatabase(&f.db.db());
    EXPECT_THROW(unnamed.open(), EFBError); // "No Table Name assigned"
}

// Inserts leave null columns out, so the triggers fill the id (and the
// other defaults); the new row comes back with its id and becomes current.
// A read-only view column cannot be typed into.
TEST(FTableTest, InsertLetsTheTriggersFillNullColumns)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS", "VCARDS");
    cards.open();
    cards.append();
    cards.fieldByName("NAME1")->setValue(QString::fromUtf8("Сидоров"));
    EXPECT_THROW(cards.fieldByName("CFIO")->setValue("x"), EDataSetError);
    cards.post();
    const int id = idOf(cards);
    EXPECT_GT(id, 0);
    EXPECT_EQ(f.db.scalar(QStringLiteral("select NAME1 from CARDS where ID = %1").arg(id)).toString(),
              QString::fromUtf8("Сидоров"));
    EXPECT_EQ(cards.fieldByName("PGROUP")->asInteger(), 0); // filled by the trigger, read back
    EXPECT_EQ(cards.fieldByName("CFIO")->asString(), QString::fromUtf8("Сидоров  "));
    EXPECT_EQ(f.read.inTransaction(), true);
    EXPECT_FALSE(cards.postTransaction()->inTransaction()); // committed after the post

    // A generator definition takes the id before the post instead.
    TFTable &keys = f.table("KEYS");
    keys.addGenerator("ID");
    keys.open();
    const int next = f.db.scalar("select gen_id(KEYSID_GENERATOR, 0) from RDB$DATABASE").toInt() + 1;
    keys.insert();
    keys.fieldByName("NAME")->setValue("C");
    keys.fieldByName("K")->setValue(1003);
    keys.post();
    EXPECT_EQ(idOf(keys), next);
    EXPECT_EQ(keys.generatorDefs().first().generatorName, "KEYSID_GENERATOR");

    // Nothing typed at all: the row is made of defaults and trigger values.
    cards.append();
    cards.post();
    EXPECT_GT(idOf(cards), id);
    EXPECT_EQ(cards.fieldByName("NAME1")->asString(), "");
}

// A five-column key: rows are edited, found again and deleted by the whole key.
TEST(FTableTest, AFiveColumnKeyEditsAndDeletesOneRow)
{
    TableFixture f;
    f.db.run({"insert into WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH, PAR1) values (1, 10, 5, 1, 0, 7)",
              "insert into WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH, PAR1) values (1, 10, 5, 2, 0, 8)",
              "insert into WGDECS (PCARD, DTO, DFROM, DTYPE, PWGRAPH, PAR1) values (2, 10, 5, 1, 0, 9)"});
    TFTable &decs = f.table("WGDECS");
    decs.open();
    ASSERT_TRUE(decs.locate("PCARD;DTYPE", QVariantList{1, 2}));
    decs.edit();
    decs.fieldByName("DTYPE")->setValue(3); // a key column changes too
    decs.fieldByName("PAR1")->setValue(80);
    decs.post();
    EXPECT_EQ(f.db.rows("select PCARD, DTYPE, PAR1 from WGDECS order by PCARD, DTYPE"),
              (QStringList{"1|1|7", "1|3|80", "2|1|9"}));
    EXPECT_EQ(decs.fieldByName("DTYPE")->asInteger(), 3);
    decs.remove();
    EXPECT_EQ(f.db.rows("select PCARD, DTYPE from WGDECS order by PCARD, DTYPE"), (QStringList{"1|1", "2|1"}));
    EXPECT_EQ(idOf(decs, "PCARD"), 2); // the next row
    decs.first();
    EXPECT_EQ(decs.fieldByName("PAR1")->asInteger(), 7);
}

// A table without a primary key (the registrations) is keyed by all its
// columns: rows that differ in one column stay apart, a null column still
// names its own row, and of two equal rows a delete takes one.
TEST(FTableTest, ATableWithoutKeyNamesARowByAllItsColumns)
{
    TableFixture f;
    f.db.run({"insert into OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) values (1, 2, -6, -6, 730120, 100)",
              "insert into OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) values (1, 2, -6, -6, 730120, 200)",
              "insert into OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) values (null, 2, -50, -50, 1, 0)",
              "insert into OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) values (3, 3, -7000, -4, 1, 0)",
              "insert into OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) values (3, 3, -7000, -4, 1, 0)"});
    const auto rows = [&f] {
        return f.db.rows("select coalesce(PUSER, -1), OBJECTTYPE, T from OUSERS order by OBJECTTYPE, T, PUSER");
    };
    TFTable &users = f.table("OUSERS");
    users.setIndexFieldNames("OBJECTTYPE;D;T");
    users.open();
    EXPECT_TRUE(users.deleteSQL().contains("\"PUSER\" is not distinct from :\"OLD_PUSER\""));

    ASSERT_TRUE(users.locate("OBJECTTYPE;T", QVariantList{-6, 200}));
    users.remove();
    EXPECT_EQ(rows(), (QStringList{"-1|-50|0", "1|-6|100", "3|-4|0", "3|-4|0"}));

    ASSERT_TRUE(users.locate("OBJECTTYPE", -50));
    users.edit(); // the lock and the re-read find the row by its null PUSER
    users.fieldByName("T")->setValue(5);
    users.post();
    users.refresh();
    EXPECT_EQ(users.fieldByName("T")->asInteger(), 5);
    EXPECT_TRUE(users.fieldByName("PUSER")->isNull());
    EXPECT_EQ(rows(), (QStringList{"-1|-50|5", "1|-6|100", "3|-4|0", "3|-4|0"}));

    ASSERT_TRUE(users.locate("OBJECTTYPE", -4));
    users.remove();
    EXPECT_EQ(rows(), (QStringList{"-1|-50|5", "1|-6|100", "3|-4|0"})) << "one of the two equal rows";
}

// The lock on edit runs no trigger: editing an owner queues exactly one
// command per key, at the post, none on entering edit or on cancel.
TEST(FTableTest, LockingARowFiresNoUpdateTrigger)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS", "VCARDS");
    cards.open();
    ASSERT_TRUE(cards.locate("ID", 1));
    const QString queued = "select count(*) from EVOUT where EVENT = 136 and INFO = 1";
    cards.edit();
    EXPECT_EQ(f.count(queued), 0);
    cards.cancel();
    EXPECT_EQ(f.count(queued), 0);
    cards.edit();
    cards.fieldByName("NAME3")->setValue(QString::fromUtf8("Ильич"));
    cards.post();
    EXPECT_EQ(f.count(queued), 2);
    EXPECT_EQ(f.db.rows("select POBJECT from EVOUT where EVENT = 136 order by POBJECT"), (QStringList{"11", "12"}));
}

// Entering edit re-reads the row, so an editor starts from what another
// program committed; cancel shows the row as the database has it and
// releases the lock.
TEST(FTableTest, EditStartsFromTheDatabaseAndCancelReleasesTheLock)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS");
    cards.open();
    ASSERT_TRUE(cards.locate("ID", 2));
    f.db.run({QString::fromUtf8("update CARDS set NAME2 = 'Илья' where ID = 2")});
    EXPECT_EQ(cards.fieldByName("NAME2")->asString(), QString::fromUtf8("Иван"));
    cards.edit();
    EXPECT_EQ(cards.fieldByName("NAME2")->asString(), QString::fromUtf8("Илья"));
    EXPECT_THROW(f.db.run({"update CARDS set RES4 = 1 where ID = 2"}), EFBError); // locked
    cards.fieldByName("NAME2")->setValue("x");
    cards.cancel();
    EXPECT_EQ(cards.fieldByName("NAME2")->asString(), QString::fromUtf8("Илья"));
    EXPECT_NO_THROW(f.db.run({"update CARDS set RES4 = 1 where ID = 2"}));
}

// Sort, filter and master changes rebuild the select; a detail follows its
// master and new detail rows take the master's key.
TEST(FTableTest, SortFilterAndMasterRebuildTheSelect)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS");
    cards.open();
    cards.setIndexFieldNames("NAME1;NAME2;NAME3;ID");
    EXPECT_TRUE(cards.selectSQL().endsWith("order by \"NAME1\",\"NAME2\",\"NAME3\",\"ID\"\r\n"));
    cards.setFilter("ID > 0");
    EXPECT_FALSE(cards.selectSQL().contains("where"));
    cards.setFiltered(true);
    EXPECT_TRUE(cards.selectSQL().contains("\r\nwhere ID > 0\r\n"));
    EXPECT_EQ(idOf(cards), 1); // Иванов before Петров
    cards.next();
    EXPECT_EQ(idOf(cards), 2);
    cards.next();
    EXPECT_TRUE(cards.eof());

    TFTable &ckeys = f.table("CKEYS");
    ckeys.setIndexFieldNames("PCARD");
    ckeys.setMasterFields("ID");
    ckeys.setMasterSource(&cards);
    ckeys.open();
    EXPECT_TRUE(ckeys.selectSQL().contains("where \"PCARD\"=:\"M$S$T$_ID\""));
    QList<int> shown;
    const auto keysShown = [&] {
        shown.clear();
        for (ckeys.first(); !ckeys.eof(); ckeys.next())
            shown << idOf(ckeys, "PKEY");
        return shown;
    };
    cards.first();
    EXPECT_EQ(keysShown(), (QList<int>{11, 12}));
    cards.next();
    EXPECT_TRUE(keysShown().isEmpty());
    f.db.run({"insert into KEYS (ID, K, NAME) values (13, 1003, 'C')"});
    ckeys.insert();
    ckeys.fieldByName("PKEY")->setValue(13);
    EXPECT_EQ(idOf(ckeys, "PCARD"), 2);
    ckeys.post();
    EXPECT_EQ(keysShown(), (QList<int>{13}));
    cards.close(); // a closed master: no master condition
    EXPECT_FALSE(ckeys.selectSQL().contains("M$S$T$_"));
    EXPECT_EQ(keysShown(), (QList<int>{11, 12, 13}));
    EXPECT_THROW(cards.setMasterSource(&ckeys), EDataSetError); // "Circular datalinks are not allowed"
}

// Blob streams write at the post; an empty one stores null.
TEST(FTableTest, BlobStreamsAreWrittenAtThePost)
{
    TableFixture f;
    TFTable &cards = f.table("CARDS");
    cards.open();
    ASSERT_TRUE(cards.locate("ID", 1));
    const QByteArray photo(100000, '\x7f');
    cards.edit();
    {
        const auto stream = cards.createBlobStream(cards.fieldByName("PHOTO"), TFCustomDataSet::BlobMode::Write);
        stream->write(photo.left(60000));
        stream->write(photo.mid(60000));
        const auto text = cards.createBlobStream(cards.fieldByName("FIELDS"), TFCustomDataSet::BlobMode::Write);
        text->write(QString::fromUtf8("ключ=1").toUtf8());
    }
    EXPECT_TRUE(cards.isModified());
    cards.post();
    EXPECT_EQ(f.db.scalar("select octet_length(PHOTO) from CARDS where ID = 1").toInt(), photo.size());
    EXPECT_EQ(cards.fieldByName("FIELDS")->asString(), QString::fromUtf8("ключ=1"));
    const auto reader = cards.createBlobStream(cards.fieldByName("PHOTO"), TFCustomDataSet::BlobMode::Read);
    EXPECT_EQ(reader->readAll(), photo);
    const auto outside = cards.createBlobStream(cards.fieldByName("PHOTO"), TFCustomDataSet::BlobMode::Write);
    EXPECT_THROW(outside->write("x"), EDataSetError);

    cards.edit();
    cards.createBlobStream(cards.fieldByName("PHOTO"), TFCustomDataSet::BlobMode::Write)->setSize(0);
    cards.post();
    EXPECT_TRUE(f.db.scalar("select PHOTO from CARDS where ID = 1").isNull());
}

// Locate looks in the window first and asks the database only for a row
// outside it; case-insensitive Cyrillic "starting with" goes through
// PXW_CYRL, and the next match after the last one is none.
TEST(FTableTest, LocateInTheWindowThenOnTheServer)
{
    TableFixture f;
    QStringList inserts;
    for (int id = 3; id <= 400; ++id)
        inserts << QStringLiteral("insert into CARDS (ID, NAME1) values (%1, 'Row %1')").arg(id);
    inserts << QString::fromUtf8("update CARDS set NAME1 = 'Ёлкин' where ID = 150")
            << QString::fromUtf8("update CARDS set NAME1 = 'ёлкина' where ID = 350");
    f.db.run(inserts);
    TFTable &cards = f.table("CARDS");
    cards.setBufferChunks(100);
    cards.setOptions(TFCustomDataSet::opUseCyrCollate | TFCustomDataSet::opUseFirstStatement);
    cards.open();
    // Records this attachment has read from the database so far.
    const auto recordsRead = [&] {
        FBTransaction monitor(&f.db.db(), FBTransaction::readParams());
        FBStatement st(&f.db.db(), &monitor);
        st.setSQL("select R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS from MON$ATTACHMENTS A"
                  " join MON$RECORD_STATS R on R.MON$STAT_ID = A.MON$STAT_ID"
                  " where A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        st.execute();
        st.fetch();
        const qint64 count = st.asInt64(0);
        st.close();
        monitor.commit();
        return count;
    };
    cards.moveBy(60); // the window holds the first 61 rows
    recordsRead(); // the first question reads the catalogue
    const qint64 before = recordsRead();
    EXPECT_TRUE(cards.locate("ID", 30)); // inside the window: no statement
    EXPECT_EQ(idOf(cards), 30);
    EXPECT_EQ(recordsRead(), before);
    EXPECT_TRUE(cards.locate("ID", 300)); // beyond it: the database is asked
    EXPECT_EQ(idOf(cards), 300);
    EXPECT_GT(recordsRead(), before);

    using LO = TFCustomDataSet::LocateOptionExt;
    const QString prefix = QString::fromUtf8("ЁЛК");
    EXPECT_TRUE(cards.locateExt("NAME1", prefix, LO::leCaseInsensitive | LO::lePartialKey));
    EXPECT_EQ(idOf(cards), 150);
    EXPECT_TRUE(cards.locateNext("NAME1", prefix, LO::leCaseInsensitive | LO::lePartialKey));
    EXPECT_EQ(idOf(cards), 350);
    EXPECT_FALSE(cards.locateNext("NAME1", prefix, LO::leCaseInsensitive | LO::lePartialKey));
    EXPECT_EQ(idOf(cards), 350);
    EXPECT_TRUE(cards.locatePrior("NAME1", QString::fromUtf8("ЛКИН"), LO::leCaseInsensitive | LO::leContaining));
    EXPECT_EQ(idOf(cards), 150);
    EXPECT_EQ(cards.lookup("ID", 350, "NAME1").toString(), QString::fromUtf8("ёлкина"));
    EXPECT_EQ(idOf(cards), 150);
}

// A post the database refuses keeps the record in insert (or edit) with
// the write transaction rolled back; generators fill before the check of
// required fields, on the new record or at the post as defined; a
// server-side one is never asked.
TEST(FTableTest, GeneratorsAndAFailedPost)
{
    TableFixture f;
    TFTable &keys = f.table("KEYS");
    keys.addGenerator("ID", TGeneratorDef::gtOnNewRecord);
    keys.addGenerator("K", TGeneratorDef::gtServer).generatorName = "NO_SUCH_GENERATOR";
    keys.open();
    keys.fieldByName("ID")->setRequired(true);
    keys.fieldByName("K")->setRequired(true);
    keys.insert();
    const int id = idOf(keys);
    EXPECT_EQ(id, 13); // taken when the record was made
    EXPECT_FALSE(keys.fieldByName("K")->isRequired());
    keys.fieldByName("K")->setValue(1001); // the key of row 11
    EXPECT_THROW(keys.post(), EFBError);   // KEYS_KTYPES refuses it
    EXPECT_EQ(keys.state(), DataSetState::Insert);
    EXPECT_FALSE(keys.postTransaction()->inTransaction());
    keys.fieldByName("K")->setValue(1013);
    keys.post();
    EXPECT_EQ(f.db.rows("select ID, K from KEYS where ID = 13"), QStringList{"13|1013"});

    keys.edit();
    keys.fieldByName("K")->setValue(1001);
    EXPECT_THROW(keys.post(), EFBError);
    EXPECT_EQ(keys.state(), DataSetState::Edit);
    keys.cancel();
    EXPECT_EQ(keys.fieldByName("K")->asInteger(), 1013);
    EXPECT_FALSE(keys.postTransaction()->inTransaction());
}
