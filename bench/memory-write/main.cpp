// Time to write and verify a 10,000-key memory image (the 4-byte key codes
// of area 17) through the Gardix library, on a pseudo-terminal whose
// emulator imitates a line of 38400 and of 115200 bit/s, against the bound
// the line gives: every byte of every request and answer takes 10 bits.
// Both page sizes are measured: 32-byte pages (panel type 0) and 256-byte
// pages (panel type 20).
// Usage: bench-memory-write [keys]
#include "PanelMemory.h"
#include "ProtocolHarness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gardix::testing;

namespace {

constexpr int KeyArea = 17;
constexpr int KeyBytes = 4;
constexpr int ShortFrameBytes = 6, ThreeByteFrameBytes = 9, LongFrameOverhead = 8;

struct PanelKind
{
    int type;
    int page;
    const char *name;
};

// Bytes on the wire for writing and then checking `bytes` from the start of
// the area, both streams closed by their last call.
long wireBytes(const PanelKind &k, long bytes)
{
    long pages = (bytes + k.page - 1) / k.page;
    if (k.page == 256) {
        // Write: command 154 with the page number, 256 bytes and 2 padding
        // bytes, a short answer. Check: command 137, a 256-byte answer.
        long write = (260 + LongFrameOverhead) + ShortFrameBytes;
        long check = (4 + LongFrameOverhead) + (256 + LongFrameOverhead);
        return pages * (write + check);
    }
    // 32-byte pages in 256-byte blocks: a page write and a short answer per
    // page, a commit per block; the check selects each block once and reads
    // its pages.
    long blocks = (bytes + 255) / 256;
    long blockCommand = ThreeByteFrameBytes + ShortFrameBytes;
    long page = (32 + LongFrameOverhead) + ShortFrameBytes;
    return 2 * (pages * page + blocks * blockCommand);
}

std::vector<char> keyImage(int keys)
{
    std::vector<char> image;
    for (int i = 0; i < keys; ++i) {
        uint32_t code = 0x00A00000u + static_cast<uint32_t>(i) * 7919u;
        for (int b = 0; b < KeyBytes; ++b)
            image.push_back(static_cast<char>(code >> (8 * b)));
    }
    return image;
}

// One call per key, as a host writes a table entry by entry; -1 for a failure.
double writeAndCheck(const PanelKind &k, int baud, std::vector<char> &image)
{
    EmulatedSerialLine line({"--panel", "1:" + std::to_string(k.type), "--throttle", std::to_string(baud)}, 0, baud);
    if (!line.opened)
        return -1;
    TDA da = line.device(1);
    static int32_t positions[gardix::MaxDeviceAddress + 1];
    int keys = static_cast<int>(image.size()) / KeyBytes;
    auto start = std::chrono::steady_clock::now();
    for (auto call : {&WriteDataPanel, &CheckDataPanel}) {
        positions[1] = 0;
        for (int i = 0; i < keys; ++i) {
            char *entry = image.data() + i * KeyBytes;
            if (call(&da, entry, KeyBytes, static_cast<uint8_t>(k.type), KeyArea, positions, i == keys - 1 ? -1 : 0) != -1)
                return -1;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    int keys = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::vector<char> image = keyImage(keys);
    std::printf("%d keys (%zu bytes), written and checked\n", keys, image.size());
    std::printf("%-24s %8s %10s %10s %7s\n", "panel", "baud", "seconds", "bound s", "ratio");
    const PanelKind kinds[] = {{0, 32, "type 0, 32-byte pages"}, {20, 256, "type 20, 256-byte pages"}};
    bool failed = false;
    for (const PanelKind &k : kinds)
        for (int baud : {38400, 115200}) {
            double seconds = writeAndCheck(k, baud, image);
            double bound = wireBytes(k, static_cast<long>(image.size())) * 10.0 / baud;
            if (seconds < 0) {
                std::printf("%-24s %8d %10s\n", k.name, baud, "FAILED");
                failed = true;
                continue;
            }
            std::printf("%-24s %8d %10.2f %10.2f %6.1f%%\n", k.name, baud, seconds, bound, bound / seconds * 100);
        }
    std::printf("pty round trip now: median %.0f us a request and its answer\n", ptyRoundTripMicros());
    return failed ? 1 : 0;
}
