// The data transfer into a database built from the schema: from a folder of
// Paradox tables written here, and from another database file.
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "DataPump.h"
#include "DemoSite.h"
#include "EmbeddedFirebird.h"
#include "ReaderFolder.h"
#include "TableReferences.h"
#include "StatusList.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>

#include <gtest/gtest.h>

namespace {

// Shared by the tables that carry an ID field, where it usually comes first. A long takes four
// bytes, and the damage cases count on that place: its type and size are the first pair of field
// bytes in the header.
const PxColumn id{"ID", pxfLong, 4};

// A selective transfer of the card owners' group alone.
TDataPumpOptions cardOwnersOnly()
{
    // Selective makes Items decide what is copied. The list is sized to pumpGroupCount and starts
    // all false, so a group added later stays off here until a test ticks it; callers such as the
    // hardware test switch on further entries by index.
    TDataPumpOptions options;
    options.Selective = true;
    options.Items = QList<bool>(pumpGroupCount, false);
    options.Items[int(TPumpGroup::CardOwners)] = true;
    return options;
}

class DataPump : public ::testing::Test
{
protected:
    // Declared first, so it is constructed before the database, the status list and the transfer,
    // and destroyed after them, because members are destroyed in reverse order.
    ProgramStateGuard programState;

    // Runs a transfer of the kind from the folder into the target.
    TDataPump &pump(TPumpKind kind, const TDataPumpOptions &options = {})
    {
        // The folder is given to the source here, so tables written into dir before Run are what
        // the transfer finds. A second call replaces both source and transfer, and a reference
        // returned earlier is no longer valid after it.
        source = std::make_unique<TFolderSource>(dir.path());
        transfer = std::make_unique<TDataPump>(db.db(), status, kind, *source, options);
        return *transfer;
    }
    // An SQL null or a value that is not a number comes out as 0, as QVariant::toInt gives it, so
    // a test that expects 0 should ask for a COUNT rather than for a column.
    int count(const QString &sql) { return db.scalar(sql).toInt(); }

    // The order of these members matters: the transfer is built on the database, the status list
    // and the source, so it stands last and is destroyed before them.
    QTemporaryDir dir;
    TemplateDatabase db;
    TStatusList status;
    std::unique_ptr<TFolderSource> source;
    std::unique_ptr<TDataPump> transfer;
};

TEST(ParadoxTable, ATableProtectedByAPasswordIsRead)
{
    QTemporaryDir dir;
    QList<QVariantList> rows;
    for (int i = 1; i <= 120; ++i)
        rows << QVariantList{i, QStringLiteral("Сотрудник %1").arg(i)};
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"), {id, {"NAME", pxfAlpha, 30}}, rows, "тайна");
    QFile file(dir.filePath(QStringLiteral("CARDS.db")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // This looks at the raw bytes of the file, because the reading below would succeed just as
    // well on a table written without encryption. It is what proves that the password was applied.
    EXPECT_FALSE(file.readAll().contains(QByteArray("\xd1\xee\xf2\xf0\xf3\xe4\xed\xe8\xea"))) << "the rows are stored encrypted";
    // Only the file name is passed, so the table has to be opened without the caller knowing the
    // password.
    TParadoxTable table(file.fileName());
    ASSERT_EQ(table.RecordCount(), 120);
    // Records count from 0 while the IDs count from 1, so record 119 is the row written with i =
    // 120. Checking the last row shows that decryption holds to the end of the data.
    EXPECT_EQ(table.Record(119).value(1).toString(), QStringLiteral("Сотрудник 120"));
}

// A damaged copy of a sound table: the bytes at an offset replaced (a
// negative offset counts from the first data block).
struct TDamage
{
    const char *what;
    // Zero already means the start of the file, so the negative side is shifted by one: -1 is the
    // first byte of the first data block and -3 is its third.
    int offset;
    // Empty means that nothing is replaced and the file is cut at the offset.
    QByteArray bytes;
};

class DamagedParadoxTable : public ::testing::TestWithParam<TDamage>
{
};

// Replaces the bytes at the damage's place in the table's file, or cuts the file there.
void Damage(const QString &path, const TDamage &damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the table to damage it");
    QByteArray content = file.readAll();
    // The header size is a little-endian word at bytes 2 and 3, so bytes 00 08 give 0x0800 = 2048.
    // The casts to quint8 keep a byte of 0x80 or more from becoming negative and filling the upper
    // bits. It is read before the damage is applied, so the position rests on the sound header.
    const int headerSize = quint8(content[2]) | quint8(content[3]) << 8;
    // With a header of 2048 bytes, offset -1 gives 2048 + 0 and offset -3 gives 2048 + 2 = 2050.
    const int at = damage.offset >= 0 ? damage.offset : headerSize + (-damage.offset - 1);
    // A replacement takes out as many bytes as it puts in, so the file keeps its length and the
    // bytes after it keep their places; only a cut changes the size.
    if (damage.bytes.isEmpty())
        content.truncate(at);
    else
        content.replace(at, damage.bytes.size(), damage.bytes);
    // Reading left the position at the end. Without emptying the file a shortened copy would keep
    // its old tail, and without the seek the new content would start behind a gap of the old
    // length.
    file.resize(0);
    file.seek(0);
    file.write(content);
}

TEST_P(DamagedParadoxTable, IsRefusedWithAClearError)
{
    QTemporaryDir dir;
    QList<QVariantList> rows;
    for (int i = 1; i <= 40; ++i)
        rows << QVariantList{i, QStringLiteral("Сотрудник %1").arg(i), QDate(1980, 1, 1).addDays(i)};
    // The columns and their order belong to the damage offsets used below: NAME is the second
    // field and BORN the third. A sound record is 4 + 30 + 4 = 38 bytes long, which the record
    // length in the header has to match.
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"), {id, {"NAME", pxfAlpha, 30}, {"BORN", pxfDate, 4}}, rows);
    const QString path = dir.filePath(QStringLiteral("CARDS.db"));
    const TDamage &damage = GetParam();
    Damage(path, damage);
    // Opening alone has to refuse the table; no record is asked for. An exception of another type
    // is not caught here and fails the test, and so does a message that does not name the file,
    // since the operator must learn which table is bad.
    try {
        TParadoxTable table(path);
        FAIL() << "opened with " << damage.what;
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("CARDS.db"))) << error.what();
    }
}

// Lengths are passed explicitly because a literal with a zero byte would otherwise end at it.
// Numbers are little-endian: a record length of 40 00 is 64 against the real 38. From 0x78 on,
// each field has a type byte and a size byte, so 0x78 + 3 is the size of NAME and 0x78 + 5 that of
// BORN. Moving a column in the test means moving these offsets.
INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedParadoxTable,
    ::testing::Values(TDamage{"a longer record", 0x00, QByteArray("\x40\x00", 2)},
                      TDamage{"a record of no bytes", 0x00, QByteArray("\x00\x00", 2)},
                      TDamage{"a header beyond the file", 0x02, QByteArray("\xff\xff", 2)},
                      TDamage{"a header shorter than its fields", 0x02, QByteArray("\x10\x00", 2)},
                      TDamage{"an index file's type", 0x04, QByteArray("\x07", 1)},
                      TDamage{"no block size", 0x05, QByteArray("\x00", 1)},
                      TDamage{"an absurd block size", 0x05, QByteArray("\xc8", 1)},
                      TDamage{"more records than blocks hold", 0x06, QByteArray("\xa0\x86\x01\x00", 4)},
                      TDamage{"more blocks than the file", 0x0c, QByteArray("\xf4\x01", 2)},
                      TDamage{"a first block beyond the last", 0x0e, QByteArray("\x09\x00", 2)},
                      TDamage{"no fields", 0x21, QByteArray("\x00\x00", 2)},
                      TDamage{"fields beyond the header", 0x21, QByteArray("\xc8\x00", 2)},
                      TDamage{"a longer text field", 0x78 + 3, QByteArray("\xff", 1)},
                      TDamage{"a date of two bytes", 0x78 + 5, QByteArray("\x02", 1)},
                      TDamage{"a block that follows itself", -1, QByteArray("\x01\x00", 2)},
                      TDamage{"a file cut inside its first block", -3, QByteArray()},
                      TDamage{"a file cut inside its header", 0x30, QByteArray()}),
    [](const ::testing::TestParamInfo<TDamage> &info) {
        // Test names may hold only letters, digits and underscores and must be unique within the
        // suite, so spaces become underscores and apostrophes go: "an index file's type" becomes
        // an_index_files_type.
        QString name = QString::fromLatin1(info.param.what);
        name.replace(' ', '_').remove('\'');
        return name.toStdString();
    });

TEST(ParadoxTable, ReadsTextDatesAndEmptyFieldsAsTheOlderEditionsWroteThem)
{
    QTemporaryDir dir;
    // The first row fills each column, with a negative number and a moment that has milliseconds.
    // The second leaves out whatever can be empty but stores false in OK, so that a stored false
    // and an empty field meet in one record.
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"),
                      {id, {"NAME", pxfAlpha, 30}, {"BORN", pxfDate, 4}, {"SEEN", pxfTimestamp, 8}, {"OK", pxfLogical, 1},
                       {"N", pxfShort, 2}},
                      {{1, QStringLiteral("Соколова Анна"), QDate(1975, 3, 12),
                        QDateTime(QDate(2026, 12, 1), QTime(8, 45, 30, 250)), true, -7},
                       {2, QVariant(), QVariant(), QVariant(), false, QVariant()}});
    TParadoxTable table(dir.filePath(QStringLiteral("CARDS.db")));
    ASSERT_EQ(table.RecordCount(), 2);
    // The column was written as OK and is asked for as ok: names are found regardless of case, and
    // the index counts from 0.
    EXPECT_EQ(table.FieldIndex(QStringLiteral("ok")), 4);
    const QVariantList first = table.Record(0);
    EXPECT_EQ(first[1].toString(), QStringLiteral("Соколова Анна"));
    EXPECT_EQ(first[2].toDate(), QDate(1975, 3, 12));
    EXPECT_EQ(first[3].toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 45, 30, 250)));
    EXPECT_TRUE(first[4].toBool());
    EXPECT_EQ(first[5].toInt(), -7);
    const QVariantList second = table.Record(1);
    // Field 0 is the ID and field 4 holds a stored false, so both are left out of the check for
    // nulls.
    for (int field : {1, 2, 3, 5})
        EXPECT_TRUE(second[field].isNull()) << "an empty field is null, field " << field;
    EXPECT_FALSE(second[4].toBool());
    // A missing file is reported by the same exception type as a damaged one, so a caller needs
    // only one handler.
    EXPECT_THROW(TParadoxTable(dir.filePath(QStringLiteral("NONE.db"))), std::runtime_error);
}

// A decimal (BCD) field takes 17 bytes whatever its header byte, which holds
// its decimal places: such a table is whole, not damaged.
TEST(ParadoxTable, ATableWithADecimalFieldOpens)
{
    QTemporaryDir dir;
    // NAME stands behind the decimal on purpose. Its text starts at byte 4 + 17 = 21 of the
    // record, so it reads correctly only if the decimal field is counted with its full 17 bytes.
    // The decimal itself is left empty and its value is not examined.
    WriteParadoxTable(dir.path(), QStringLiteral("PRICES"), {id, {"PRICE", pxfBCD, 17}, {"NAME", pxfAlpha, 10}},
                      {{1, QVariant(), QStringLiteral("Пропуск")}});
    TParadoxTable table(dir.filePath(QStringLiteral("PRICES.db")));
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.Record(0)[2].toString(), QStringLiteral("Пропуск"));
}

TEST_F(DataPump, CopiesEveryRowAfterWhatItRefersToAndRepairsABrokenReference)
{
    WriteParadoxTable(dir.path(), QStringLiteral("CGROUPS"), {id, {"NAME", pxfAlpha, 30}},
                      {{5, QStringLiteral("Охрана")}});
    // Card 11 names a group that is copied from the same folder, while card 12 names group 99,
    // which neither side has. The second row must be repaired rather than dropped.
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"),
                      {id, {"NAME1", pxfAlpha, 30}, {"PGROUP", pxfLong, 4}},
                      {{11, QStringLiteral("Орлов"), 5}, {12, QStringLiteral("Зуев"), 99}});
    TDataPump &transfer = pump(TPumpKind::LorvantLite);
    transfer.Run();
    const QStringList handled = transfer.HandledTables();
    // A row can only be stored once the row it refers to exists, so the groups have to come first.
    // indexOf gives -1 for a table that was not handled; the count below rules that out for
    // CGROUPS.
    EXPECT_LT(handled.indexOf("CGROUPS"), handled.indexOf("CARDS"));
    EXPECT_EQ(handled.count("CGROUPS"), 1) << "a table reached twice is copied once";
    // ID > 10 keeps the check to the rows written here. COALESCE turns a null group into -1, so
    // that a reference set to null could not pass for the expected default of 0.
    EXPECT_EQ(db.rows("SELECT ID, NAME1, COALESCE(PGROUP, -1) FROM CARDS WHERE ID > 10 ORDER BY ID"),
              (QStringList{"11|Орлов|5", "12|Зуев|0"}))
        << "the group that does not exist takes the column's default";
    // The repaired row counts as transferred, hence 2 of 2, and the run still ends with OK:
    // mending a reference is not a failure.
    EXPECT_TRUE(status.Lines().contains("Перенесено записей - 2 из 2...OK"));
    EXPECT_EQ(status.Lines().last(), "OK");
}

TEST_F(DataPump, JournalRowsOfOneMomentAreStoredAMillisecondApart)
{
    const QList<PxColumn> columns = {{"D", pxfLong, 4}, {"T", pxfLong, 4}, {"EVENT", pxfShort, 2}};
    const int day = 740000;
    // D is the day number and T the milliseconds within it. The three rows share both, so they
    // move to 5000, 5001 and 5002 in the order of the source, which the EVENT values 1, 2, 3 make
    // visible.
    WriteParadoxTable(dir.path(), QStringLiteral("EVENTS"), columns, {{day, 5000, 1}, {day, 5000, 2}, {day, 5000, 3}});
    TDataPumpOptions options;
    options.Journal = true;
    options.Selective = true; // no group: the journal alone
    // The day number is turned into a date by the program's own conversion, so that the limits
    // fall on the day of the rows. One date serves as both first and last, which relies on the
    // range including its ends.
    options.FirstDay = options.LastDay = GetDateTime(day, 0).date();
    pump(TPumpKind::LorvantLite, options).Run();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT T, EVENT FROM EVENTS WHERE D = %1 ORDER BY T").arg(day)),
              (QStringList{"5000|1", "5001|2", "5002|3"}));
}

TEST_F(DataPump, SelectiveRunTakesOnlyTheTickedGroupsAndEscStopsAfterTheCurrentRow)
{
    // POSTS belongs to the card owners' group and KEYS does not, so one folder serves both halves
    // of the test: the table left out and the table interrupted.
    WriteParadoxTable(dir.path(), QStringLiteral("POSTS"), {id, {"NAME", pxfAlpha, 30}},
                      {{21, "a"}, {22, "b"}, {23, "c"}, {24, "d"}});
    WriteParadoxTable(dir.path(), QStringLiteral("KEYS"), {id, {"K", pxfLong, 4}, {"NAME", pxfAlpha, 30}},
                      {{31, 777, "key"}});
    TDataPumpOptions options = cardOwnersOnly();
    TDataPump &transfer = pump(TPumpKind::LorvantLite, options);
    int rowsSeen = 0;
    // The listener runs inside Run, on the transfer's own status messages. The && counts only
    // lines that announce a copy, and the comparison with 1 lets the state change once. Clearing
    // busyWait is the signal on which the transfer stops.
    status.SetListener([&] {
        // Esc as the copy of POSTS begins.
        if (status.Lines().last().startsWith(QStringLiteral("Идет перенос")) && ++rowsSeen == 1)
            ChangeProgramState({.busyWait = false});
    });
    transfer.Run();
    EXPECT_FALSE(transfer.HandledTables().contains("KEYS")) << "the cards group is not ticked";
    // A stop by the operator does not throw: Run returns and leaves isError set, so a caller has
    // to look at the flag as well as catch exceptions.
    EXPECT_TRUE(transfer.isError);
    // None of the four rows is left, so an interrupted table is not kept in part.
    EXPECT_EQ(count("SELECT COUNT(*) FROM POSTS WHERE ID > 20"), 0);
    EXPECT_NE(status.Lines().last(), "OK");
}

TEST_F(DataPump, OlderEditionsColumnsAreRenamedConvertedAndTurnedIntoExtraFields)
{
    // Type 6 has a new number in the target and type 3 keeps its own. Using both shows that the
    // conversion touches only the values it has a rule for: 6 becomes 12, 3 stays 3.
    WriteParadoxTable(dir.path(), QStringLiteral("CONTROLS"), {id, {"NAME", pxfAlpha, 20}, {"CTYPE", pxfShort, 2}},
                      {{41, "c6", 6}, {42, "c3", 3}});
    // Ad_Raion is left empty between two filled address parts, so that the joined address shows
    // whether an empty part leaves a stray separator.
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"),
                      {id, {"NAME1", pxfAlpha, 30}, {"Birth_Date", pxfDate, 4}, {"Ad_Region", pxfAlpha, 30},
                       {"Ad_Raion", pxfAlpha, 30}, {"Ad_City", pxfAlpha, 30}, {"Txt_Notes", pxfAlpha, 30}},
                      {{51, QStringLiteral("Белов"), QDate(1980, 5, 17), QStringLiteral("Тверская обл."), QVariant(),
                        QStringLiteral("Тверь"), QStringLiteral("гость")}});
    TDataPumpOptions options = cardOwnersOnly();
    // CONTROLS is in the hardware group, so the card owners' selection alone would leave it out.
    options.Items[int(TPumpGroup::Hardware)] = true;
    pump(TPumpKind::GardixParadox, options).Run();
    EXPECT_EQ(db.rows("SELECT ID, CTYPE FROM CONTROLS WHERE ID > 40 ORDER BY ID"), (QStringList{"41|12", "42|3"}));
    // The fields are created during the transfer and their ids are not fixed, so they are looked
    // up by name. A name that is missing gives 0, which the assertions below catch before the ids
    // go into the expected text.
    const int birth = db.scalar(QStringLiteral("SELECT ID FROM FIELDS WHERE NAME = 'Даты|Рождения' AND FTYPE = 2")).toInt();
    const int address = db.scalar(QStringLiteral("SELECT ID FROM FIELDS WHERE NAME = 'Адрес|Проживания'")).toInt();
    ASSERT_GT(birth, 0);
    ASSERT_GT(address, 0);
    const QString fields = db.scalar("SELECT CAST(FIELDS AS VARCHAR(1000)) FROM CARDS WHERE ID = 51").toString();
    // In the order of the old columns: the address parts joined into one entry, then the birth date, the notes.
    EXPECT_EQ(fields, QStringLiteral("\"%1%2\",%3%4,00000000гость")
                          .arg(address, 8, 16, QLatin1Char('0'))
                          .arg("Тверская обл., Тверь")
                          .arg(birth, 8, 16, QLatin1Char('0'))
                          .arg("17.05.1980"));
}

// The extra field that an owner's old column becomes is created in a
// database whose FIELDS rows were written with their ids; the value reaches
// the owner, or is named where it found no place.
struct ExtraFieldCase
{
    const char *name;
    int rowsWrittenWithIds; // FIELDS rows 1..n, the generator left at 0
    bool refusedByTheDatabase; // a new FIELDS row is refused
};

class ExtraFieldIntoWrittenIds : public ::testing::TestWithParam<ExtraFieldCase>
{
protected:
    ProgramStateGuard programState;
    QTemporaryDir dir;
    TemplateDatabase db;
    TStatusList status;
};

TEST_P(ExtraFieldIntoWrittenIds, ReachesTheOwnerOrIsNamed)
{
    QStringList rows;
    // This loop variable hides the column named id from the top of the file; after the loop, id
    // means the column again. QString::arg replaces each %1 in the text, so 3 gives a row with ID
    // 3, N 3 and the name 'Поле 3'. A count of 0 adds nothing.
    for (int id = 1; id <= GetParam().rowsWrittenWithIds; ++id)
        rows << QStringLiteral("INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (%1, %1, 'Поле %1', 0)").arg(id);
    // The trigger is added after the rows, since it would refuse them too. It raises an error
    // before each insert into FIELDS, so the transfer cannot create the field that the owner's
    // value needs.
    if (GetParam().refusedByTheDatabase)
        rows << QStringLiteral("CREATE EXCEPTION NO_NEW_FIELDS 'no new fields'")
             << QStringLiteral("CREATE TRIGGER REFUSE_FIELDS FOR FIELDS BEFORE INSERT AS BEGIN EXCEPTION NO_NEW_FIELDS; END");
    db.run(rows);
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"), {id, {"NAME1", pxfAlpha, 30}, {"Pas_Ser", pxfAlpha, 10}},
                      {{61, QStringLiteral("Котов"), QStringLiteral("45 06")}});
    TDataPumpOptions options = cardOwnersOnly();
    TFolderSource source(dir.path());
    TDataPump transfer(db.db(), status, TPumpKind::GardixParadox, source, options);
    if (!GetParam().refusedByTheDatabase) {
        transfer.Run();
        const int series = db.scalar(QStringLiteral("SELECT ID FROM FIELDS WHERE NAME = 'Документ|Серия'")).toInt();
        // With ids 1 to 5 written directly and the generator at 0, its next number would be 1,
        // which is taken. An id above 5 shows that the new field got a free number; with no rows
        // written, the check means only that the field exists.
        ASSERT_GT(series, GetParam().rowsWrittenWithIds);
        EXPECT_EQ(db.scalar("SELECT CAST(FIELDS AS VARCHAR(1000)) FROM CARDS WHERE ID = 61").toString(),
                  QStringLiteral("\"%1%2\"").arg(series, 8, 16, QLatin1Char('0')).arg("45 06"));
        return;
    }
    // The transfer goes on past the value it could not place and fails at its end. The message
    // names the value, the field and the record by its position in the source, 1, not by its ID of
    // 61.
    try {
        transfer.Run();
        FAIL() << "a value without its place ends the transfer as failed";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("«45 06» поля «Документ|Серия» (запись 1)")))
            << error.what();
    }
    EXPECT_FALSE(status.Lines().filter(QStringLiteral("Запись 1: значение «45 06» поля «Документ|Серия» не перенесено")).isEmpty())
        << status.Lines().join('\n').toStdString();
    // The owner's row is in the database although Run threw, so a failed transfer does not mean
    // that nothing was stored.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM CARDS WHERE ID = 61").toInt(), 1) << "the owner is still transferred";
}

// The prefix is empty, so the tests are named by suite, test and case alone. The case names serve
// as they stand because they hold only letters.
INSTANTIATE_TEST_SUITE_P(, ExtraFieldIntoWrittenIds,
                         ::testing::Values(ExtraFieldCase{"GeneratorInStep", 0, false},
                                           ExtraFieldCase{"GeneratorBehindTheStoredIds", 5, false},
                                           ExtraFieldCase{"ANewFieldRefused", 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DataPump, AnOwnersExtraFieldReachesAFreshDemoDatabase)
{
    // The demo rows are in place before the transfer starts, so the new extra field has to find
    // its id among what the database already holds. The expected entry has the same form as in a
    // database without them.
    FillDemoSite(db.db());
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"), {id, {"NAME1", pxfAlpha, 30}, {"Pas_Ser", pxfAlpha, 10}},
                      {{61, QStringLiteral("Котов"), QStringLiteral("45 06")}});
    TDataPumpOptions options = cardOwnersOnly();
    pump(TPumpKind::GardixParadox, options).Run();
    const int series = db.scalar(QStringLiteral("SELECT ID FROM FIELDS WHERE NAME = 'Документ|Серия'")).toInt();
    ASSERT_GT(series, 0);
    EXPECT_EQ(db.scalar("SELECT CAST(FIELDS AS VARCHAR(1000)) FROM CARDS WHERE ID = 61").toString(),
              QStringLiteral("\"%1%2\"").arg(series, 8, 16, QLatin1Char('0')).arg("45 06"));
}

// "Очищать таблицы" over rows that other tables still name: the table is
// told as not emptied, its duplicates are skipped in our words, and the
// transfer ends as failed.
TEST_F(DataPump, ATableThatCannotBeEmptiedIsToldAndFailsTheTransfer)
{
    // Card 11 refers to group 5, so the database refuses to delete that group. The folder has no
    // CARDS table, so nothing in the transfer replaces this card.
    db.run({"INSERT INTO CGROUPS (ID, NAME) VALUES (5, 'Охрана')",
            "INSERT INTO CARDS (ID, NAME1, PGROUP) VALUES (11, 'Орлов', 5)"});
    // Group 5 collides with the row that could not be deleted and group 6 is new: one row must be
    // skipped and the other must still arrive.
    WriteParadoxTable(dir.path(), QStringLiteral("CGROUPS"), {id, {"NAME", pxfAlpha, 30}},
                      {{5, QStringLiteral("Охрана")}, {6, QStringLiteral("Гости")}});
    TDataPumpOptions options = cardOwnersOnly();
    options.ClearTables = true;
    TDataPump &transfer = pump(TPumpKind::LorvantLite, options);
    try {
        transfer.Run();
        FAIL() << "the transfer ended as if the table had been emptied";
    } catch (const std::runtime_error &error) {
        // The table is named in the message as the program shows it to the operator, so the
        // expected text takes the name from the same function instead of spelling it out.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("не очищены таблицы %1").arg(GetTableNameW(9))))
            << error.what();
    }
    const QString log = status.Lines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Очистка...не выполнена: на строки таблицы ссылаются строки других таблиц")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("пропущена: в текущей базе данных уже есть запись с таким ключом")))
        << log.toStdString();
    // Group 5 is the row that was there before and group 6 came from the folder: the failure to
    // empty the table did not stop its copy.
    EXPECT_EQ(db.rows("SELECT ID FROM CGROUPS WHERE ID > 0 ORDER BY ID"), (QStringList{"5", "6"}));
}

struct RuleCase
{
    const char *table;
    const char *column;
    QVariant source;
    QVariant expected;
};

TEST_F(DataPump, MappingRulesOfTheOlderEditions)
{
    // Codes with a rule change and the rest pass through: panel type 31 becomes 33 while 29 stays.
    // In RIGHTS only the middle number of each entry is converted, -20 to -102 and -70 to -110;
    // the outer numbers and the spaces around the entries remain. A null name becomes an empty
    // string.
    const RuleCase cases[] = {
        {"PANELS", "PTYPE", 31, 33},
        {"PANELS", "PTYPE", 29, 29},
        {"CONTROLS", "CTYPE", 7, 13},
        {"RTYPES", "RIGHTS", QStringLiteral(" 12/-20/2 13/-70/3 "), QStringLiteral(" 12/-102/2 13/-110/3 ")},
        {"APPS", "NAME", QVariant(), QString()},
    };
    // The transfer is built only to ask it for its rules. Run is not called, so the folder can
    // stay empty and the target is not filled.
    TDataPump &transfer = pump(TPumpKind::GardixSQL);
    for (const RuleCase &c : cases) {
        // Names and values are paired by position, so a one-column row is enough to try a single
        // rule.
        const TPumpRow row({QLatin1String(c.column)}, {c.source});
        EXPECT_EQ(transfer.MapRowFields(QLatin1String(c.table), row, 1).value(QLatin1String(c.column)), c.expected)
            << c.table << "." << c.column;
    }
    const TPumpRow panel({"PAR5"}, {1234});
    EXPECT_EQ(transfer.MapRowFields("PANELS", panel, 1).value("PAR4").toInt(), 1234) << "PAR4 comes from PAR5";
    // The result is compared as text because toInt would also give 0 for a missing value; "0"
    // shows that the default was really put in.
    const TPumpRow tooMany({"PAR5"}, {2000000});
    EXPECT_EQ(transfer.MapRowFields("PANELS", tooMany, 1).value("PAR4").toString(), "0")
        << "beyond the field's maximum of 1000000: the default";
}

// The portable reader's software writes a key as its eight touch-memory
// bytes, CRC first and family code last; KEYS keeps the key as Server keeps
// the keys a reader reads.
int storedKey(const char *text)
{
    // The text is parsed as unsigned, since a key that starts with F exceeds the signed 64-bit
    // range and would fail to parse. The program's own conversions then go from the raw number to
    // text and back to the stored number. The highest bit is set last, so the result is always
    // negative: 1 would become 0x80000001, which is -2147483647.
    const qint64 raw = qint64(QByteArray(text).toULongLong(nullptr, 16));
    return qint32(quint32(SetKeyText(GetKeyText(raw, -3, 0), 3, 0)) | 0x80000000u);
}

// Sixteen hexadecimal digits fill the 16-character Key columns exactly. The tests use the same
// text twice: as it stands for the name of a stored key, and through storedKey for its number.
const char *const operatorKey = "0000000000010101";
const char *const guardKey = "7700000000CCCC01";
const char *const secondGuardKey = "7700000000DDDD01";
// A reader's code is not stored as one key number but as two halves in its panel row: F1020304
// goes to PAR11 and A5060708 to PAR12.
const char *const readerCode = "F1020304A5060708";
const char *const pointKey = "5A0000012345AB01";

// Two operators (the second registers the readings) and two guards; the
// current database has its card types, as every program start leaves them.
void writeReaderUsers(const QString &folder, TemplateDatabase &db)
{
    db.run({QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Постоянный')")});
    const QList<PxColumn> users = {{"Name", pxfAlpha, 40}, {"Key", pxfAlpha, 16}, {"IsRegister", pxfLogical, 1},
                                   {"IsAdmin", pxfLogical, 1}, {"IsKRs", pxfLogical, 1}};
    // IsRegister separates operators from guards, and the two kinds alternate so that row numbers
    // cannot pass for ids: "Старший" is row 3 but user 2, and "Зуев" is row 4 but card owner 2.
    // The operators differ in IsAdmin and IsKRs, from which their rights follow.
    WriteParadoxTable(folder, QStringLiteral("Users"), users,
                      {{QStringLiteral("Оператор"), operatorKey, true, false, true},
                       {QStringLiteral("Петров Иван Сергеевич"), guardKey, false, false, false},
                       {QStringLiteral("Старший"), "C3000000000BBB01", true, true, false},
                       {QStringLiteral("Зуев"), secondGuardKey, false, false, false}});
}

TEST_F(DataPump, PortableReaderOperatorsBecomeUsersWithRightsAndGuardsCardOwnersWithTheirKeys)
{
    writeReaderUsers(dir.path(), db);
    TDataPumpOptions options;
    options.Selective = true;
    // The groups are ticked by position, one entry for each, so this list depends on the order and
    // number of the groups.
    options.Items = {true, true, false, false, false};
    pump(TPumpKind::Korvanel, options).Run();
    const QString rights = db.scalar("SELECT CAST(RIGHTS AS VARCHAR(4000)) FROM RTYPES WHERE ID = 1").toString();
    // Each entry is right/object/level with a space before it, and one more space closes the list.
    // The ids are looked up by name where the program offers a name, so a renumbering of those
    // rights would not break the test.
    const QString expected = QStringLiteral(" 5/0/3 %1/0/3 %2/0/2 %3/0/2 ")
                                 .arg(GetRightIDByName(4, "RIGHT_CONFIG"))
                                 .arg(GetRightIDByName(4, "RIGHT_HARD"))
                                 .arg(GetRightIDByName(4, "RIGHT_HARD_VIEW"));
    EXPECT_EQ(rights, expected);
    // Each operator gets a right type of his own with the same number as the user, so the rights
    // of one can change without touching the other's.
    EXPECT_EQ(db.rows("SELECT ID, NAME, PRIGHTTYPE FROM USERS WHERE ID > 0 ORDER BY ID"),
              (QStringList{"1|Оператор|1", "2|Старший|2"}));
    // The full name is split at its spaces into three columns. "Зуев" has a single part, so the
    // other two stay empty and the row ends in two separators.
    EXPECT_EQ(db.rows("SELECT NAME1, NAME2, NAME3 FROM CARDS WHERE ID > 0 ORDER BY ID"),
              (QStringList{"Петров|Иван|Сергеевич", "Зуев||"}));
    // Each guard keeps a key of his own, found again when a reader reads it.
    EXPECT_EQ(db.rows("SELECT C.PCARD, K.K, K.KTYPE, K.NAME FROM CKEYS C JOIN KEYS K ON K.ID = C.PKEY ORDER BY C.PCARD"),
              (QStringList{QStringLiteral("1|%1|3|%2").arg(storedKey(guardKey)).arg(guardKey),
                           QStringLiteral("2|%1|3|%2").arg(storedKey(secondGuardKey)).arg(secondGuardKey)}));
}

TEST_F(DataPump, PortableReaderRowsNeverPointAtRowsTheCurrentDatabaseAlreadyHeld)
{
    // The first operator's right type and the first guard meet rows of their numbers.
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME) VALUES (1, 'Администраторы')"),
            QStringLiteral("INSERT INTO CARDS (ID, NAME1) VALUES (1, 'Соколова')")});
    writeReaderUsers(dir.path(), db);
    pump(TPumpKind::Korvanel).Run();
    EXPECT_EQ(db.rows("SELECT NAME, PRIGHTTYPE FROM USERS WHERE ID > 0 ORDER BY ID"), QStringList{"Старший|2"})
        << "an operator never gets the rights of the current database's right type";
    EXPECT_EQ(db.rows("SELECT C.NAME1, K.NAME FROM CKEYS CK JOIN CARDS C ON C.ID = CK.PCARD JOIN KEYS K ON K.ID = CK.PKEY"),
              QStringList{QStringLiteral("Зуев|%1").arg(secondGuardKey)})
        << "a guard's key is never issued to the current database's person";
    // The key of the first guard is counted and explained in the log rather than dropped in
    // silence; 1 of 2 is its place among the guards' keys.
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Ошибка на записи 1 из 2 - пропущена: владелец ключа не перенесен")));
}

TEST_F(DataPump, PortableReaderPanelsKeysAndReadingsWithOneRegistrationEventPerMinute)
{
    writeReaderUsers(dir.path(), db);
    // IsKR tells readers from route points in this one table. The three readers try PAR2 empty, in
    // range and too large; the fourth row is a point with a number in its name.
    const QList<PxColumn> keys = {{"Name", pxfAlpha, 30}, {"Key", pxfAlpha, 16}, {"IsKR", pxfLogical, 1},
                                  {"IsPrBook", pxfLogical, 1}, {"PAR2", pxfShort, 2}};
    WriteParadoxTable(dir.path(), QStringLiteral("Keys"), keys,
                      {{QStringLiteral("Обходчик"), readerCode, true, false, QVariant()},
                       {QStringLiteral("Запасной"), "0000000100000200", true, false, 5},
                       {QStringLiteral("Старый"), "0000000100000300", true, false, 300},
                       {QStringLiteral("Точка 7"), pointKey, false, false, QVariant()}});
    WriteParadoxTable(dir.path(), QStringLiteral("Pathes"), {id, {"Name", pxfAlpha, 30}}, {{1, QStringLiteral("Обход")}});
    // The first row has a number of its own and a key whose name ends in 7. The second has neither
    // a number nor a point's key, so both its values must come from its place, 2.
    WriteParadoxTable(dir.path(), QStringLiteral("PPathes"), {{"PathID", pxfLong, 4}, id, {"Key", pxfAlpha, 16}},
                      {{1, 3, pointKey}, {1, QVariant(), readerCode}});
    const QDateTime touched(QDate(2026, 12, 1), QTime(8, 15));
    const QDateTime registered(QDate(2026, 12, 1), QTime(9, 0, 30));
    // The readings name their registration; the registration its reader, operator and guard.
    WriteParadoxTable(dir.path(), QStringLiteral("KRREvs"),
                      {{"Date", pxfTimestamp, 8}, {"DateReg", pxfTimestamp, 8}, {"Key", pxfAlpha, 16}},
                      {{touched, registered, pointKey}, {touched, registered, pointKey}});
    WriteParadoxTable(dir.path(), QStringLiteral("KREvents"),
                      {{"DateReg", pxfTimestamp, 8}, {"IDKR", pxfAlpha, 16}, {"KeyReg", pxfAlpha, 16},
                       {"KeyGuard", pxfAlpha, 16}},
                      {{registered, readerCode, "C3000000000BBB01", guardKey}});
    db.run({QStringLiteral("INSERT INTO COMPS (ID, NAME) VALUES (4, 'POST-4')")});
    TDataPumpOptions options;
    options.Journal = true;
    options.FirstDay = options.LastDay = touched.date();
    TDataPump &transfer = pump(TPumpKind::Korvanel, options);
    // This has to be set before Run, because the journal rows carry it in PCOMPUTER. The COMPS row
    // with the same number is inserted above so that the reference has a target.
    transfer.ComputerID = 4;
    transfer.Run();

    EXPECT_EQ(db.rows("SELECT NAME, CTYPE FROM CONTROLS WHERE ID > 0"),
              QStringList{GetContTypeNameW(7) + QStringLiteral("|7")})
        << "one portable-reader controller for all readers";
    // The interval between equal events may be 0 under a reader's base; beyond 255 it is the default.
    EXPECT_EQ(db.rows("SELECT NAME, PTYPE, ADDR, PAR2, PAR11, PAR12 FROM PANELS WHERE ID > 0 ORDER BY ID"),
              (QStringList{QStringLiteral("Обходчик|11|1|10|%1|%2").arg(qint32(0xF1020304)).arg(qint32(0xA5060708)),
                           "Запасной|11|1|5|1|512", "Старый|11|1|180|1|768"}));
    // The events refer to rows by id, and those ids are given out during the transfer, so they are
    // looked up before the expected journal rows are put together.
    const int reader = db.scalar("SELECT ID FROM PANELS WHERE NAME = 'Обходчик'").toInt();
    const int point = db.scalar(QStringLiteral("SELECT ID FROM KEYS WHERE K = %1").arg(storedKey(pointKey))).toInt();
    ASSERT_GT(point, 0);
    EXPECT_EQ(db.rows("SELECT USE, STOPCARD FROM KEYS WHERE NAME = 'Точка 7'"), QStringList{"4|F"});
    EXPECT_EQ(db.rows("SELECT N, PRINTNAME FROM OGOBJS ORDER BY N"), (QStringList{"2|2", "3|7"}))
        << "the number in the point's name, else the row's number";

    const int day = GetDayNumber(touched.date());
    // 8:15 is 29700000 ms into the day, so the readings are expected at 29700010 and 29700020. The
    // limit of t + 1000 is wide enough for both and far below the registration at 9:00.
    const int t = touched.time().msecsSinceStartOfDay();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT T, EVENT, POBJECT, PKEY, PUSER, PCOMPUTER, APPLICATION "
                                     "FROM EVENTS WHERE D = %1 AND T < %2 ORDER BY T")
                          .arg(day)
                          .arg(t + 1000)),
              (QStringList{QStringLiteral("%1|91|%2|%3|2|4|3").arg(t + 10).arg(reader).arg(point),
                           QStringLiteral("%1|91|%2|%3|2|4|3").arg(t + 20).arg(reader).arg(point)}))
        << "readings of one moment 10 ms apart, by the second operator of the list";
    const int guard = db.scalar(QStringLiteral("SELECT ID FROM KEYS WHERE K = %1").arg(storedKey(guardKey))).toInt();
    // The registration at 9:00:30 is stored at the full minute, 9 * 3600000 = 32400000, with the
    // seconds dropped. Both readings share it, yet it must appear once.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT T, COMMENTTYPE, POBJECT, PUSER, PKEY FROM EVENTS WHERE D = %1 AND T >= %2")
                          .arg(day)
                          .arg(t + 1000)),
              QStringList{QStringLiteral("%1|15|%2|2|%3").arg(9 * 3600000).arg(reader).arg(guard)})
        << "one registration event for the minute of the registration, with the guard's key";
}

// A stand-in for the reading program that misbehaves as a damaged table
// can make the real one misbehave.
struct TBadReader
{
    const char *what;
    const char *script;
    const char *reason;
};

class BadParadoxReader : public ::testing::TestWithParam<TBadReader>
{
};

TEST_P(BadParadoxReader, RefusesTheTableWithTheReasonInTime)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("reader"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script ignores its arguments, so the table that is named below need not exist; what is
    // tested is the handling of the program, not of a file.
    script.write(QByteArray("#!/bin/sh\n") + GetParam().script + '\n');
    // Closing writes out the buffered text before the program is started. The shell needs to read
    // the script and the system needs the execute right, hence both permissions.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    TParadoxReader reader;
    reader.program = program;
    // A short limit keeps the hanging case quick, and it is what the expected reason states: 300
    // ms is shown as 0.3 с.
    reader.silenceLimitMs = 300;
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        reader.Read(dir.filePath(QStringLiteral("CARDS.db")));
        FAIL() << GetParam().what << " gave rows";
    } catch (const TParadoxTableRefused &refused) {
        const QString reason = QString::fromUtf8(refused.what());
        EXPECT_TRUE(reason.contains(QStringLiteral("CARDS.db"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().reason))) << reason.toStdString();
    }
    // Ten seconds leave room for a slow machine and are still far below the 60 seconds for which
    // two of the programs would sleep.
    EXPECT_LT(elapsed.elapsed(), 10000) << "the reading never waits for the program's own end";
}

// exec puts sleep in place of the shell, so ending the started process ends the sleep too. The
// nonsense case keeps running after its output, so it must be refused for its data and not for its
// end. The last one sends an R and two zero bytes and exits normally in the middle of a message.
INSTANTIATE_TEST_SUITE_P(
    Programs, BadParadoxReader,
    ::testing::Values(TBadReader{"a reader that hangs", "exec sleep 60", "не прочитана за 0.3 с"},
                      TBadReader{"a reader that crashes", "kill -SEGV $$", "чтение прервано"},
                      TBadReader{"a reader that sends nonsense", "echo nonsense; exec sleep 60", "неверные данные"},
                      TBadReader{"a reader that stops half-way", "printf 'R\\000\\000'", "чтение прервано"}),
    [](const ::testing::TestParamInfo<TBadReader> &info) {
        return QString::fromLatin1(info.param.what).replace(' ', '_').remove('-').toStdString();
    });

TEST(ParadoxReader, TheOperatorsCancelEndsAHangingReadingWhileEventsAreProcessed)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("reader"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    TParadoxReader reader;
    reader.program = program;
    // Esc arrives as an event: it is seen only if the wait processes events.
    bool escape = false;
    // The timer fires only from an event loop, so a wait that blocked the thread would never see
    // the flag change and the reading would not be cancelled.
    QTimer::singleShot(200, [&escape] { escape = true; });
    reader.cancelled = [&escape] { return escape; };
    QElapsedTimer elapsed;
    elapsed.start();
    // A cancel has its own exception type, so a caller can tell the operator's wish from a table
    // that was refused.
    EXPECT_THROW(reader.Read(dir.filePath(QStringLiteral("CARDS.db"))), TParadoxReadCancelled);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

// A damaged copy of one of the portable reader's demo tables, the tables of
// the current database that it feeds, and those that get no row without it.
struct TDamagedDemoTable
{
    const char *table;
    TDamage damage;
    // These are the tables that the log and the final error name as not transferred. The order
    // counts, because the expected error lists them in it.
    QStringList targets;
    // This differs from targets where a table has more than one source. With Keys damaged, KEYS
    // still gets the guards' keys from Users, so its count may grow, while CONTROLS must stay as
    // it was though it is not named in the error.
    QStringList untouched;
};

class DamagedReaderTable : public ::testing::TestWithParam<TDamagedDemoTable>
{
protected:
    ProgramStateGuard programState;
};

TEST_P(DamagedReaderTable, IsLeftOutWithItsReasonWhileTheOtherTablesAreCopied)
{
    const TDamagedDemoTable &damaged = GetParam();
    QTemporaryDir dir;
    WriteReaderFolder(dir.path());
    Damage(dir.filePath(QString::fromLatin1(damaged.table) + ".db"), damaged.damage);
    TemplateDatabase db;
    const QStringList targets = {"RTYPES", "USERS", "CARDS", "CKEYS", "KEYS", "PANELS", "OGROUPS", "OGOBJS", "EVENTS"};
    QMap<QString, int> before;
    // The counts are taken before the transfer, as a new database may already hold rows; the test
    // looks for a change and not for empty tables.
    for (const QString &table : damaged.untouched)
        before[table] = db.scalar("SELECT COUNT(*) FROM " + table).toInt();
    TStatusList status;
    TFolderSource source(dir.path());
    TDataPumpOptions options;
    options.Journal = true;
    TDataPump transfer(db.db(), status, TPumpKind::Korvanel, source, options);
    const auto shown = [](const QString &table) { return GetTableName(5, TableNumberOf(table)); };
    try {
        transfer.Run();
        FAIL() << "a damaged " << damaged.table << " went unnoticed";
    } catch (const std::runtime_error &error) {
        // The whole error text is compared, so a table missing from the list, one too many or a
        // different order all fail the test.
        QStringList refused;
        for (const QString &table : damaged.targets)
            refused << shown(table);
        EXPECT_EQ(error.what(), QStringLiteral("Перенос данных не завершен: не перенесены таблицы %1 (причины выше).")
                                    .arg(refused.join(", "))
                                    .toStdString());
    }
    const QString file = QString::fromLatin1(damaged.table) + ".db";
    QStringList copied;
    // The nine tables fall into two sets. One that is fed by the damaged file needs a log line of
    // its own that gives the file as the reason; the others are collected for comparison with the
    // line of copied tables.
    for (const QString &table : targets) {
        if (!damaged.targets.contains(table)) {
            copied << shown(table);
            continue;
        }
        const QString prefix = QStringLiteral("Таблица %1 не перенесена: ").arg(shown(table));
        const auto line = std::find_if(status.Lines().cbegin(), status.Lines().cend(),
                                       [&](const QString &text) { return text.startsWith(prefix); });
        ASSERT_NE(line, status.Lines().cend()) << table.toStdString();
        EXPECT_TRUE(line->contains(file)) << line->toStdString();
    }
    const QString copiedLine = *std::find_if(status.Lines().cbegin(), status.Lines().cend(), [](const QString &text) {
        return text.startsWith(QStringLiteral("Перенесены таблицы: "));
    });
    // The heading with its space is 20 characters long and chopped(1) removes the closing full
    // stop, which leaves the names alone. Both lists are sorted because the order of copying is
    // not what is tested here.
    QStringList listed = copiedLine.mid(20).chopped(1).split(", ");
    listed.sort();
    copied.sort();
    EXPECT_EQ(listed.join(", ").toStdString(), copied.join(", ").toStdString());
    for (const QString &table : damaged.untouched)
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM " + table).toInt(), before[table])
            << table.toStdString() << " holds rows of a table that was refused";
    // The two tables are added up because either may be the refused one: with Keys damaged the
    // routes have to grow, with Pathes damaged the panels.
    EXPECT_GT(db.scalar("SELECT COUNT(*) FROM OGROUPS").toInt() + db.scalar("SELECT COUNT(*) FROM PANELS").toInt(),
              before["OGROUPS"] + before["PANELS"])
        << "the sound tables are copied";
}

// Users feeds the most tables, and the journal falls with it since events name their operator and
// guard. The readings and the registrations are separate files, but EVENTS needs both, so damage
// to either leaves it out. In KRREvs 0x78 + 1 is the size of the first field, a moment of 8 bytes
// cut down to 4.
INSTANTIATE_TEST_SUITE_P(
    DemoTables, DamagedReaderTable,
    ::testing::Values(
        TDamagedDemoTable{"Users", {"a longer record", 0x00, QByteArray("\x60\x00", 2)},
                          {"RTYPES", "USERS", "CARDS", "CKEYS", "EVENTS"},
                          {"RTYPES", "USERS", "CARDS", "CKEYS", "EVENTS"}},
        TDamagedDemoTable{"Keys", {"a block that follows itself", -1, QByteArray("\x01\x00", 2)},
                          {"KEYS", "PANELS"},
                          {"PANELS", "CONTROLS"}},
        TDamagedDemoTable{"Pathes", {"a file cut inside its first block", -3, QByteArray()}, {"OGROUPS"}, {"OGROUPS"}},
        TDamagedDemoTable{"PPathes", {"more records than blocks hold", 0x06, QByteArray("\xa0\x86\x01\x00", 4)}, {"OGOBJS"}, {"OGOBJS"}},
        TDamagedDemoTable{"KRREvs", {"a moment of four bytes", 0x78 + 1, QByteArray("\x04", 1)}, {"EVENTS"}, {"EVENTS"}},
        TDamagedDemoTable{"KREvents", {"an absurd block size", 0x05, QByteArray("\xc8", 1)}, {"EVENTS"}, {"EVENTS"}}),
    [](const ::testing::TestParamInfo<TDamagedDemoTable> &info) { return std::string(info.param.table); });

// With "Очищать таблицы" a table is emptied only once its source was read:
// a refused source leaves the target's own rows.
TEST(DamagedReaderTableCleared, KeepsTheTargetsRows)
{
    ProgramStateGuard programState;
    QTemporaryDir dir;
    WriteReaderFolder(dir.path());
    Damage(dir.filePath(QStringLiteral("Pathes.db")), {"a file cut inside its first block", -3, QByteArray()});
    TemplateDatabase db;
    // This row exists only in the target, so if the table were emptied before the refusal, nothing
    // could bring it back.
    db.run({QStringLiteral("INSERT INTO OGROUPS (ID, NAME) VALUES (77, 'Маршрут объекта')")});
    TStatusList status;
    TFolderSource source(dir.path());
    TDataPumpOptions options;
    options.ClearTables = true;
    TDataPump transfer(db.db(), status, TPumpKind::Korvanel, source, options);
    EXPECT_THROW(transfer.Run(), std::runtime_error);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OGROUPS WHERE ID = 77").toInt(), 1);
}

TEST(DataPumpSource, CurrentCredentialsStayOffOtherHosts)
{
    FBConnectParams current;
    current.path = QStringLiteral("dbhost:/data/site.gdb");
    current.user = QStringLiteral("SITEUSER");
    current.password = QStringLiteral("secret");
    // The password goes along when the source is on the current host, whatever the case of its
    // name, or when the path has no host. A colon after a slash belongs to a file name, so
    // /old/site:2.gdb counts as local. For a different host the password is withheld, but the path
    // is still filled in.
    EXPECT_EQ(SourceConnectParams("dbhost:/old/old.gdb", current).password, "secret");
    EXPECT_EQ(SourceConnectParams("DBHost:/old/old.gdb", current).password, "secret");
    EXPECT_EQ(SourceConnectParams("/old/old.gdb", current).password, "secret");
    EXPECT_EQ(SourceConnectParams("/old/site:2.gdb", current).password, "secret"); // a file of this machine
    const FBConnectParams other = SourceConnectParams("elsewhere:/old/old.gdb", current);
    EXPECT_NE(other.password, "secret");
    EXPECT_EQ(other.path, "elsewhere:/old/old.gdb");
}

TEST(DataPumpFile, CopiesAnotherDatabaseColumnByColumn)
{
    // The demo data goes into the source only, so the target can match its counts only through the
    // transfer. Options are left at their defaults, which are not selective.
    TemplateDatabase from;
    FillDemoSite(from.db());
    TemplateDatabase to;
    TStatusList status;
    TFileSource source(from.params());
    TDataPump transfer(to.db(), status, TPumpKind::Gardix3, source, {});
    transfer.Run();
    // The tables are a sample from different areas, and CKEYS needs both its card and its key to
    // be there. The counts include rows that both databases held from the start. The comparison
    // after the loop goes further and checks the owners' ids and names row by row.
    for (const char *table : {"CARDS", "KEYS", "CKEYS", "PANELS", "AZONES"})
        EXPECT_EQ(to.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(),
                  from.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt())
            << table;
    EXPECT_EQ(to.rows("SELECT ID, NAME1 FROM CARDS ORDER BY ID"), from.rows("SELECT ID, NAME1 FROM CARDS ORDER BY ID"));
}

} // namespace
