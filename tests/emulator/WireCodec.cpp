/*
 * Cuts a byte stream into requests and builds sealed answers. Fed bytes gather in one buffer, and
 * each call to next takes at most one request off its front by the rules of the line's mode, so
 * several requests fed together need several calls. Binary and reader frames count only when their
 * seal, a CRC followed by an end mark, agrees; text requests run up to an end mark and carry no
 * checksum. The answer builders lay out header and data and leave the seal to one helper.
 */
#include "WireCodec.h"

#include "CRC.h"
#include "DeviceConstants.h"

#include <cstdio>

namespace emulator {
using namespace gardix::device;

namespace {

// The CRC covers every byte before it, start mark included, and goes in ahead of the end mark,
// where sealOk looks for both.
Bytes sealed(Bytes frame)
{
    frame.push_back(crc8(frame.data(), static_cast<int>(frame.size())));
    frame.push_back(FrameEnd);
    return frame;
}

bool sealOk(const Bytes &b, int len)
{
    return b[len - 1] == FrameEnd && b[len - 2] == crc8(b.data(), len - 2);
}

// One byte cannot count past 255, so codes 0 to 3 stand for the large blocks; from 4 on the code
// is the count itself.
int longDataCount(uint8_t code)
{
    switch (code) {
    case 0:
    case 3: return 256;
    case 2: return 260;
    case 1: return 264;
    default: return code;
    }
}

// The reverse of longDataCount. 256 goes out as 3, though 0 reads as 256 too; a size of 1 to 3
// would be taken for a large block.
uint8_t longCode(size_t n)
{
    switch (n) {
    case 256: return 3;
    case 260: return 2;
    case 264: return 1;
    default: return static_cast<uint8_t>(n);
    }
}

} // namespace

uint8_t crc8(const uint8_t *bytes, int count)
{
    int crc = 0;
    for (int i = 0; i < count; ++i)
        crc = CRC8(bytes[i], crc);
    return static_cast<uint8_t>(crc);
}

void RequestParser::feed(const uint8_t *bytes, int count)
{
    pending_.insert(pending_.end(), bytes, bytes + count);
}

std::optional<Request> RequestParser::next()
{
    switch (mode_) {
    case Mode::Binary: return parseBinary();
    case Mode::Reader: return parseReader();
    default: return parseText();
    }
}

std::optional<Request> RequestParser::parseBinary()
{
    for (;;) {
        while (!pending_.empty() && pending_[0] != ShortFrame && pending_[0] != LongFrame && pending_[0] != ThreeByteFrame)
            pending_.erase(pending_.begin());
        if (pending_.empty())
            return std::nullopt;
        // Stays 0 while the length is unknown, since a long frame tells its size only in its third
        // byte. Six header bytes and two of seal surround the data: code 2 gives 260 + 8 = 268.
        int len = 0;
        if (pending_[0] == ShortFrame)
            len = 6;
        else if (pending_[0] == ThreeByteFrame)
            len = 9;
        else if (pending_.size() >= 3)
            len = longDataCount(pending_[2]) + 8;
        // The unfinished frame stays in the buffer, and the next call after more bytes are fed
        // starts on it again.
        if (len == 0 || static_cast<int>(pending_.size()) < len)
            return std::nullopt;
        Request r;
        bool ok = sealOk(pending_, len);
        r.address = pending_[1];
        r.wireLength = len;
        if (pending_[0] == ShortFrame) {
            r.kind = RequestKind::Short;
            r.command = pending_[3];
        } else if (pending_[0] == ThreeByteFrame) {
            r.kind = RequestKind::ThreeByte;
            r.command = pending_[3];
            r.data.assign(pending_.begin() + 4, pending_.begin() + 7);
        } else {
            r.kind = RequestKind::Long;
            r.command = pending_[5];
            r.data.assign(pending_.begin() + 6, pending_.begin() + len - 2);
        }
        // A failed seal costs only the start byte, so a real frame that begins inside the mistaken
        // one is still found on the next round.
        pending_.erase(pending_.begin(), pending_.begin() + (ok ? len : 1));
        if (ok)
            return r;
    }
}

std::optional<Request> RequestParser::parseReader()
{
    // Start, mark, command, ten data bytes, CRC and end mark.
    constexpr int Len = 15;
    for (;;) {
        while (!pending_.empty() && pending_[0] != ReaderWireStart)
            pending_.erase(pending_.begin()); // wake bytes and noise
        if (static_cast<int>(pending_.size()) < Len)
            return std::nullopt;
        bool ok = pending_[1] == ReaderRequestMark && sealOk(pending_, Len);
        Request r;
        r.kind = RequestKind::Reader;
        r.command = pending_[2];
        r.data.assign(pending_.begin() + 3, pending_.begin() + 13);
        r.wireLength = Len;
        pending_.erase(pending_.begin(), pending_.begin() + (ok ? Len : 1));
        if (ok)
            return r;
    }
}

std::optional<Request> RequestParser::parseText()
{
    bool modem = mode_ == Mode::Modem;
    uint8_t end = modem ? '\r' : Etx;
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i] != end)
            continue;
        Request r;
        r.kind = modem ? RequestKind::ModemText : RequestKind::LineText;
        // Only an Stx at the very front is taken off, and wireLength still counts it.
        size_t from = !modem && !pending_.empty() && pending_[0] == Stx ? 1 : 0;
        r.text.assign(pending_.begin() + from, pending_.begin() + i);
        r.wireLength = static_cast<int>(i + 1);
        pending_.erase(pending_.begin(), pending_.begin() + i + 1);
        return r;
    }
    return std::nullopt;
}

Bytes shortAnswer(uint8_t address, uint8_t code)
{
    return sealed({ShortFrame, 0x00, address, code});
}

Bytes threeByteAnswer(uint8_t address, uint8_t code, const uint8_t data[3])
{
    return sealed({ThreeByteFrame, 0x00, address, code, data[0], data[1], data[2]});
}

Bytes longAnswer(uint8_t address, uint8_t code, const Bytes &data)
{
    Bytes frame{LongFrame, 0x00, longCode(data.size()), LongFrame, address, code};
    frame.insert(frame.end(), data.begin(), data.end());
    return sealed(frame);
}

Bytes readerAnswer(uint8_t code, uint16_t address, const uint8_t memory[8])
{
    // The address goes low byte first: 0x0102 is sent as 02 01.
    Bytes frame{ReaderWireStart, 0x00, code, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
    frame.insert(frame.end(), memory, memory + 8);
    return sealed(frame);
}

uint32_t littleEndian(const Bytes &bytes, size_t from, int count)
{
    // A count above 4 would shift past the 32 bits. The bytes 10 27 give 0x2710, which is 10000.
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= static_cast<uint32_t>(bytes[from + i]) << (8 * i);
    return v;
}

std::string hex(uint32_t value, int digits)
{
    char text[12];
    // The digits are a minimum width: 0x1F in four digits is 001F, but a larger value is not cut.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string hexBytes(const Bytes &bytes, size_t from, size_t count)
{
    std::string text;
    for (size_t i = from; i < from + count; ++i)
        text += hex(bytes[i], 2);
    return text;
}

} // namespace emulator
