// Hardware codes to journal codes.
#include "CommonNames.h"
#include "HwCodes.h"

#include <gtest/gtest.h>

TEST(HwCodes, MapsCodesToJournalEvents)
{
    struct Case
    {
        // The inputs; event and comment below are what the same two variables must hold after the
        // call.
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
        // MapHwCode rewrites both arguments in place, so each case works on copies and the table
        // keeps the original code for the failure message.
        int code = c.code;
        int comment = c.commentType;
        EXPECT_EQ(MapHwCode(code, comment), c.result) << std::hex << c.code;
        EXPECT_EQ(code, c.event) << std::hex << c.code;
        EXPECT_EQ(comment, c.comment) << std::hex << c.code;
    }
}

TEST(HwCodes, RefusalsAreJournaledWithTheirReason)
{
    struct Case { int code; const char *reason; };
    const Case cases[] = {
        {0x5, "Нет доступа"},
        {0x8, "Ключ не зарегистрирован"},
        {0x9, "Вне временной зоны"},
        {0xA, "Антипассбэк"},
        {0xF0F, "Зона переполнена"},
        {0xF10, "Ключ не активен"},
        {0xF11, "Дверь не закрыта"},
    };
    for (const Case &c : cases) {
        int code = c.code;
        // Must start at 0: a comment type already set is kept, and the reason would then not come
        // from the code.
        int comment = 0;
        ASSERT_TRUE(MapHwCode(code, comment));
        EXPECT_EQ(code, 101) << std::hex << c.code;
        EXPECT_EQ(GetCommentName(CommonAppMain, comment), QString::fromUtf8(c.reason)) << std::hex << c.code;
    }
}
