// The transaction engine against a device the test plays over a real pty.
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace gardix;
using namespace gardix::testing;
using Codes = std::vector<intptr_t>;

namespace {

constexpr intptr_t T = -999999999; // stands for any time-out report -(n * 10000 + T)

// The folded codes with every time-out report replaced by T.
Codes shape(const CallbackRecorder &r)
{
    Codes out;
    for (intptr_t c : r.folded())
        out.push_back(c <= -10000 && c != CodeDeviceFailed ? T : c);
    return out;
}

void *shortRequest(TDA &da, uint8_t command, uint16_t answer, uint8_t tries, uint16_t timeOut = 100, bool quiet = false)
{
    return ReadData(&da, nullptr, 0, 0x10, command, answer, timeOut, 0, 0, tries, quiet ? -1 : 0);
}

TDA device(uint16_t address)
{
    TDA da{};
    GetDA(&da, address, 0);
    return da;
}

TEST(TransactionEngine, NoTriesSendsNothing)
{
    ScriptedSerialLine line;
    ASSERT_TRUE(line.opened);
    TDA da = device(5);
    EXPECT_EQ(shortRequest(da, 57, 57, 0), nullptr);
    EXPECT_EQ(line.recorder.codes, (Codes{2, 3}));
    EXPECT_TRUE(line.received().empty());
}

TEST(TransactionEngine, AnswerCodeMayNameTwoCodes)
{
    struct Case
    {
        uint8_t code;
        bool accepted;
    };
    for (Case c : {Case{0xE0, true}, Case{0x10, true}, Case{0x11, false}, Case{0x0E, false}}) {
        ScriptedSerialLine line;
        TDA da = device(5);
        line.answerEachTry({sealed({0x10, 0, 5, c.code})});
        EXPECT_EQ(shortRequest(da, 224, 0x10E0, 1) != nullptr, c.accepted) << int(c.code);
    }
}

TEST(TransactionEngine, AnswerAddressMustMatch)
{
    struct Case
    {
        uint16_t da;
        uint8_t answerAddress;
        bool accepted;
    };
    for (Case c : {Case{5, 7, false}, Case{7, 7, true}, Case{255, 7, true}, Case{5, 0, true}}) {
        ScriptedSerialLine line;
        TDA da = device(c.da);
        line.answerEachTry({sealed({0x10, 0, c.answerAddress, 57})});
        EXPECT_EQ(shortRequest(da, 57, 57, 1) != nullptr, c.accepted) << c.da << " " << int(c.answerAddress);
    }
}

// A stalled controller answers the requests that piled up, in turn: the
// answers of other commands and devices before this one's are passed over.
TEST(TransactionEngine, LateAnswersToEarlierRequestsArePassedOver)
{
    ScriptedSerialLine line;
    TDA da = device(5);
    std::vector<uint8_t> burst;
    for (const auto &frame : {sealed({0x10, 0, 5, 51}), sealed({0x10, 0, 7, 57}), sealed({0x10, 0, 5, 57})})
        burst.insert(burst.end(), frame.begin(), frame.end());
    line.answerEachTry({burst});
    auto *answer = static_cast<const uint8_t *>(shortRequest(da, 57, 57, 1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer[2], 5);
    EXPECT_EQ(answer[3], 57);
    EXPECT_EQ(shape(line.recorder), (Codes{2, 4, T, 5, 1, 3}));
}

// A read takes what has come and waits for the rest of the frame it has
// begun: wherever the line splits a late answer and the awaited long one
// over two reads, the late one is passed over and the long one taken whole,
// at the first try, at a slow and a fast line speed.
TEST(TransactionEngine, AnswersSplitOverReadsAtAnyByteAreFramedAlike)
{
    const std::vector<uint8_t> late = sealed({0x10, 0, 5, 57});
    const std::vector<uint8_t> awaited = sealed({0x68, 0x00, 0x07, 0x68, 0x05, 99, 1, 2, 3, 4, 5, 6, 7});
    std::vector<uint8_t> stream = late;
    stream.insert(stream.end(), awaited.begin(), awaited.end());
    for (int speed : {9600, 115200})
        for (size_t split = 1; split < stream.size(); ++split) {
            ScriptedSerialLine line(0, speed);
            ASSERT_TRUE(line.opened);
            TDA da = device(5);
            line.answerInPieces({{stream.begin(), stream.begin() + split}, {stream.begin() + split, stream.end()}});
            auto *answer = static_cast<const uint8_t *>(shortRequest(da, 99, 99, 1, 1000));
            ASSERT_NE(answer, nullptr) << speed << " bit/s, split after byte " << split;
            EXPECT_EQ(std::vector<uint8_t>(answer, answer + awaited.size()), awaited) << speed << " " << split;
            EXPECT_EQ(shape(line.recorder), (Codes{2, 4, T, 5, 1, 3})) << speed << " " << split;
        }
}

TEST(TransactionEngine, AdaptiveTimeOutOfTheFirstTry)
{
    ScriptedSerialLine line;
    TDA da = device(5);
    line.answerEachTry({sealed({0x10, 0, 5, 0})});
    ASSERT_NE(shortRequest(da, 0, 0, 1, 1000), nullptr);
    EXPECT_EQ(line.recorder.codes[2], -10999); // F = 99.9: 1000 x 99.9 / 100
    EXPECT_EQ(line.recorder.codes.back(), CodeEnd);

    // With F at its floor a slow command (the clock, 99) stretches threefold.
    adaptiveState().factor = 5.0;
    line.recorder.codes.clear();
    line.answerEachTry({sealed({0x10, 0, 5, 99})});
    ASSERT_NE(shortRequest(da, 99, 99, 1, 1000), nullptr);
    EXPECT_EQ(line.recorder.codes[2], -10150);
}

TEST(TransactionEngine, AdaptiveStateFollowsTheTries)
{
    adaptiveState() = AdaptiveState{};
    EXPECT_EQ(adaptiveTimeOut(0, 0, 1000, false), 999);
    EXPECT_EQ(adaptiveTimeOut(1, 0, 1000, false), 999);
    EXPECT_EQ(adaptiveTimeOut(2, 0, 1000, false), 1098); // x 1.1, n = 2
    EXPECT_EQ(adaptiveState().slowDown, 2u);
    EXPECT_EQ(adaptiveTimeOut(3, 0, 1000, false), 3000); // x 3, clamped at 300
    EXPECT_EQ(adaptiveTimeOut(6, 0, 1000, false), 3000);
    EXPECT_EQ(adaptiveState().slowDown, 1u); // reset after the sixth try
    EXPECT_EQ(adaptiveTimeOut(0, 0, 1000, true), 1000);  // quiet: as given, untouched
    EXPECT_DOUBLE_EQ(adaptiveState().factor, 300.0);
}

TEST(TransactionEngine, QuietExchangeReportsOnlyItsFrame)
{
    ScriptedSerialLine line;
    TDA da = device(5);
    EXPECT_EQ(shortRequest(da, 0, 0, 2, 30, true), nullptr);
    EXPECT_EQ(line.recorder.folded(), (Codes{2, 4, 5, 4, 5, 3}));
}

TEST(TransactionEngine, HostStopsTheWait)
{
    ScriptedSerialLine line;
    TDA da = device(5);
    line.recorder.answer = [](intptr_t code) { return code != CodeWaiting; };
    EXPECT_EQ(shortRequest(da, 0, 0, 3, 1000), nullptr);
    EXPECT_EQ(shape(line.recorder), (Codes{2, 4, T, 5, 3})); // no try report, no further try
}

TEST(TransactionEngine, HostStopsAtTheFirstTryReportsItAsItStood)
{
    ScriptedSerialLine line;
    TDA da = device(5);
    line.recorder.answer = [](intptr_t code) { return code != CodeTry; };
    EXPECT_EQ(shortRequest(da, 0, 0, 3), nullptr);
    EXPECT_EQ(line.recorder.codes, (Codes{2, 4, 1, 3}));
    EXPECT_TRUE(line.received().empty());
}

TEST(TransactionEngine, SilentFirstFamilyLineRecoversFromTheSeventhTry)
{
    ScriptedSerialLine line(0);
    TDA da = device(5);
    EXPECT_EQ(shortRequest(da, 57, 57, 8, 10), nullptr);
    std::vector<uint8_t> sent = line.received();
    std::vector<uint8_t> commands;
    for (size_t i = 0; i + 5 < sent.size(); i += 6)
        commands.push_back(sent[i + 3]);
    // Tries 0-5 alone; after tries 6 and 7 the status request to the
    // controller and the probe of the device follow.
    const std::vector<uint8_t> expected{57, 57, 57, 57, 57, 57, 57, 224, 0, 57, 224, 0};
    EXPECT_EQ(commands, expected);
}

TEST(TransactionEngine, BrokenLineIsToldApartFromSilence)
{
    {
        ScriptedSerialLine line;
        TDA da = device(5);
        EXPECT_EQ(shortRequest(da, 57, 57, 1, 20), nullptr);
        EXPECT_EQ(line.recorder.codes.back(), CodeEnd);
        EXPECT_EQ(line.recorder.codes[line.recorder.codes.size() - 2], CodeDeviceFailed);
    }
    ScriptedSerialLine line;
    TDA da = device(5);
    line.breakLine();
    EXPECT_EQ(shortRequest(da, 57, 57, 2, 20), nullptr);
    Codes codes = line.recorder.codes;
    EXPECT_EQ(codes[codes.size() - 2], CodeLineUnusable);
}

TEST(TransactionEngine, ModemAnswersEndWithOkOrError)
{
    struct Case
    {
        std::string text;
        intptr_t result;
    };
    for (const Case &c : {Case{"AT+CMGF=0\r\r\nOK\r\n", 1}, Case{"AT+CMGF=0\r\r\nERROR\r\n", 0}, Case{"A\r\n", -1}}) {
        ScriptedSerialLine line(3);
        TDA da = device(0);
        line.answerEachTry({std::vector<uint8_t>(c.text.begin(), c.text.end())});
        void *answer = shortRequest(da, 0, 0, 1, 100);
        EXPECT_EQ(answer != nullptr, c.result == 1) << c.text;
        EXPECT_EQ(line.recorder.folded()[4], c.result) << c.text;
        std::vector<uint8_t> sent = line.received();
        EXPECT_EQ(std::string(sent.begin(), sent.end()), "AT+CMGF=0\r");
    }
}

TEST(TransactionEngine, ModemCommandsItCannotCarrySucceedAtOnce)
{
    ScriptedSerialLine line(3);
    TDA da = device(0);
    auto *answer = static_cast<uint8_t *>(shortRequest(da, 235, 235, 1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer[0], 'A');
    EXPECT_TRUE(line.received().empty());
}

TEST(TransactionEngine, BarcodeProbeAnsweredByAckOrNak)
{
    {
        ScriptedSerialLine line(11);
        TDA da = device(0);
        line.answerEachTry({{0x06}});
        EXPECT_NE(shortRequest(da, 0, 0, 3), nullptr);
        std::vector<uint8_t> sent = line.received();
        EXPECT_EQ(std::string(sent.begin(), sent.end()), "\x02" "999999" "\x03");
    }
    ScriptedSerialLine line(11);
    TDA da = device(0);
    line.answerEachTry({{0x15}});
    EXPECT_EQ(shortRequest(da, 0, 0, 3), nullptr);
    EXPECT_EQ(std::count(line.recorder.codes.begin(), line.recorder.codes.end(), CodeTry), 1); // ends at that try
}

} // namespace
