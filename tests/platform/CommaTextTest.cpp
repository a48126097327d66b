/*
 * Checks that a list of texts survives being joined into one comma-separated line and split again.
 * The first test runs a table in both directions; the other two feed the reader alone, with forms
 * the writer does not choose, such as quoted empty items among others and bare blanks between
 * words.
 */
#include "CommaText.h"

#include <gtest/gtest.h>

// Each list as it is written and read back.
TEST(CommaText, QuotesOnlyWhatWouldSplitAndReadsItBack)
{
    struct Case { const char *name; QStringList items; QString text; };
    // A sole empty item is written as a pair of quotes because the empty text already stands for a
    // list without items. From two items on the comma itself shows them.
    const Case cases[] = {
        {"plain", {"0000001aИванов", "plain"}, "0000001aИванов,plain"},
        {"empty items stay bare", {"a", "", "b", ""}, "a,,b,"},
        {"leading empty item", {"", "a"}, ",a"},
        {"only empty items", {"", ""}, ","},
        {"a sole empty item", {""}, "\"\""},
        {"blank", {"Проход главный", "x"}, "\"Проход главный\",x"},
        {"comma", {"00000000заметка, с запятой"}, "\"00000000заметка, с запятой\""},
        {"quotes doubled", {"say \"hi\"", ""}, "\"say \"\"hi\"\"\","},
        {"control character", {"a\tb"}, "\"a\tb\""},
        {"no items", {}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToCommaText(c.items), c.text) << c.name;
        EXPECT_EQ(FromCommaText(c.text), c.items) << c.name;
    }
}

// Texts written before empty items went bare quoted them: they read the same.
TEST(CommaText, QuotedEmptyItemsOfOlderTextsReadAsEmpty)
{
    EXPECT_EQ(FromCommaText(QStringLiteral("a,\"\",b,\"\"")), (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(FromCommaText(QStringLiteral("\"\",\"\"")), (QStringList{"", ""}));
}

TEST(CommaText, BlanksOutsideQuotesSplitAsWell)
{
    EXPECT_EQ(FromCommaText(QStringLiteral("a b,c")), (QStringList{"a", "b", "c"}));
    // A comma at the end opens one more item, which is empty.
    EXPECT_EQ(FromCommaText(QStringLiteral("a,")), (QStringList{"a", ""}));
    EXPECT_TRUE(FromCommaText(QString()).isEmpty());
}
