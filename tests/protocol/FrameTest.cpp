// Golden byte vectors of the frames, independent of the code that builds them.
#include "DeviceConstants.h"
#include "Frame.h"

#include <gtest/gtest.h>
#include <vector>

using namespace gardix;

namespace {

// Compares requests built from a kind, address, command and data with fixed wire bytes, and puts
// finished frames through the seal check. The tests share one helper, which runs the builder in a
// full-size send buffer and trims the result to the returned length. A negative return becomes the
// single byte 0xEE, so a refused request stays distinct from an empty vector, which means there is
// nothing to send.
std::vector<uint8_t> build(uint8_t kind, uint8_t address, uint8_t command, std::vector<uint8_t> data = {})
{
    std::vector<uint8_t> out(frame::SendBufferSize);
    int n = frame::buildRequest(out.data(), kind, address, command, data.data(), static_cast<int>(data.size()));
    out.resize(n < 0 ? 0 : n);
    return n < 0 ? std::vector<uint8_t>{0xEE} : out;
}

TEST(Frame, GoldenRequests)
{
    using V = std::vector<uint8_t>;
    EXPECT_EQ(build(0x10, 5, 57), (V{0x10, 0x05, 0x00, 0x39, 0x2F, 0x13}));
    EXPECT_EQ(build(0x10, 0, 224), (V{0x10, 0x00, 0x00, 0xE0, 0xD1, 0x13}));
    EXPECT_EQ(build(0xA2, 0, 243, {0x5A, 0xA5, 0x3C}), (V{0xA2, 0x00, 0x00, 0xF3, 0x5A, 0xA5, 0x3C, 0xE6, 0x13}));
    // Four data bytes make twelve on the wire: 0x68, address, length 4, 0x68 again, 0, command
    // 0x6F, the data, then the check byte and 0x13.
    EXPECT_EQ(build(0x68, 7, 111, {1, 0x60, 0, 32}),
              (V{0x68, 0x07, 0x04, 0x68, 0x00, 0x6F, 0x01, 0x60, 0x00, 0x20, 0x7B, 0x13}));
    // Kind 0xA1 goes out as 0xA2 0x33, and the two data bytes are padded with 0x55 to ten, which
    // gives 15 bytes in all.
    EXPECT_EQ(build(0xA1, 0, 165, {0x48, 0x1F}),
              (V{0xA2, 0x33, 0xA5, 0x48, 0x1F, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x53, 0x13}));
    EXPECT_EQ(build(0x41, 0, 0, {'A', 'T'}), (V{'A', 'T', '\r'}));
    EXPECT_TRUE(build(0x77, 5, 1).empty()); // other kinds send nothing
}

TEST(Frame, LongFrameOf256BytesGoesWithCodeThree)
{
    std::vector<uint8_t> data(256);
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<uint8_t>(i);
    auto f = build(0x68, 1, 131, data);
    ASSERT_EQ(f.size(), 264u);
    EXPECT_EQ(f[2], 3);
    EXPECT_EQ(f[262], 0x1E);
    EXPECT_EQ(f[263], 0x13);
}

TEST(Frame, LengthCodesBothWays)
{
    // One byte cannot hold 256, 260 or 264, so these lengths travel as 3, 2 and 1.
    EXPECT_EQ(frame::lengthCode(4), 4);
    EXPECT_EQ(frame::lengthCode(255), 255);
    EXPECT_EQ(frame::lengthCode(256), 3);
    EXPECT_EQ(frame::lengthCode(260), 2);
    EXPECT_EQ(frame::lengthCode(264), 1);
    for (int n : {0, 1, 3, 257, 265})
        EXPECT_EQ(frame::lengthCode(n), -1) << n;
    // The total is the data plus eight bytes of framing: code 0 counts as 256 and gives 264, code
    // 1 stands for 264 and gives 272.
    EXPECT_EQ(frame::binaryAnswerLength(0x68, 0, false), 264);
    EXPECT_EQ(frame::binaryAnswerLength(0x68, 3, false), 264);
    EXPECT_EQ(frame::binaryAnswerLength(0x68, 1, false), 272);
    EXPECT_EQ(frame::binaryAnswerLength(0x68, 2, false), 268);
    EXPECT_EQ(frame::binaryAnswerLength(0x68, 10, false), 18);
    EXPECT_EQ(frame::binaryAnswerLength(0x10, 0, false), 6);
    EXPECT_EQ(frame::binaryAnswerLength(0xA2, 0, false), 9);
    EXPECT_EQ(frame::binaryAnswerLength(0xA1, 0, true), 15);
    EXPECT_EQ(frame::binaryAnswerLength(0x55, 0, false), 0);
}

TEST(Frame, RequestsThatCannotFitAreRefused)
{
    EXPECT_EQ(build(0x68, 1, 131, {1, 2, 3}), std::vector<uint8_t>{0xEE});          // lengths 1-3 read as codes
    EXPECT_EQ(build(0x68, 1, 131, std::vector<uint8_t>(272)), std::vector<uint8_t>{0xEE}); // over the send buffer
    EXPECT_EQ(build(0xA1, 0, 57, std::vector<uint8_t>(11)), std::vector<uint8_t>{0xEE});   // reader frames hold ten
    EXPECT_EQ(build(0x02, 0, 0, std::vector<uint8_t>(273)), std::vector<uint8_t>{0xEE});
    // A short three-byte request pads with zeros instead of reading past the data.
    auto f = build(0xA2, 3, 126, {7});
    EXPECT_EQ(f[4], 7);
    EXPECT_EQ(f[5], 0);
    EXPECT_EQ(f[6], 0);
}

TEST(Frame, SealChecksCrcAndEndMark)
{
    std::vector<uint8_t> answer{0x10, 0x00, 0x05, 0x39, 0xE5, 0x13};
    EXPECT_TRUE(frame::frameSeal(answer.data(), 6, false));
    // Flipping the same bit a second time restores the check byte, so the later failure comes from
    // the end mark alone.
    answer[4] ^= 1;
    EXPECT_FALSE(frame::frameSeal(answer.data(), 6, false));
    answer[4] ^= 1;
    answer[5] = 0x14;
    EXPECT_FALSE(frame::frameSeal(answer.data(), 6, false));
    EXPECT_FALSE(frame::frameSeal(answer.data(), 2, true));
    std::vector<uint8_t> record{1, 2, 3, 4, 5, 6, 7, 0};
    frame::recordSeal(record.data(), 8, true);
    EXPECT_TRUE(frame::recordSeal(record.data(), 8, false));
}

} // namespace
