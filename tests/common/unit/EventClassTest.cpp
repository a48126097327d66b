/*
 * Checks samples of the kind number that GetEventClass() gives for an event and a comment type;
 * one event can lead to several kinds, as 30 gives 6 with comment type 46 but 8 with 47.
 */
#include "EventClass.h"

#include <gtest/gtest.h>

TEST(EventClass, KindsByEventAndCommentType)
{
    struct Case { int event; int commentType; int kind; };
    const Case cases[] = {
        {1, 0, -6}, {9, 0, -6}, {16, 0, -4}, {16, 5, 0}, {100, 70, 5}, {30, 46, 6}, {30, 47, 8},
        {30, 48, 5}, {30, 1, -6}, {91, 0, -1}, {102, 0, -12}, {127, 0, -11}, {115, 0, -13},
        {117, 128, 8}, {117, 0, 6}, {122, 128, 8}, {122, 129, 6}, {139, 0, 5}, {126, 0, -5},
        {128, 0, 3}, {133, 0, 7}, {135, 122, -10}, {135, 139, -11}, {135, 140, 9}, {135, 156, 8},
        {135, 166, 16}, {135, 179, 22}, {135, 200, 23}, {42, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetEventClass(c.event, c.commentType), c.kind) << c.event << "/" << c.commentType;
}
