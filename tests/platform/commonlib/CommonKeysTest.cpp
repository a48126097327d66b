#include "CommonKeys.h"

#include <gtest/gtest.h>

TEST(CommonKeys, TextsRoundTripInEveryKeyType)
{
    struct Case { int type; qint64 key; QString text; };
    const Case cases[] = {
        {0, 0x1A2B3C, "1A2B3C"},
        {1, HID26ToInt((123 << 16) | 4567), "123,04567"},
        {2, 9876543210LL, "9876543210"},
        {3, 0x00000ABCDEF1LL, "00000ABCDEF1"},
        {4, 0x12345, "12345"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetKeyText(c.key, c.type, -1), c.text) << c.type;
        EXPECT_EQ(SetKeyText(c.text, c.type, -1), c.key) << c.type;
    }
}

TEST(CommonKeys, AKeyWordWithItsTopBitSetReadsAsAWholeNumber)
{
    // KEYS.K is a signed 32-bit column: the word 0x8010000A is stored as -2146435062.
    const qint64 stored = -2146435062;
    EXPECT_EQ(GetKeyText(stored, 2, -1), QStringLiteral("2148532234"));
    EXPECT_EQ(GetKeyText(stored, 0, -1), QStringLiteral("8010000A"));
    EXPECT_EQ(GetKeyText(stored, 7, -1), QStringLiteral("2148532234"));
}

TEST(CommonKeys, RawReaderBytesGiveTheTouchMemorySerial)
{
    // Family 0x01, serial 0x0000ABCDEF12, CRC 0x7E, as the reader hands them (little-endian).
    const qint64 raw = 0x7E0000ABCDEF1201LL;
    const QString text = GetKeyText(raw, -3, 0);
    EXPECT_EQ(text, QStringLiteral("0000ABCDEF12"));
    EXPECT_EQ(SetKeyText(text, 3, 0), 0x0000ABCDEF12LL);
}

TEST(CommonKeys, TextsThatAreNoKeyGiveANegativeNumber)
{
    struct Case { int type; QString text; };
    const Case cases[] = {
        {0, ""}, {0, "XYZ"}, {1, "256,1"}, {1, "12-345"}, {1, "1,65536"}, {2, "12a"},
        {3, "1234567890ABC"}, {4, "12F"},
    };
    for (const Case &c : cases)
        EXPECT_LT(SetKeyText(c.text, c.type, 0), 0) << c.type << " " << c.text.toStdString();
}

TEST(CommonKeys, Wiegand26CodeAndKeyNumberRoundTrip)
{
    // Facility 18 (two 1-bits: even parity 0), card 1234 (five 1-bits: odd parity 0).
    const int code = (18 << 16) | 1234;
    const int frame = code << 1;
    EXPECT_EQ(HID26ToInt(code), frame);
    EXPECT_EQ(IntToHID26(frame), code);
    // A stored key (bit 31 flipped) gives the same code.
    EXPECT_EQ(IntToHID26(qint64(uint32_t(frame) | 0x80000000u)), code);
    for (const int c : {0, 1, 0xFFF, 0x1000, 0x123456, 0xFFFFFF})
        EXPECT_EQ(IntToHID26(HID26ToInt(c)), c) << c;
    EXPECT_EQ(GetKeyText(HID26ToInt(code) | 0x80000000u, 1, -1), QStringLiteral("18,01234"));
}

TEST(StoredKeyNumber, FlipsTheTopBitAndRefusesCodesThatAreNoReading)
{
    const struct
    {
        qint64 code;
        std::optional<int> stored;
    } cases[] = {
        {1, -2147483647},                              // 2^31 + 1 as a signed column value
        {0x80000001LL, 1},                             // and back
        {0xFFFFFFFFLL, 0x7FFFFFFF}, {0, std::nullopt}, // a reader's "nothing read" is not key 0
        {-1, std::nullopt},         {0x100000000LL, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoredKeyNumber(c.code), c.stored) << c.code;
}
