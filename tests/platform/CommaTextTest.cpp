#include "CommaText.h"

#include <gtest/gtest.h>

TEST(CommaText, QuotesWhatWouldSplitAndReadsItBack)
{
    const QStringList items{"0000001aИванов", "00000000заметка, с запятой", "say \"hi\"", "", "plain"};
    const QString text = ToCommaText(items);
    EXPECT_EQ(text, QStringLiteral("0000001aИванов,\"00000000заметка, с запятой\",\"say \"\"hi\"\"\",\"\",plain"));
    EXPECT_EQ(FromCommaText(text), items);
}

TEST(CommaText, BlanksOutsideQuotesSplitAsWell)
{
    EXPECT_EQ(FromCommaText(QStringLiteral("a b,c")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(FromCommaText(QStringLiteral("a,")), (QStringList{"a", ""}));
    EXPECT_TRUE(FromCommaText(QString()).isEmpty());
}
