// Panel memory areas against the emulator: the page commands each panel
// type gets, positions, the closing flag, and the check pass.
#include "ExchangeLog.h"
#include "Gardix.h"
#include "PanelMemory.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using namespace gardix;
using namespace gardix::testing;

namespace {

enum class Transport { Pty, Tcp };

std::string hex(const std::vector<uint8_t> &bytes) { return hexText(bytes.data(), bytes.size()); }

std::vector<uint8_t> counting(int n, int from = 1)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(from + i));
    return out;
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// (kind, command, data) of each request, the shape the tables below use.
struct Step
{
    char kind;
    int command;
    std::string data;
    bool operator==(const Step &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Step &s) { return out << s.kind << ' ' << s.command << ' ' << s.data; }

std::vector<Step> steps(const std::vector<TracedRequest> &requests)
{
    std::vector<Step> out;
    for (const TracedRequest &r : requests)
        out.push_back({r.kind, r.command, r.data});
    return out;
}

class PanelMemoryTest : public ::testing::TestWithParam<Transport>
{
protected:
    void open(std::vector<std::string> args)
    {
        args = trace_.with(args);
        line_.reset(); // one line open at a time
        if (GetParam() == Transport::Pty)
            line_ = std::make_unique<EmulatedSerialLine>(args, 0, 115200);
        else
            line_ = std::make_unique<EmulatedTcpLine>(args);
        ASSERT_TRUE(line_->opened);
        // A line known to be quick: a lost answer costs little.
        adaptiveState().factor = 5;
    }
    TDA device(uint16_t address) const { return line_->device(address); }
    // What the emulator received since the last call.
    std::vector<Step> newSteps()
    {
        std::vector<TracedRequest> r = trace_.since(seen_);
        seen_ += r.size();
        return steps(r);
    }
    int32_t write(TDA &da, std::vector<uint8_t> bytes, uint8_t type, int area, int flag)
    {
        return WriteDataPanel(&da, reinterpret_cast<char *>(bytes.data()), static_cast<uint16_t>(bytes.size()), type,
                              area, positions_, flag);
    }
    int32_t check(TDA &da, std::vector<uint8_t> bytes, uint8_t type, int area, int flag)
    {
        return CheckDataPanel(&da, reinterpret_cast<char *>(bytes.data()), static_cast<uint16_t>(bytes.size()), type,
                              area, positions_, flag);
    }
    int32_t read(TDA &da, std::vector<uint8_t> &bytes, uint8_t type, int area, int flag)
    {
        return ReadDataPanel(&da, reinterpret_cast<char *>(bytes.data()), static_cast<uint16_t>(bytes.size()), type,
                             area, positions_, flag);
    }

    int32_t positions_[MaxDeviceAddress + 1] = {};

private:
    EmulatorTrace trace_;
    size_t seen_ = 0;
    std::unique_ptr<EmulatedLineBase> line_;
};

// Area 19 of a type-0 panel: 0x100.., memory kind 0xA5 (select 106, commit 125).
TEST_P(PanelMemoryTest, FortyBytesToAnOlderPanel)
{
    open({"--panel", "5:0"});
    TDA da = device(5);
    std::vector<uint8_t> bytes = counting(40);
    std::vector<uint8_t> firstPage(bytes.begin(), bytes.begin() + 32);
    std::vector<uint8_t> secondPage = join({bytes.begin() + 32, bytes.end()}, std::vector<uint8_t>(24, 0xFF));

    // An open stream writes the whole page and keeps the rest staged.
    ASSERT_EQ(write(da, bytes, 0, 19, 0), -1);
    EXPECT_EQ(positions_[5], 40);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'L', 88, hex(firstPage)}}));

    // Closed: every page write is committed, the last page filled with 0xFF.
    positions_[5] = 0;
    ASSERT_EQ(write(da, bytes, 0, 19, -1), -1);
    EXPECT_EQ(positions_[5], 64);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'L', 88, hex(firstPage)}, {'T', 125, "0100A5"},
                                             {'L', 89, hex(secondPage)}, {'T', 125, "0100A5"}}));

    // Read back: a closing read selects the block before every page, an
    // open one only at the block's start.
    positions_[5] = 0;
    std::vector<uint8_t> back(64);
    ASSERT_EQ(read(da, back, 0, 19, -1), -1);
    EXPECT_EQ(back, join(firstPage, secondPage));
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'T', 106, "0100A5"}, {'S', 32, ""}, {'T', 106, "0100A5"}, {'S', 33, ""}}));
    positions_[5] = 0;
    ASSERT_EQ(read(da, back, 0, 19, 0), -1);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'T', 106, "0100A5"}, {'S', 32, ""}, {'S', 33, ""}}));

    positions_[5] = 0;
    EXPECT_EQ(check(da, bytes, 0, 19, -1), -1);
    EXPECT_EQ(positions_[5], 64);
}

// The check compares whole pages: a difference in the second page ends it there.
TEST_P(PanelMemoryTest, CheckCatchesOneFlippedByte)
{
    std::vector<uint8_t> stored = counting(64);
    open({"--panel", "5:0", "--memory", "5:A5:100:" + hex(stored)});
    TDA da = device(5);
    EXPECT_EQ(check(da, stored, 0, 19, -1), -1);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'T', 106, "0100A5"}, {'S', 32, ""}, {'S', 33, ""}}));

    std::vector<uint8_t> flipped = stored;
    flipped[40] ^= 0x01;
    positions_[5] = 0;
    EXPECT_EQ(check(da, flipped, 0, 19, -1), 0);
    EXPECT_EQ(positions_[5], 64);
}

// A page write that is not committed never reaches the memory.
TEST_P(PanelMemoryTest, UncommittedPagesAreNotInThePanel)
{
    open({"--panel", "5:0"});
    TDA da = device(5);
    ASSERT_EQ(write(da, counting(32), 0, 19, 0), -1);
    positions_[5] = 0;
    EXPECT_EQ(check(da, counting(32), 0, 19, 0), 0);
}

TEST_P(PanelMemoryTest, EventMemoryOfATypeOnePanelFromItsSecondBlock)
{
    std::vector<uint8_t> stored = counting(8, 0x40);
    open({"--panel", "5:1", "--memory", "5:CD:10200:" + hex(stored)});
    TDA da = device(5);
    positions_[5] = 256;
    std::vector<uint8_t> back(8);
    ASSERT_EQ(read(da, back, 1, 15, 0), -1);
    EXPECT_EQ(back, stored);
    EXPECT_EQ(positions_[5], 264);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'T', 96, "0201CD"}, {'S', 32, ""}}));
}

// Panels 20-25: 256-byte pages, by address (0xCD) or by page number (0xA5).
TEST_P(PanelMemoryTest, NewerPanelsMoveWholePages)
{
    open({"--line", "4", "--panel", "5:24", "--panel", "6:20"});
    TDA type24 = device(5);
    std::vector<uint8_t> page = counting(256, 0);
    ASSERT_EQ(write(type24, page, 24, 43, 0), -1);
    positions_[5] = 0;
    std::vector<uint8_t> back(256);
    ASSERT_EQ(read(type24, back, 24, 43, 0), -1);
    EXPECT_EQ(back, page);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'L', 131, "00410000" + hex(page)}, {'L', 111, "00410000"}}));

    TDA type20 = device(6);
    ASSERT_EQ(write(type20, page, 20, 17, 0), -1);
    positions_[6] = 0;
    ASSERT_EQ(read(type20, back, 20, 17, 0), -1);
    EXPECT_EQ(back, page);
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'L', 154, "0001" + hex(page) + "0000"}, {'L', 137, "00000100"}}));
}

// The 0xA5 and 0xCD memories are apart: access bits (area 21, 0xCD) and
// input records (area 40, 0xA5) both start at 0x1000, and writing one
// leaves the other as it was.
TEST_P(PanelMemoryTest, OneAddressInBothMemories)
{
    struct Panel
    {
        std::vector<std::string> args;
        uint8_t type;
    };
    const Panel panels[] = {{{"--panel", "5:0"}, 0}, {{"--line", "4", "--panel", "5:20"}, 20}};
    constexpr int AccessBits = 21, InputRecords = 40;
    const std::vector<uint8_t> bits = counting(256, 0), inputs = counting(256, 0x80);
    for (const Panel &panel : panels) {
        SCOPED_TRACE(int(panel.type));
        open(panel.args);
        TDA da = device(5);
        positions_[5] = 0;
        ASSERT_EQ(write(da, bits, panel.type, AccessBits, -1), -1);
        positions_[5] = 0;
        ASSERT_EQ(write(da, inputs, panel.type, InputRecords, -1), -1);
        positions_[5] = 0;
        EXPECT_EQ(check(da, bits, panel.type, AccessBits, -1), -1);
        positions_[5] = 0;
        EXPECT_EQ(check(da, inputs, panel.type, InputRecords, -1), -1);
    }
}

// Type 30: pages of 32 bytes at the area's own address in bank 0; the panel
// takes writes only in administration mode.
TEST_P(PanelMemoryTest, TypeThirtyPanelInAdministrationMode)
{
    open({"--panel", "5:30"});
    TDA da = device(5);
    std::vector<uint8_t> bytes = counting(40);
    // Refused outside administration mode: the call ends where it got to.
    EXPECT_EQ(write(da, bytes, 30, 19, 0), 0);
    EXPECT_EQ(positions_[5], 32);

    ASSERT_EQ(SetAdminMode(&da), -1);
    newSteps();
    positions_[5] = 0;
    ASSERT_EQ(write(da, bytes, 30, 19, -1), -1);
    std::vector<uint8_t> second = join({bytes.begin() + 32, bytes.end()}, std::vector<uint8_t>(24, 0xFF));
    EXPECT_EQ(newSteps(), (std::vector<Step>{{'L', 131, "00220020" + hex({bytes.begin(), bytes.begin() + 32})},
                                             {'L', 131, "00420020" + hex(second)}}));
    ASSERT_EQ(SetWorkMode(&da), -1);
    positions_[5] = 0;
    EXPECT_EQ(check(da, bytes, 30, 19, -1), -1);
}

INSTANTIATE_TEST_SUITE_P(Lines, PanelMemoryTest, ::testing::Values(Transport::Pty, Transport::Tcp),
                         [](const auto &info) { return info.param == Transport::Pty ? "Pty" : "Tcp"; });

TEST(PanelMemory, AreaTable)
{
    struct Case
    {
        int area, type;
        uint32_t start, end;
        uint8_t kind;
    };
    const Case cases[] = {
        {17, 2, 0x10000, 0x1A4FF, 0xA5}, {17, 3, 0x1A000, 0x326FF, 0xA5}, {17, 4, 0x4200, 0x90FF, 0xCD},
        {18, 25, 0x64000, 0x7C6FF, 0xA5}, {37, 0, 0xF00, 0xFFF, 0xA5},  {37, 21, 0xE00, 0xFFF, 0xA5},
        {43, 24, 0x4100, 0x41FF, 0xCD},   {44, 30, 0x60, 0x7F, 0xCD},   {20, 30, 0xC0, 0x1F7F, 0xCD},
    };
    for (const Case &c : cases) {
        std::optional<MemoryArea> a = memoryArea(c.area, c.type);
        ASSERT_TRUE(a) << c.area << " " << c.type;
        EXPECT_EQ(a->start, c.start) << c.area << " " << c.type;
        EXPECT_EQ(a->end, c.end) << c.area << " " << c.type;
        EXPECT_EQ(a->kind, c.kind) << c.area << " " << c.type;
    }
    EXPECT_FALSE(memoryArea(25, 0));
    EXPECT_FALSE(memoryArea(17, 30));
    EXPECT_FALSE(memoryArea(16, 1));
    EXPECT_FALSE(memoryArea(19, 10));
}

// What needs no exchange: an empty call, an area the panel lacks, and panel
// types without memory commands, whose bytes stay in the page cache.
TEST(PanelMemory, CallsThatSendNothing)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "5:0", "--panel", "6:10"}), 0, 9600);
    ASSERT_TRUE(line.opened);
    int32_t positions[MaxDeviceAddress + 1] = {};
    char buf[40] = {1, 2, 3};
    TDA da = line.device(5);
    EXPECT_EQ(WriteDataPanel(&da, buf, 0, 0, 19, positions, -1), -1);
    EXPECT_EQ(positions[5], 0);
    EXPECT_EQ(WriteDataPanel(&da, buf, 40, 0, 25, positions, -1), 0) << "type 0 has no area 25";

    TDA cacheOnly = line.device(6);
    ASSERT_EQ(WriteDataPanel(&cacheOnly, buf, 3, 10, 44, positions, 0), -1);
    positions[6] = 0;
    char back[3] = {};
    ASSERT_EQ(ReadDataPanel(&cacheOnly, back, 3, 10, 44, positions, 0), -1);
    EXPECT_EQ(std::string(back, 3), std::string(buf, 3));

    TDA beyond = line.device(MaxDeviceAddress + 1);
    EXPECT_EQ(ReadDataPanel(&beyond, back, 3, 0, 19, positions, 0), 0);
    EXPECT_TRUE(trace.requests().empty());
}

// Key codes and PINs are secrets: their pages go to the frame log masked,
// other pages as they are.
TEST(PanelMemory, KeyAndPinPagesAreMaskedInTheFrameLog)
{
    struct Case
    {
        int area;
        char fill;
        bool masked;
    };
    const Case cases[] = {{17, 0x11, true}, {18, 0x22, true}, {26, 0x33, true}, {19, 0x44, false}};
    std::string folder = uniqueTempFolder("gardix-pinlog");
    setExchangeLogFolder(folder + "/");
    setHostArguments({"Server", "COMLOG_ON"});
    {
        EmulatedSerialLine line({"--panel", "5:0"}, 0, 9600);
        ASSERT_TRUE(line.opened);
        TDA da = line.device(5);
        for (const Case &c : cases) {
            int32_t positions[MaxDeviceAddress + 1] = {};
            std::vector<char> page(32, c.fill);
            ASSERT_EQ(WriteDataPanel(&da, page.data(), 32, 0, c.area, positions, -1), -1) << c.area;
        }
    }
    std::ifstream in(exchangeLogPath(EmulatedSerialLine::Port, 9600), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string log = text.str();
    EXPECT_NE(log.find(" ** ** **"), std::string::npos);
    for (const Case &c : cases) {
        char plain[16];
        std::snprintf(plain, sizeof plain, " %02X %02X %02X", c.fill, c.fill, c.fill);
        EXPECT_EQ(log.find(plain) == std::string::npos, c.masked) << "area " << c.area;
    }
    setExchangeLogFolder({});
    setHostArguments({});
    std::filesystem::remove_all(folder);
}

} // namespace
