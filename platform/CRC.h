#pragma once
#include <cstddef>
#include <cstdint>

// Accumulating checksum steps. Callers start each chain with 0 and pass the
// previous result back in.

// One CRC-8 step as the controllers compute it (Dallas/Maxim 1-Wire:
// x^8+x^5+x^4+1, reflected, no final XOR); the low eight bits of the last
// result are the checksum. Seals controller frames and monitor link records.
int CRC8(uint8_t value, int crc);
// The CRC-8 steps over size bytes, from crc on.
int CRC8Bytes(const uint8_t *bytes, size_t size, int crc);

// One CRC-32 step over a 32-bit integer, consumed low byte first. The caller
// complements the final value.
int CRC32ValI(int32_t value, int crc);

// One CRC-32 step over a zero-terminated 8-bit text.
int CRC32ValS(const char *value, int crc);
