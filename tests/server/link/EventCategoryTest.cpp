/*
 * Tables pin the category GetEventCategory returns: for some events the number alone decides, for
 * others the comment type has a say too. Every row is tried in all its combinations, and a failure
 * prints the event and the comment type.
 */
#include "EventCategory.h"

#include <gtest/gtest.h>

using gardix::link::GetEventCategory;

TEST(GetEventCategory, ByEventAlone)
{
    struct Row { std::vector<int> events; int category; };
    const Row rows[] = {
        {{16, 17, 19, 20, 28, 29, 114, 119, 122, 123, 124, 126, 130, 135, 137, 140}, 4},
        {{100, 109, 116, 120, 136}, 1},
        {{101, 110, 111, 117, 118}, 3},
        {{104, 105, 112, 121}, 2},
        {{0, 1, 18, 30, 89, 92, 99, 107, 113, 141, 500, -1}, 0},
    };
    // Comment types 50 and 97 do change the category of events 90 and 125 in the next test, so
    // trying them here shows that these events ignore the comment type.
    for (const Row &row : rows)
        for (int event : row.events)
            for (int commentType : {0, 50, 97, 133})
                EXPECT_EQ(GetEventCategory(event, commentType), row.category) << event << "/" << commentType;
}

TEST(GetEventCategory, ByEventAndCommentType)
{
    struct Row { std::vector<int> events; std::vector<int> commentTypes; int category; };
    // Values in a gap or just past a range are listed on purpose: with event 106, types 61 and 63
    // give 3, but 62 between them gives 1.
    const Row rows[] = {
        {{102, 103, 115}, {132, 135, 139}, 2},
        {{102, 103, 115}, {0, 131, 140}, 1},
        {{106, 108}, {60, 61, 63, 64}, 3},
        {{106, 108}, {0, 59, 62, 65}, 1},
        {{90, 91}, {50, 52}, 1},
        {{90, 91}, {53}, 2},
        {{90, 91}, {49, 51, 54, 55, 56}, 3},
        {{90, 91}, {0, 48, 57}, 4},
        {{125}, {95, 103, 112, 113, 114, 115, 116}, 1},
        {{125}, {96, 117, 118, 119, 120}, 2},
        {{125}, {97, 98, 100, 101, 102, 105, 230}, 3},
        {{125}, {0, 94, 99, 104, 106, 111, 121, 227, 229, 231}, 4},
    };
    for (const Row &row : rows)
        for (int event : row.events)
            for (int commentType : row.commentTypes)
                EXPECT_EQ(GetEventCategory(event, commentType), row.category) << event << "/" << commentType;
}
