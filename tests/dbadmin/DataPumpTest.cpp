// The data transfer into a database built from the schema: from a folder of
// Paradox tables written here, and from another database file.
#include "AppState.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "DataPump.h"
#include "DemoSite.h"
#include "EmbeddedFirebird.h"
#include "ParadoxWriter.h"
#include "StatusList.h"
#include "TemplateDatabase.h"

#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

namespace {

const PxColumn id{"ID", pxfLong, 4};

class DataPump : public ::testing::Test
{
protected:
    // Runs a transfer of the kind from the folder into the target.
    TDataPump &pump(TPumpKind kind, const TDataPumpOptions &options = {})
    {
        source = std::make_unique<TFolderSource>(dir.path());
        transfer = std::make_unique<TDataPump>(db.db(), status, kind, *source, options);
        return *transfer;
    }
    int count(const QString &sql) { return db.scalar(sql).toInt(); }

    QTemporaryDir dir;
    TemplateDatabase db;
    TStatusList status;
    std::unique_ptr<TFolderSource> source;
    std::unique_ptr<TDataPump> transfer;
};

TEST(ParadoxTable, ReadsTextDatesAndEmptyFieldsAsTheOlderEditionsWroteThem)
{
    QTemporaryDir dir;
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"),
                      {id, {"NAME", pxfAlpha, 30}, {"BORN", pxfDate, 4}, {"SEEN", pxfTimestamp, 8}, {"OK", pxfLogical, 1},
                       {"N", pxfShort, 2}},
                      {{1, QStringLiteral("Соколова Анна"), QDate(1975, 3, 12),
                        QDateTime(QDate(2026, 12, 1), QTime(8, 45, 30, 250)), true, -7},
                       {2, QVariant(), QVariant(), QVariant(), false, QVariant()}});
    TParadoxTable table(dir.filePath(QStringLiteral("CARDS.db")));
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldIndex(QStringLiteral("ok")), 4);
    const QVariantList first = table.Record(0);
    EXPECT_EQ(first[1].toString(), QStringLiteral("Соколова Анна"));
    EXPECT_EQ(first[2].toDate(), QDate(1975, 3, 12));
    EXPECT_EQ(first[3].toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 45, 30, 250)));
    EXPECT_TRUE(first[4].toBool());
    EXPECT_EQ(first[5].toInt(), -7);
    const QVariantList second = table.Record(1);
    for (int field : {1, 2, 3, 5})
        EXPECT_TRUE(second[field].isNull()) << "an empty field is null, field " << field;
    EXPECT_FALSE(second[4].toBool());
    EXPECT_THROW(TParadoxTable(dir.filePath(QStringLiteral("NONE.db"))), std::runtime_error);
}

TEST_F(DataPump, CopiesEveryRowAfterWhatItRefersToAndRepairsABrokenReference)
{
    WriteParadoxTable(dir.path(), QStringLiteral("CGROUPS"), {id, {"NAME", pxfAlpha, 30}},
                      {{5, QStringLiteral("Охрана")}});
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"),
                      {id, {"NAME1", pxfAlpha, 30}, {"PGROUP", pxfLong, 4}},
                      {{11, QStringLiteral("Орлов"), 5}, {12, QStringLiteral("Зуев"), 99}});
    TDataPump &transfer = pump(TPumpKind::LorvantLite);
    transfer.Run();
    const QStringList handled = transfer.HandledTables();
    EXPECT_LT(handled.indexOf("CGROUPS"), handled.indexOf("CARDS"));
    EXPECT_EQ(handled.count("CGROUPS"), 1) << "a table reached twice is copied once";
    EXPECT_EQ(db.rows("SELECT ID, NAME1, COALESCE(PGROUP, -1) FROM CARDS WHERE ID > 10 ORDER BY ID"),
              (QStringList{"11|Орлов|5", "12|Зуев|0"}))
        << "the group that does not exist takes the column's default";
    EXPECT_TRUE(status.Lines().contains("Перенесено записей - 2 из 2...OK"));
    EXPECT_EQ(status.Lines().last(), "OK");
}

TEST_F(DataPump, JournalRowsOfOneMomentAreStoredAMillisecondApart)
{
    const QList<PxColumn> columns = {{"D", pxfLong, 4}, {"T", pxfLong, 4}, {"EVENT", pxfShort, 2}};
    const int day = 740000;
    WriteParadoxTable(dir.path(), QStringLiteral("EVENTS"), columns, {{day, 5000, 1}, {day, 5000, 2}, {day, 5000, 3}});
    TDataPumpOptions options;
    options.Journal = true;
    options.Selective = true; // no group: the journal alone
    options.FirstDay = options.LastDay = GetDateTime(day, 0).date();
    pump(TPumpKind::LorvantLite, options).Run();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT T, EVENT FROM EVENTS WHERE D = %1 ORDER BY T").arg(day)),
              (QStringList{"5000|1", "5001|2", "5002|3"}));
}

TEST_F(DataPump, SelectiveRunTakesOnlyTheTickedGroupsAndEscStopsAfterTheCurrentRow)
{
    WriteParadoxTable(dir.path(), QStringLiteral("POSTS"), {id, {"NAME", pxfAlpha, 30}},
                      {{21, "a"}, {22, "b"}, {23, "c"}, {24, "d"}});
    WriteParadoxTable(dir.path(), QStringLiteral("KEYS"), {id, {"K", pxfLong, 4}, {"NAME", pxfAlpha, 30}},
                      {{31, 777, "key"}});
    TDataPumpOptions options;
    options.Selective = true;
    options.Items = QList<bool>(pumpGroupCount, false);
    options.Items[int(TPumpGroup::CardOwners)] = true;
    TDataPump &transfer = pump(TPumpKind::LorvantLite, options);
    int rowsSeen = 0;
    status.SetListener([&] {
        // Esc as the copy of POSTS begins.
        if (status.Lines().last().startsWith(QStringLiteral("Идет перенос")) && ++rowsSeen == 1)
            BusyWait = false;
    });
    transfer.Run();
    EXPECT_FALSE(transfer.HandledTables().contains("KEYS")) << "the cards group is not ticked";
    EXPECT_TRUE(transfer.isError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM POSTS WHERE ID > 20"), 0);
    EXPECT_NE(status.Lines().last(), "OK");
}

TEST_F(DataPump, OlderEditionsColumnsAreRenamedConvertedAndTurnedIntoExtraFields)
{
    WriteParadoxTable(dir.path(), QStringLiteral("CONTROLS"), {id, {"NAME", pxfAlpha, 20}, {"CTYPE", pxfShort, 2}},
                      {{41, "c6", 6}, {42, "c3", 3}});
    WriteParadoxTable(dir.path(), QStringLiteral("CARDS"),
                      {id, {"NAME1", pxfAlpha, 30}, {"Birth_Date", pxfDate, 4}, {"Ad_Region", pxfAlpha, 30},
                       {"Ad_Raion", pxfAlpha, 30}, {"Ad_City", pxfAlpha, 30}, {"Txt_Notes", pxfAlpha, 30}},
                      {{51, QStringLiteral("Белов"), QDate(1980, 5, 17), QStringLiteral("Тверская обл."), QVariant(),
                        QStringLiteral("Тверь"), QStringLiteral("гость")}});
    TDataPumpOptions options;
    options.Selective = true;
    options.Items = QList<bool>(pumpGroupCount, false);
    options.Items[int(TPumpGroup::CardOwners)] = true;
    options.Items[int(TPumpGroup::Hardware)] = true;
    pump(TPumpKind::GardixParadox, options).Run();
    EXPECT_EQ(db.rows("SELECT ID, CTYPE FROM CONTROLS WHERE ID > 40 ORDER BY ID"), (QStringList{"41|12", "42|3"}));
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

struct RuleCase
{
    const char *table;
    const char *column;
    QVariant source;
    QVariant expected;
};

TEST_F(DataPump, MappingRulesOfTheOlderEditions)
{
    const RuleCase cases[] = {
        {"PANELS", "PTYPE", 31, 33},
        {"PANELS", "PTYPE", 29, 29},
        {"CONTROLS", "CTYPE", 7, 13},
        {"RTYPES", "RIGHTS", QStringLiteral(" 12/-20/2 13/-70/3 "), QStringLiteral(" 12/-102/2 13/-110/3 ")},
        {"APPS", "NAME", QVariant(), QString()},
    };
    TDataPump &transfer = pump(TPumpKind::GardixSQL);
    for (const RuleCase &c : cases) {
        const TPumpRow row({QLatin1String(c.column)}, {c.source});
        EXPECT_EQ(transfer.MapRowFields(QLatin1String(c.table), row, 1).value(QLatin1String(c.column)), c.expected)
            << c.table << "." << c.column;
    }
    const TPumpRow panel({"PAR5"}, {1234});
    EXPECT_EQ(transfer.MapRowFields("PANELS", panel, 1).value("PAR4").toInt(), 1234) << "PAR4 comes from PAR5";
}

TEST_F(DataPump, PortableReaderOperatorsBecomeUsersWithRightsAndGuardsCardOwners)
{
    const QList<PxColumn> users = {{"Name", pxfAlpha, 40}, {"Key", pxfAlpha, 16}, {"IsRegister", pxfLogical, 1},
                                   {"IsAdmin", pxfLogical, 1}, {"IsKRs", pxfLogical, 1}};
    WriteParadoxTable(dir.path(), QStringLiteral("Users"), users,
                      {{QStringLiteral("Оператор"), "0000000000000001", true, false, true},
                       {QStringLiteral("Петров Иван Сергеевич"), "00000000000000A2", false, false, false}});
    TDataPumpOptions options;
    options.Selective = true;
    options.Items = {true, true, false, false, false};
    pump(TPumpKind::Korvanel, options).Run();
    const QString rights = db.scalar("SELECT CAST(RIGHTS AS VARCHAR(4000)) FROM RTYPES WHERE ID = 1").toString();
    const QString expected = QStringLiteral(" 5/0/3 %1/0/3 %2/0/2 %3/0/2 ")
                                 .arg(GetRightIDByName(4, "RIGHT_CONFIG"))
                                 .arg(GetRightIDByName(4, "RIGHT_HARD"))
                                 .arg(GetRightIDByName(4, "RIGHT_HARD_VIEW"));
    EXPECT_EQ(rights, expected);
    EXPECT_EQ(db.rows("SELECT NAME1, NAME2, NAME3 FROM CARDS WHERE ID = 1"), QStringList{"Петров|Иван|Сергеевич"});
}

TEST(DataPumpSource, CurrentCredentialsStayOffOtherHosts)
{
    FBConnectParams current;
    current.path = QStringLiteral("dbhost:/data/site.gdb");
    current.user = QStringLiteral("SITEUSER");
    current.password = QStringLiteral("secret");
    EXPECT_EQ(SourceConnectParams("dbhost:/old/old.gdb", current).password, "secret");
    EXPECT_EQ(SourceConnectParams("/old/old.gdb", current).password, "secret");
    const FBConnectParams other = SourceConnectParams("elsewhere:/old/old.gdb", current);
    EXPECT_NE(other.password, "secret");
    EXPECT_EQ(other.path, "elsewhere:/old/old.gdb");
}

TEST(DataPumpFile, CopiesAnotherDatabaseColumnByColumn)
{
    TemplateDatabase from;
    FillDemoSite(from.db());
    TemplateDatabase to;
    TStatusList status;
    TFileSource source(from.params());
    TDataPump transfer(to.db(), status, TPumpKind::Gardix3, source, {});
    transfer.Run();
    for (const char *table : {"CARDS", "KEYS", "CKEYS", "PANELS", "AZONES"})
        EXPECT_EQ(to.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(),
                  from.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt())
            << table;
    EXPECT_EQ(to.rows("SELECT ID, NAME1 FROM CARDS ORDER BY ID"), from.rows("SELECT ID, NAME1 FROM CARDS ORDER BY ID"));
}

} // namespace
