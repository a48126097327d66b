// Reading new rows of a queue table: the gap rule catches rows that commit late.
#include "FBStatement.h"
#include "FBTransaction.h"
#include "NewRowsReader.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

#include <map>

// Feeds IDs to a TNewRowsReader and checks which skipped ones it still asks for. Two tests call
// Accept by hand and look at the text of GapClause. The last goes through Read against a database,
// where an open transaction holds one row back while a later row is already visible.
TEST(NewRowsReader, GapClauseListsOnlyNarrowGaps)
{
    TNewRowsReader reader(QStringLiteral("EVOUT"));
    reader.StartAt(10);
    EXPECT_EQ(reader.GapClause(), QString());
    for (int id : {11, 13, 16})
        EXPECT_TRUE(reader.Accept(id));
    EXPECT_FALSE(reader.Accept(13)) << "seen before";
    // Counting from 10, accepting 11, 13 and 16 skips 12, 14 and 15; the repeated 13 changes
    // nothing.
    EXPECT_EQ(reader.GapClause(), QStringLiteral(" or ID in (12,14,15)"));
    EXPECT_TRUE(reader.Accept(14));
    EXPECT_EQ(reader.GapClause(), QStringLiteral(" or ID in (12,15)"));
    EXPECT_TRUE(reader.Accept(1000));
    EXPECT_EQ(reader.Highest(), 1000);
    EXPECT_EQ(reader.GapClause(), QStringLiteral(" or ID in (12,15)")) << "a gap wider than the list is history";
}

TEST(NewRowsReader, WindowKeepsTheNewestHundred)
{
    TNewRowsReader reader(QStringLiteral("EVOUT"));
    for (int id = 1; id <= 150; ++id)
        reader.Accept(id * 2);
    // Gaps of one between the newest 100 IDs (102 .. 300, even), so 99 odd IDs.
    EXPECT_EQ(reader.GapClause().count(','), 98);
    // 101 is absent because its lower neighbour 100 has left the window, so the list starts at
    // 103.
    EXPECT_TRUE(reader.GapClause().startsWith(QStringLiteral(" or ID in (103,")));
}

TEST(NewRowsReader, RowCommittedLateInsideTheGapIsReadOnce)
{
    TemplateDatabase db;
    TNewRowsReader reader(QStringLiteral("EVOUT"));
    reader.StartAt(0);
    std::map<int, int> handled; // EVENT -> times
    const auto read = [&] {
        reader.Read(db.db(), [&](const FBStatement &row) { ++handled[row.asInt(QStringLiteral("EVENT"))]; });
    };
    db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (1, 0, 0, -1)")});
    read();

    // The row needs its own transaction, held open across the next read.
    FBTransaction late(&db.db());
    late.start();
    FBStatement insert(&db.db(), &late);
    insert.setSQL(QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (2, 0, 0, -1)"));
    insert.execute(); // takes the lower ID but stays uncommitted
    db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (3, 0, 0, -1)")});
    read();
    EXPECT_EQ(handled, (std::map<int, int>{{1, 1}, {3, 1}}));

    late.commit();
    read();
    // A reader that forgot the accepted row would raise the count of event 2 to 2 here.
    read();
    EXPECT_EQ(handled, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
}
