/*
 * Tests a list of recent ids, kept in descending order and limited to 100 entries, and the SQL
 * condition that asks for the ids missing between its neighbours.
 */
#include "RecentIDs.h"

#include <gtest/gtest.h>

TEST(RecentIDs, KeptDescendingWithoutDuplicates)
{
    QList<int> ids;
    EXPECT_TRUE(AddRecentID(ids, 5));
    EXPECT_TRUE(AddRecentID(ids, 9));
    EXPECT_TRUE(AddRecentID(ids, 7));
    EXPECT_FALSE(AddRecentID(ids, 7));
    EXPECT_EQ(ids, (QList<int>{9, 7, 5}));
}

TEST(RecentIDs, AFullListDropsItsSmallest)
{
    QList<int> ids;
    for (int id = 1; id <= 100; ++id)
        AddRecentID(ids, id);
    ASSERT_EQ(ids.size(), 100);
    // The list holds 1 to 100, so 500 pushes out 1 and leaves 2 as the last entry.
    EXPECT_TRUE(AddRecentID(ids, 500));
    EXPECT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.first(), 500);
    EXPECT_EQ(ids.last(), 2);
}

TEST(RecentIDs, MissingIdsBecomeACondition)
{
    EXPECT_EQ(BuildMissingIDsFilter({10, 7, 6}), QStringLiteral(" or ID in (8,9)"));
    EXPECT_EQ(BuildMissingIDsFilter({20, 18, 15, 14}), QStringLiteral(" or ID in (16,17,19)"));
    EXPECT_TRUE(BuildMissingIDsFilter({3, 2, 1}).isEmpty());
    // A gap as wide as the list has entries is not a late row but a jump.
    EXPECT_TRUE(BuildMissingIDsFilter({100, 3, 2}).isEmpty());
    EXPECT_TRUE(BuildMissingIDsFilter({}).isEmpty());
}
