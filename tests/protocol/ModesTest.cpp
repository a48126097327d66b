// Modes, resets and the portable reader's signal and battery against the
// emulator.
#include "DeviceConstants.h"
#include "Gardix.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace gardix;
using namespace gardix::testing;

namespace {

// Calls the exported mode, reset, beep and battery functions on devices played by an emulator,
// then compares the requests the emulator traced with the expected ones. The tests open their own
// line with an emulator set up for the case, take a device by address and call the export on it.
// The exports return -1 for success and 0 for refusal, so the trace is what tells a change that
// was sent from one merely taken as done.
std::string hex(const device::GuardCode &g) { return hexText(g.data(), g.size()); }

// Requests other than the panel-type query (command 1) that every export
// begins with.
std::vector<std::string> sentBeyondTypeQuery(const EmulatorTrace &trace)
{
    // The filter goes by command number alone, whatever the address, and keeps the order of the
    // remaining requests.
    std::vector<TracedRequest> beyond;
    for (const TracedRequest &r : trace.requests())
        if (r.command != device::CmdPanelType)
            beyond.push_back(r);
    return shownRequests(beyond);
}

using Export = int32_t (*)(PDA);

// Only panels of type 30 have modes and the guarded restart; the others
// take the change as done without a request.
TEST(Modes, ModesAndRestartsByPanelType)
{
    struct Case
    {
        const char *name;
        Export call;
        std::string type30Request;
    };
    // A request reads as kind letter, command and data in hex; one without data keeps the trailing
    // space, as in "S 217 ".
    const Case cases[] = {
        {"admin", &SetAdminMode, "T 220 " + hex(device::AdminModeGuard)},
        {"service", &SetServiceMode, "T 216 " + hex(device::ServiceModeGuard)},
        {"work", &SetWorkMode, "S 217 "},
        {"restart", &SoftReset, "T 126 " + hex(device::PanelRestartGuard)},
    };
    for (const Case &c : cases) {
        EmulatorTrace trace;
        EmulatedSerialLine line(trace.with({"--panel", "5:30", "--panel", "6:4"}), 0, 9600);
        ASSERT_TRUE(line.opened);
        TDA type30 = line.device(5), type4 = line.device(6);
        EXPECT_EQ(c.call(&type30), -1) << c.name;
        EXPECT_EQ(c.call(&type4), -1) << c.name;
        // The trace covers both panels, so a request to the type-4 panel would show up here as a
        // second entry.
        EXPECT_EQ(sentBeyondTypeQuery(trace), std::vector<std::string>{c.type30Request}) << c.name;
    }
}

TEST(Modes, ControllerRestartOnlyOnTheSecondFamily)
{
    for (uint8_t type : {uint8_t(5), uint8_t(0)}) {
        EmulatorTrace trace;
        EmulatedSerialLine line(trace.with({"--line", std::to_string(type)}), type, 9600);
        TDA controller = line.device(0);
        // The refusal on line type 0 must also leave no request behind, hence the empty expected
        // list below.
        EXPECT_EQ(SoftReset(&controller), type == 5 ? -1 : 0);
        std::vector<std::string> expected;
        if (type == 5)
            expected.push_back("T 254 " + hex(device::LineRestartGuard));
        EXPECT_EQ(sentBeyondTypeQuery(trace), expected) << int(type);
    }
}

// The hard reset waits for the panel to come back, telling the host every
// millisecond; a host that answers 0 cuts the wait short.
TEST(Modes, HardResetWaitsWithTheHost)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "5:0"}), 0, 9600);
    TDA da = line.device(5);
    // Drops the codes recorded so far, so that only ticks of the reset itself are counted.
    line.recorder.codes.clear();
    ASSERT_EQ(HardReset(&da), -1);
    EXPECT_EQ(sentBeyondTypeQuery(trace), std::vector<std::string>{"S 83 "});
    auto ticks = std::count(line.recorder.codes.begin(), line.recorder.codes.end(), CodeWaitTick);
    EXPECT_GT(ticks, 100) << "a second's wait, told every millisecond";

    // Only the tick is answered with 0; the other codes still get a yes, so the exchange itself is
    // not stopped. Cutting the wait short still counts as success.
    line.recorder.answer = [](intptr_t code) { return code != CodeWaitTick; };
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(HardReset(&da), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "shorter than the wait it cut";
}

TEST(Modes, BeepBlinkReadsTheAddressOfItsSignal)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "7", "--panel", "1:11"}), 7, 9600);
    ASSERT_TRUE(line.opened);
    TDA reader = line.device(0);
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(BeepBlink(&reader, mode), -1) << mode;
    // Mode 6 is out of range and must send nothing: the list below has six entries, one for each
    // of the modes 0 to 5.
    EXPECT_EQ(BeepBlink(&reader, 6), 0);
    std::vector<std::string> addresses;
    // Four hex digits are the first two data bytes. The type query is not filtered out here, so
    // one would fail the comparison.
    for (const TracedRequest &r : trace.requests())
        addresses.push_back(r.data.substr(0, 4));
    EXPECT_EQ(addresses, (std::vector<std::string>{"1020", "0000", "0820", "0820", "0020", "0020"}));
}

TEST(Modes, BeepBlinkOnlyOnAReaderLine)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "1:0"}), 0, 9600);
    TDA da = line.device(1);
    EXPECT_EQ(BeepBlink(&da, 0), 0);
    EXPECT_TRUE(trace.requests().empty());
}

// The battery byte through the curve; a reading below half a volt needs the
// reader to answer its probe as well.
TEST(Modes, BatteryLevelFromTheMeasurement)
{
    struct Case
    {
        int byte;
        int32_t level;
        bool probed;
    };
    // Byte 3 gives 150, below 500, and so costs a second request. Byte 143 still has a level,
    // while 144 gives level -1 although the call itself returns -1 for success.
    for (const Case &c : {Case{3, 150, true}, Case{18, 1000, false}, Case{74, 3020, false}, Case{143, 4150, false},
                          Case{144, -1, false}}) {
        EmulatorTrace trace;
        EmulatedSerialLine line(trace.with({"--line", "7", "--panel", "1:11", "--battery", std::to_string(c.byte)}), 7, 9600);
        TDA reader = line.device(1);
        int32_t level = 0;
        EXPECT_EQ(GetBattery(&reader, &level), -1) << c.byte;
        EXPECT_EQ(level, c.level) << c.byte;
        EXPECT_EQ(trace.requests().size(), c.probed ? 2u : 1u) << c.byte;
    }
}

TEST(Modes, BatteryOnlyOfThePortableReader)
{
    EmulatedSerialLine line({"--panel", "1:0"}, 0, 9600);
    TDA da = line.device(1);
    int32_t level = 7;
    EXPECT_EQ(GetBattery(&da, &level), 0);
    // A refused call leaves the caller's value as it was.
    EXPECT_EQ(level, 7);
}

} // namespace
