/*
 * Turns the needs of the library's exports into request records, has the transaction engine carry
 * them out, and decodes what comes back: reader memory, panel type and panel clock. Answers lie in
 * the engine's one receive buffer, so a returned frame pointer holds only until the next exchange.
 * The learned panel type is kept in the library state, and the clock read refreshes it first
 * because the layout of the answer depends on it.
 */
#include "Requests.h"

#include "Codecs.h"
#include "DeviceConstants.h"
#include "Frame.h"
#include "LibraryState.h"

#include <cstring>

namespace gardix {
using namespace gardix::device;

namespace {

// An unknown code still succeeds as type 0 on the lines of the first group, but fails on
// ConnSerialNew and ConnUdp, where panelType then keeps its old value.
bool panelTypeFromCode(uint8_t code, uint8_t &panelType)
{
    switch (library().connectionType) {
    case ConnSerial:
    case ConnTcp:
    case ConnModem:
    case ConnSerialSecond:
        if (code == PanelCodeType4)
            panelType = 4;
        else if (code == PanelCodeType1 || code == PanelCodeType1Alt)
            panelType = 1;
        else if (code == PanelCodeType5)
            panelType = 5;
        else if (code == PanelCodeType30 || code == PanelCodeType30Alt)
            panelType = 30;
        else
            panelType = 0;
        return true;
    case ConnSerialNew:
        if (code == PanelCodeType24)
            panelType = 24;
        else if (code == PanelCodeType20)
            panelType = 20;
        else
            return false;
        return true;
    case ConnUdp:
        if (code != PanelCodeType10)
            return false;
        panelType = 10;
        return true;
    case ConnReader:
        // The code is ignored here: the connection alone settles the type.
        panelType = ReaderPanelType;
        return true;
    default:
        return true; // untouched
    }
}

// Answers for device address 0 from the connection type, with no traffic on the line. A connection
// not listed leaves panelType as it was.
bool controllerPanelType(uint8_t &panelType)
{
    switch (library().connectionType) {
    case ConnSerial:
    case ConnTcp:
    case ConnModem: panelType = 0; break;
    case ConnSerialNew: panelType = 20; break;
    case ConnSerialSecond: panelType = 30; break;
    case ConnUdp: panelType = 10; break;
    case ConnReader: panelType = ReaderPanelType; break;
    default: break;
    }
    return true;
}

} // namespace

ExchangeRequest makeRequest(const TDA *da, uint8_t kind, uint8_t command, uint16_t answer, uint16_t timeOut,
                            uint8_t tries, bool quiet, const uint8_t *data, int dataLength)
{
    ExchangeRequest r;
    r.da = da;
    r.kind = kind;
    r.command = command;
    r.answer = answer;
    r.timeOut = timeOut;
    r.tries = tries;
    r.quiet = quiet;
    // Only the pointer is stored, so the bytes must live until the exchange is over. Callers here
    // pass local arrays and run the exchange before returning.
    r.data = data;
    r.dataLength = dataLength;
    return r;
}

bool readerRead(const TDA *da, uint16_t address, uint16_t answer, uint16_t timeOut, uint8_t tries, bool quiet,
                uint8_t memory[8])
{
    // The address travels low byte first: 0x1234 goes out as 0x34, 0x12.
    const uint8_t where[] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
    const uint8_t *frame = readData(makeRequest(da, ReaderFrame, CmdReaderRead, answer, timeOut, tries, quiet, where, 2));
    if (!frame)
        return false;
    // Copied out at once, because the next exchange overwrites the receive buffer.
    std::memcpy(memory, frame + 5, 8);
    return true;
}

bool readerWrite(const TDA *da, uint16_t address, const uint8_t memory[8])
{
    // Two address bytes, low one first, then the eight memory bytes.
    uint8_t data[10] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
    std::memcpy(data + 2, memory, 8);
    return exchange(makeRequest(da, ReaderFrame, CmdReaderWrite, CmdReaderWrite, StandardTimeOut, StandardTries, false,
                                data, sizeof data));
}

const uint8_t *longAnswerData(const uint8_t *frame, int needed)
{
    // A null frame is let through to here, so callers can pass on the result of readData
    // unchecked. Testing the length first keeps them from reading stale bytes behind a short
    // answer.
    if (!frame || frame[0] != LongFrame || frame::dataLength(frame[2]) < needed)
        return nullptr;
    return frame + 6;
}

int32_t queryPanelType(const TDA *da, uint8_t &panelType)
{
    if (da->DA == 0)
        return controllerPanelType(panelType) ? -1 : 0;
    // Succeeds without asking and without changing panelType.
    if (library().connectionType == ConnSerialPlain)
        return -1;
    if (da->DA == 255) {
        // Address 255 accepts an answer from any device address. It gets one quiet try of 300 ms,
        // and the first buffer byte decides the outcome; the engine zeroes that byte before
        // sending, so an earlier answer cannot count.
        readData(makeRequest(da, ShortFrame, CmdPanelType, 0, ShortTimeOut, 1, true));
        if (receiveBuffer()[0] != ThreeByteFrame)
            return 0;
    } else if (!exchange(makeRequest(da, ShortFrame, CmdPanelType, 0, StandardTimeOut, StandardTries, false))) {
        return 0;
    }
    // Byte 3, where these frames otherwise carry the command code, holds the panel code. That is
    // why both requests above expect answer 0, which accepts any code.
    return panelTypeFromCode(receiveBuffer()[3], panelType) ? -1 : 0;
}

// Writes straight into the shared byte; a failed query leaves the previous type there.
bool learnPanelType(const TDA *da) { return queryPanelType(da, library().panelType) != 0; }

uint8_t sharedPanelType() { return library().panelType; }

void waitWithCallback(const TDA *da, int ms)
{
    if (!library().callback) {
        clock().sleepMs(ms);
        return;
    }
    // The end is fixed beforehand, so time spent inside the host's callback counts towards the
    // wait.
    int64_t end = clock().tickMs() + ms;
    while (clock().tickMs() < end && report(da, CodeWaitTick))
        clock().sleepMs(1);
}

ExchangeRequest guardedRequest(const TDA *da, uint8_t command, uint16_t answer, const std::array<uint8_t, 3> &guard,
                               uint16_t timeOut, uint8_t tries, bool quiet)
{
    // The request points into guard, so the array must outlive the exchange.
    return makeRequest(da, ThreeByteFrame, command, answer, timeOut, tries, quiet, guard.data(), 3);
}

bool readDeviceClock(const TDA *da, TDateTime &value)
{
    if (!learnPanelType(da))
        return false;
    uint8_t panelType = sharedPanelType();
    if (panelType == ReaderPanelType) {
        uint8_t memory[8];
        if (!readerRead(da, ReaderClock, CmdReaderRead, StandardTimeOut, StandardTries, false, memory))
            return false;
        value = decodeReaderClock(memory, clock().now());
        return true;
    }
    // A failed exchange gives null here, which longAnswerData turns into the false return in both
    // branches below.
    const uint8_t *frame = readData(makeRequest(da, ShortFrame, CmdClock, CmdClock, StandardTimeOut, StandardTries, false));
    if (panelType == 10) {
        const uint8_t *d = longAnswerData(frame, 4);
        if (!d)
            return false;
        // Seconds, low byte first: 80 51 01 00 hex is 86400. The top byte is widened to unsigned
        // before the shift, as a value from 0x80 up would not fit a signed int.
        value = fromSeconds2000(static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24));
        return true;
    }
    const uint8_t *d = longAnswerData(frame, 7);
    if (!d)
        return false;
    // The fields are BCD, so 0x25 means 25; d[3] is not used.
    DateParts p;
    p.second = fromBcd(d[0]);
    p.minute = fromBcd(d[1]);
    p.hour = fromBcd(d[2]);
    p.day = fromBcd(d[4]);
    p.month = fromBcd(d[5]);
    // The panel sends two year digits and the host clock supplies the century: with a host year of
    // 2024, 25 becomes 2000 + 25 = 2025.
    p.year = decodeDateTime(clock().now()).year / 100 * 100 + fromBcd(d[6]);
    if (!encodeDateTime(p, value))
        value = 0;
    return true;
}

} // namespace gardix
