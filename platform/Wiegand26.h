#pragma once
#include <bit>
#include <cstdint>

// The Wiegand-26 frame of a 24-bit number a (facility code x 65536 + card
// number): bit 0 = odd parity over bits 0 to 11 of a, bits 1 to 24 = a,
// bit 25 = even parity over bits 12 to 23 of a. Readers report this frame,
// KEYS keeps it (with bit 31 flipped), and type-30 panels keep a itself in
// their key tables.
constexpr uint32_t Wiegand26Frame(uint32_t number)
{
    number &= 0xFFFFFF;
    const uint32_t oddLow = std::popcount(number & 0xFFF) % 2 ? 0 : 1;
    const uint32_t evenHigh = std::popcount(number >> 12) % 2;
    return oddLow | number << 1 | evenHigh << 25;
}

// The 24-bit number a frame carries; the parity bits and anything above
// bit 25 (a stored key's flipped bit 31) are dropped.
constexpr uint32_t Wiegand26Number(uint32_t frame) { return frame >> 1 & 0xFFFFFF; }
