/*
 * Pins down helpers that turn values into text and integers: list joining, durations with
 * tolerances, comment texts, state codes, paths and variants. The tests share no state and call
 * the helpers with literals. Expected type names come from GetCommentName(), so the comment tests
 * hold whatever those names say.
 */
#include "CommonValues.h"

#include "CommonNames.h"

#include <gtest/gtest.h>

TEST(CommonValues, ListItemsAreTrimmedAndKeptUniqueOnRequest)
{
    EXPECT_EQ(AddListItem(QString(), QStringLiteral(" a "), QStringLiteral(", "), false), QStringLiteral("a"));
    EXPECT_EQ(AddListItem(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(", "), false), QStringLiteral("a, b"));
    // An item that is blank after trimming adds neither text nor a separator.
    EXPECT_EQ(AddListItem(QStringLiteral("a, b"), QStringLiteral("  "), QStringLiteral(", "), false), QStringLiteral("a, b"));
    // With the flag on, "b" counts as present because it occurs inside "bc".
    EXPECT_EQ(AddListItem(QStringLiteral("a, bc"), QStringLiteral("b"), QStringLiteral(", "), true), QStringLiteral("a, bc"));
    EXPECT_EQ(AddListItem(QStringLiteral("a, bc"), QStringLiteral("b"), QStringLiteral(", "), false), QStringLiteral("a, bc, b"));
}

TEST(CommonValues, DurationsWithTheirTolerances)
{
    const QString both = QStringLiteral(" ± "), upper = QStringLiteral(" до "), lower = QStringLiteral(" от ");
    // Tolerances are shown as the limits they lead to: 10:00 less 2:00 is 8:00, and 10:00 plus
    // 3:00 is 13:00. A zero or empty tolerance drops its side, and the separator changes with it.
    EXPECT_EQ(FormatDurations("000:10:00", "000:02:00", "000:03:00", both, upper, lower),
              QStringLiteral("0:10:00 ± 0:08:00-0:13:00"));
    EXPECT_EQ(FormatDurations("000:10:00", "000:00:00", "000:03:00", both, upper, lower),
              QStringLiteral("0:10:00 до 0:13:00"));
    EXPECT_EQ(FormatDurations("000:10:00", "000:02:00", "", both, upper, lower),
              QStringLiteral("0:10:00 от 0:08:00"));
    EXPECT_EQ(FormatDurations("000:00:00", "000:02:00", "000:03:00", both, upper, lower), QString());
}

TEST(CommonValues, CommentTextUsesTheLow12BitsOfTheCommentType)
{
    // The value is 4096 + 70 = 4166. The helper writes the masked 70 back into the caller's
    // variable, which is why a variable is passed.
    int commentType = 0x1000 | 70;
    EXPECT_EQ(GetCommentText(100, commentType, QStringLiteral("0012AB")),
              GetCommentName(CommonAppMain, 70) + QStringLiteral(" 0012AB"));
    EXPECT_EQ(commentType, 70);
    int armed = 128;
    EXPECT_TRUE(GetCommentText(139, armed, QStringLiteral("x")).isEmpty());
    int plain = 70;
    // A null comment leaves the name alone, without a trailing space.
    EXPECT_EQ(GetCommentText(100, plain, QVariant()), GetCommentName(CommonAppMain, 70));
}

// A row without a comment shows an empty comment, not the name of comment
// type 0; a comment of its own stands alone or after the type's name.
TEST(CommonValues, AnEmptyCommentIsEmpty)
{
    struct Case { int commentType; QVariant comment; QString text; };
    const Case cases[] = {
        {0, QVariant(), QString()},
        {0, QStringLiteral(""), QString()},
        {0, QStringLiteral("по списку"), QStringLiteral("по списку")},
        {70, QStringLiteral(""), GetCommentName(CommonAppMain, 70)},
        {48, QStringLiteral("гость"), GetCommentName(CommonAppMain, 48) + QStringLiteral(" гость")},
    };
    for (const Case &c : cases) {
        // A copy, because the helper may change its argument and the case is const.
        int commentType = c.commentType;
        EXPECT_EQ(GetCommentText(100, commentType, c.comment), c.text) << c.commentType;
    }
}

TEST(CommonValues, StateCodesMatchWholeNumbersOnly)
{
    const QString rights = QStringLiteral(" 12/0/2 7/-10/2 ");
    EXPECT_TRUE(HasStateCode(rights, 12, 0, 2));
    EXPECT_TRUE(HasStateCode(rights, 7, -10, 2));
    // 2/0/2 is the tail of 12/0/2 and must not be taken for a code of its own.
    EXPECT_FALSE(HasStateCode(rights, 2, 0, 2));
    EXPECT_FALSE(HasStateCode(rights, 12, 0, 3));
}

TEST(CommonValues, PathsJoinTheirPartsOnce)
{
    EXPECT_EQ(MakePath(QStringLiteral("\\Software\\Gardix\\Cards"), QStringLiteral("FormMain"), QString(), true, 7),
              QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\7"));
    // A separator already at the end is not doubled, an empty part adds none, and the number 7 is
    // left out when the flag is false.
    EXPECT_EQ(MakePath(QStringLiteral("/tmp/"), QString(), QStringLiteral("db.log"), false, 7),
              QStringLiteral("/tmp/db.log"));
}

TEST(CommonValues, OrdinalValues)
{
    EXPECT_EQ(VarToInt(QVariant(true)), 1);
    EXPECT_EQ(VarToInt(QVariant(QStringLiteral(" 42 "))), 42);
    EXPECT_EQ(VarToIntDef(QVariant(), 5), 5);
    EXPECT_EQ(VarToIntDef(QVariant(QStringLiteral("x")), 5), 5);
}
