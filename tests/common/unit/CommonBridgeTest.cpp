#include "CommonBridge.h"

#include "CommonLib.h"

#include <gtest/gtest.h>

// The configurator's wrappers ask the library with the program's number and
// put the comment type first, as their callers do.
TEST(CommonBridge, CommentsOfAnEventAreAskedCommentTypeFirst)
{
    struct Case { int commentType; int event; bool belongs; };
    const Case cases[] = {{45, 30, true}, {30, 45, false}, {49, 30, false}, {0, 100, true}};
    for (const Case &c : cases)
        EXPECT_EQ(IsCommentOfEventW(c.commentType, c.event), c.belongs) << c.commentType << " of " << c.event;
}

TEST(CommonBridge, CapacitiesAreTheLibrarysForTheProgram)
{
    for (int type : {0, 1, 2, 30}) {
        const int app = CommonLibID();
        EXPECT_EQ(GetN_READERW(type), GetN_READER(app, type)) << type;
        EXPECT_EQ(GetN_SHLEIFW(type), GetN_SHLEIF(app, type)) << type;
        EXPECT_EQ(int(GetN_TZSW(type)), qBound(0, GetN_TZS(app, type), 255)) << type;
    }
}
