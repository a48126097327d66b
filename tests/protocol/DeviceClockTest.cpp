// Reading and setting device clocks against the emulator.
#include "Codecs.h"
#include "Gardix.h"
#include "ProtocolHarness.h"
#include "TransactionEngine.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace gardix;
using namespace gardix::testing;

namespace {

// 2026-03-06 (a Friday) 11:22:33.
TDateTime fridayMorning()
{
    DateParts p;
    p.year = 2026, p.month = 3, p.day = 6, p.hour = 11, p.minute = 22, p.second = 33;
    TDateTime v = 0;
    encodeDateTime(p, v);
    return v;
}

std::vector<TracedRequest> withCommand(const std::vector<TracedRequest> &all, int command)
{
    std::vector<TracedRequest> out;
    for (const TracedRequest &r : all)
        if (r.command == command)
            out.push_back(r);
    return out;
}

// The first two answers are lost: the third try carries the time that has
// passed meanwhile, and only that try reports to the host.
TEST(DeviceClock, SetClockSurvivesTwoLostTriesAndSendsTheLaterTime)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "5:0", "--drop", "115:2"}), 0, 9600);
    ASSERT_TRUE(line.opened);
    TDA da = line.device(5);
    line.recorder.codes.clear();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SetClock(&da, fridayMorning()), -1);
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);

    std::vector<TracedRequest> sets = withCommand(trace.requests(), 115);
    ASSERT_EQ(sets.size(), 3u);
    // BCD seconds, minutes, hours, weekday (1 Sunday: Friday is 6), day, month, year.
    EXPECT_EQ(sets[0].data, "33221106060326");
    EXPECT_EQ(sets[2].data.substr(2), "221106060326");
    int lastSeconds = std::stoi(sets[2].data.substr(0, 2));
    EXPECT_GE(lastSeconds, 35) << "two lost tries of a second each";
    // Never later than the time the whole call took, however long a loaded
    // machine made the tries.
    EXPECT_LE(lastSeconds, 33 + int(took.count()) + 1);
    // Try reports: the panel-type query's, then only the last set's.
    EXPECT_EQ(std::count(line.recorder.codes.begin(), line.recorder.codes.end(), 1), 2);
    EXPECT_EQ(std::count(line.recorder.codes.begin(), line.recorder.codes.end(), -1), 0);

    TDateTime now = 0;
    ASSERT_EQ(GetClock(&da, &now), -1);
    DateParts p = decodeDateTime(now);
    EXPECT_EQ(p.year, 2026);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 6);
    EXPECT_EQ(p.hour, 11);
    EXPECT_EQ(p.minute, 22);
    EXPECT_NEAR(p.second, lastSeconds, 1);
}

// A device behind an object address gets command 41: the object, then the
// time with weekdays counted from Monday.
TEST(DeviceClock, DeviceBehindAnObjectAddress)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "5:4"}), 0, 9600);
    TDA da = line.device(5);
    da.ObjectDA = 3;
    ASSERT_EQ(SetClock(&da, fridayMorning()), -1);
    std::vector<TracedRequest> sets = withCommand(trace.requests(), 41);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].kind, 'L');
    EXPECT_EQ(sets[0].data, "0333221105060326");
}

TEST(DeviceClock, FailsWhenThePanelNeverAnswers)
{
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "5:0", "--drop", "115:3"}), 0, 9600);
    adaptiveState().factor = 5; // a quick line: the last try waits 150 ms
    TDA da = line.device(5);
    EXPECT_EQ(SetClock(&da, 0), 0);
    EXPECT_EQ(withCommand(trace.requests(), 115).size(), 3u);
}

TEST(DeviceClock, PortableReaderClockRoundTrips)
{
    EmulatedSerialLine line({"--line", "7", "--panel", "1:11"}, 7, 9600);
    ASSERT_TRUE(line.opened);
    TDA reader = line.device(1);
    ASSERT_EQ(SetClock(&reader, fridayMorning()), -1);
    TDateTime read = 0;
    ASSERT_EQ(GetClock(&reader, &read), -1);
    EXPECT_NEAR((read - fridayMorning()) * 86400.0, 0.0, 2.0);
}

// A clock that holds an impossible date reads as no moment, and the read
// still counts as done.
TEST(DeviceClock, ImpossibleDateReadsAsZero)
{
    ScriptedSerialLine line;
    ASSERT_TRUE(line.opened);
    TDA da{};
    GetDA(&da, 5, 0);
    line.answerEachTry({sealed({0x10, 0x00, 0x05, 0x00}),
                        sealed({0x68, 0x00, 0x07, 0x68, 0x05, 99, 0x00, 0x00, 0x12, 0x03, 0x31, 0x02, 0x26})});
    TDateTime dt = 1;
    EXPECT_EQ(GetClock(&da, &dt), -1);
    EXPECT_EQ(dt, 0);
}

} // namespace
