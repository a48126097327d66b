// The merge of another site's database: identifiers moved into the object's
// range once, rows both databases hold taken over, the source only read.
#include "DataPumpMerge.h"
#include "DataPumpRun.h"
#include "DataPumpSource.h"
#include "StatusList.h"
#include "TableReferences.h"
#include "TemplateDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Prepares one database for being merged into another and compares the rows of both. SetUp gives
// them a firm and a key in common and the source some rows of its own; prepare() then rewrites the
// source in place, and the tests read rows back as texts with the columns joined by '|'. The
// source's foreign keys have to be made cascading before prepare(), which a member's initializer
// does. The last test runs the whole transfer instead, which works on a copy.
constexpr int objectNumber = 2;
// The object number fills the bits above the lower 24, so object 2 starts at 33554432 and the
// source's firm 4 becomes 33554436.
constexpr int offset = objectNumber << 24;

class Merge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current.run({"INSERT INTO FIRMS (ID, NAME) VALUES (7, 'Альфа')",
                     "INSERT INTO KEYS (ID, K, KTYPE, NAME, KUSES) VALUES (20, 5005, 3, 'Общий', ' 4 ')"});
        // Firm 3 and key 31 match rows of the current database under other identifiers; the rest
        // is new to it. In KUSES a negative entry names a card group, so -6 is the group inserted
        // here. Rows come after those they point at.
        source.run({"INSERT INTO FIRMS (ID, NAME) VALUES (3, 'Альфа')",
                    "INSERT INTO FIRMS (ID, NAME) VALUES (4, 'Бета')",
                    "INSERT INTO CGROUPS (ID, NAME) VALUES (6, 'Смена 2')",
                    "INSERT INTO CARDS (ID, N, NAME1, PFIRM) VALUES (10, 0, 'Орлов', 4)",
                    "INSERT INTO KEYS (ID, K, KTYPE, NAME, KUSES) VALUES (30, 7007, 3, 'Свой', ' 5 -6 ')",
                    "INSERT INTO KEYS (ID, K, KTYPE, NAME, KUSES) VALUES (31, 5005, 3, 'Общий', ' 8 ')",
                    "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PMAKET) VALUES (30, 10, NULL, NULL, NULL, NULL)"});
    }
    // A snapshot for comparing before and after. The letter in the first column keeps the tables
    // apart, and the sorting makes two snapshots of the same data equal.
    QStringList sourceState()
    {
        return source.rows("SELECT 'F', ID, NAME FROM FIRMS UNION ALL SELECT 'C', ID, PFIRM FROM CARDS "
                           "UNION ALL SELECT 'K', ID, KUSES FROM KEYS UNION ALL SELECT 'CK', PKEY, PCARD FROM CKEYS "
                           "UNION ALL SELECT 'G', ID, NAME FROM CGROUPS UNION ALL SELECT 'U', ID, NAME FROM USERS "
                           "ORDER BY 1, 2");
    }
    void prepare()
    {
        // Opened anew at each call, so a second preparation has to recognise the moved rows from
        // the database itself.
        TFileSource file(source.params());
        PrepareMerge(current.db(), file, status, objectNumber, false);
    }

    TemplateDatabase current;
    TemplateDatabase source;
    // The source as the transfer's own copy has it.
    bool cascaded = [this] {
        // Runs while the fixture is being built, before SetUp adds rows. It uses source, which
        // therefore has to be declared above it.
        TFileSource file(source.params());
        CascadeForeignKeys(file);
        return true;
    }();
    TStatusList status;
};

TEST_F(Merge, ShiftsTheSourceOnceAndTakesOverWhatTheCurrentDatabaseHolds)
{
    const QString users = source.rows("SELECT ID FROM USERS WHERE ID = 1").join(',');
    prepare();
    // Firm 3 takes the current identifier 7 because the names agree; firm 4 has no counterpart and
    // moves by the offset.
    EXPECT_EQ(source.rows("SELECT ID, NAME FROM FIRMS WHERE ID > 0 ORDER BY NAME"),
              (QStringList{"7|Альфа", QStringLiteral("%1|Бета").arg(4 + offset)}))
        << "a firm of the same name takes the current identifier, the other moves";
    EXPECT_EQ(source.rows("SELECT ID, PFIRM FROM CARDS WHERE ID > 0"), QStringList{QStringLiteral("%1|%2").arg(10 + offset).arg(4 + offset)})
        << "the person moves and still points at its firm";
    EXPECT_EQ(source.rows("SELECT PKEY, PCARD FROM CKEYS"), QStringList{QStringLiteral("%1|%2").arg(30 + offset).arg(10 + offset)});
    // Key 31 has number 5005 and type 3 like the current key 20, so it becomes 20. In the lists
    // the sign survives the move: -6 turns into -33554438, not into -6 plus the offset.
    EXPECT_EQ(source.rows("SELECT ID, KUSES FROM KEYS WHERE ID > 0 ORDER BY K"),
              (QStringList{QStringLiteral("20| %1 ").arg(8 + offset),
                           QStringLiteral("%1| %2 %3 ").arg(30 + offset).arg(5 + offset).arg(-(6 + offset))}))
        << "a key of the same number and type becomes the current key; uses and card groups move";
    // The source's list is appended whole, blanks included: ' 4 ' and ' 33554440 ' meet with two
    // blanks between them.
    EXPECT_EQ(current.rows("SELECT KUSES FROM KEYS WHERE ID = 20"), QStringList{QStringLiteral(" 4  %1 ").arg(8 + offset)})
        << "the current key keeps both lists of uses";
    EXPECT_EQ(source.rows("SELECT ID FROM USERS WHERE ID = 1").join(','), users) << "user 1 stays for the current one";

    const QStringList once = sourceState();
    prepare();
    // Identifiers already in the object's range must stay put, or a repeated preparation would
    // shift them by the offset twice.
    EXPECT_EQ(sourceState(), once) << "a second preparation moves nothing again";
}

TEST_F(Merge, DepartmentsAndIntervalsAreTakenOverByNameWithinTheirFirmAndTimeZone)
{
    current.run({"INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (9, 7, 'Касса')",
                 "INSERT INTO TZONES (ID, NAME) VALUES (3, 'Смены')",
                 "INSERT INTO TZINTS (ID, PTZONE, NAME) VALUES (11, 3, 'Утро')"});
    // Both departments bear the same name but belong to firms 3 and 4, so the name alone cannot
    // decide which one matches the current department 9.
    source.run({"INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (5, 3, 'Касса')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (6, 4, 'Касса')",
                "INSERT INTO TZONES (ID, NAME) VALUES (8, 'Смены')",
                "INSERT INTO TZINTS (ID, PTZONE, NAME) VALUES (12, 8, 'Утро')",
                "INSERT INTO TZINTS (ID, PTZONE, NAME) VALUES (13, 8, 'Вечер')"});
    prepare();
    // Firm 3 has to become 7 first; only then does its department match number 9, which belongs to
    // firm 7. Department 6 follows firm 4 into the object's range.
    EXPECT_EQ(source.rows("SELECT ID, PFIRM FROM DEPARTS WHERE ID > 0 ORDER BY ID"),
              (QStringList{"9|7", QStringLiteral("%1|%2").arg(6 + offset).arg(4 + offset)}))
        << "the department of the firm both hold is the current one; the other firm's moves";
    // Zone 8 becomes 3 by its name, so interval 12 is found as 11. Interval 13 has no counterpart
    // and moves, yet hangs on the current zone 3.
    EXPECT_EQ(source.rows("SELECT ID, PTZONE, NAME FROM TZINTS ORDER BY ID"),
              (QStringList{"11|3|Утро", QStringLiteral("%1|3|Вечер").arg(13 + offset)}));
}

// Every reference the source holds still names its row once the rows moved:
// an operator keeps his own right type, a panel its controller, a work
// graph its dates, a level its devices and time zones.
TEST_F(Merge, EveryReferenceOfTheSourceFollowsTheMovedRow)
{
    source.run({"INSERT INTO RTYPES (ID, NAME) VALUES (3, 'Охрана объекта 2')",
                "INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (4, 'Дежурный', 3)",
                "INSERT INTO CONTROLS (ID, NAME) VALUES (5, 'Линия 2')",
                "INSERT INTO PANELS (ID, NAME, PCONTROLLER) VALUES (5, 'Панель 2', 5)",
                "INSERT INTO PDEVICES (ID, NAME, PPANEL) VALUES (8, 'Дверь 2', 5)",
                "INSERT INTO WGRAPHS (ID, NAME) VALUES (6, 'Смены 2')",
                "INSERT INTO WGDATES (ID, PWGRAPH, DFROM) VALUES (6, 6, 1)",
                "INSERT INTO TZONES (ID, NAME) VALUES (9, 'Ночь 2')",
                "INSERT INTO ALEVELS (ID, NAME) VALUES (9, 'Склад 2')",
                "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (9, 8, 9)"});
    prepare();
    EXPECT_EQ(source.rows("SELECT PRIGHTTYPE FROM USERS WHERE NAME = 'Дежурный'"), QStringList{QString::number(3 + offset)});
    EXPECT_EQ(source.rows("SELECT PCONTROLLER FROM PANELS WHERE NAME = 'Панель 2'"), QStringList{QString::number(5 + offset)});
    EXPECT_EQ(source.rows("SELECT PWGRAPH FROM WGDATES"), QStringList{QString::number(6 + offset)});
    EXPECT_EQ(source.rows("SELECT PALEVEL, PDEVICE, PTIMEZONE FROM ALDEVS"),
              QStringList{QStringLiteral("%1|%2|%3").arg(9 + offset).arg(8 + offset).arg(9 + offset)});
    // Goes beyond the rows named above: for every known reference it looks for a value without a
    // row in its master table. Zero counts as no reference, and NULL drops out because its
    // comparison with 0 is not true.
    for (const TTableReference &reference : TableReferences())
        EXPECT_EQ(source.rows(QStringLiteral("SELECT %2 FROM %1 T WHERE %2<>0 AND NOT EXISTS (SELECT 1 FROM %3 M WHERE M.ID=T.%2)")
                                  .arg(reference.table, reference.column, reference.master)),
                  QStringList{})
            << "a reference left behind: " << reference.table.toStdString() << '.' << reference.column.toStdString();
}

TEST_F(Merge, ObjectZeroMovesNothingButStillTakesOverDuplicates)
{
    // prepare() has the object number built in, so the preparation is called directly here.
    TFileSource file(source.params());
    PrepareMerge(current.db(), file, status, 0, false);
    // The offset for object 0 is 0, so firm 4 keeps its number while firm 3 is still replaced by
    // 7.
    EXPECT_EQ(source.rows("SELECT ID, NAME FROM FIRMS WHERE ID > 0 ORDER BY NAME"), (QStringList{"7|Альфа", "4|Бета"}));
}

TEST_F(Merge, TransferRunsOnACopyAndLeavesTheSourceAsItWas)
{
    const QStringList before = sourceState();
    TDataPumpRequest request;
    request.kind = TPumpKind::Gardix3;
    request.sourcePath = source.path();
    request.options.Merge = true;
    request.options.ObjectNumber = objectNumber;
    EXPECT_FALSE(RunDataPumpOn(current.db(), status, request));
    EXPECT_EQ(sourceState(), before) << "the source database is only read";
    // Firm 7 stands once, not twice: the source's firm of that name was merged into it, and only
    // the other one arrived as a new row.
    EXPECT_EQ(current.rows("SELECT ID, NAME FROM FIRMS WHERE ID > 0 ORDER BY ID"),
              (QStringList{"7|Альфа", QStringLiteral("%1|Бета").arg(4 + offset)}));
    EXPECT_EQ(current.rows("SELECT ID, NAME1 FROM CARDS WHERE NAME1 = 'Орлов'"),
              QStringList{QStringLiteral("%1|Орлов").arg(10 + offset)});
    EXPECT_TRUE(status.Lines().join('\n').contains(QStringLiteral("Подключение к БД %1...OK").arg(source.path())));
    // The copy beside the source is gone after the transfer.
    const QDir folder = QFileInfo(source.path()).dir();
    EXPECT_EQ(folder.entryList({"restore-*"}, QDir::Files), QStringList{});
}

} // namespace
