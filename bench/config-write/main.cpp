// Time to write a panel's whole configuration (command 16: the configuration
// image, 10,000 keys with their PINs, access time zones and bits, cleared
// anti-passback states, time zones) through the Server's panel writer to an emulated type-0 panel on
// a pseudo-terminal that imitates a line of 115200 bit/s, and to write it
// again unchanged. The bound is the line time of the fewest requests that
// carry the image: every memory area in whole pages with a block commit per
// 256 bytes, every direct request once, each with its frame overhead and a
// short answer at 10 bits a byte. Requests beyond those (read-backs, repeats,
// parameter exchanges) count against the write, not into its bound. The
// percentage printed is the bound's share of the time taken: the part of
// the write that was the image on the line. The unchanged write must cost
// one parameter-block exchange.
// A second bound counts every request the write must make: the image's
// pages and block commits, the parameter block written back, and every
// other request it made once (panel type, parameter reads and writes,
// modes, the check of the configuration, the restart), each with its exact
// frame and answer sizes, and the wait the restart takes after it is
// answered (1000 ms for a type-0 panel); page writes or commits beyond
// those and repeated requests are not in it.
// Usage: bench-config-write [keys]
#include "CommandQueue.h"
#include "ConfigImage.h"
#include "KeyImages.h"
#include "PanelMemory.h"
#include "SiteLists.h"
#include "PanelWriter.h"
#include "ProtocolHarness.h"
#include "QuietHost.h"
#include "SiteModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace gardix::testing;

namespace {

constexpr int Baud = 115200;
constexpr int PanelIndex = 1;
constexpr int PanelType = 0;
constexpr int FrameOverhead = 8, AnswerBytes = 6;
constexpr int BlockBytes = 256, BlockCommitData = 3;

// The fewest requests that carry an image, and their bytes on the line.
struct ImageRequests
{
    long requests = 0;
    long lineBytes = 0;

    void request(int dataBytes)
    {
        ++requests;
        lineBytes += dataBytes + FrameOverhead + AnswerBytes;
    }
    void area(int size)
    {
        const int page = gardix::pageSize(PanelType);
        for (int i = 0; i < (size + page - 1) / page; ++i)
            request(page);
        for (int i = 0; i < (size + BlockBytes - 1) / BlockBytes; ++i)
            request(BlockCommitData);
    }
    double seconds() const { return double(lineBytes) * 10 / Baud; }
};

constexpr int ShortBytes = 6, ThreeByteBytes = 9, LongOverhead = 8;
constexpr int FirstPageWrite = 88, LastPageWrite = 95, FirstPageRead = 32, LastPageRead = 39;
constexpr int CommitA5 = 125, CommitCD = 116, PanelTypeCommand = 1, KeyCountRead = 101, Restart = 83;
constexpr double RestartWaitSeconds = 1.0;

// The requests the write must make and their bytes on the line.
struct RequiredRequests
{
    long requests = 0;
    long lineBytes = 0;
    double waitSeconds = 0;

    void add(int requestBytes, int answerBytes)
    {
        ++requests;
        lineBytes += requestBytes + answerBytes;
    }
    void pages(int size)
    {
        const int page = gardix::pageSize(PanelType);
        for (int i = 0; i < (size + page - 1) / page; ++i)
            add(page + LongOverhead, ShortBytes);
        for (int i = 0; i < (size + BlockBytes - 1) / BlockBytes; ++i)
            add(ThreeByteBytes, ShortBytes);
    }
    double lineSeconds() const { return double(lineBytes) * 10 / Baud; }
    double seconds() const { return lineSeconds() + waitSeconds; }
};

bool writesMemory(const TracedRequest &r)
{
    return (r.kind == 'L' && r.command >= FirstPageWrite && r.command <= LastPageWrite) ||
           (r.kind == 'T' && (r.command == CommitA5 || r.command == CommitCD));
}

int requestBytes(const TracedRequest &r)
{
    return r.kind == 'S' ? ShortBytes : r.kind == 'T' ? ThreeByteBytes : int(r.data.size() / 2) + LongOverhead;
}

int answerBytes(const TracedRequest &r)
{
    if (r.kind == 'S' && r.command >= FirstPageRead && r.command <= LastPageRead)
        return gardix::pageSize(PanelType) + LongOverhead;
    if (r.kind == 'S' && (r.command == PanelTypeCommand || r.command == KeyCountRead))
        return ThreeByteBytes;
    return ShortBytes;
}

// The image's pages and commits, the parameter block written back, and the
// other requests of the write, each once.
RequiredRequests requiredRequests(const std::vector<QByteArray> &areas, const std::vector<TracedRequest> &sent)
{
    RequiredRequests required;
    for (const QByteArray &area : areas)
        required.pages(int(area.size()));
    required.pages(gardix::pageSize(PanelType)); // the parameter block
    // Never more memory requests than went out: any excess is taken off at
    // the size of a page write, so the bound errs low.
    const long memoryRequests = long(std::count_if(sent.begin(), sent.end(), writesMemory));
    if (const long excess = required.requests - memoryRequests; excess > 0) {
        required.requests -= excess;
        required.lineBytes -= excess * (gardix::pageSize(PanelType) + LongOverhead + ShortBytes);
    }
    const TracedRequest *previous = nullptr;
    for (const TracedRequest &r : sent) {
        const bool repeat = previous && previous->kind == r.kind && previous->command == r.command &&
                            previous->address == r.address && previous->data == r.data;
        if (!writesMemory(r) && !repeat)
            required.add(requestBytes(r), answerBytes(r));
        if (r.kind == 'S' && r.command == Restart && !repeat)
            required.waitSeconds += RestartWaitSeconds;
        previous = &r;
    }
    return required;
}

// What command 16 writes to a new panel: its configuration, then its keys
// and their rights, made by the writer's own image builders.
std::vector<QByteArray> firstWriteAreas(const TParentPanel &panel, const std::vector<TPanelKey> &keys,
                                        const TSiteLists &lists)
{
    std::vector<QByteArray> areas;
    for (const TImageStep &step : BuildConfigImage(panel).Steps)
        if (step.Area)
            areas.push_back(step.Bytes);
    int count = 0;
    for (const QByteArray &area :
         {KeyCodesImage(PanelType, keys), PINsImage(PanelType, keys), TimeZonesImage(lists, count),
          AccessTZImage(panel, keys, lists), AccessBitsImage(panel, keys, lists), QByteArray(qsizetype(keys.size()), 0),
          HolidaysImage(lists.Holids, QDate::currentDate(), count)})
        areas.push_back(area);
    return areas;
}

ImageRequests firstWriteImage(const TParentPanel &panel, const std::vector<QByteArray> &areas)
{
    ImageRequests image;
    for (const TImageStep &step : BuildConfigImage(panel).Steps)
        if (!step.Area)
            image.request(int(step.Data.size()));
    for (const QByteArray &area : areas)
        image.area(int(area.size()));
    return image;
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
    TSiteLists lists;
    lists.TZones = {0, 1, 2, 11};
    lists.TZInts = {{1, 11, QTime(8, 0), QTime(17, 0), {true, true, true, true, true, false, false}, false, false}};
    QuietHost host;
    TCommandQueue queue;
    TPanelWriter writer(host, model, queue, lists, {});

    const std::vector<QByteArray> areas = firstWriteAreas(*panel, *model.PanelKeys.List(PanelIndex), lists);
    const ImageRequests image = firstWriteImage(*panel, areas);
    for (const char *pass : {"first", "unchanged"}) {
        const size_t from = trace.requests().size();
        const auto start = std::chrono::steady_clock::now();
        int pos = 0;
        writer.Write(16, 10, 1, pos);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t sent = trace.since(from).size();
        std::printf("%-9s write of %d keys: %.2f s, %zu requests, row %d\n", pass, keys, seconds, sent,
                    host.rows.back().first);
        if (pass == std::string_view("first")) {
            std::printf("          image: %ld requests at the fewest, line bound %.2f s; the write ran at %.1f %% of "
                        "the bound (%.2f times the bound)\n",
                        image.requests, image.seconds(), 100 * image.seconds() / seconds, seconds / image.seconds());
            const RequiredRequests required = requiredRequests(areas, trace.since(from));
            std::printf("          required: %ld requests, line bound %.2f s with %.2f s of restart wait; the write ran "
                        "at %.1f %% of the bound (goal: 85 %%)\n",
                        required.requests, required.seconds(), required.waitSeconds,
                        100 * required.seconds() / seconds);
        } else
            std::printf("          goal: one parameter-block exchange\n");
    }
    std::printf("pty round trip now: median %.0f us a request and its answer\n", ptyRoundTripMicros());
    return 0;
}
