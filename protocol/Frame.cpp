/*
 * Builds request frames and checks or measures answer frames. buildRequest lays out head and data
 * by kind, and the binary kinds all end in finishBinary, which adds the end mark and the CRC; text
 * kinds go out without either. Sealing and checking share sealAt, so both cover the same bytes.
 * The code keeps no state and works only in the caller's buffers.
 */
#include "Frame.h"

#include "CRC.h"
#include "DeviceConstants.h"

#include <cstring>

namespace gardix::frame {
using namespace gardix::device;

namespace {

uint8_t crcOf(const uint8_t *buf, int len)
{
    int crc = 0;
    for (int i = 0; i < len; ++i)
        crc = CRC8(buf[i], crc);
    return static_cast<uint8_t>(crc);
}

// The CRC-8 of the first `covered` bytes, stored in (or checked against)
// the byte after them.
bool sealAt(uint8_t *buf, int covered, bool seal)
{
    // Computed before the store, over bytes that exclude the seal itself; after storing, the
    // comparison simply yields true.
    uint8_t crc = crcOf(buf, covered);
    if (seal)
        buf[covered] = crc;
    return buf[covered] == crc;
}

// Seals a binary frame of `len` bytes whose last two bytes are CRC and end mark.
int finishBinary(uint8_t *out, int len)
{
    out[len - 1] = FrameEnd;
    frameSeal(out, len, true);
    return len;
}

} // namespace

int lengthCode(int n)
{
    // Lengths 1 to 3 are refused, which frees those codes for the three sizes too large for one
    // byte. Zero is refused as well.
    if (n >= 4 && n <= 255)
        return n;
    switch (n) {
    case 256: return 3;
    case 260: return 2;
    case 264: return 1;
    default: return -1;
    }
}

int dataLength(uint8_t code)
{
    switch (code) {
    case 0:
    case 3: return 256;
    case 2: return 260;
    case 1: return 264;
    default: return code;
    }
}

int binaryAnswerLength(uint8_t first, uint8_t code, bool readerLine)
{
    if (readerLine)
        return first == ReaderFrame ? ReaderFrameLength : 0;
    switch (first) {
    case ShortFrame: return 6;
    case ThreeByteFrame: return 9;
    // Six head bytes, the CRC and the end mark make the 8: code 4 gives 12 bytes, code 1 gives 264
    // + 8 = 272.
    case LongFrame: return dataLength(code) + 8;
    default: return 0;
    }
}

bool frameSeal(uint8_t *buf, int len, bool seal)
{
    if (len < 3)
        return false;
    // For a 9-byte frame the CRC covers bytes 0 to 6 and stands in byte 7. The end mark in byte 8
    // is outside the CRC, so it is compared separately when checking.
    return sealAt(buf, len - 2, seal) && (seal || buf[len - 1] == FrameEnd);
}

bool recordSeal(uint8_t *buf, int len, bool seal)
{
    return len >= 2 && sealAt(buf, len - 1, seal);
}

int buildRequest(uint8_t *out, uint8_t kind, uint8_t address, uint8_t command,
                 const uint8_t *data, int n)
{
    if (n < 0 || (n > 0 && !data))
        return -1;
    switch (kind) {
    case ShortFrame: {
        const uint8_t head[] = {ShortFrame, address, 0x00, command};
        std::memcpy(out, head, sizeof head);
        return finishBinary(out, 6);
    }
    case ThreeByteFrame: {
        // Missing data bytes go as 0 rather than whatever follows the caller's buffer.
        const uint8_t head[] = {ThreeByteFrame, address, 0x00, command};
        std::memcpy(out, head, sizeof head);
        for (int i = 0; i < 3; ++i)
            out[4 + i] = i < n ? data[i] : 0;
        return finishBinary(out, 9);
    }
    case LongFrame: {
        int code = lengthCode(n);
        // The longest frame, 264 + 8 bytes, fills SendBufferSize exactly.
        if (code < 0 || n + 8 > SendBufferSize)
            return -1;
        const uint8_t head[] = {LongFrame, address, static_cast<uint8_t>(code), LongFrame, 0x00, command};
        std::memcpy(out, head, sizeof head);
        std::memcpy(out + 6, data, n);
        return finishBinary(out, n + 8);
    }
    case ReaderFrame: {
        if (n > ReaderDataBytes)
            return -1;
        out[0] = ReaderWireStart;
        out[1] = ReaderRequestMark;
        out[2] = command;
        // Padding comes first so that short data overwrites only its beginning; the CRC then
        // covers the padding too. The address has no place in this frame.
        std::memset(out + 3, ReaderPad, ReaderDataBytes);
        std::memcpy(out + 3, data, n);
        return finishBinary(out, ReaderFrameLength);
    }
    case ModemText:
        if (n + 1 > SendBufferSize)
            return -1;
        std::memcpy(out, data, n);
        out[n] = '\r';
        return n + 1;
    case LineText:
        if (n > SendBufferSize)
            return -1;
        std::memcpy(out, data, n);
        return n;
    default:
        return 0;
    }
}

bool isSlowCommand(uint8_t c)
{
    return (c >= 32 && c <= 41) || c == 43 || c == 46 || c == 48 || c == 55
           || (c >= 88 && c <= 96) || c == 99 || c == 101 || c == 103 || c == 104 || c == 106
           || c == 111 || c == 112 || c == 115 || c == 116 || (c >= 120 && c <= 122)
           || c == 125 || c == 131 || c == 137 || c == 154;
}

} // namespace gardix::frame
