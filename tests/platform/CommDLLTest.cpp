// What the shared libraries take in place of a program's start-up unit: the
// text pool (a text handed to the host stays valid for ten further
// conversions) and person names.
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

TEST(CommDLLTest, PersonNamesInFullOrWithInitials)
{
    struct Case { const char *surname, *name, *patronymic; bool full; const char *expected; };
    const Case cases[] = {
        {"Иванов", "Пётр", "Сергеевич", false, "Иванов П. С."},
        {"Иванов", "Пётр", "Сергеевич", true, "Иванов Пётр Сергеевич"},
        {"Иванов", "Иван", "Петрович", false, "Иванов И. П."},
        {"Иванов", "Иван", "Петрович", true, "Иванов Иван Петрович"},
        {"", "Пётр", "Сергеевич", false, "П. С."}, // no blank before the first part
        {"", "Пётр", "Сергеевич", true, "Пётр Сергеевич"},
        {"Иванов", "", "Сергеевич", false, "Иванов С."},
        {"Иванов", "Иван", "", false, "Иванов И."},
        {"Иванов", "", "", false, "Иванов"},
        {"", "", "", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatPersonName(QString::fromUtf8(c.surname), QString::fromUtf8(c.name),
                                   QString::fromUtf8(c.patronymic), c.full),
                  QString::fromUtf8(c.expected)) << c.expected;
}
