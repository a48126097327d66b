#include "CRC.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int crc8Of(const std::string &bytes)
{
    int crc = 0;
    for (unsigned char b : bytes)
        crc = CRC8(b, crc);
    return crc & 0xFF;
}

} // namespace

// The Dallas/Maxim check value of "123456789" is 0xA1; a frame followed by its
// own seal checks to zero, which is how receivers test a seal.
TEST(CRC8, MatchesTheOneWireCheckValueAndSealsToZero)
{
    EXPECT_EQ(crc8Of("123456789"), 0xA1);
    EXPECT_EQ(crc8Of(""), 0);
    std::string frame = "\x01\x33\x10\xFE";
    frame.push_back(static_cast<char>(crc8Of(frame)));
    EXPECT_EQ(crc8Of(frame), 0);
    const std::string check = "123456789";
    EXPECT_EQ(CRC8Bytes(reinterpret_cast<const uint8_t *>(check.data()), check.size(), 0) & 0xFF, 0xA1)
        << "the steps over a run of bytes at once";
    EXPECT_EQ(CRC8Bytes(reinterpret_cast<const uint8_t *>(check.data()) + 4, 5, crc8Of(check.substr(0, 4))), 0xA1)
        << "a run goes on from the chain before it";
}

// Both steps run one byte-wise chain: an integer counts as its four bytes,
// low byte first, so fingerprints over texts and numbers agree.
TEST(CRC32, IntegerStepConsumesBytesLowFirst)
{
    const int viaText = CRC32ValS("1234", 0);
    const int viaInt = CRC32ValI(0x34333231, 0); // "1234" low byte first
    EXPECT_EQ(viaText, viaInt);
    EXPECT_EQ(CRC32ValS(nullptr, 77), 77);
}

TEST(CRC32, ChainDependsOnOrder)
{
    const int ab = CRC32ValI(2, CRC32ValI(1, 0));
    const int ba = CRC32ValI(1, CRC32ValI(2, 0));
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, CRC32ValI(2, CRC32ValI(1, 0)));
}
