// Parameter blocks against the emulator: the panels' 32-byte block, the
// portable reader's settings, line speeds, new addresses and small values.
#include "Codecs.h"
#include "DeviceConstants.h"
#include "Gardix.h"
#include "PanelMemory.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace gardix;
using namespace gardix::testing;

namespace {

// Guard codes come out in the same upper-case form as the trace's data field, so an expected
// request is built by plain string joining.
std::string hex(const device::GuardCode &g) { return hexText(g.data(), g.size()); }

// Byte i is seed + 7 * i, cut to eight bits. As 7 is odd, no two of the 32 bytes are alike, and a
// shifted or swapped byte shows in a comparison: block(3) begins 03 0A 11 and ends with 3 + 217 =
// 220, DC.
std::array<uint8_t, 32> block(uint8_t seed)
{
    std::array<uint8_t, 32> b;
    for (int i = 0; i < 32; ++i)
        b[i] = static_cast<uint8_t>(seed + 7 * i);
    return b;
}

enum class Transport { Pty, Tcp };

struct BlockCase
{
    Transport transport;
    // A TCP case uses it only for the emulator's --line switch and the test's name; the library's
    // side of that line opens as type 2 whatever stands here.
    uint8_t connectionType; // on the pseudo-terminal
    int panelType;
};

class ParameterBlock : public ::testing::TestWithParam<BlockCase>
{
};

// Writes and reads back through kind 1, then reads the same bytes by area number, so that a write
// and a read wrong in the same way cannot agree with each other unnoticed. The library's calls
// answer -1 for success and 0 for failure.
TEST_P(ParameterBlock, RoundTrips)
{
    const BlockCase &c = GetParam();
    std::vector<std::string> args = {"--line", std::to_string(c.connectionType), "--panel", "5:" + std::to_string(c.panelType)};
    std::unique_ptr<EmulatedLineBase> line;
    if (c.transport == Transport::Pty)
        line = std::make_unique<EmulatedSerialLine>(args, c.connectionType, 9600);
    else
        line = std::make_unique<EmulatedTcpLine>(args);
    // The line objects report a failed opening through this flag and do not throw, so it is
    // checked before a device is addressed.
    ASSERT_TRUE(line->opened);
    TDA da = line->device(5);
    // The seed follows the panel type, so each type writes different bytes: type 0 starts at 01,
    // type 30 at 1F.
    std::array<uint8_t, 32> written = block(static_cast<uint8_t>(c.panelType + 1));
    ASSERT_EQ(WriteParams(&da, written.data(), 1), -1);
    // Zeroed first: a read that reports success without filling the buffer cannot match, as the
    // written bytes are not all zero.
    std::array<uint8_t, 32> read{};
    ASSERT_EQ(ReadParams(&da, read.data(), 1), -1);
    EXPECT_EQ(read, written);
    // The block is area 44, whichever way it is reached.
    int32_t positions[MaxDeviceAddress + 1] = {};
    std::array<uint8_t, 32> area{};
    ASSERT_EQ(ReadDataPanel(&da, reinterpret_cast<char *>(area.data()), 32, static_cast<uint8_t>(c.panelType), 44,
                            positions, -1), -1);
    EXPECT_EQ(area, written);
}

INSTANTIATE_TEST_SUITE_P(Panels, ParameterBlock,
                         ::testing::Values(BlockCase{Transport::Pty, 0, 0}, BlockCase{Transport::Pty, 0, 4},
                                           BlockCase{Transport::Pty, 0, 30}, BlockCase{Transport::Pty, 4, 24},
                                           BlockCase{Transport::Pty, 4, 20}, BlockCase{Transport::Tcp, 0, 1},
                                           BlockCase{Transport::Tcp, 0, 30}),
                         [](const auto &info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters and digits: the fourth case is PtyLine4Type24.
                             const BlockCase &c = info.param;
                             return std::string(c.transport == Transport::Pty ? "Pty" : "Tcp") + "Line"
                                    + std::to_string(c.connectionType) + "Type" + std::to_string(c.panelType);
                         });

// Type 30: administration mode around a direct request at area 44 in bank 0.
TEST(ParameterBlocks, TypeThirtyBlockGoesInAdministrationMode)
{
    // The trace is declared before the line, so it is destroyed after it: the emulator has ended
    // by the time the trace's folder is removed.
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "5:30"}), 0, 9600);
    TDA da = line.device(5);
    std::array<uint8_t, 32> b = block(3);
    ASSERT_EQ(WriteParams(&da, b.data(), 1), -1);
    // In the expected write the digits 0020 before the data are the byte count, 32, and 64 digits
    // of block follow.
    std::string data = hexText(b.data(), b.size());
    // Each mode export learns the panel type first, as every export does.
    std::vector<std::string> expected = {"S 1 ", "S 1 ", "T 220 " + hex(device::AdminModeGuard), "L 131 00600020" + data,
                                         "S 1 ", "S 217 "};
    EXPECT_EQ(shownRequests(trace.requests()), expected);
}

TReaderParams readerSettings()
{
    TReaderParams p;
    DateParts when;
    when.year = 2026, when.month = 3, when.day = 6, when.hour = 11, when.minute = 22, when.second = 33;
    TDateTime registered = 0;
    encodeDateTime(when, registered);
    p.DTReg = registered;
    const uint8_t reg[8] = {1, 0x2A, 0, 0, 0, 9, 8, 7}, guard[8] = {3, 1, 2, 3, 4, 5, 6, 0x77};
    std::memcpy(p.RegKey, reg, 8);
    std::memcpy(p.GuardKey, guard, 8);
    p.PathID = 123456;
    p.PathMode = 2;
    // The structure starts with indeterminate contents; clearing the whole text field leaves zeros
    // behind the terminator instead of leftover bytes.
    std::memset(p.Txt, 0, sizeof p.Txt);
    std::strcpy(p.Txt, "Route of the north gate");
    p.ReadInterval = 15;
    // Differs on purpose from the 3 events the round-trip test has the emulator generate, so the
    // count read back shows which side it came from.
    p.NEvents = 5;
    return p;
}

TEST(ParameterBlocks, PortableReaderSettingsRoundTrip)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11", "--generate", "1:3"}, 7, 9600);
    ASSERT_TRUE(line.opened);
    TDA reader = line.device(1);
    TReaderParams written = readerSettings();
    ASSERT_EQ(WriteParams(&reader, &written, 0), -1);
    TReaderParams read{};
    ASSERT_EQ(ReadParams(&reader, &read, 0), -1);
    // TDateTime counts in days, so 1.0 / 86400 is one second: the time has to survive to within a
    // second, not to the last bit.
    EXPECT_NEAR(read.DTReg, written.DTReg, 1.0 / 86400);
    EXPECT_EQ(0, std::memcmp(read.RegKey, written.RegKey, 8));
    EXPECT_EQ(0, std::memcmp(read.GuardKey, written.GuardKey, 8));
    EXPECT_EQ(read.PathID, 123456);
    EXPECT_EQ(read.PathMode, 2);
    EXPECT_STREQ(read.Txt, "Route of the north gate");
    EXPECT_EQ(read.ReadInterval, 15);
    EXPECT_EQ(read.NEvents, 3) << "the count is the reader's own";
}

// Settings that name nothing write nothing; an event count of 0 clears the
// reader's events and checks that they went.
TEST(ParameterBlocks, PortableReaderWritesOnlyWhatIsNamed)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "7", "--panel", "1:11", "--generate", "1:3"}), 7, 9600);
    TDA reader = line.device(1);
    TReaderParams nothing;
    // Filling with FF marks the keys, the path mode, the text and the interval as not named; the
    // fields with another such mark are set one by one below.
    std::memset(&nothing, 0xFF, sizeof nothing);
    nothing.DTReg = 0;
    nothing.PathID = -1;
    // A count other than 0 asks for nothing, so this call has nothing to send and returns 0 with
    // the trace still empty.
    nothing.NEvents = 5;
    EXPECT_EQ(WriteParams(&reader, &nothing, 0), 0);
    EXPECT_TRUE(trace.requests().empty());

    // Only the count changes, so both requests that follow come from it alone.
    nothing.NEvents = 0;
    EXPECT_EQ(WriteParams(&reader, &nothing, 0), -1);
    EXPECT_EQ(shownRequests(trace.requests()), (std::vector<std::string>{"R 57 F81F0000000000000000", "R 165 481F5555555555555555"}));
    TReaderParams read{};
    ASSERT_EQ(ReadParams(&reader, &read, 0), -1);
    EXPECT_EQ(read.NEvents, 0);
}

TEST(ParameterBlocks, ReaderSettingsOnlyOnAReaderLine)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "1:0"}), 0, 9600);
    TDA panel = line.device(1);
    // The settings are the ones the round trip writes with success, so the refusal comes from the
    // kind of line and not from their contents. Nothing may be sent before it.
    TReaderParams p = readerSettings();
    EXPECT_EQ(ReadParams(&panel, &p, 0), 0);
    EXPECT_EQ(WriteParams(&panel, &p, 0), 0);
    EXPECT_TRUE(trace.requests().empty());
}

TEST(ParameterBlocks, LineSpeedsAreRead)
{
    struct Case
    {
        uint8_t connectionType;
        int speed;
    };
    // The host opens at 9600 each time while the emulator is given another speed, so the value
    // read has to be the controller's and not an echo of the host's own setting.
    for (const Case &c : {Case{0, 19200}, Case{5, 57600}, Case{4, 115200}}) {
        EmulatedSerialLine line({"--line", std::to_string(c.connectionType), "--speed", std::to_string(c.speed)},
                                c.connectionType, 9600);
        TDA controller = line.device(0);
        // The sevens are neither of the expected results, so both fields have to be written by the
        // read: RS-485 with the speed, RS-232 with 0.
        TDIP dip{7, 7};
        ASSERT_EQ(ReadParams(&controller, &dip, 2), -1) << int(c.connectionType);
        EXPECT_EQ(dip.BaudRateRS485, static_cast<uint32_t>(c.speed)) << int(c.connectionType);
        EXPECT_EQ(dip.BaudRateRS232, 0u);
    }
}

// A panel's RS-485 speed is a guarded memory change: administration mode,
// read, write, read back, work mode, restart; a value already set is not
// written again.
TEST(ParameterBlocks, GuardedLineSpeedChange)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "5", "--panel", "3:30"}), 5, 9600);
    TDA panel = line.device(3);
    // The first field is the RS-232 speed and the second the RS-485 speed; 0 leaves a side alone.
    // The code is the last byte of the L 131 request below, 03 after the count 0001.
    TDIP dip{0, 19200}; // code 3
    const std::string admin = "T 220 " + hex(device::AdminModeGuard), restart = "T 126 " + hex(device::PanelRestartGuard);
    ASSERT_EQ(WriteParams(&panel, &dip, 2), -1);
    EXPECT_EQ(shownRequests(trace.requests()),
              (std::vector<std::string>{admin, "L 111 004F0001", "L 131 004F000103", "L 111 004F0001", "S 217 ", restart}));
    // Marks how much of the trace belongs to the first change. The second finds 03 already stored,
    // so the write and its read-back fall away and four requests remain of six; the mode changes
    // and the restart still go.
    size_t before = trace.requests().size();
    ASSERT_EQ(WriteParams(&panel, &dip, 2), -1);
    EXPECT_EQ(shownRequests(trace.since(before)), (std::vector<std::string>{admin, "L 111 004F0001", "S 217 ", restart}));
}

// The emulator is told to drop command 217, the step back to work mode. The change then has to
// report failure and leave the panel without a restart.
TEST(ParameterBlocks, GuardedChangeWithoutWorkModeHasNoRestart)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "5", "--panel", "3:30", "--drop", "217:3"}), 5, 9600);
    TDA panel = line.device(3);
    TDIP dip{0, 19200};
    EXPECT_EQ(WriteParams(&panel, &dip, 2), 0);
    for (const TracedRequest &r : trace.requests())
        EXPECT_NE(r.command, device::CmdPanelRestart);
}

// The controller's own speeds go by command 250, then its line restart; the
// RS-232 side first probes the controller.
TEST(ParameterBlocks, ControllerSpeeds)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "5"}), 5, 9600);
    TDA controller = line.device(0);
    const std::string lineRestart = "T 254 " + hex(device::LineRestartGuard);
    TDIP rs485{0, 57600};
    ASSERT_EQ(WriteParams(&controller, &rs485, 2), -1);
    EXPECT_EQ(shownRequests(trace.requests()), (std::vector<std::string>{"T 250 050105", "T 250 060106", lineRestart}));
    // The trace file grows through the whole test, so each step compares only the requests added
    // after this count.
    size_t before = trace.requests().size();
    TDIP rs232{115200, 0};
    ASSERT_EQ(WriteParams(&controller, &rs232, 2), -1);
    EXPECT_EQ(shownRequests(trace.since(before)), (std::vector<std::string>{"S 1 ", "T 250 030003", "T 250 040004", lineRestart}));
    // Read after both changes: RS-485 still has 57600, so the second write, with 0 for that side,
    // did not touch it.
    TDIP read{};
    ASSERT_EQ(ReadParams(&controller, &read, 2), -1);
    EXPECT_EQ(read.BaudRateRS485, 57600u);
}

TEST(ParameterBlocks, SpeedsNotInTheTableAreRefusedUnsent)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "5", "--panel", "3:30"}), 5, 9600);
    TDA panel = line.device(3);
    // In the last pair only the RS-232 speed is wrong. The whole pair is refused, and the RS-485
    // half is not sent on its own.
    for (TDIP dip : {TDIP{0, 172800}, TDIP{0, 14400}, TDIP{172800, 9600}})
        EXPECT_EQ(WriteParams(&panel, &dip, 2), 0);
    EXPECT_TRUE(trace.requests().empty());
}

TEST(ParameterBlocks, NewAddressOfATypeThirtyPanel)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "5", "--panel", "3:30"}), 5, 9600);
    TDA panel = line.device(3), target = line.device(7);
    ASSERT_EQ(WriteParams(&panel, &target, 3), -1);
    std::vector<std::string> sent = shownRequests(trace.requests());
    // Guards the indexing below. The requests compared are a read of three bytes at 004C and a
    // write of three bytes there, each the new address 7.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1], "L 111 004C0003");
    EXPECT_EQ(sent[2], "L 131 004C0003070707");
    // The panel now has to answer at address 7, which shows that the emulator took the change and
    // did not merely receive it.
    EXPECT_EQ(TestCom(&target), -1);
}

// To all devices at once each step goes once, unchecked; the device's own
// answer afterwards tells whether it took.
TEST(ParameterBlocks, ChangesSentToAllDevices)
{
    {
        // The inner scope ends this line before the next one opens; both use serial port 7 and the
        // library's one connection.
        EmulatorTrace trace;
        EmulatedSerialLine line(trace.with({"--line", "4", "--panel", "3:20"}), 4, 9600);
        TDA all = line.device(255), target = line.device(9);
        ASSERT_EQ(WriteParams(&all, &target, 3), -1);
        std::vector<std::string> sent = shownRequests(trace.requests());
        ASSERT_EQ(sent.size(), 1u);
        // The 256 digits are 128 bytes of FF, with the new address 9 in the byte after them.
        EXPECT_EQ(sent[0], "L 154 0D00" + std::string(256, 'F') + "09");
        EXPECT_EQ(TestCom(&target), -1);
    }
    // Against the change to a single panel, the two L 111 reads are gone, as all devices at once
    // cannot be asked for their memory, and a closing S 0 request is added.
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--line", "5", "--panel", "3:30"}), 5, 9600);
    TDA all = line.device(255);
    TDIP dip{0, 38400}; // code 2
    ASSERT_EQ(WriteParams(&all, &dip, 2), -1);
    EXPECT_EQ(shownRequests(trace.requests()),
              (std::vector<std::string>{"T 220 " + hex(device::AdminModeGuard), "L 131 004F000102", "S 217 ",
                                        "T 126 " + hex(device::PanelRestartGuard), "S 0 "}));
}

TEST(ParameterBlocks, NoAddressChangeOnTheFirstFamily)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "3:0"}), 0, 9600);
    TDA all = line.device(255), panel = line.device(3), target = line.device(7);
    // Both calls count as done although nothing is sent: a device without this setting is no
    // error.
    EXPECT_EQ(WriteParams(&all, &target, 3), -1);
    EXPECT_EQ(WriteParams(&panel, &target, 3), -1);
    EXPECT_TRUE(trace.requests().empty());
}

TEST(ParameterBlocks, NoAddressIsWrittenWithoutALine)
{
    // These outlive the line below, so the last call has well-filled addresses and only the
    // connection is missing. The same call on an open line returns -1 in the test above.
    TDA panel{}, target{};
    {
        EmulatedSerialLine line({"--panel", "3:0"}, 0, 9600);
        panel = line.device(3);
        target = line.device(7);
    }
    EXPECT_EQ(WriteParams(&panel, &target, 3), 0) << "a closed line is a failure, not done";
}

// Small values: commands 101-104 and 120-122 on the older panels, area 34
// on panels 20-25.
TEST(ParameterBlocks, SmallValues)
{
    {
        EmulatorTrace trace;
        EmulatedSerialLine line(trace.with({"--panel", "5:0"}), 0, 9600);
        TDA older = line.device(5);
        // The value 0x1234 goes low byte first here, as 34 12; the panels of area 34 further down
        // take it high byte first, as 12 34.
        const std::pair<uint8_t, std::string> olderCases[] = {{4, "T 120 34123C"}, {6, "T 122 34123C"}, {7, "T 121 34123C"}};
        for (const auto &[kind, request] : olderCases) {
            size_t before = trace.requests().size();
            int32_t value = 0x1234;
            ASSERT_EQ(WriteParams(&older, &value, kind), -1) << int(kind);
            // Only the last request is compared, so requests sent ahead of the write do not
            // matter.
            EXPECT_EQ(shownRequests(trace.since(before)).back(), request);
            // Cleared so that the value written cannot pass for the value read.
            value = 0;
            ASSERT_EQ(ReadParams(&older, &value, kind), -1);
            EXPECT_EQ(value, 0x1234) << int(kind);
        }
    }
    EmulatorTrace newerTrace;
    EmulatedSerialLine newerLine(newerTrace.with({"--line", "4", "--panel", "5:24"}), 4, 9600);
    TDA newer = newerLine.device(5);
    // The four digits before the value are its length in bytes. Kind 7 holds a single byte, so of
    // 0x1234 only the low byte 34 is sent, with length 0001.
    const std::pair<uint8_t, std::string> newerCases[] = {
        {4, "L 131 000D00021234"}, {6, "L 131 080D00021234"}, {7, "L 131 040D000134"}};
    for (const auto &[kind, request] : newerCases) {
        size_t before = newerTrace.requests().size();
        int32_t value = 0x1234;
        ASSERT_EQ(WriteParams(&newer, &value, kind), -1) << int(kind);
        EXPECT_EQ(shownRequests(newerTrace.since(before)).back(), request);
        // Reading is no failure here: the call succeeds and sets the value to -1, replacing the
        // 0x1234 left from the write.
        ASSERT_EQ(ReadParams(&newer, &value, kind), -1);
        EXPECT_EQ(value, -1) << "read from the older panels only";
    }
}

TEST(ParameterBlocks, PeerOfATcpLine)
{
    EmulatedTcpLine line({"--panel", "5:0"});
    TDA da = line.device(5);
    ASSERT_EQ(TestCom(&da), -1);
    // On a network line kind 2 fills a device address with the peer's IP address and port, where a
    // serial line fills a TDIP with speeds. The caller has to pass the structure that fits the
    // line.
    TDA peer{};
    ASSERT_EQ(ReadParams(&da, &peer, 2), -1);
    EXPECT_EQ(peer.IPAddr.S_un_b.s_b1, 127);
    EXPECT_EQ(peer.IPAddr.S_un_b.s_b4, 1);
    EXPECT_EQ(peer.IPPort, da.IPPort);
    EXPECT_EQ(peer.DA, 0);
    TDIP dip{0, 9600};
    EXPECT_EQ(WriteParams(&da, &dip, 2), -1) << "a network line has no speeds to set";
}

TEST(ParameterBlocks, UnknownKindsFail)
{
    EmulatedSerialLine line({"--panel", "5:0"}, 0, 9600);
    TDA da = line.device(5);
    // Larger than the 32-byte block and zeroed; the kind alone has to decide the refusal.
    uint8_t params[64] = {};
    // 5 lies between the small-value kinds 4 and 6, 8 follows the last kind used, and 255 is the
    // largest a byte holds.
    for (uint8_t kind : {uint8_t(5), uint8_t(8), uint8_t(255)}) {
        EXPECT_EQ(ReadParams(&da, params, kind), 0);
        EXPECT_EQ(WriteParams(&da, params, kind), 0);
    }
    EXPECT_EQ(ReadParams(&da, params, 3), 0) << "an address is written only";
}

} // namespace
