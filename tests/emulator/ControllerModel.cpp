/*
 * Turns decoded requests into the answer bytes of an emulated access controller, where an empty
 * optional means the device stays silent. The entry point is answer(): it sorts by request kind,
 * then by address, into controller, broadcast or single-panel handling, and panelAnswer() tries
 * the common commands first, then the device commands, then the memory commands of the panel's
 * type. Requests change the state they meet (clock shift, current event, staged pages, mode,
 * address), so their order matters. Time is kept as a shift per panel against one controller
 * clock. Events are queued beforehand by generateEvents() and handed out one at a time.
 */
#include "ControllerModel.h"

#include "DeviceConstants.h"
#include "PanelFamilies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace emulator {
using namespace gardix::device;

namespace {

constexpr uint8_t Refused = 0xFF;    // answer code of a request the panel will not carry out
// A bank byte of 2 with offset 0x0010 therefore lands at 0x20010 in the one flat `cd` image.
constexpr uint32_t Type30Bank = 0x10000; // bank b of a type-30 panel starts at b * 0x10000
constexpr int SmallPage = 32, BigPage = 256;
constexpr int SmallValueCount = 3;
// Configuration tables sent by direct requests (long frames, every panel
// type): an output group [group, seven 16-bit values] and a detector
// [guard panel, three parameter bytes].
constexpr uint8_t CmdDetector = 48, CmdOutputGroup = 55;
// The output group is one group byte plus seven 16-bit values, 1 + 7 * 2 = 15; the detector is one
// panel byte plus three parameters, 4.
constexpr size_t DetectorBytes = 4, OutputGroupBytes = 15;

// Packs two decimal digits, so 59 becomes 0x59. Values must stay within 0 to 99, because the tens
// share one byte with the units.
uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); }
int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// A long answer carries at least four data bytes: shorter reads are padded.
Bytes padded(Bytes data)
{
    if (data.size() < 4)
        data.resize(4, 0);
    return data;
}

// Both moments go through timegm, so the fields are counted as they stand, with no time zone or
// daylight saving. The parameter is a copy because timegm may normalise the structure it is given.
uint32_t secondsSince2000(std::tm t)
{
    std::tm base{};
    base.tm_year = 100;
    base.tm_mday = 1;
    return static_cast<uint32_t>(timegm(&t) - timegm(&base));
}

// Which small value a command reads or writes.
int smallValueIndex(uint8_t command)
{
    // Index 2 is also the result for commands that have nothing to do with small values, so a
    // caller has to check the command before it uses the index.
    switch (command) {
    case CmdReadKeyCount:
    case CmdWriteKeyCount: return 0;
    case CmdReadHolidayCount:
    case CmdWriteHolidayCount: return 1;
    default: return 2;
    }
}

// Only the first three data bytes are compared; longer data still passes, shorter data fails.
bool hasGuard(const Request &r, const GuardCode &guard)
{
    return r.data.size() >= 3 && r.data[0] == guard[0] && r.data[1] == guard[1] && r.data[2] == guard[2];
}

// Gives the position in SpeedTable, on which both the status answer and the line-speed answer are
// built. A speed that is not in the table counts as index 5.
int speedIndex(int speed)
{
    for (size_t i = 0; i < SpeedTable.size(); ++i)
        if (SpeedTable[i] == static_cast<uint32_t>(speed))
            return static_cast<int>(i);
    return 5;
}

} // namespace

// The time is counted from the start of the year with every month taken as 31 days, so the first
// of March at midnight is 2 * 31 * 86400 = 5356800. The largest value, 32140799, needs 25 bits: 24
// go into bytes 0 to 2 and the last into bit 0 of byte 3, below the reader (bits 1 and 2) and the
// code (from bit 4). Code 1 at reader 0 thus gives 0x10 or 0x11.
EventRecord olderPanelRecord(const std::tm &when, int code, int reader, int keyCell)
{
    uint32_t t = static_cast<uint32_t>((when.tm_mon * 31 + (when.tm_mday - 1)) * 86400 + when.tm_hour * 3600
                                       + when.tm_min * 60 + when.tm_sec);
    EventRecord r(EventRecordLength, 0);
    r[0] = t & 0xFF;
    r[1] = (t >> 8) & 0xFF;
    r[2] = (t >> 16) & 0xFF;
    r[3] = static_cast<uint8_t>((t >> 24 & 1) | (reader & 3) << 1 | code << 4);
    r[4] = keyCell & 0xFF;
    r[5] = (keyCell >> 8) & 0xFF;
    return r;
}

// Seconds and key are both stored lowest byte first, with f4 between them; key 1000 (0x3E8) is
// stored as E8 03 00 00.
EventRecord newerPanelRecord(uint32_t s, uint8_t f4, uint32_t key)
{
    EventRecord r(EventRecordLength, 0);
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<uint8_t>(s >> (8 * i));
    r[4] = f4;
    for (int i = 0; i < 4; ++i)
        r[5 + i] = static_cast<uint8_t>(key >> (8 * i));
    return r;
}

namespace {

constexpr int ReaderLine = 7;

// The reader on the base reports the controller's serial number as its identity.
PortableReaderSetup readerOf(const ControllerSetup &setup)
{
    // Works on a copy and replaces whatever identity the reader setup carried. A serial shorter
    // than eight bytes is filled up with zeros, since the reader indexes eight identity bytes.
    PortableReaderSetup reader = setup.reader;
    reader.identity.assign(setup.serial.begin(), setup.serial.begin() + std::min<size_t>(8, setup.serial.size()));
    reader.identity.resize(8, 0);
    return reader;
}

} // namespace

// The reader is built from the member setup_, not from the parameter, which has been moved from by
// then. This relies on setup_ being declared before reader_ in the class.
ControllerModel::ControllerModel(ControllerSetup setup) : setup_(std::move(setup)), reader_(readerOf(setup_)) {}

std::tm ControllerModel::localTime(std::chrono::seconds shift) const
{
    // Elapsed time comes from the steady clock, so changing the host's clock during a run does not
    // move the emulated one. Only clockStart and the shift decide what it reads.
    auto now = setup_.clockStart + (std::chrono::steady_clock::now() - started_) + shift;
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(now));
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

RequestParser::Mode ControllerModel::parserMode() const
{
    switch (setup_.connectionType) {
    case 3: return RequestParser::Mode::Modem;
    case 7: return RequestParser::Mode::Reader;
    case 11: return RequestParser::Mode::Barcode;
    default: return RequestParser::Mode::Binary;
    }
}

void ControllerModel::generateEvents(int address, int count)
{
    // On a reader line the events belong to the portable reader, and the address plays no part.
    if (setup_.connectionType == ReaderLine) {
        reader_.generateEvents(count);
        return;
    }
    // Time left until event i falls due, cut to whole seconds: with a period of 500 ms, event 3 is
    // due 1.5 s after steadyFrom and gets 1 s if that is now. An event already past its time gives
    // a negative value, which stamps it in the past.
    const auto dueIn = [this](int i) {
        const auto wait = setup_.steadyFrom + i * setup_.steadyPeriod - std::chrono::steady_clock::now();
        return setup_.steadyPeriod.count() == 0 ? std::chrono::seconds(0)
                                                : std::chrono::duration_cast<std::chrono::seconds>(wait);
    };
    for (Panel &p : setup_.panels) {
        if (p.address != address)
            continue;
        for (int i = 0; i < count; ++i) {
            const std::tm when = localTime(p.clockShift + dueIn(i));
            // Seconds since 2000-01-01 of the local wall time (the devices keep local time).
            const uint32_t s = secondsSince2000(when);
            // A backlog's newer records differ by a second each, as a burst read back from memory.
            const uint32_t offset = setup_.steadyPeriod.count() == 0 ? uint32_t(i) : 0;
            // Older records take the clock reading without the one-second offset and are told
            // apart by their key cell i; newer ones carry keys from 1000 upwards.
            p.events.push_back(IsOlderPanel(p.type) ? olderPanelRecord(when, 1, 0, i)
                                               : newerPanelRecord(s + offset, 0x00, 1000 + i));
        }
    }
}

// The index is the place in the panel's queue: with a period of 2 s, event 3 becomes available 6 s
// after steadyFrom.
bool ControllerModel::eventDue(int index) const
{
    return setup_.steadyPeriod.count() == 0
           || std::chrono::steady_clock::now() >= setup_.steadyFrom + index * setup_.steadyPeriod;
}

Panel *ControllerModel::panelFor(uint8_t wire, bool overTcp)
{
    for (Panel &p : setup_.panels) {
        // Over TCP only the low seven bits travel, on the serial line eight. A panel with address
        // 133 (segment 1, address 5) is found as 5 over TCP and as 133 on the line. If two panels
        // share a wire address, the first in the list gets the request.
        uint8_t own = overTcp ? p.address & 0x7F : p.address & 0xFF;
        if (own == wire)
            return &p;
    }
    return nullptr;
}

// Types without a case of their own, such as 3, report the code of type 0.
uint8_t ControllerModel::panelTypeCode(int type) const
{
    switch (type) {
    case 1: return PanelCodeType1;
    case 4: return PanelCodeType4;
    case 5: return PanelCodeType5;
    case 10: return PanelCodeType10;
    case 20: return PanelCodeType20;
    case 24: return PanelCodeType24;
    case 30: return PanelCodeType30;
    default: return PanelCodeType0;
    }
}

// Writes straight into the image, past the mode check and the address handling of the write
// commands, so preloading an address byte does not change p.address.
void ControllerModel::preloadMemory(int address, uint8_t kind, uint32_t at, const Bytes &bytes)
{
    for (Panel &p : setup_.panels)
        if (p.address == address)
            p.memory.of(kind).write(at, bytes);
}

void ControllerModel::preloadGuardUsers(int address, int guard, const Bytes &records)
{
    for (Panel &p : setup_.panels)
        if (p.address == address)
            p.devices.preloadGuardUsers(guard, records);
}

std::string ControllerModel::stateText() const
{
    std::string text;
    for (const Panel &p : setup_.panels)
        for (const std::string &line : p.devices.describe(p.type, p.memory.cd))
            text += std::to_string(p.address) + " " + line + "\n";
    return text;
}

std::string ControllerModel::memoryText() const
{
    std::string text;
    for (const Panel &p : setup_.panels) {
        const std::string panel = std::to_string(p.address);
        text += panel + " counts keys=" + std::to_string(p.smallValues[0]) + " holidays="
                + std::to_string(p.smallValues[1]) + " timezones=" + std::to_string(p.smallValues[2]) + "\n";
        // Both memories are listed for each panel, 0xA5 before 0xCD, so the text keeps a fixed
        // order that can be compared between runs.
        for (uint8_t kind : {MemoryKindA5, MemoryKindCD})
            for (const auto &[start, bytes] : p.memory.of(kind).writtenPages())
                text += panel + " page " + hex(kind, 2) + " " + hex(start, 6) + " " + hexBytes(bytes, 0, bytes.size())
                        + "\n";
    }
    return text;
}

// The shift that makes the controller's clock read `wanted` now.
std::chrono::seconds ControllerModel::shiftTo(const std::tm &wanted) const
{
    // The current time is read without any panel shift, so the result replaces a panel's earlier
    // shift and is not added to it. Both sides go through timegm, which cancels the time zone: a
    // clock at 12:00:00 set to 12:05:00 gives 300 s.
    std::tm now = localTime();
    std::tm w = wanted;
    return std::chrono::seconds(timegm(&w) - timegm(&now));
}

Bytes ControllerModel::clockData(const Panel &panel) const
{
    std::tm t = localTime(panel.clockShift);
    // Type 10 keeps its clock as a four-byte count, lowest byte first; the other types send seven
    // BCD bytes. For them 08:05:09 on a Sunday begins 09 05 08 01.
    if (panel.type == 10) {
        uint32_t s = secondsSince2000(t);
        return {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s >> 16),
                static_cast<uint8_t>(s >> 24)};
    }
    // BCD seconds, minutes, hours, weekday (1 Sunday .. 7 Saturday, as the
    // set-clock command counts), day, month, two-digit year.
    return {bcd(t.tm_sec), bcd(t.tm_min), bcd(t.tm_hour), bcd(t.tm_wday + 1), bcd(t.tm_mday), bcd(t.tm_mon + 1),
            bcd(t.tm_year % 100)};
}

std::optional<Bytes> ControllerModel::serialAnswer(const Bytes &serial, uint8_t wire, const Request &r, bool overTcp)
{
    // On the serial line the bytes go out as they are; over TCP each becomes two upper-case hex
    // characters, 0x1A turning into '1' and 'A', so 16 bytes become 32.
    if (!overTcp)
        return longAnswer(wire, r.command, serial);
    Bytes hex;
    char digits[3];
    for (uint8_t b : serial) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex.push_back(digits[0]);
        hex.push_back(digits[1]);
    }
    return longAnswer(wire, r.command, hex);
}

// Answers as address 0 whichever address reached it, so a request sent to 255 over TCP is also
// answered from 0.
std::optional<Bytes> ControllerModel::controllerAnswer(const Request &r, bool overTcp)
{
    switch (r.command) {
    case CmdStatus:
        // The speed index sits in the upper half of the status byte: index 5 is sent as 0x50.
        return shortAnswer(0, static_cast<uint8_t>(speedIndex(setup_.lineSpeed) << 4));
    case CmdProbe:
        return shortAnswer(0, 0);
    case CmdPanelType: // the controller answers its probe with the command itself
        return shortAnswer(0, CmdPanelType);
    case CmdLineSpeed: {
        const uint8_t none[3] = {0, 0, 0};
        // Line speeds travel as codes one below the table index, so index 5 is reported as 4.
        return threeByteAnswer(0, static_cast<uint8_t>(speedIndex(setup_.lineSpeed) - 1), none);
    }
    case CmdControllerSpeed: {
        // The code plus one has to be a valid table index. The sum is made in int, so a code of
        // 255 becomes 256 and is refused instead of wrapping to 0.
        if (r.data.size() < 3 || r.data[1] + 1 >= static_cast<int>(SpeedTable.size()))
            return shortAnswer(0, Refused);
        uint8_t selector = r.data[0];
        // Either RS-485 selector changes the line speed that later status and line-speed answers
        // report; the RS-232 selectors only store the code.
        if (selector == SpeedSelectRS485First || selector == SpeedSelectRS485Second)
            setup_.lineSpeed = static_cast<int>(SpeedTable[r.data[1] + 1]);
        else if (selector == SpeedSelectRS232First || selector == SpeedSelectRS232Second)
            setup_.rs232Code = r.data[1];
        return shortAnswer(0, CmdControllerSpeed);
    }
    case CmdLineRestart:
        // A wrong guard is met with silence, not with the Refused answer.
        return hasGuard(r, LineRestartGuard) ? std::optional<Bytes>(shortAnswer(0, CmdLineRestart)) : std::nullopt;
    case CmdSerialNumber:
        return serialAnswer(setup_.serial, 0, r, overTcp);
    case CmdGuardedSerial:
        // Passing false for overTcp keeps the guarded serial number in raw bytes on both kinds of
        // connection.
        return hasGuard(r, SerialNumberGuard) ? serialAnswer(setup_.serial, 0, r, false) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Bytes> ControllerModel::panelAnswer(Panel &p, const Request &r, uint8_t wire, bool overTcp)
{
    if (p.silent)
        return std::nullopt;
    // These commands are settled here for panels of every type, before the device and memory
    // handlers see the request.
    switch (r.command) {
    case CmdProbe:
        return shortAnswer(wire, 0);
    case CmdPanelType:
        return shortAnswer(wire, panelTypeCode(p.type));
    case CmdSerialNumber:
        return serialAnswer(p.serial, wire, r, overTcp);
    case CmdGuardedSerial:
        return hasGuard(r, SerialNumberGuard) ? serialAnswer(p.serial, wire, r, false) : std::nullopt;
    case CmdCurrentEvent:
        // Before any event was ever recorded: a short answer, no record.
        if (p.current < 0)
            return shortAnswer(wire, CmdCurrentEvent);
        // Reading the current event does not move the queue, so a caller that lost an answer can
        // ask for the same record again.
        return longAnswer(wire, CmdCurrentEvent, p.events[p.current]);
    case CmdNextEvent:
        // No new event: a short answer; the current event stays current.
        if (p.current + 1 >= static_cast<int>(p.events.size()) || !eventDue(p.current + 1))
            return shortAnswer(wire, CmdNextEvent);
        // Advancing first makes the record just handed out the current one. With two due events,
        // current goes from -1 to 0 and then to 1; a third request finds nothing and leaves it at
        // 1.
        ++p.current;
        return longAnswer(wire, CmdNextEvent, p.events[p.current]);
    case CmdClock:
    case CmdSetClock:
    case CmdSetObjectClock:
        return clockAnswer(p, r, wire);
    case CmdHardReset:
        return shortAnswer(wire, CmdHardReset);
    case CmdDetector:
    case CmdOutputGroup:
        return configTableAnswer(r, wire);
    default:
        break;
    }
    // An empty result means the device commands did not answer, and the request goes on to the
    // handlers below.
    if (auto a = p.devices.answer(p.type, p.adminMode, p.memory.cd, r, wire))
        return a;
    if (p.type == 30) {
        if (auto a = modeAnswer(p, r, wire))
            return a;
    }
    if (IsOlderPanel(p.type))
        return olderMemoryAnswer(p, r, wire);
    return newerMemoryAnswer(p, r, wire);
}

// Only a long frame of the table's full size is taken, so that a wrong
// layout shows as a panel that does not answer.
std::optional<Bytes> ControllerModel::configTableAnswer(const Request &r, uint8_t wire)
{
    // The request is acknowledged but nothing in it is stored; the check is on the layout alone.
    const size_t size = r.command == CmdDetector ? DetectorBytes : OutputGroupBytes;
    if (r.kind != RequestKind::Long || r.data.size() != size)
        return std::nullopt;
    return shortAnswer(wire, r.command);
}

std::optional<Bytes> ControllerModel::clockAnswer(Panel &p, const Request &r, uint8_t wire)
{
    if (r.command == CmdClock)
        return longAnswer(wire, CmdClock, clockData(p));
    std::tm t{};
    // The four bytes count seconds of local time, so gmtime_r is used to split them without
    // applying a zone a second time. Type 10 takes the BCD path for the object clock command.
    if (p.type == 10 && r.command == CmdSetClock && r.data.size() >= 4) {
        std::time_t s = static_cast<std::time_t>(littleEndian(r.data, 0, 4)) + 946684800; // 2000-01-01
        gmtime_r(&s, &t);
    } else {
        // The object clock therefore needs eight data bytes, the plain one seven.
        size_t at = r.command == CmdSetObjectClock ? 1 : 0; // after the object address
        if (r.data.size() < at + 7)
            return std::nullopt;
        t.tm_sec = fromBcd(r.data[at]);
        t.tm_min = fromBcd(r.data[at + 1]);
        t.tm_hour = fromBcd(r.data[at + 2]);
        // The weekday at offset 3 is skipped, since the shift follows from the date alone. Months
        // run from 1 on the wire and from 0 in tm, so 0x12 becomes 11.
        t.tm_mday = fromBcd(r.data[at + 4]);
        t.tm_mon = fromBcd(r.data[at + 5]) - 1;
        t.tm_year = 100 + fromBcd(r.data[at + 6]);
    }
    // Only this panel's shift changes; the controller and the other panels keep their time.
    p.clockShift = shiftTo(t);
    return shortAnswer(wire, r.command);
}

// Panels of type 30: administration and service mode open the memory for
// writing, work mode closes it; the restart takes a new address.
std::optional<Bytes> ControllerModel::modeAnswer(Panel &p, const Request &r, uint8_t wire)
{
    switch (r.command) {
    case CmdAdminMode:
    case CmdServiceMode:
        if (!hasGuard(r, r.command == CmdAdminMode ? AdminModeGuard : ServiceModeGuard))
            return std::nullopt;
        p.adminMode = true;
        return shortAnswer(wire, r.command);
    case CmdWorkMode:
        p.adminMode = false;
        return shortAnswer(wire, CmdWorkMode);
    case CmdPanelRestart: {
        if (!hasGuard(r, PanelRestartGuard))
            return std::nullopt;
        // The answer is built with the address the request came to; the new address counts from
        // the next request on.
        Bytes answer = shortAnswer(wire, CmdPanelRestart);
        Bytes address = p.memory.cd.read(Type30DeviceAddress, 3);
        // The address is stored three times, and the panel moves only if all copies agree and are
        // not 0xFF. Only the low byte is replaced: 0x12C with a stored 0x05 becomes 0x105.
        if (address[0] == address[1] && address[1] == address[2] && address[0] != 0xFF)
            p.address = (p.address & ~0xFF) | address[0];
        return answer;
    }
    case CmdMemoryRead:
        if (r.data.size() < 4)
            return std::nullopt;
        // The data is bank, 16-bit offset (low byte first) and count, with a count of 0 standing
        // for 256 because one byte cannot hold it.
        return longAnswer(wire, CmdMemoryRead,
                          padded(p.memory.cd.read(r.data[0] * Type30Bank + littleEndian(r.data, 1, 2), r.data[3] ? r.data[3] : 256)));
    case CmdMemoryWrite: {
        if (r.data.size() < 4)
            return std::nullopt;
        // Outside administration or service mode the panel does answer, but with Refused, and the
        // memory stays as it was.
        if (!p.adminMode)
            return shortAnswer(wire, Refused);
        // The count is limited to the bytes that really follow the four-byte header: 16 announced
        // with 12 sent writes 12.
        size_t count = std::min<size_t>(r.data[3] ? r.data[3] : 256, r.data.size() - 4);
        p.memory.cd.write(r.data[0] * Type30Bank + littleEndian(r.data, 1, 2), r.data.data() + 4, static_cast<int>(count));
        return shortAnswer(wire, CmdMemoryWrite);
    }
    default:
        return std::nullopt;
    }
}

// Panels of types 0-5: reads by block select and page; writes staged page
// by page and committed by block.
std::optional<Bytes> ControllerModel::olderMemoryAnswer(Panel &p, const Request &r, uint8_t wire)
{
    uint8_t c = r.command;
    auto kindOf = [](uint8_t command) {
        return command == CmdBlockSelectCD || command == CmdBlockCommitCD ? MemoryKindCD : MemoryKindA5;
    };
    if (c == CmdBlockSelectCD || c == CmdBlockSelectA5 || c == CmdBlockCommitCD || c == CmdBlockCommitA5) {
        // The third data byte repeats the memory kind and has to match the one the command
        // implies, otherwise nothing is selected or committed.
        if (r.data.size() < 3 || r.data[2] != kindOf(c))
            return shortAnswer(wire, Refused);
        uint32_t block = littleEndian(r.data, 0, 2);
        if (c == CmdBlockSelectCD || c == CmdBlockSelectA5) {
            // The selection is only remembered here; the page reads that follow depend on it, so a
            // block select has to come first.
            p.selectedBlock = block;
            p.selectedKind = r.data[2];
        } else {
            // Only pages staged since the last commit are written, the rest of the block keeps its
            // contents. Page 2 of block 3 goes to 3 * 256 + 2 * 32 = 832.
            for (int k = 0; k < 8; ++k)
                if (p.stagedPages & (1 << k))
                    p.memory.of(r.data[2]).write(block * BigPage + k * SmallPage, p.stagedBlock.data() + k * SmallPage,
                                                 SmallPage);
            // Without this, pages staged for one block would be written again by the commit of the
            // next.
            p.stagedPages = 0;
        }
        return shortAnswer(wire, c);
    }
    // The page number is part of the command: CmdPageRead + 2 reads the 32 bytes at offset 64 of
    // the selected block.
    if (c >= CmdPageRead && c < CmdPageRead + 8)
        return longAnswer(wire, c,
                          p.memory.of(p.selectedKind).read(p.selectedBlock * BigPage + (c - CmdPageRead) * SmallPage, SmallPage));
    // A page is staged only if it is exactly 32 bytes long. Nothing reaches the memory until a
    // commit, and sending a page again before that replaces its staged bytes.
    if (c >= CmdPageWrite && c < CmdPageWrite + 8 && r.data.size() == SmallPage) {
        int k = c - CmdPageWrite;
        std::copy(r.data.begin(), r.data.end(), p.stagedBlock.begin() + k * SmallPage);
        p.stagedPages |= static_cast<uint8_t>(1 << k);
        return shortAnswer(wire, c);
    }
    int index = smallValueIndex(c);
    if (c == CmdReadKeyCount || c == CmdReadHolidayCount || c == CmdReadZoneCount) {
        // The value is 16 bits, low byte first, and the third byte of the answer stays zero.
        const uint8_t value[3] = {static_cast<uint8_t>(p.smallValues[index]), static_cast<uint8_t>(p.smallValues[index] >> 8), 0};
        return threeByteAnswer(wire, c, value);
    }
    if ((c == CmdWriteKeyCount || c == CmdWriteHolidayCount || c == CmdWriteZoneCount) && index < SmallValueCount) {
        p.smallValues[index] = static_cast<uint16_t>(littleEndian(r.data, 0, 2));
        return shortAnswer(wire, c);
    }
    return std::nullopt;
}

// Panels of types 20-25: 256-byte pages by address in the 0xCD memory, or
// by page number in the 0xA5 memory; a new address byte takes effect at
// once, in whichever memory it was written.
std::optional<Bytes> ControllerModel::newerMemoryAnswer(Panel &p, const Request &r, uint8_t wire)
{
    if (!IsConnType4Panel(p.type) || r.data.size() < 4)
        return std::nullopt;
    const bool a5 = r.command == CmdPageReadA5 || r.command == CmdPageWriteA5;
    PanelMemoryImage &memory = p.memory.of(a5 ? MemoryKindA5 : MemoryKindCD);
    // The address byte is noted before the write, so that only a write which really changes it can
    // move the panel.
    uint8_t addressByte = memory.read(NewerPanelAddressByte, 1)[0];
    switch (r.command) {
    case CmdMemoryRead:
    case CmdPageReadA5:
        return longAnswer(wire, r.command, padded(memory.read(littleEndian(r.data, 0, 3), r.data[3] ? r.data[3] : 256)));
    case CmdMemoryWrite: {
        size_t count = std::min<size_t>(r.data[3] ? r.data[3] : 256, r.data.size() - 4);
        memory.write(littleEndian(r.data, 0, 3), r.data.data() + 4, static_cast<int>(count));
        break;
    }
    case CmdPageWriteA5: {
        // The data starts with a two-byte page number, low byte first, so page 3 is written at
        // 0x300.
        size_t count = std::min<size_t>(BigPage, r.data.size() - 2); // the 260-byte frame pads two bytes
        memory.write(littleEndian(r.data, 0, 2) * BigPage, r.data.data() + 2, static_cast<int>(count));
        break;
    }
    default:
        return std::nullopt;
    }
    // Built before the address changes, as the caller still expects the reply from the old one.
    Bytes answer = shortAnswer(wire, r.command);
    uint8_t newAddress = memory.read(NewerPanelAddressByte, 1)[0];
    // A value of 0xFF leaves the panel where it is. Any other new value replaces the whole
    // address, including the part above the low byte.
    if (newAddress != addressByte && newAddress != 0xFF)
        p.address = newAddress;
    return answer;
}

// Requests to all devices: each panel takes them; an answer comes only when
// one panel hangs on the line, as several would garble each other.
std::optional<Bytes> ControllerModel::broadcastAnswer(const Request &r)
{
    std::optional<Bytes> answer;
    // The loop runs through all panels even when no answer will be sent, because a broadcast such
    // as setting the clock must take effect on each panel that is not silent.
    for (Panel &p : setup_.panels)
        answer = panelAnswer(p, r, static_cast<uint8_t>(p.address), false);
    if (setup_.panels.size() != 1)
        return std::nullopt;
    return answer;
}

std::optional<Bytes> ControllerModel::modemAnswer(const Request &r)
{
    // The reply starts with an echo of the command, followed by the listed messages and a closing
    // OK or ERROR.
    std::string reply = r.text + "\r\r\n";
    if (r.text == ModemListNew)
        for (const std::string &m : setup_.modemMessages)
            reply += m + "\r\n";
    reply += setup_.modemFails ? "ERROR\r\n" : "OK\r\n";
    // Messages are listed once; the next listing finds none.
    if (r.text == ModemListNew)
        setup_.modemMessages.clear();
    return Bytes(reply.begin(), reply.end());
}

std::optional<Bytes> ControllerModel::barcodeAnswer(const Request &r)
{
    if (r.text == BarcodeProbe)
        return Bytes{setup_.barcodeRefuses ? Nak : Ack};
    if (r.text == BarcodeSerial) {
        std::string text = "SN";
        char digits[3];
        // Sixteen serial bytes give "SN", 32 hex digits and the line end, 36 characters in all.
        for (uint8_t b : setup_.serial) {
            std::snprintf(digits, sizeof digits, "%02X", b);
            text += digits;
        }
        text += "\r\n";
        return Bytes(text.begin(), text.end());
    }
    return std::nullopt;
}

std::optional<Bytes> ControllerModel::answer(const Request &r, bool overTcp)
{
    switch (r.kind) {
    case RequestKind::Reader: return reader_.answer(r);
    case RequestKind::ModemText: return modemAnswer(r);
    case RequestKind::LineText: return barcodeAnswer(r);
    default: break;
    }
    // Address 255 means the controller itself over TCP, but all devices on the serial line.
    bool toController = r.address == 0 || (overTcp && r.address == 255);
    if (toController)
        return controllerAnswer(r, overTcp);
    // With one panel on the line, a type probe to all devices is answered with the panel's own
    // address, so a caller can find out an address it does not know.
    if (r.address == 255 && r.command == CmdPanelType && setup_.panels.size() == 1) {
        const uint8_t none[3] = {0, 0, 0};
        return threeByteAnswer(static_cast<uint8_t>(setup_.panels[0].address), panelTypeCode(setup_.panels[0].type), none);
    }
    if (r.address == 255)
        return broadcastAnswer(r);
    Panel *p = panelFor(r.address, overTcp);
    if (!p)
        return std::nullopt;
    // The answer carries the address as it was sent, which over TCP is the seven-bit form and not
    // p.address.
    return panelAnswer(*p, r, r.address, overTcp);
}

} // namespace emulator
