// Time to write a panel's whole configuration (command 16: the configuration
// image, 10,000 keys with their PINs, access time zones and bits, cleared
// anti-passback states, time zones) through the Server's panel writer to an emulated type-0 panel on
// a pseudo-terminal that imitates a line of 115200 bit/s, and to write it
// again unchanged. The bound is the time the requests' own bytes (data plus
// frame overhead) and a short answer each take at 10 bits a byte; the
// unchanged write must cost one parameter-block exchange.
// Usage: bench-config-write [keys]
#include "CommandQueue.h"
#include "PanelLists.h"
#include "PanelWriter.h"
#include "ProtocolHarness.h"
#include "QuietHost.h"
#include "SiteModel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace gardix::testing;

namespace {

constexpr int Baud = 115200;
constexpr int PanelIndex = 1;
constexpr int FrameOverhead = 8, AnswerBytes = 6;

double lineBound(const std::vector<TracedRequest> &requests)
{
    long bytes = 0;
    for (const TracedRequest &r : requests)
        bytes += long(r.data.size() / 2) + FrameOverhead + AnswerBytes;
    return double(bytes) * 10 / Baud;
}

} // namespace

int main(int argc, char **argv)
{
    const int keys = argc > 1 ? std::atoi(argv[1]) : 10000;
    EmulatorTrace trace;
    EmulatedSerialLine line(trace.with({"--panel", "1:0", "--throttle", std::to_string(Baud)}), 0, Baud);
    if (!line.opened) {
        std::fprintf(stderr, "the emulated line did not open\n");
        return 1;
    }
    TSiteModel model;
    TParentPanel *panel = model.Tree.PlacePanel(PanelIndex);
    panel->ID = 10;
    panel->Active = 1;
    panel->Params[0] = PanelIndex;
    panel->Readers[0].ID = 100;
    for (int slot = 0; slot < keys; ++slot) {
        TPanelKey *key = model.PanelKeys.EnsurePanelKeySlot(10, PanelIndex, 1, slot);
        key->KeyID = slot + 1;
        key->K = 0x100000 + slot;
        key->PIN = slot % 10000;
        key->ALevelID = 2;
        key->Active = true;
    }
    TPanelLists lists;
    lists.TZones = {0, 1, 2, 11};
    lists.TZInts = {{1, 11, QTime(8, 0), QTime(17, 0), {true, true, true, true, true, false, false}, false, false}};
    QuietHost host;
    TCommandQueue queue;
    TPanelWriter writer(host, model, queue, lists, {});

    for (const char *pass : {"first", "unchanged"}) {
        const size_t from = trace.requests().size();
        const auto start = std::chrono::steady_clock::now();
        int pos = 0;
        writer.Write(16, 10, 1, pos);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::vector<TracedRequest> sent = trace.since(from);
        const double bound = lineBound(sent);
        std::printf("%-9s write of %d keys: %.2f s, %zu requests, line bound %.2f s, ratio %.2f, row %d\n", pass,
                    keys, seconds, sent.size(), bound, bound > 0 ? seconds / bound : 0.0, host.rows.back().first);
    }
    return 0;
}
