// The libraries' text pool: a text handed to the host stays valid for ten
// further conversions.
#include "CommDLL.h"

#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(CommDLLTest, TheLastTenConversionsStayValidAndKeepTheirText)
{
    std::vector<const char *> texts;
    for (int i = 0; i < 11; ++i)
        texts.push_back(ToPAnsi(QStringLiteral("Панель %1").arg(i)));
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(std::string(texts[size_t(i)]), "\xCF\xE0\xED\xE5\xEB\xFC " + std::to_string(i)) << i;
}

TEST(CommDLLTest, AnEmptyTextIsOnlyItsTerminatingZero)
{
    const char *text = ToPAnsi(QString());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 0u);
}
