/*
 * Checks the conversion between QString and single-byte Windows-1251 text, both ways, and how
 * characters without a code there are reported.
 */
#include "Win1251.h"

#include <gtest/gtest.h>

TEST(Win1251, CyrillicRoundTripsThroughSingleBytes)
{
    const QString text = QStringLiteral("Журнал событий: Ёё №5 «тест»");
    bool ok = false;
    const QByteArray bytes = toWin1251(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC6); // Ж
    EXPECT_EQ(fromWin1251(bytes), text);
}

TEST(Win1251, CharactersOutsideTheCodePageAreReported)
{
    // Starts as the opposite of the expected result, so a call that leaves the flag alone fails.
    bool ok = true;
    EXPECT_EQ(toWin1251(QStringLiteral("a☃b"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(canEncodeWin1251(QStringLiteral("漢")));
    EXPECT_TRUE(canEncodeWin1251(QStringLiteral("Привет")));
}
