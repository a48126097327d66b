/*
 * Computes CRC-8 and CRC-32 byte by byte from tables built at compile time. Each call takes the
 * running value and returns the next, so data can be fed in pieces; no start value or final
 * inversion is applied.
 */
#include "CRC.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Bits leave at the low end, so the polynomial is in its reflected form.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto crc32Table = makeCrc32Table();

constexpr std::array<uint8_t, 256> makeCrc8Table()
{
    std::array<uint8_t, 256> table{};
    for (int n = 0; n < 256; ++n) {
        auto c = static_cast<uint8_t>(n);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0x8C) : static_cast<uint8_t>(c >> 1);
        table[n] = c;
    }
    return table;
}

// A table step: the monitor link seals every record it keeps, a kilobyte or so.
constexpr auto crc8Table = makeCrc8Table();

uint32_t crc32Byte(uint32_t crc, uint8_t byte)
{
    return crc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

} // namespace

int CRC8(uint8_t value, int crc)
{
    // Just the low 8 bits of crc count; CRC8(1, 0) gives table entry 1, 0x5E.
    return crc8Table[static_cast<uint8_t>(crc) ^ value];
}

int CRC8Bytes(const uint8_t *bytes, size_t size, int crc)
{
    auto c = static_cast<uint8_t>(crc);
    for (size_t i = 0; i < size; ++i)
        c = crc8Table[c ^ bytes[i]];
    return c;
}

int CRC32ValI(int32_t value, int crc)
{
    auto c = static_cast<uint32_t>(crc);
    auto v = static_cast<uint32_t>(value);
    // Feeds the low byte first whatever the machine's byte order: 0x01020304 goes in as 04, 03,
    // 02, 01.
    for (int i = 0; i < 4; ++i)
        c = crc32Byte(c, static_cast<uint8_t>(v >> (8 * i)));
    return static_cast<int>(c);
}

int CRC32ValS(const char *value, int crc)
{
    auto c = static_cast<uint32_t>(crc);
    // A null or empty string returns crc unchanged, and the closing zero is not fed.
    for (const char *p = value; p && *p; ++p)
        c = crc32Byte(c, static_cast<uint8_t>(*p));
    return static_cast<int>(c);
}
