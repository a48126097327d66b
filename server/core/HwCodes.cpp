/*
 * Translates hardware codes into the journal's event codes and comment types by a linear search of
 * a fixed table.
 */
#include "HwCodes.h"

#include <array>
#include <cstdint>

namespace {

struct THwCode
{
    uint16_t hardware, event, commentType;
};

// Ordered as the controllers' table: the first entry of a code wins.
constexpr THwCode hwCodes[] = {
    {0x0, 100, 70}, {0x1, 100, 71}, {0x2, 100, 72}, {0x4, 100, 74}, {0x1300, 100, 75}, {0x1400, 100, 76},
    {0xF01, 100, 77}, {0xF02, 100, 180},
    {0x3, 115, 0}, {0xF00, 116, 0}, {0xE, 136, 0},
    {0x5, 101, 85}, {0x6, 101, 86}, {0x7, 101, 87}, {0x8, 101, 88}, {0x9, 101, 89}, {0xA, 101, 90},
    {0x1700, 101, 91}, {0xF0B, 101, 92}, {0xF0C, 101, 93}, {0xF0D, 101, 94}, {0xF0E, 101, 84},
    {0xF0F, 101, 183}, {0xF10, 101, 181}, {0xF11, 101, 182},
    {0x300, 90, 50}, {0x393, 90, 53}, {0x394, 90, 52}, {0xA80, 90, 54}, {0xA81, 90, 55}, {0xA82, 90, 56},
    {0xA84, 90, 57}, {0xA85, 90, 58}, {0xA86, 90, 59}, {0xA87, 90, 213}, {0xA88, 90, 210}, {0xA89, 90, 211},
    {0xA00, 102, 0}, {0xA01, 102, 131}, {0xA7F, 104, 132},
    {0xA7A, 106, 60}, {0xA7B, 106, 61}, {0xA7C, 106, 62}, {0xA7D, 106, 63}, {0xA7E, 106, 64},
    {0xB00, 103, 0}, {0xB01, 103, 131}, {0xB7F, 105, 132},
    {0xB, 122, 0}, {0x9000, 122, 129}, {0xA000, 122, 128},
    {0xC, 123, 0}, {0xB000, 123, 129}, {0xC000, 123, 128},
    {0x1100, 120, 0}, {0x1200, 121, 0},
    {0x3000, 125, 97}, {0x3100, 125, 98}, {0x3200, 125, 99}, {0x3300, 125, 100}, {0x3400, 125, 101},
    {0x3500, 125, 102}, {0x3600, 125, 103}, {0x3700, 125, 104}, {0x3800, 125, 105}, {0x3900, 125, 230},
    {0x3A00, 125, 219}, {0x4000, 125, 95}, {0x4100, 125, 112}, {0x4200, 125, 113}, {0x4300, 125, 114},
    {0x4400, 125, 115}, {0x4500, 125, 116}, {0x4600, 125, 106}, {0x5000, 125, 96}, {0x5100, 125, 117},
    {0x5200, 125, 118}, {0x5300, 125, 119}, {0x5400, 125, 120},
    {0x1300, 100, 78},
};
// Adding or removing an entry means changing this count; a row lost by accident stops the build.
static_assert(std::size(hwCodes) == 80);

} // namespace

// Both arguments are read and written in place: 0x394 with comment type 0 becomes event 90 with
// type 52, while a type already set, say 7, is kept.
bool MapHwCode(int &code, int &commentType)
{
    if (code < 0)
        return false;
    // The search stops at the first match, so 0x1300 gets comment type 75 and not the 78 of the
    // last row.
    for (const THwCode &entry : hwCodes)
        if (entry.hardware == code) {
            code = entry.event;
            if (commentType == 0)
                commentType = entry.commentType;
            return true;
        }
    // An unknown code still answers true, and the comment type stays as the caller set it.
    code = 0;
    return true;
}
