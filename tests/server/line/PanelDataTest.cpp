// The wrappers that send one request to a panel or stream a memory area
// through the panels of the line, against the emulator over TCP.
#include "ControllerTree.h"
#include "PanelData.h"
#include "ProtocolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace gardix::testing;

namespace {

const int32_t Loopback = 127 | 1 << 24;
constexpr int KeyCodesArea = 17;

class PanelDataTest : public ::testing::Test
{
protected:
    // Panels of type 0 at the given addresses (active or not); the emulator knows them all.
    void start(const std::vector<std::pair<int, bool>> &panels, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--line", "2"};
        for (const auto &[address, active] : panels)
            args.insert(args.end(), {"--panel", std::to_string(address) + ":0"});
        args.insert(args.end(), extra.begin(), extra.end());
        line = std::make_unique<EmulatedTcpLine>(trace.with(args));
        ASSERT_TRUE(line->opened);
        const int ipPort = line->device(0).IPPort;
        for (const auto &[address, active] : panels) {
            TParentPanel *panel = tree.PlacePanel(address);
            panel->ID = 10 + address;
            panel->Active = active;
            panel->Params[6] = Loopback;
            panel->Params[9] = ipPort;
        }
    }
    // The panel addresses the requests since `from` went to, each once, in order.
    std::vector<int> addressed(size_t from = 0) const
    {
        std::vector<int> out;
        for (const TracedRequest &r : trace.since(from))
            if (out.empty() || out.back() != r.address)
                out.push_back(r.address);
        return out;
    }

    EmulatorTrace trace;
    std::unique_ptr<EmulatedTcpLine> line;
    TGardixPort port;
    TControllerTree tree;
    int32_t positions[513] = {};
};

// Every active panel in index order; an inactive one is passed over; an
// index beyond the line is nothing to do; a single index touches that
// panel only.
TEST_F(PanelDataTest, AreaGoesToTheActivePanelsInOrder)
{
    start({{1, true}, {2, false}, {3, true}});
    QByteArray keys(64, '\x11');
    ASSERT_TRUE(WriteDataToPanels(port, tree, keys, KeyCodesArea, positions, true, 0));
    EXPECT_EQ(addressed(), std::vector<int>({1, 3}));

    const size_t before = trace.requests().size();
    EXPECT_TRUE(WriteDataToPanels(port, tree, keys, KeyCodesArea, positions, true, 40));
    EXPECT_EQ(trace.requests().size(), before);

    std::fill(std::begin(positions), std::end(positions), 0);
    ASSERT_TRUE(CheckDataToPanels(port, tree, keys, KeyCodesArea, positions, true, 3));
    EXPECT_EQ(addressed(before), std::vector<int>({3}));

    std::fill(std::begin(positions), std::end(positions), 0);
    QByteArray back(64, '\0');
    ASSERT_TRUE(ReadDataToPanels(port, tree, back, KeyCodesArea, positions, true, 1));
    EXPECT_EQ(back, keys);
}

// The first panel that fails ends the walk with false.
TEST_F(PanelDataTest, FirstFailureEndsTheWalk)
{
    start({{1, true}, {2, true}, {3, true}});
    tree.PanelAt(2)->Params[9] = 1; // nobody listens there
    QByteArray keys(32, '\x22');
    EXPECT_FALSE(WriteDataToPanels(port, tree, keys, KeyCodesArea, positions, true, 0));
    EXPECT_EQ(addressed(), std::vector<int>({1})) << "panel 3 is not reached";
}

// An area goes to one panel page by page with one commit per block, however
// long the image: the stream is closed with its last page only, and an
// image longer than one library call carries is handed over in parts. The
// last block is written whole: what the panel commits is all of it.
TEST_F(PanelDataTest, SendAreaCommitsEachBlockOnce)
{
    constexpr int PinArea = 18;
    struct Case { const char *name; int address; int type; int area; int size; };
    const Case cases[] = {
        {"part of a block at the end", 1, 0, PinArea, 600},
        {"longer than one call", 5, 1, KeyCodesArea, 70000},
    };
    start({{1, true}}, {"--panel", "5:1"});
    TParentPanel *second = tree.PlacePanel(5);
    second->Active = true;
    second->Params[6] = Loopback;
    second->Params[9] = line->device(0).IPPort;
    for (const Case &c : cases) {
        QByteArray image(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            image[i] = char(i * 7 + i / 256);
        TDA da{};
        tree.MakeDA(c.address, 0, da);
        const size_t from = trace.requests().size();
        ASSERT_TRUE(SendArea(port, da, c.type, c.area, image, false)) << c.name;
        int pages = 0, commits = 0;
        for (const TracedRequest &r : trace.since(from)) {
            pages += r.kind == 'L' && r.command >= 88 && r.command <= 95;
            commits += r.kind == 'T' && r.command == 125;
        }
        EXPECT_EQ(pages, (c.size + 255) / 256 * 8) << c.name;
        EXPECT_EQ(commits, (c.size + 255) / 256) << c.name;
        EXPECT_TRUE(SendArea(port, da, c.type, c.area, image, true)) << c.name << ": the panel holds the image";
    }
}

// One request: true when answered, and the answer's bytes are kept when asked for.
TEST_F(PanelDataTest, ReadDeviceKeepsTheAnswer)
{
    start({{1, true}}, {"--event", "1:0102030405060708090A"});
    TDeviceRequest request;
    request.Kind = 0x10;
    request.Cmd = request.Answer = 51; // the next event
    request.TimeOutMs = 300;
    uint8_t answer[271] = {};
    ASSERT_TRUE(ReadDevice(port, tree, 1, QByteArray(), request, answer, sizeof answer));
    EXPECT_EQ(answer[5], 51);
    EXPECT_EQ(hexText(answer + 6, 10), "0102030405060708090A");

    request.Tries = 1;
    EXPECT_FALSE(ReadDevice(port, tree, 5, QByteArray(), request)) << "no panel at 5";
}

} // namespace
