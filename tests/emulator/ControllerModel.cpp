#include "ControllerModel.h"

#include "DeviceConstants.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace emulator {
using namespace gardix::device;

namespace {

constexpr uint8_t ReaderMemoryWrite = 57;

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); }

bool hasGuard(const Request &r, const GuardCode &guard)
{
    return r.data.size() >= 3 && r.data[0] == guard[0] && r.data[1] == guard[1] && r.data[2] == guard[2];
}

bool isOlder(int type) { return type < 6; }

int speedIndex(int speed)
{
    for (size_t i = 0; i < SpeedTable.size(); ++i)
        if (SpeedTable[i] == static_cast<uint32_t>(speed))
            return static_cast<int>(i);
    return 5;
}

} // namespace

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

ControllerModel::ControllerModel(ControllerSetup setup) : setup_(std::move(setup)) {}

std::tm ControllerModel::localTime() const
{
    auto now = setup_.clockStart + (std::chrono::steady_clock::now() - started_);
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
    for (Panel &p : setup_.panels) {
        if (p.address != address)
            continue;
        std::tm now = localTime();
        // Seconds since 2000-01-01 of the local wall time (the devices keep local time).
        std::tm base{};
        base.tm_year = 100;
        base.tm_mday = 1;
        std::tm copy = now;
        uint32_t s = static_cast<uint32_t>(timegm(&copy) - timegm(&base));
        for (int i = 0; i < count; ++i)
            p.events.push_back(isOlder(p.type) ? olderPanelRecord(now, 1, 0, i) : newerPanelRecord(s + i, 0x00, 1000 + i));
    }
}

Panel *ControllerModel::panelFor(uint8_t wire, bool overTcp)
{
    for (Panel &p : setup_.panels) {
        uint8_t own = overTcp ? p.address & 0x7F : p.address & 0xFF;
        if (own == wire)
            return &p;
    }
    return nullptr;
}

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

Bytes ControllerModel::clockData(int panelType) const
{
    std::tm t = localTime();
    if (panelType == 10) {
        std::tm base{};
        base.tm_year = 100;
        base.tm_mday = 1;
        uint32_t s = static_cast<uint32_t>(timegm(&t) - timegm(&base));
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

std::optional<Bytes> ControllerModel::controllerAnswer(const Request &r, bool overTcp)
{
    switch (r.command) {
    case CmdStatus:
        return shortAnswer(0, static_cast<uint8_t>(speedIndex(setup_.lineSpeed) << 4));
    case CmdProbe:
        return shortAnswer(0, 0);
    case CmdSerialNumber:
        return serialAnswer(setup_.serial, 0, r, overTcp);
    case CmdGuardedSerial:
        return hasGuard(r, SerialNumberGuard) ? serialAnswer(setup_.serial, 0, r, false) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Bytes> ControllerModel::panelAnswer(Panel &p, const Request &r, uint8_t wire, bool overTcp)
{
    if (p.silent)
        return std::nullopt;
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
        return longAnswer(wire, CmdCurrentEvent, p.events[p.current]);
    case CmdNextEvent:
        // No new event: a short answer; the current event stays current.
        if (p.current + 1 >= static_cast<int>(p.events.size()))
            return shortAnswer(wire, CmdNextEvent);
        ++p.current;
        return longAnswer(wire, CmdNextEvent, p.events[p.current]);
    case CmdClock:
        return longAnswer(wire, CmdClock, clockData(p.type));
    default:
        return std::nullopt;
    }
}

Bytes ControllerModel::readerMemory(uint16_t address) const
{
    Bytes m(8, 0);
    const Panel *p = setup_.panels.empty() ? nullptr : &setup_.panels[0];
    int stored = p ? static_cast<int>(p->events.size()) : 0;
    if (address == ReaderIdentity) {
        const uint8_t order[] = {4, 5, 6, 0, 7, 1, 2, 3}; // SN_b[i] = memory[order[i]]
        for (int i = 0; i < 8; ++i)
            m[order[i]] = setup_.serial[i];
    } else if (address == ReaderClock) {
        std::tm t = localTime();
        int leap = 1900 + t.tm_year;
        while (!(leap % 4 == 0 && (leap % 100 != 0 || leap % 400 == 0)))
            --leap;
        int yearBits = 1900 + t.tm_year - leap;
        int weekday = (t.tm_wday + 6) % 7; // 0 Monday
        m = {bcd(t.tm_sec), bcd(t.tm_min), static_cast<uint8_t>(bcd(t.tm_hour) & 0x3F),
             static_cast<uint8_t>(bcd(t.tm_mday) | yearBits << 6),
             static_cast<uint8_t>(bcd(t.tm_mon + 1) | weekday << 5),
             static_cast<uint8_t>(stored), static_cast<uint8_t>(stored >> 8), 0};
    } else if (address == ReaderCurrentKey) {
        m = setup_.readerKey;
    } else if (address == ReaderBattery) {
        m[0] = setup_.readerBattery;
    } else if (address % 8 == 0 && address / 8 >= 1 && address / 8 <= stored) {
        m = p->events[address / 8 - 1];
        m.resize(8);
    }
    return m;
}

std::optional<Bytes> ControllerModel::readerAnswerTo(const Request &r)
{
    uint16_t address = static_cast<uint16_t>(r.data[0] | r.data[1] << 8);
    if (r.command == CmdReaderRead) {
        Bytes m = readerMemory(address);
        return readerAnswer(CmdReaderRead, address, m.data());
    }
    if (r.command == ReaderMemoryWrite) {
        if (address == ReaderCurrentKey)
            std::memcpy(setup_.readerKey.data(), r.data.data() + 2, 8);
        return readerAnswer(ReaderMemoryWrite, address, r.data.data() + 2);
    }
    return std::nullopt;
}

std::optional<Bytes> ControllerModel::modemAnswer(const Request &r)
{
    std::string reply = r.text + "\r\r\n";
    if (r.text == ModemListNew)
        for (const std::string &m : setup_.modemMessages)
            reply += m + "\r\n";
    reply += setup_.modemFails ? "ERROR\r\n" : "OK\r\n";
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
    case RequestKind::Reader: return readerAnswerTo(r);
    case RequestKind::ModemText: return modemAnswer(r);
    case RequestKind::LineText: return barcodeAnswer(r);
    default: break;
    }
    bool toController = r.address == 0 || (overTcp && r.address == 255);
    if (toController)
        return controllerAnswer(r, overTcp);
    if (r.address == 255 && r.command == CmdPanelType && setup_.panels.size() == 1) {
        const uint8_t none[3] = {0, 0, 0};
        return threeByteAnswer(static_cast<uint8_t>(setup_.panels[0].address), panelTypeCode(setup_.panels[0].type), none);
    }
    Panel *p = panelFor(r.address, overTcp);
    if (!p)
        return std::nullopt;
    return panelAnswer(*p, r, r.address, overTcp);
}

} // namespace emulator
