#include "PanelDevices.h"

#include "DeviceConstants.h"
#include "PanelFamilies.h"

#include <cstdio>

namespace emulator {
using namespace gardix::device;

namespace {

constexpr uint8_t Refused = 0xFF;
constexpr uint8_t AlreadySo = 0xF8; // a type-30 panel: the key is there already (or not there to remove)

// Commands to single devices; the panels' own numbering.
constexpr uint8_t CmdLoop3 = 3, CmdLoop4 = 4, CmdOutputOff = 8, CmdOutputOn = 16, CmdLoop20 = 20,
                  CmdOutputPulse = 21, CmdGuardZone = 40, CmdGuardUserRead = 43, CmdGuardUserWrite = 46,
                  CmdPin = 64, CmdAccessBits = 67, CmdApbSet = 71, CmdReaderTimeZone = 73, CmdApbClear = 76,
                  CmdTimeZone = 78, CmdKeyAdd = 164, CmdKeyRemove = 166, CmdGuardKeyAdd = 169;

// The key table of a type-30 panel: ordinary keys, then guard keys.
constexpr uint32_t KeyTableStart = 0x00C0, GuardKeysStart = 0x1F80, KeyTableEnd = 0x2000;
constexpr int GuardUserRecord = 4;

bool shaped(const Request &r, RequestKind kind, size_t size) { return r.kind == kind && r.data.size() == size; }

// A key as the panel type addresses it: a slot of the older panels, the
// 24-bit Wiegand code of type 30, the 32-bit code of the others.
std::string keyName(int type, const Request &r)
{
    if (IsOlderPanel(type))
        return "slot:" + std::to_string(littleEndian(r.data, 0, 2));
    if (type == 30)
        return "w26:" + hex(littleEndian(r.data, 0, 3), 6);
    return "key:" + hex(littleEndian(r.data, 0, 4), 8);
}

// The Wiegand code's place in a type-30 key table, if it is there.
std::optional<uint32_t> findKey(const PanelMemoryImage &memory, uint32_t code)
{
    for (uint32_t at = KeyTableStart; at < KeyTableEnd; at += 4)
        if (littleEndian(memory.read(at, 4), 0, 3) == code)
            return at;
    return std::nullopt;
}

std::optional<uint32_t> freeEntry(const PanelMemoryImage &memory, uint32_t from, uint32_t to)
{
    for (uint32_t at = from; at < to; at += 4)
        if (littleEndian(memory.read(at, 4), 0, 3) == 0xFFFFFF)
            return at;
    return std::nullopt;
}

} // namespace

std::optional<Bytes> PanelDevices::answer(int type, bool adminMode, PanelMemoryImage &memory, const Request &r,
                                          uint8_t wire)
{
    std::optional<uint8_t> code;
    switch (r.command) {
    case CmdPin: case CmdTimeZone: case CmdReaderTimeZone: case CmdAccessBits: case CmdApbSet: case CmdApbClear:
        code = keyCommand(type, r);
        break;
    case CmdKeyAdd: case CmdGuardKeyAdd: case CmdKeyRemove:
        if (type != 30)
            return std::nullopt;
        code = type30KeyCommand(adminMode, memory, r);
        break;
    case CmdOutputOn: case CmdOutputOff: case CmdOutputPulse: case CmdLoop20: case CmdLoop3: case CmdLoop4:
        code = outputCommand(type, adminMode, r);
        break;
    case CmdGuardZone:
        code = guardZoneCommand(r);
        break;
    case CmdGuardUserRead: case CmdGuardUserWrite:
        return guardUserCommand(r, wire);
    default:
        return std::nullopt;
    }
    return shortAnswer(wire, code.value_or(Refused));
}

// PIN, time-zone word, a reader's time zone, access bits and anti-passback
// state of one key; the layouts differ by panel type.
std::optional<uint8_t> PanelDevices::keyCommand(int type, const Request &r)
{
    const bool older = IsOlderPanel(type);
    const size_t at = older ? 2 : type == 30 ? 3 : 4; // the bytes after the key
    const RequestKind shortKind = older ? RequestKind::ThreeByte : RequestKind::Long;
    if (r.data.size() < at)
        return std::nullopt;
    const Bytes &d = r.data;
    std::string field, value;
    switch (r.command) {
    case CmdPin:
        field = "pin";
        if (older && shaped(r, RequestKind::Long, 5) && d[4] == PinGuard)
            value = hex(type == 4 ? d[2] << 8 | d[3] : d[3] << 8 | d[2], 4);
        else if (IsConnType4Panel(type) && shaped(r, RequestKind::Long, 6))
            value = hex(d[4] << 8 | d[5], 4);
        break;
    case CmdTimeZone:
        field = "tz";
        if (type == 4 && shaped(r, RequestKind::Long, 5) && d[4] == TimeZoneGuard)
            value = hex(d[2] << 8 | d[3], 4);
        else if (older && type != 4 && shaped(r, RequestKind::Long, 7) && d[6] == TimeZoneGuard)
            value = hex(littleEndian(d, 2, 4), 8);
        else if (type == 24 && shaped(r, RequestKind::Long, 6))
            value = hex(littleEndian(d, 4, 2), 4);
        else if (IsConnType4Panel(type) && type != 24 && shaped(r, RequestKind::Long, 8))
            value = hex(littleEndian(d, 4, 4), 8);
        break;
    case CmdReaderTimeZone:
        if (shaped(r, shortKind, at + 1))
            field = "rtz" + std::to_string(d[at]), value = "set";
        break;
    case CmdAccessBits:
        if (shaped(r, shortKind, at + 1))
            field = "bits", value = hex(d[at], 2);
        break;
    default: // anti-passback
        if (shaped(r, shortKind, at + 1))
            field = "apb", value = (r.command == CmdApbSet ? "set:" : "clear:") + std::to_string(d[at]);
        break;
    }
    if (value.empty())
        return std::nullopt;
    devices_[keyName(type, r)][field] = value;
    return r.command;
}

// Keys of a type-30 panel live in its key table, only in administration mode.
std::optional<uint8_t> PanelDevices::type30KeyCommand(bool adminMode, PanelMemoryImage &memory, const Request &r)
{
    if (!adminMode || !shaped(r, RequestKind::Long, 4))
        return std::nullopt;
    const uint32_t code = littleEndian(r.data, 0, 3);
    const std::optional<uint32_t> place = findKey(memory, code);
    if (r.command == CmdKeyRemove) {
        if (r.data[3] != KeyRemovalGuard)
            return std::nullopt;
        if (!place)
            return AlreadySo;
        memory.write(*place, Bytes(4, 0xFF));
        return r.command;
    }
    if (place)
        return AlreadySo;
    const bool guard = r.command == CmdGuardKeyAdd;
    const std::optional<uint32_t> free =
        freeEntry(memory, guard ? GuardKeysStart : KeyTableStart, guard ? KeyTableEnd : GuardKeysStart);
    if (!free)
        return std::nullopt; // the table is full
    memory.write(*free, r.data);
    return r.command;
}

// Outputs on, off or pulsed; the commands to a loop, kept by their number
// (type 30: in service mode).
std::optional<uint8_t> PanelDevices::outputCommand(int type, bool adminMode, const Request &r)
{
    if (!shaped(r, RequestKind::ThreeByte, 3))
        return std::nullopt;
    const Bytes &d = r.data;
    const uint8_t guard = r.command == CmdOutputOn    ? OutputOnGuard
                          : r.command == CmdOutputOff ? OutputOffGuard
                          : r.command == CmdOutputPulse ? OutputPulseGuard
                                                        : LoopGuard;
    if (d[2] != guard)
        return std::nullopt;
    if (guard == LoopGuard) {
        if ((type == 30 && !adminMode) || d[1] != 0)
            return std::nullopt;
        devices_["loop:" + std::to_string(d[0])]["command"] = std::to_string(r.command);
        return r.command;
    }
    const bool timed = type == 30 && r.command == CmdOutputPulse; // type 30: the second byte is the time
    Fields &output = devices_["output:" + std::to_string(timed ? d[0] : d[0] | d[1] << 8)];
    output["state"] = r.command == CmdOutputOn ? "on" : r.command == CmdOutputOff ? "off" : "pulse";
    if (timed)
        output["time"] = std::to_string(d[1]);
    return r.command;
}

// A guard zone (mark 0x7000) or a loop (0x4000) of a guard panel armed,
// disarmed and so on: the state code is kept as sent.
std::optional<uint8_t> PanelDevices::guardZoneCommand(const Request &r)
{
    if (!shaped(r, RequestKind::Long, 4) || r.data[1] < 224 || r.data[1] > 227)
        return std::nullopt;
    const int value = r.data[2] << 8 | r.data[3];
    const int mark = value & 0xF000;
    if (mark != 0x7000 && mark != 0x4000)
        return std::nullopt;
    const std::string kind = mark == 0x7000 ? "guardzone:" : "guardloop:";
    devices_[kind + std::to_string(r.data[0]) + "." + std::to_string(value & 0x0FFF)]["state"] =
        std::to_string(r.data[1]);
    return r.command;
}

// User records of the guard panels, by guard panel number: written as
// given, read back with the record's bytes in reverse order after the
// guard panel's number.
std::optional<Bytes> PanelDevices::guardUserCommand(const Request &r, uint8_t wire)
{
    const Bytes &d = r.data;
    const bool write = r.command == CmdGuardUserWrite;
    if (!shaped(r, write ? RequestKind::Long : RequestKind::ThreeByte, write ? 7 : 3)
        || (d[1] << 8 | d[2]) % GuardUserRecord != 0)
        return shortAnswer(wire, Refused);
    const size_t cell = static_cast<size_t>(d[1] << 8 | d[2]);
    Bytes &records = guardUsers_[d[0]];
    if (records.size() < cell + GuardUserRecord)
        records.resize(cell + GuardUserRecord, 0xFF);
    if (write) {
        std::copy(d.begin() + 3, d.end(), records.begin() + static_cast<long>(cell));
        return shortAnswer(wire, r.command);
    }
    return longAnswer(wire, r.command, {d[0], records[cell + 3], records[cell + 2], records[cell + 1], records[cell]});
}

void PanelDevices::preloadGuardUsers(int guard, const Bytes &records)
{
    guardUsers_[guard] = records;
}

std::vector<std::string> PanelDevices::describe(int type, const PanelMemoryImage &memory) const
{
    std::vector<std::string> lines;
    for (const auto &[name, fields] : devices_) {
        std::string line = name;
        for (const auto &[field, value] : fields)
            line += " " + field + "=" + value;
        lines.push_back(line);
    }
    if (type == 30)
        for (uint32_t at = KeyTableStart; at < KeyTableEnd; at += 4) {
            const Bytes entry = memory.read(at, 4);
            if (littleEndian(entry, 0, 3) != 0xFFFFFF)
                lines.push_back("w26:" + hex(littleEndian(entry, 0, 3), 6) + " tz=" + hex(entry[3], 2)
                                + " guard=" + (at >= GuardKeysStart ? "1" : "0"));
        }
    for (const auto &[guard, records] : guardUsers_) {
        std::string line = "users:" + std::to_string(guard) + " count=" + std::to_string(records.size() / 4);
        for (size_t i = 0; i < records.size(); i += GuardUserRecord)
            line += " " + hexBytes(records, i, GuardUserRecord);
        lines.push_back(line);
    }
    return lines;
}

} // namespace emulator
