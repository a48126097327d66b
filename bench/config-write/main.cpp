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

// What command 16 writes to a new panel: its configuration, then its keys
// and their rights, made by the writer's own image builders.
ImageRequests firstWriteImage(const TParentPanel &panel, const std::vector<TPanelKey> &keys, const TSiteLists &lists)
{
    ImageRequests image;
    for (const TImageStep &step : BuildConfigImage(panel).Steps) {
        if (step.Area)
            image.area(int(step.Bytes.size()));
        else
            image.request(int(step.Data.size()));
    }
    int count = 0;
    for (const QByteArray &area :
         {KeyCodesImage(PanelType, keys), PINsImage(PanelType, keys), TimeZonesImage(lists, count),
          AccessTZImage(panel, keys, lists), AccessBitsImage(panel, keys, lists), QByteArray(qsizetype(keys.size()), 0),
          HolidaysImage(lists.Holids, QDate::currentDate(), count)})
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

    const ImageRequests image = firstWriteImage(*panel, *model.PanelKeys.List(PanelIndex), lists);
    for (const char *pass : {"first", "unchanged"}) {
        const size_t from = trace.requests().size();
        const auto start = std::chrono::steady_clock::now();
        int pos = 0;
        writer.Write(16, 10, 1, pos);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t sent = trace.since(from).size();
        std::printf("%-9s write of %d keys: %.2f s, %zu requests, row %d\n", pass, keys, seconds, sent,
                    host.rows.back().first);
        if (pass == std::string_view("first"))
            std::printf("          image: %ld requests at the fewest, line bound %.2f s; the write ran at %.1f %% of "
                        "the bound (%.2f times the bound)\n",
                        image.requests, image.seconds(), 100 * image.seconds() / seconds, seconds / image.seconds());
        else
            std::printf("          goal: one parameter-block exchange\n");
    }
    return 0;
}
