// Parameter exports: the portable reader's settings, the panels' 32-byte
// parameter block, line speeds and peers, new device addresses and the small
// values of the older panels.
#include "Gardix.h"

#include "Codecs.h"
#include "Comm.h"
#include "DeviceConstants.h"
#include "LibraryState.h"
#include "Line.h"
#include "PanelMemory.h"
#include "Requests.h"
#include "TET.h"
#include "TUDP.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gardix {
using namespace gardix::device;

namespace {

// These numbers are what callers pass as Kind, so they must not change. 5 is not in use and gives
// 0; 3 can be written but not read.
enum Kind : uint8_t {
    KindReader = 0,
    KindBlock = 1,
    KindLine = 2,
    KindAddress = 3,
    KindKeyCount = 4,
    KindZoneCount = 6,
    KindHolidayCount = 7,
};

// A whole page for the older panels and type 30, but only an eighth of a page for types 20 to 25.
constexpr int BlockBytes = 32;
constexpr int ParameterArea = 44;
constexpr int SmallValuesArea = 34;
constexpr uint16_t GuardedTimeOut = 1000;
constexpr uint8_t GuardedTries = 3;
constexpr uint8_t AllDevices = 255;
constexpr uint16_t SpeedProbeDevice = 254; // the RS-485 side when the RS-232 probe goes unanswered
constexpr int StepWaitMs = 100;
constexpr uint8_t SmallValueMark = 60;
// Page 13 is address 13 * 256 = 0xD00, so offset 128 puts the new address at 0xD80.
constexpr uint8_t NewAddressPage = 13;
constexpr int NewAddressOffset = 128;

// Serves two tests: 0xFF throughout marks a setting to be left alone, and zeros throughout show an
// emptied event counter.
bool allBytes(const void *p, int n, uint8_t value)
{
    auto *b = static_cast<const uint8_t *>(p);
    return std::all_of(b, b + n, [value](uint8_t x) { return x == value; });
}

// ---- Kind 0: the portable reader's settings ----

bool readReaderParams(const TDA *da, TReaderParams &p)
{
    // Refilled by each read, so its bytes have to be copied out before the next one. When a read
    // fails, the fields filled so far keep their new values.
    uint8_t m[8];
    auto read = [&](uint16_t address) {
        return readerRead(da, address, CmdReaderRead, StandardTimeOut, StandardTries, false, m);
    };
    {
        SecretExchange secret; // the keys of the registrar and the staff
        if (!read(ReaderRegKey))
            return false;
        std::memcpy(p.RegKey, m, 8);
        if (!read(ReaderSettingDate))
            return false;
        // Date and read interval share one 8-byte record, the interval in byte 5.
        p.DTReg = decodeReaderClock(m, clock().now());
        p.ReadInterval = m[5];
        if (!read(ReaderGuardKey))
            return false;
        std::memcpy(p.GuardKey, m, 8);
    }
    if (!read(ReaderPath))
        return false;
    std::memcpy(&p.PathID, m, 4);
    p.PathMode = m[4];
    std::memset(p.Txt, 0, sizeof p.Txt);
    // The note is 32 bytes, read in four parts at offsets 0, 8, 16 and 24.
    for (int part = 0; part < 4; ++part) {
        if (!read(static_cast<uint16_t>(ReaderNote + 8 * part)))
            return false;
        std::memcpy(p.Txt + 8 * part, m, 8);
    }
    if (!read(ReaderClock))
        return false;
    // The count has three bytes, low byte first. A nonzero top byte means at least 65536, so it
    // goes straight to the maximum; 34 12 00 gives 0x1234 = 4660, if the maximum allows it.
    int events = m[5] | m[6] << 8;
    p.NEvents = static_cast<uint16_t>(m[7] != 0 || events > ReaderMaxEvents ? ReaderMaxEvents : events);
    return true;
}

// Writes what the settings name (0xFF, 0 and -1 mean "leave as it is");
// -1 once anything was written, 0 when nothing was or a write failed.
int32_t writeReaderParams(const TDA *da, const TReaderParams &p)
{
    // Writes go out one after another and are not taken back: after a 0 the earlier settings may
    // already be in the reader.
    int32_t result = 0;
    auto write = [&](uint16_t address, const uint8_t m[8]) {
        if (!readerWrite(da, address, m))
            return false;
        result = -1;
        return true;
    };
    {
        SecretExchange secret;
        if (!allBytes(p.RegKey, 8, 0xFF) && !write(ReaderRegKey, p.RegKey))
            return 0;
        // The interval goes out only together with a date, as both lie in one record; with DTReg 0
        // a new ReadInterval is not written.
        if (p.DTReg != 0) {
            uint8_t m[8] = {};
            encodeReaderClock(p.DTReg, m);
            m[5] = p.ReadInterval;
            if (!write(ReaderSettingDate, m))
                return 0;
        }
        if (!allBytes(p.GuardKey, 8, 0xFF) && !write(ReaderGuardKey, p.GuardKey))
            return 0;
    }
    // Path and mode are one record, so naming either of them writes both.
    if (p.PathID != -1 || p.PathMode != 0xFF) {
        uint8_t m[8] = {};
        std::memcpy(m, &p.PathID, 4);
        m[4] = p.PathMode;
        if (!write(ReaderPath, m))
            return 0;
    }
    if (!allBytes(p.Txt, sizeof p.Txt, 0xFF))
        for (int part = 0; part < 4; ++part)
            if (!write(static_cast<uint16_t>(ReaderNote + 8 * part), reinterpret_cast<const uint8_t *>(p.Txt) + 8 * part))
                return 0;
    // Here 0 is the request: it clears the stored events, while any other count leaves them alone.
    if (p.NEvents != 0)
        return result;
    const uint8_t zeros[8] = {};
    uint8_t m[8];
    // The clearing is checked by reading the clock record back: bytes 5 to 7 hold the event count
    // and must be 0.
    if (!write(ReaderClearEvents, zeros)
        || !readerRead(da, ReaderClock, CmdReaderRead, StandardTimeOut, StandardTries, false, m))
        return 0;
    return allBytes(m + 5, 3, 0) ? -1 : 0;
}

// ---- Kind 1: the panel's 32-byte parameter block ----

int32_t type30Block(const TDA *da, uint8_t *block, bool write)
{
    // The table has area 44 for type 30, at 0x60, so the result can be dereferenced; the request
    // then starts 60 00 after the bank. Removing that row would break this line.
    uint16_t address = static_cast<uint16_t>(memoryArea(ParameterArea, 30)->start);
    std::vector<uint8_t> data = {Type30Bank, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), BlockBytes};
    uint8_t command = write ? CmdMemoryWrite : CmdMemoryRead;
    if (write)
        data.insert(data.end(), block, block + BlockBytes);
    bool ok = SetAdminMode(const_cast<TDA *>(da)) != 0;
    if (ok) {
        const uint8_t *frame = readData(makeRequest(da, LongFrame, command, command, StandardTimeOut, StandardTries, false,
                                                    data.data(), static_cast<int>(data.size())));
        // A write is done with any accepted answer, while a read needs the 32 data bytes in it.
        const uint8_t *answer = write ? frame : longAnswerData(frame, BlockBytes);
        ok = answer != nullptr;
        if (ok && !write)
            std::memcpy(block, answer, BlockBytes);
    }
    bool backToWork = SetWorkMode(const_cast<TDA *>(da)) != 0; // always, whatever went before
    // A block that was moved correctly still gives 0 when the panel did not confirm work mode.
    return ok && backToWork ? -1 : 0;
}

// Type 30 is handled apart because it needs administration mode around the access; the other types
// go through the page stream.
int32_t parameterBlock(const TDA *da, uint8_t *block, bool write)
{
    if (!learnPanelType(da))
        return 0;
    uint8_t type = sharedPanelType();
    if (type == 30)
        return type30Block(da, block, write);
    // Separate from the callers' positions, but the page cache behind it is shared: a call here
    // overwrites a page that ReadDataPanel or WriteDataPanel left unfinished for the same address.
    static int32_t positions[MaxDeviceAddress + 1];
    if (da->DA > MaxDeviceAddress)
        return 0;
    // The last call left the position at the end of its page, so it has to go back to the area's
    // start.
    positions[da->DA] = 0;
    // Closing makes one call complete. For types 20 to 25 the page has 256 bytes, so a write sends
    // the 32 bytes and 224 bytes of 0xFF after them.
    return streamPanelMemory(write ? MemoryStream::Write : MemoryStream::Read, da, block, BlockBytes, type,
                             ParameterArea, positions, true);
}

// ---- Kind 2: line speeds and peers ----

int32_t peerAsTDA(void *params)
{
    // On network lines Params receives a TDA with the peer's address and port, not a TDIP, so the
    // caller's buffer must have room for that. Without a transport the result is 0 and Params is
    // not touched.
    uint32_t address = 0;
    uint16_t port = 0;
    uint8_t type = library().connectionType;
    if (type == ConnTcp && tcpTransport())
        tcpTransport()->currentPeer(address, port);
    else if (type == ConnUdp && udpTransport())
        udpTransport()->lastSender(address, port);
    else
        return 0;
    return GetDAI(static_cast<TDA *>(params), 0, static_cast<int32_t>(address), port, 0);
}

// A code from the line can point past the table; it then reads as speed 0.
uint32_t speedAt(int index) { return index >= 0 && index < static_cast<int>(SpeedTable.size()) ? SpeedTable[index] : 0; }

int32_t readLineSpeeds(const TDA *da, TDIP &dip)
{
    uint8_t type = library().connectionType;
    const uint8_t *frame = nullptr;
    if (type == ConnSerial || type == ConnModem)
        frame = readData(makeRequest(da, ShortFrame, CmdStatus, 0, StandardTimeOut, StandardTries, false));
    else if (type == ConnSerialNew || type == ConnSerialSecond)
        frame = readData(makeRequest(da, ThreeByteFrame, CmdLineSpeed, 0, StandardTimeOut, StandardTries, false,
                                     LineSpeedQuery, 3));
    else
        return 0;
    if (!frame)
        return 0;
    uint8_t c = frame[3];
    bool status = type == ConnSerial || type == ConnModem;
    // The status answer has the table index in bits 4 to 6: 0x30 gives 3. The line speed answer
    // has the index less one in bits 0 to 2, as speedCode writes it: 3 gives 4.
    dip.BaudRateRS485 = status ? speedAt((c >> 4) & 7) : speedAt((c & 7) + 1);
    // Not asked from the device. 0 also means "leave as it is" to writeLineSpeeds, so writing a
    // result back does not touch RS-232.
    dip.BaudRateRS232 = 0;
    return -1;
}

// A speed is written as its index in the table less one; 172800 and
// speeds not in the table cannot be written.
bool speedCode(uint32_t speed, uint8_t &code)
{
    // Starts at 1 because entry 0 would need the code -1. Entry 4 gets code 3, which
    // readLineSpeeds turns back into 4.
    for (size_t i = 1; i < SpeedTable.size(); ++i)
        if (SpeedTable[i] == speed) {
            code = static_cast<uint8_t>(i - 1);
            return true;
        }
    return false;
}

// One step of the guarded sequences: three quiet tries of a second.
ExchangeRequest sequenceStep(const TDA *da, uint8_t kind, uint8_t command, uint16_t answer, const uint8_t *data,
                            int length)
{
    return makeRequest(da, kind, command, answer, GuardedTimeOut, GuardedTries, true, data, length);
}

// The bytes at a panel's memory address (bank, low, high) in administration mode.
bool readMemory(const TDA *da, const uint8_t address[3], int count, uint8_t *out)
{
    // The count goes out as one byte, so at most 255 bytes can be asked for.
    const uint8_t data[4] = {address[0], address[1], address[2], static_cast<uint8_t>(count)};
    const uint8_t *bytes = longAnswerData(readData(sequenceStep(da, LongFrame, CmdMemoryRead, CmdMemoryRead, data, 4)), count);
    if (bytes)
        std::memcpy(out, bytes, count);
    return bytes != nullptr;
}

// The three address bytes go out as given: bank, low, high for type 30, but low, middle, high when
// writeAddress names a byte of the newer panels. Wait and tries are parameters because a broadcast
// is sent once with a short wait.
bool writeMemory(const TDA *da, const uint8_t address[3], const std::vector<uint8_t> &values, uint16_t timeOut,
                 uint8_t tries)
{
    std::vector<uint8_t> data(address, address + 3);
    data.push_back(static_cast<uint8_t>(values.size()));
    data.insert(data.end(), values.begin(), values.end());
    return exchange(makeRequest(da, LongFrame, CmdMemoryWrite, CmdMemoryWrite, timeOut, tries, true, data.data(),
                                static_cast<int>(data.size())));
}

// Unread is kept apart from No so that a failed read does not lead to a write.
enum class Holds { Yes, No, Unread };

Holds holds(const TDA *da, const uint8_t address[3], const std::vector<uint8_t> &values)
{
    // Sets the limit for values: four bytes at most. The speed takes one and the address three.
    uint8_t now[4] = {};
    if (!readMemory(da, address, static_cast<int>(values.size()), now))
        return Holds::Unread;
    return std::equal(values.begin(), values.end(), now) ? Holds::Yes : Holds::No;
}

// Administration mode, read, write when needed, read back; then back to
// work mode and, while all went well, the panel restart that takes it.
int32_t guardedMemoryChange(const TDA *da, const uint8_t address[3], const std::vector<uint8_t> &values)
{
    bool ok = exchange(guardedRequest(da, CmdAdminMode, CmdAdminMode, AdminModeGuard, GuardedTimeOut, GuardedTries, true));
    if (ok) {
        Holds before = holds(da, address, values);
        // A value already in place is not written again, but the panel is still restarted below.
        // After a write only a matching read-back counts as success.
        ok = before == Holds::Yes
             || (before == Holds::No && writeMemory(da, address, values, GuardedTimeOut, GuardedTries)
                 && holds(da, address, values) == Holds::Yes);
    }
    // Sent even when administration mode was not confirmed, so the panel is not left in it.
    // Without an answer here there is no restart and the result is 0.
    if (!exchange(sequenceStep(da, ShortFrame, CmdWorkMode, CmdWorkMode, nullptr, 0)))
        return 0;
    if (!ok || !exchange(guardedRequest(da, CmdPanelRestart, CmdPanelRestart, PanelRestartGuard, GuardedTimeOut,
                                        GuardedTries, true)))
        return 0;
    waitWithCallback(da, StepWaitMs);
    return -1;
}

// The same to all devices at once: nobody answers for sure, so each step
// is sent once and the device at `probe` tells whether it took.
int32_t broadcastMemoryChange(const TDA *da, const uint8_t address[3], const std::vector<uint8_t> &values,
                              const TDA *probe)
{
    // The results of these four steps are ignored on purpose; the order is the same as in
    // guardedMemoryChange, without the reads.
    readData(guardedRequest(da, CmdAdminMode, CmdAdminMode, AdminModeGuard, ShortTimeOut, 1, true));
    writeMemory(da, address, values, ShortTimeOut, 1);
    readData(makeRequest(da, ShortFrame, CmdWorkMode, CmdWorkMode, ShortTimeOut, 1, true));
    readData(guardedRequest(da, CmdPanelRestart, CmdPanelRestart, PanelRestartGuard, ShortTimeOut, 1, true));
    waitWithCallback(da, StepWaitMs);
    return TestCom(const_cast<TDA *>(probe));
}

// Command 250 to the controller: the two halves of one speed, then its restart.
int32_t controllerSpeed(const TDA *da, uint8_t first, uint8_t second, uint8_t code)
{
    // The selector stands on both sides of the code. If the second half fails, the first has been
    // sent already and no restart follows.
    for (uint8_t selector : {first, second}) {
        const uint8_t data[3] = {selector, code, selector};
        if (!exchange(sequenceStep(da, ThreeByteFrame, CmdControllerSpeed, 0, data, 3)))
            return 0;
        waitWithCallback(da, StepWaitMs);
    }
    // Callers come here with address 0, so this is the controller's line restart. It gives -1
    // whether or not an answer came, so success does not prove that the controller is back.
    return SoftReset(const_cast<TDA *>(da));
}

const uint8_t SpeedMemory[3] = {Type30Bank, static_cast<uint8_t>(Type30SpeedAddress), Type30SpeedAddress >> 8};
const uint8_t AddressMemory[3] = {Type30Bank, static_cast<uint8_t>(Type30DeviceAddress), Type30DeviceAddress >> 8};

// On other connections there is nothing to set and the call counts as done. Address 0 means the
// controller, 255 all devices, and any other address one panel's memory, including the 254 that
// setRS232 passes.
int32_t setRS485(const TDA *da, uint8_t code)
{
    if (library().connectionType != ConnSerialSecond)
        return -1;
    if (da->DA == 0)
        return controllerSpeed(da, SpeedSelectRS485First, SpeedSelectRS485Second, code);
    if (da->DA == AllDevices)
        return broadcastMemoryChange(da, SpeedMemory, {code}, da);
    return guardedMemoryChange(da, SpeedMemory, {code});
}

int32_t setRS232(const TDA *da, uint8_t code)
{
    if (da->DA != 0 || library().connectionType != ConnSerialSecond)
        return -1;
    // Any answer will do; the question only shows whether the controller can be reached on this
    // side. The single try keeps the detour short.
    if (!exchange(makeRequest(da, ShortFrame, CmdPanelType, CmdPanelType, StandardTimeOut, 1, true))) {
        // A copy, so the caller's TDA keeps address 0.
        TDA beyond = *da;
        beyond.DA = SpeedProbeDevice;
        return setRS485(&beyond, code);
    }
    return controllerSpeed(da, SpeedSelectRS232First, SpeedSelectRS232Second, code);
}

int32_t writeLineSpeeds(const TDA *da, const TDIP &dip)
{
    uint8_t type = library().connectionType;
    // Network lines have no speed to set; the result only tells whether the transport exists.
    if (type == ConnTcp)
        return tcpTransport() ? -1 : 0;
    if (type == ConnUdp)
        return udpTransport() ? -1 : 0;
    uint8_t rs232 = 0, rs485 = 0;
    // Both speeds are turned into codes before anything is sent, so a bad RS-485 speed cannot
    // leave RS-232 already changed.
    if ((dip.BaudRateRS232 && !speedCode(dip.BaudRateRS232, rs232))
        || (dip.BaudRateRS485 && !speedCode(dip.BaudRateRS485, rs485)))
        return 0;
    // Two zero speeds are a successful call that sends nothing.
    int32_t result = -1;
    if (dip.BaudRateRS232)
        result = setRS232(da, rs232);
    if (dip.BaudRateRS485 && result == -1)
        result = setRS485(da, rs485);
    return result;
}

// ---- Kind 3: a new device address ----

int32_t writeAddress(const TDA *da, const TDA &target)
{
    uint8_t b = static_cast<uint8_t>(target.DA);
    uint8_t type = library().connectionType;
    // Without a line nothing can be written, whatever the family would do.
    if (!ComIsOpen() && !tcpTransport() && !udpTransport())
        return 0;
    // The controller at address 0 takes no new address; the call counts as done.
    if (da->DA == 0)
        return -1;
    if (da->DA == AllDevices && type == ConnSerialNew) {
        // Two bytes of page number, 128 bytes of 0xFF and the address: 131 bytes in all. The
        // page's remaining bytes are not sent.
        std::vector<uint8_t> page = {NewAddressPage, 0};
        page.insert(page.end(), NewAddressOffset, 0xFF);
        page.push_back(b);
        if (exchange(sequenceStep(da, LongFrame, CmdPageWriteA5, CmdPageWriteA5, page.data(), static_cast<int>(page.size()))))
            return -1;
        // Reached when the page write got no answer: the same byte goes out as a plain memory
        // write, with a 24-bit address, low byte first, and no bank.
        const uint8_t where[3] = {static_cast<uint8_t>(NewerPanelAddressByte), static_cast<uint8_t>(NewerPanelAddressByte >> 8),
                                  static_cast<uint8_t>(NewerPanelAddressByte >> 16)};
        return writeMemory(da, where, {b}, GuardedTimeOut, GuardedTries) ? -1 : 0;
    }
    if (type != ConnSerialSecond)
        return -1;
    // The test goes to the new address, since that is where the device should answer after its
    // restart.
    if (da->DA == AllDevices)
        return broadcastMemoryChange(da, AddressMemory, {b, b, b}, &target);
    // The address is stored three times in a row, and the read-back compares all three copies.
    return guardedMemoryChange(da, AddressMemory, {b, b, b});
}

// ---- Kinds 4, 6, 7: small values of the older panels and of 20-25 ----

struct SmallValue
{
    uint8_t readCommand, writeCommand;
    int offset, bytes; // in area 34 of panels 20-25, high byte first
};

// The zone count of a type 20 panel lies at 0xD00 + 8 = 0xD08. Anything but the first two kinds is
// taken as the holiday count, so callers test with isSmallValue first.
SmallValue smallValue(uint8_t kind)
{
    switch (kind) {
    case KindKeyCount: return {CmdReadKeyCount, CmdWriteKeyCount, 0, 2};
    case KindZoneCount: return {CmdReadZoneCount, CmdWriteZoneCount, 8, 2};
    default: return {CmdReadHolidayCount, CmdWriteHolidayCount, 4, 1};
    }
}

int32_t readSmallValue(const TDA *da, uint8_t kind, int32_t &value)
{
    if (!learnPanelType(da))
        return 0;
    // Set before the query, so -1 also stands there when the panel does not answer. Types from 6
    // up are not asked: they give -1 as the value and count as done.
    value = -1;
    if (sharedPanelType() >= 6)
        return -1;
    uint8_t command = smallValue(kind).readCommand;
    const uint8_t *frame = readData(makeRequest(da, ShortFrame, command, command, StandardTimeOut, StandardTries, false));
    // The value is taken from bytes 4 and 5, which fits only an answer in the three-byte form.
    // Bytes 2C 01 give 300.
    if (!frame || frame[0] != ThreeByteFrame)
        return 0;
    value = frame[4] | frame[5] << 8;
    return -1;
}

int32_t writeSmallValue(const TDA *da, uint8_t kind, int32_t value)
{
    if (!learnPanelType(da))
        return 0;
    uint8_t type = sharedPanelType();
    SmallValue v = smallValue(kind);
    if (type < 6) {
        // Low byte first here, the reverse of the order for types 20 to 25 below.
        const uint8_t data[3] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), SmallValueMark};
        return exchange(makeRequest(da, ThreeByteFrame, v.writeCommand, v.writeCommand, StandardTimeOut, StandardTries,
                                    false, data, 3)) ? -1 : 0;
    }
    // The remaining types, 10 and 30 among them, have no such value to write and count as done.
    if (type < 20 || type > 25)
        return -1;
    // Area 34 exists in each column that types 20 to 25 use, so the result is not empty.
    uint32_t address = memoryArea(SmallValuesArea, type)->start + v.offset;
    std::vector<uint8_t> data = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                 static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(v.bytes)};
    // The address before it goes low byte first, but the value high byte first: 300 in two bytes
    // is 01 2C. Bits above v.bytes are dropped.
    for (int i = v.bytes - 1; i >= 0; --i)
        data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return exchange(makeRequest(da, LongFrame, CmdMemoryWrite, CmdMemoryWrite, StandardTimeOut, StandardTries, false,
                                data.data(), static_cast<int>(data.size()))) ? -1 : 0;
}

bool isSmallValue(uint8_t kind) { return kind == KindKeyCount || kind == KindZoneCount || kind == KindHolidayCount; }

} // namespace
} // namespace gardix

using namespace gardix;

extern "C" {

// Kind decides what Params must point to: a TReaderParams, 32 bytes, a TDIP (a TDA on network
// lines) or an int32_t. Nothing here can check it, so a wrong pair overruns the caller's memory.
int32_t ReadParams(PDA DA, void *Params, uint8_t Kind)
{
    return guarded([&]() -> int32_t {
        if (!DA || !Params)
            return 0;
        switch (Kind) {
        case KindReader:
            return library().connectionType == ConnReader && readReaderParams(DA, *static_cast<TReaderParams *>(Params)) ? -1 : 0;
        case KindBlock: return parameterBlock(DA, static_cast<uint8_t *>(Params), false);
        case KindLine: {
            uint8_t type = library().connectionType;
            if (type == ConnTcp || type == ConnUdp)
                return peerAsTDA(Params);
            return readLineSpeeds(DA, *static_cast<TDIP *>(Params));
        }
        // KindAddress ends here as well and gives 0.
        default:
            return isSmallValue(Kind) ? readSmallValue(DA, Kind, *static_cast<int32_t *>(Params)) : 0;
        }
    });
}

// Takes the same Params as ReadParams, except that kind 2 is a TDIP on every connection.
int32_t WriteParams(PDA DA, void *Params, uint8_t Kind)
{
    return guarded([&]() -> int32_t {
        if (!DA || !Params)
            return 0;
        switch (Kind) {
        case KindReader:
            return library().connectionType == ConnReader ? writeReaderParams(DA, *static_cast<const TReaderParams *>(Params)) : 0;
        case KindBlock: return parameterBlock(DA, static_cast<uint8_t *>(Params), true);
        case KindLine: return writeLineSpeeds(DA, *static_cast<const TDIP *>(Params));
        // DA names the device as it is addressed now, and the DA field in Params is its new
        // address.
        case KindAddress: return writeAddress(DA, *static_cast<const TDA *>(Params));
        default:
            return isSmallValue(Kind) ? writeSmallValue(DA, Kind, *static_cast<const int32_t *>(Params)) : 0;
        }
    });
}

} // extern "C"
