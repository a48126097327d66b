// Hardware codes to journal codes.
#include "HwCodes.h"

#include <gtest/gtest.h>

TEST(HwCodes, MapsCodesToJournalEvents)
{
    struct Case
    {
        int code, commentType;
        bool result;
        int event, comment;
    };
    const Case cases[] = {
        {0x0A7F, 0, true, 104, 132},
        {0x0A7F, 7, true, 104, 7},      // a comment type already set stays
        {0x1300, 0, true, 100, 75},     // the code listed twice: the first entry wins
        {0x3800, 0, true, 125, 105},
        {0x5400, 0, true, 125, 120},
        {0x0, 0, true, 100, 70},
        {0x1234, 0, true, 0, 0},        // unknown
        {-1, 0, false, -1, 0},          // untouched
    };
    for (const Case &c : cases) {
        int code = c.code;
        int comment = c.commentType;
        EXPECT_EQ(MapHwCode(code, comment), c.result) << std::hex << c.code;
        EXPECT_EQ(code, c.event) << std::hex << c.code;
        EXPECT_EQ(comment, c.comment) << std::hex << c.code;
    }
}
