// Whole exchanges with the controller emulator over a real pseudo-terminal.
#include "Codecs.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <gtest/gtest.h>

using namespace gardix;
using namespace gardix::testing;
using Codes = std::vector<intptr_t>;

namespace {

constexpr intptr_t T = -999999999;

Codes shape(const Codes &codes)
{
    Codes out;
    for (intptr_t c : codes)
        if (c != CodeWaiting || out.empty() || out.back() != CodeWaiting)
            out.push_back(c <= -10000 && c != CodeDeviceFailed ? T : c);
    return out;
}

class LineSpeed : public ::testing::TestWithParam<int>
{
protected:
    std::string speed() const { return std::to_string(GetParam()); }
};

TEST_P(LineSpeed, SilentDeviceEndsInFailureAfterTheLastTry)
{
    EmulatedSerialLine line({"--panel", "5:0", "--silent", "--throttle", speed()}, 1, GetParam());
    ASSERT_TRUE(line.opened);
    TDA da = line.device(5);
    EXPECT_EQ(ReadData(&da, nullptr, 0, 0x10, 57, 57, 60, 0, 0, 5, 0), nullptr);
    EXPECT_EQ(shape(line.recorder.codes),
              (Codes{2, 4, T, 5, -1, 4, T, 5, -1, 4, T, 5, -1, 4, T, 5, -1, -3, 4, T, 5, -1, -4, CodeDeviceFailed, 3}));
}

TEST_P(LineSpeed, AnswerAfterTwoBadSealsSucceeds)
{
    EmulatedSerialLine line({"--panel", "5:0", "--event", "5:01000000100000000000", "--bad-seal", "2", "--throttle", speed()},
                            0, GetParam());
    ASSERT_TRUE(line.opened);
    TDA da = line.device(5);
    // The next event; later tries ask for the current one, as GetEvent does.
    auto *answer = static_cast<uint8_t *>(ReadData(&da, nullptr, 0, 0x10, 51, 51, 300, 57, 57, 3, 0));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer[0], 0x68);
    EXPECT_EQ(answer[6], 0x01);
    Codes tries;
    for (intptr_t c : line.recorder.codes)
        if (c == 0 || c == 1 || c == -1)
            tries.push_back(c);
    EXPECT_EQ(tries, (Codes{0, 0, 1}));
}

// The time-out counts silence: an answer whose bytes come 10 ms apart takes
// far longer than the 100 ms time-out and is still taken.
TEST(EmulatedLine, SlowBytesKeepTheTryAlive)
{
    EmulatedSerialLine line({"--panel", "5:0", "--event", "5:01000000100000000000", "--byte-delay", "10"}, 0, 9600);
    TDA da = line.device(5);
    auto *answer = static_cast<uint8_t *>(ReadData(&da, nullptr, 0, 0x10, 51, 51, 100, 57, 57, 1, 0));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer[0], 0x68);
}

// An answer cut short ends its try once the line has been silent for a few
// character times, not after the try's whole time-out: the next try goes at once.
TEST_P(LineSpeed, ACutAnswerEndsItsTryAfterTheGapNotTheTimeOut)
{
    EmulatedSerialLine line({"--panel", "5:0", "--truncate", "1", "--throttle", speed()}, 0, GetParam());
    ASSERT_TRUE(line.opened);
    TDA da = line.device(5);
    constexpr int TimeOutMs = 5000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(ReadData(&da, nullptr, 0, 0x10, 0, 0, TimeOutMs, 0, 0, 2, -1), nullptr) << "the second try is answered";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(TimeOutMs));
}

TEST(EmulatedLine, TruncatedAnswerFailsItsTryOnly)
{
    EmulatedSerialLine line({"--panel", "5:0", "--truncate", "1"}, 0, 9600);
    TDA da = line.device(5);
    EXPECT_NE(ReadData(&da, nullptr, 0, 0x10, 0, 0, 100, 0, 0, 2, 0), nullptr);
    Codes tries;
    for (intptr_t c : line.recorder.codes)
        if (c == 0 || c == 1 || c == -1)
            tries.push_back(c);
    EXPECT_EQ(tries, (Codes{-1, 1}));
}

// A panel whose answers all carry another device's address fails each try
// as soon as its answer has come, not after the try's time-out: its line
// goes on to the next panel at once.
TEST_P(LineSpeed, AnswersFromAWrongAddressFailWithoutHoldingTheLine)
{
    EmulatedSerialLine line({"--panel", "1:0", "--panel", "3:0", "--answer-as", "1:2", "--throttle", speed()}, 0, GetParam());
    ASSERT_TRUE(line.opened);
    TDA wrong = line.device(1);
    TDA right = line.device(3);
    uint8_t type = 0xEE;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetPanelType(&wrong, &type), 0);
    const auto failedAfter = std::chrono::steady_clock::now() - start;
    // Ten tries of the standard 1000 ms time-out.
    EXPECT_LT(failedAfter, std::chrono::seconds(10));
    EXPECT_EQ(GetPanelType(&right, &type), -1);
    std::cout << "wrong address failed after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(failedAfter).count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Pty, LineSpeed, ::testing::Values(9600, 115200));

// A controller that stalls answers the requests that piled up late, paced
// by the line, among the answers to the requests that follow: the records
// still come each once, in order, none skipped (a record read twice is the
// host's to tell, as LastEvent does).
TEST(EmulatedLine, StalledControllerSkipsNoEvent)
{
    constexpr int Count = 30;
    EmulatedSerialLine line({"--panel", "1:30", "--generate", "1:" + std::to_string(Count), "--throttle", "9600",
                             "--stall", "5:3"},
                            0, 9600);
    ASSERT_TRUE(line.opened);
    TDA da = line.device(1);
    uint8_t frame[16];
    ASSERT_EQ(GetEvent(&da, frame, 0xFFFFFFFF), -1);
    std::vector<uint32_t> keys;
    while (static_cast<int>(keys.size()) <= Count && GetEvent(&da, frame, 0) == -1 && frame[0] == 0x68) {
        uint32_t key = frame[11] | frame[12] << 8 | frame[13] << 16; // F5..F7 of the record
        if (keys.empty() || keys.back() != key)
            keys.push_back(key);
    }
    std::vector<uint32_t> expected;
    for (int i = 0; i < Count; ++i)
        expected.push_back(1000 + i);
    EXPECT_EQ(keys, expected);
}

TEST(EmulatedLine, IdentityOfControllerAndPanels)
{
    EmulatedSerialLine line({"--panel", "5:4", "--panel", "261:30", "--serial-number", "81020304050607080910111213141516"}, 0, 9600);
    ASSERT_TRUE(line.opened);
    TDA controller = line.device(0);
    EXPECT_EQ(TestCom(&controller), -1);
    TSN sn{};
    ASSERT_EQ(GetSN(&controller, &sn), -1);
    EXPECT_EQ(static_cast<uint32_t>(sn.SN_l[0]), 0x81020304u);
    EXPECT_EQ(static_cast<uint32_t>(sn.SN_l[3]), 0x13141516u);
    uint8_t type = 99;
    EXPECT_EQ(GetContType(&controller, &type), -1);
    EXPECT_EQ(type, 5); // 129: the second family

    uint8_t panelType = 0;
    TDA panel = line.device(5);
    ASSERT_EQ(GetPanelType(&panel, &panelType), -1);
    EXPECT_EQ(panelType, 4);
    TDA absent = line.device(6);
    EXPECT_EQ(TestCom(&absent), 0);
    EXPECT_EQ(GetPanelType(&controller, &panelType), -1);
    EXPECT_EQ(panelType, 0);
}

// The configuration tables sent by direct requests: an output group (55)
// and a detector (48) are taken in their full layout only, at any panel type.
TEST(EmulatedLine, OutputGroupAndDetectorTables)
{
    EmulatedSerialLine line({"--panel", "1:0", "--panel", "2:30"}, 0, 9600);
    ASSERT_TRUE(line.opened);
    const uint8_t group[15] = {1, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0, 60, 0, 70, 0};
    const uint8_t detector[4] = {2, 5, 6, 7};
    struct Case
    {
        uint8_t command;
        const uint8_t *data;
        uint16_t size;
        bool answered;
    } cases[] = {{55, group, 15, true}, {55, group, 14, false}, {48, detector, 4, true}, {48, detector, 3, false}};
    for (uint16_t address : {1, 2}) {
        TDA panel = line.device(address);
        for (const Case &c : cases)
            EXPECT_EQ(ReadData(&panel, c.data, c.size, 0x68, c.command, c.command, 300, 0, 0, 1, -1) != nullptr,
                      c.answered)
                << "panel " << address << ", command " << int(c.command) << ", " << c.size << " bytes";
    }
}

// The fourth serial byte (the first on the wire) names the controller family.
TEST(EmulatedLine, ControllerFamilyFromTheSerialNumber)
{
    struct Case
    {
        std::string first;
        uint8_t line;
        int32_t result;
        uint8_t type;
    };
    const Case cases[] = {{"00", 0, -1, 0}, {"80", 0, -1, 0}, {"01", 0, -1, 5}, {"81", 0, -1, 5}, {"81", 4, -1, 4},
                          {"91", 4, -1, 5}, {"02", 0, -1, 3}, {"82", 0, -1, 3}, {"90", 0, -1, 6}, {"05", 0, 0, 0}};
    for (const Case &c : cases) {
        EmulatedSerialLine line({"--line", std::to_string(c.line), "--serial-number", c.first + "020304050607080910111213141516"},
                                c.line, 9600);
        TDA controller = line.device(0);
        uint8_t type = 99;
        EXPECT_EQ(GetContType(&controller, &type), c.result) << c.first;
        if (c.result) {
            EXPECT_EQ(type, c.type) << c.first;
        }
        TSN sn{};
        ASSERT_EQ(GetSN(&controller, &sn), -1);
        EXPECT_EQ(static_cast<uint32_t>(sn.SN_l[1]), 0x05060708u) << "each word is read most significant byte first";
    }
}

TEST(EmulatedLine, SecondFamilyOnATypeFourLineStaysFour)
{
    EmulatedSerialLine line({"--line", "4", "--panel", "3:20"}, 4, 9600);
    TDA controller = line.device(0);
    uint8_t type = 0;
    ASSERT_EQ(GetContType(&controller, &type), -1);
    EXPECT_EQ(type, 4);
    TDA panel = line.device(3);
    uint8_t panelType = 0;
    ASSERT_EQ(GetPanelType(&panel, &panelType), -1);
    EXPECT_EQ(panelType, 20);
}

// One panel of each family; the records are written as the panels write them.
TEST(EmulatedLine, MixedEventQueueDecodes)
{
    ManualClock clock(0);
    TDateTime now;
    DateParts p;
    p.year = 2026, p.month = 3, p.day = 6, p.hour = 12;
    ASSERT_TRUE(encodeDateTime(p, now));
    clock.set(now);
    setClock(&clock);
    // Type 0: 5 March 10:20:30 as month time 0x57946E, code 1 at reader 2, key cell 0x10.
    // Type 4: extended code 0x0A03 (input 3). Type 20: seconds 0x1F000000, reader 1, n = 3,
    // key 0x00ABCDEF. Type 30: reader 2, n = 1, Wiegand of 0x123456.
    EmulatedSerialLine line({"--panel", "1:0", "--panel", "2:4", "--panel", "3:20", "--panel", "4:30",
                             "--event", "1:6E945714100000000000", "--event", "2:6E9457F00A0300000000",
                             "--event", "3:00000010" "13" "EFCDAB00" "00", "--event", "4:00000010" "21" "563412" "0000"},
                            0, 9600);
    ASSERT_TRUE(line.opened);
    struct Expected
    {
        uint16_t address;
        int type;
        int32_t code, index, key;
        int device; // 0 reader, 1 input
    };
    const Expected cases[] = {
        {1, 0, 1, 2, 0x10 + 1, 0},
        {2, 4, 0x0A00, 3, -7, 1},
        {3, 20, 0x1300, 1, 0x00ABCDEF, 0},
        {4, 30, 0x0F01, 2, static_cast<int32_t>(wiegand26(0x123456)), 0},
    };
    auto panel = std::make_unique<TParentPanel>();
    for (const Expected &e : cases) {
        TDA da = line.device(e.address);
        uint8_t frame[16] = {};
        ASSERT_EQ(GetEvent(&da, frame, 0xFFFFFFFF), -1);
        EXPECT_EQ(frame[0], 0x10) << "no event before any was taken: " << e.address;
        ASSERT_EQ(GetEvent(&da, frame, 0), -1);
        ASSERT_EQ(frame[0], 0x68);
        *panel = TParentPanel{};
        panel->PanelType = e.type;
        PParentPanel pp = panel.get();
        PDevice device = nullptr;
        PChildPanel child = nullptr;
        TDateTime dt = 0;
        int32_t code = -1, index = -1, key = -7;
        ASSERT_EQ(DecodeEvent(frame + 6, &pp, &device, &child, &dt, &code, &index, &key), -1) << e.address;
        EXPECT_EQ(code, e.code) << e.address;
        EXPECT_EQ(index, e.index) << e.address;
        EXPECT_EQ(key, e.key) << e.address;
        EXPECT_EQ(device, e.device == 0 ? &panel->Readers[e.index] : &panel->Ins[e.index]) << e.address;
        EXPECT_EQ(pp, panel.get());
        EXPECT_EQ(child, nullptr);
        DateParts when = decodeDateTime(dt);
        if (e.type < 6) {
            EXPECT_EQ(when.year, 2026);
            EXPECT_EQ(when.month, 3);
            EXPECT_EQ(when.day, 5);
            EXPECT_EQ(when.minute, 20);
        } else {
            EXPECT_DOUBLE_EQ(dt, fromSeconds2000(0x10000000));
        }
        ASSERT_EQ(GetEvent(&da, frame, 0), -1);
        EXPECT_EQ(frame[0], 0x10) << "drained";
        EXPECT_EQ(frame[3], 51);
        ASSERT_EQ(GetEvent(&da, frame, 0xFFFFFFFF), -1);
        EXPECT_EQ(frame[0], 0x68) << "the last event stays current";
    }
    setClock(nullptr);
}

// A suspect stamp (written right after a clock reset) is checked against
// the panel's clock: the clock answer is BCD local time (seconds, minutes,
// hours, weekday, day, month, year), and a clock that reads keeps the stamp.
TEST(EmulatedLine, SuspectStampReadsThePanelClock)
{
    EmulatedSerialLine line({"--panel", "2:4", "--clock", "2026-03-06 11:22:33"}, 0, 9600);
    ASSERT_TRUE(line.opened);
    auto panel = std::make_unique<TParentPanel>();
    panel->PanelType = 4;
    panel->Params[0] = 2;
    panel->GoodDT = 1; // known good so far
    const uint8_t record[10] = {0x91, 0x7F, 0xDC, 0x01 | 8 << 4};
    PParentPanel pp = panel.get();
    PDevice device = nullptr;
    PChildPanel child = nullptr;
    TDateTime dt = 0;
    int32_t code = 0, index = 0, key = 0;
    ASSERT_EQ(DecodeEvent(record, &pp, &device, &child, &dt, &code, &index, &key), -1);
    DateParts clock = decodeDateTime(panel->GoodDT);
    EXPECT_EQ(clock.year, 2026);
    EXPECT_EQ(clock.month, 3);
    EXPECT_EQ(clock.day, 6);
    EXPECT_EQ(clock.hour, 11);
    EXPECT_EQ(clock.minute, 22);
    DateParts stamp = decodeDateTime(dt);
    EXPECT_EQ(stamp.month, 12);
    EXPECT_EQ(stamp.day, 21);
}

TEST(EmulatedLine, PortableReader)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11", "--generate", "1:3", "--reader-key", "0102030405060708",
                             "--serial-number", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"},
                            7, 9600);
    ASSERT_TRUE(line.opened);
    TDA reader = line.device(1);
    TDA controller = line.device(0);
    EXPECT_EQ(TestCom(&controller), -1);
    TSN sn{};
    ASSERT_EQ(GetSN(&reader, &sn), -1);
    const uint8_t expected[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    EXPECT_EQ(0, std::memcmp(sn.SN_b, expected, 8));
    uint8_t type = 0;
    ASSERT_EQ(GetPanelType(&reader, &type), -1);
    EXPECT_EQ(type, 11);
    int64_t key = 0;
    ASSERT_EQ(ScanKey(&reader, &key), -1);
    EXPECT_EQ(key, 0x0807060504030201);
    uint8_t frame[16];
    ASSERT_EQ(GetEvent(&reader, frame, 0xFFFFFFFF), -1);
    EXPECT_EQ(frame[8], 3); // three stored events
    ASSERT_EQ(GetEvent(&reader, frame, 2), -1);
    EXPECT_EQ(frame[8], 1);
    EXPECT_EQ(GetEvent(&reader, frame, 1001), 0);
}

TEST(EmulatedLine, PortableReaderOpensAt9600Only)
{
    EmulatedSerialLine line({"--line", "7"}, 7, 19200);
    EXPECT_FALSE(line.opened);
}

// Two scans of one code, so that the probe may take the first on a slow machine.
TEST(EmulatedLine, BarcodeLineHandsOverScannedLines)
{
    EmulatedSerialLine line({"--line", "11", "--scan", "4607001234567", "--scan", "4607001234567", "--scan-interval", "300"}, 11, 9600);
    ASSERT_TRUE(line.opened);
    TDA da = line.device(0);
    EXPECT_EQ(TestCom(&da), -1);
    uint8_t frame[32] = {};
    bool scanned = false;
    for (int i = 0; i < 10 && !scanned; ++i) {
        ASSERT_EQ(GetEvent(&da, frame, 0), -1);
        scanned = frame[0] == 0x02 && frame[1] != 0;
    }
    ASSERT_TRUE(scanned);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(frame + 1), 15), "4607001234567\r\n");
    ASSERT_EQ(GetEvent(&da, frame, 0xFFFFFFFF), -1);
    EXPECT_EQ(frame[0], 0x02);
    EXPECT_EQ(frame[1], 0);
}

TEST(EmulatedLine, BarcodeLineThatRefusesTheProbe)
{
    EmulatedSerialLine line({"--line", "11", "--refuse"}, 11, 9600);
    TDA da = line.device(0);
    EXPECT_EQ(TestCom(&da), 0);
}

TEST(EmulatedLine, ModemListsMessages)
{
    EmulatedSerialLine line({"--line", "3", "--sms", "+CMGL: 1,0,,24"}, 3, 9600);
    TDA da = line.device(0);
    EXPECT_EQ(TestCom(&da), -1);
    uint8_t frame[16];
    ASSERT_EQ(GetEvent(&da, frame, 0), -1);
    EXPECT_EQ(frame[0], 'A');
}

} // namespace
