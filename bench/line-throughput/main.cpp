// Events per second read through the Gardix library from the emulator on a
// throttled pseudo-terminal, against the bound the line speed gives:
// each event costs a 6-byte request and an 18-byte answer of 10 bits a byte.
// Goal: at least 95 % of the bound. The median time of one fetch is given
// beside it: on a loaded machine a few exchanges held up by the scheduler
// weigh on the rate but not on the median.
#include "DeviceConstants.h"
#include "ProtocolHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gardix::testing;

namespace {

constexpr int RequestBytes = 6;
constexpr int AnswerBytes = gardix::device::EventRecordLength + 8;
constexpr double SecondsPerRun = 3.0;

struct Result
{
    int events = 0;
    double seconds = 0;
    double medianMs = 0; // of the fetches that brought an event
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

Result measure(int baud, int count, const std::vector<std::string> &faults = {})
{
    std::vector<std::string> args{"--panel", "1:30", "--generate", "1:" + std::to_string(count), "--throttle",
                                  std::to_string(baud)};
    args.insert(args.end(), faults.begin(), faults.end());
    EmulatedSerialLine line(args, 0, baud);
    if (!line.opened)
        return {};
    TDA da = line.device(1);
    uint8_t frame[16];
    Result r;
    // A fetch that fails (a faulty line) is asked again, as the next poll would.
    int failures = 0;
    const int failureLimit = count + 10;
    auto fetch = [&](uint32_t which) { return GetEvent(&da, frame, which) == -1; };
    std::vector<double> fetchMs;
    auto start = std::chrono::steady_clock::now();
    while (!fetch(0xFFFFFFFF)) // the panel's current record, as a poll starts
        if (++failures > failureLimit)
            return {};
    while (r.events < count) {
        auto fetchStart = std::chrono::steady_clock::now();
        if (fetch(0) && frame[0] == gardix::device::LongFrame) {
            ++r.events;
            fetchMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fetchStart).count());
        } else if (++failures > failureLimit)
            break;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.medianMs = median(std::move(fetchMs));
    return r;
}

// The pseudo-terminal's own round trip, beside one exchange at the fastest speed.
void printPtyFloor(int exchangeBytes)
{
    const double rtt = ptyRoundTripMicros();
    const double exchangeMicros = exchangeBytes * 10.0 * 1e6 / 115200;
    std::printf("pty round trip now: median %.0f us; an exchange at 115200 bit/s with that much added is %.1f%% of "
                "the bound\n",
                rtt, 100 * exchangeMicros / (exchangeMicros + rtt));
}

} // namespace

// With arguments (baud, event count, emulator fault switches): one run on
// that line, its time and the line's bound for it.
int oneLine(int argc, char **argv)
{
    const int baud = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const Result r = measure(baud, count, std::vector<std::string>(argv + 3, argv + argc));
    const double bound = count * (RequestBytes + AnswerBytes) * 10.0 / baud;
    std::printf("%d bit/s: %d of %d events in %.3f s; the line's bound %.3f s (%.1f%%); median fetch %.3f ms of %.3f ms\n",
                baud, r.events, count, r.seconds, bound, r.seconds > 0 ? 100 * bound / r.seconds : 0, r.medianMs,
                1000 * bound / count);
    return r.events == count ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc >= 3)
        return oneLine(argc, argv);
    std::printf("%8s %10s %12s %12s %7s %12s %12s\n", "baud", "events", "events/s", "bound/s", "ratio", "median ms",
                "bound ms");
    bool allMet = true;
    for (int baud : {9600, 38400, 115200}) {
        double bound = baud / 10.0 / (RequestBytes + AnswerBytes);
        int count = static_cast<int>(bound * SecondsPerRun);
        Result r = measure(baud, count);
        // The first exchange (the current record, a short answer) also took line time.
        double rate = r.seconds > 0 ? r.events / r.seconds : 0;
        double ratio = rate / bound;
        allMet = allMet && ratio >= 0.95;
        std::printf("%8d %10d %12.1f %12.1f %6.1f%% %12.3f %12.3f\n", baud, r.events, rate, bound, ratio * 100,
                    r.medianMs, 1000 / bound);
    }
    std::printf("goal (>= 95%% of the bound): %s\n", allMet ? "met" : "NOT met");
    printPtyFloor(RequestBytes + AnswerBytes);
    return allMet ? 0 : 1;
}
