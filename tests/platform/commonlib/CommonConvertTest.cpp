/*
 * Checks the conversions between stored values and the texts people read or SQL takes: addresses,
 * hexadecimal and loosely written numbers, flags, Russian word endings, lengths and literals. Each
 * test calls the free functions directly with fixed inputs and shares nothing with the others.
 */
#include "CommonConvert.h"

#include <QDateTime>

#include <gtest/gtest.h>

TEST(CommonConvert, FactoryAddressOfTheControllerShowsAsDottedText)
{
    // CONTROLS.PAR6's default.
    EXPECT_EQ(IntToIP4(335653056), QStringLiteral("192.168.1.20"));
    // The first part of the address sits in the lowest byte: 335653056 is 0x1401A8C0, read from
    // the low end as C0, A8, 01, 14, which is 192, 168, 1, 20.
    EXPECT_EQ(IP4ToInt(QStringLiteral("192.168.1.20")), 335653056);
    // With a last part of 254 the top bit is set and the int is negative; the sign must not
    // disturb the text or the way back.
    EXPECT_EQ(IP4ToInt(IntToIP4(int(0xFEFFFFFF))), int(0xFEFFFFFF));
    for (const char *bad : {"192.168.1", "256.1.1.1", "a.b.c.d", ""})
        EXPECT_EQ(IP4ToInt(QString::fromLatin1(bad)), 0) << bad;
}

TEST(CommonConvert, HexadecimalText)
{
    struct Case { const char *text; int value; };
    // The 7 is the fallback passed in below, so it marks the texts refused. Eight digits fill all
    // 32 bits and FFFFFFFF wraps to -1; a ninth digit is too many.
    const Case cases[] = {
        {"1F", 31}, {"0a", 10}, {"$FF", 255}, {"0x10", 16}, {"FFFFFFFF", -1}, {"", 7},
        {"G1", 7}, {"123456789", 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToIntDef(QString::fromLatin1(c.text), 7), c.value) << c.text;
    EXPECT_EQ(HexToInt(QStringLiteral("zz")), 0);
}

TEST(CommonConvert, LenientNumbersAndFlags)
{
    EXPECT_EQ(StrToIntEx(QStringLiteral("Ev123.db")), 123);
    EXPECT_EQ(StrToIntEx(QStringLiteral("150%")), 150);
    EXPECT_EQ(StrToIntEx(QStringLiteral("-5")), -5);
    EXPECT_EQ(StrToIntEx(QStringLiteral("none")), 0);
    for (const char *yes : {"T", "y", "1", "True", "да"})
        EXPECT_TRUE(StrToBool(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"F", "0", "", "нет"})
        EXPECT_FALSE(StrToBool(QString::fromUtf8(no))) << no;
}

TEST(CommonConvert, WordsAgreeWithTheirCount)
{
    struct Case { int count; const char *word; };
    // 11 and 12 take the same ending as 5 although they end in 1 and 2, while 21 and 22 follow
    // their last digit again.
    const Case cases[] = {
        {1, "карта"}, {2, "карты"}, {4, "карты"}, {5, "карт"}, {11, "карт"}, {12, "карт"},
        {21, "карта"}, {22, "карты"}, {25, "карт"}, {0, "карт"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetNumberStrEx(c.count, QStringLiteral("карт"), QStringLiteral("а"), QStringLiteral("ы"), QString()),
                  QString::fromUtf8(c.word)) << c.count;
    EXPECT_EQ(GetNumberStrEx(3, QStringLiteral("тип"), QStringLiteral("ом"), QStringLiteral("ами"),
                             QStringLiteral("ами"), 2), QStringLiteral("типами"));
    // In this mode 21 takes the plural, where the default mode above treats 21 like 1.
    EXPECT_EQ(GetNumberStrEx(21, QStringLiteral("тип"), QStringLiteral("ом"), QStringLiteral("ами"),
                             QStringLiteral("ами"), 2), QStringLiteral("типами"));
    // Mode 1 puts the count in front of the word.
    EXPECT_EQ(GetNumberStrEx(5, QStringLiteral("карт"), QStringLiteral("а"), QStringLiteral("ы"), QString(), 1),
              QStringLiteral("5 карт"));
}

TEST(CommonConvert, MillimetresAndPixels)
{
    EXPECT_EQ(mmToPixel(25.4), 96);
    // Pixels turned to millimetres and back must not lose one to rounding.
    EXPECT_EQ(mmToPixel(PixelTomm(123)), 123);
}

TEST(CommonConvert, ByteSwaps)
{
    // The second argument is the number of bytes to reverse.
    EXPECT_EQ(SwapEx(0x1234, 2), 0x3412);
    EXPECT_EQ(SwapEx(0x12345678, 4), 0x78563412);
}

TEST(CommonConvert, SqlLiteralsCannotBreakOutOfTheirQuotes)
{
    EXPECT_EQ(GetVarText(QStringLiteral("O'Brien'; drop table X; --")),
              QStringLiteral("'O''Brien''; drop table X; --'"));
    EXPECT_EQ(GetVarText(42), QStringLiteral("42"));
    EXPECT_EQ(GetVarText(QVariant()), QStringLiteral("NULL"));
    EXPECT_EQ(GetVarText(QDateTime(QDate(2018, 3, 5), QTime(9, 7, 3, 45))),
              QStringLiteral("'2018-03-05 09:07:03.045'"));
    // With the last argument true the text is read as a day-first date and compared as a timestamp
    // at midnight.
    EXPECT_EQ(GetVarRecText(QStringLiteral("05.03.2018"), QStringLiteral(">="), true),
              QStringLiteral(">= '2018-03-05 00:00:00.000'"));
}
