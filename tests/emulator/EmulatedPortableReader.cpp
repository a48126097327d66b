/*
 * Emulates a portable key reader on its base as a memory of eight-byte cells addressed by 16-bit
 * numbers. answer() first picks up changes from the control file, then checks whether the reader
 * is on the base, and passes the request to read() or write(). Clock, events, current key and
 * identity are worked out from the setup on each read, while the settings live in a byte image of
 * their own. applyReaderOption() fills the setup from command-line options before the reader is
 * built.
 */
#include "EmulatedPortableReader.h"

#include "DeviceConstants.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace emulator {
using namespace gardix::device;

namespace {

// The settings image covers the addresses from SettingsStart up to, but not including,
// SettingsEnd; an address minus SettingsStart is the index into settings_.
constexpr uint16_t SettingsStart = ReaderNote;
constexpr uint16_t SettingsEnd = ReaderClearEvents;
constexpr uint16_t OwnerAt = ReaderRegKey + 1; // the owner number inside the registrar's key

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); }
int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

bool isLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The clock format stores a year as its distance from the last leap year: 2027 goes back to 2024,
// a distance of 3.
int leapYearAtOrBefore(int year)
{
    while (!isLeap(year))
        --year;
    return year;
}

// Digits are taken in pairs and a single one left at the end is dropped, so "ABC" gives one byte,
// 0xAB. A pair that does not start as a number makes stoul throw.
Bytes hexBytes(const std::string &hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

bool allZero(const Bytes &b)
{
    return std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; });
}

} // namespace

const char ReaderHelpText[] = R"(Portable reader (--line 7; its identity: the serial number's first 8 bytes):
  --reader-key HEX       the key at the base's contact (16 hex digits)
  --reader-present 0|1   whether the reader stands on the base at the start (default 1)
  --reader-set-up "YYYY-MM-DD hh:mm:ss"   the settings date (default: never set up)
  --reader-owner N       the owner number of the settings
  --reader-owner-key HEX the owner's key of the settings (16 hex digits)
  --reader-clock-zero 1  the reader's clock reads 0 until it is set
  --reader-event KEY@"YYYY-MM-DD hh:mm"   a stored event of the key KEY (8 hex digits)
  --reader-control PATH  re-read before every request: "present", "absent",
                         "touch HEX" (a key touched once), "identity HEX" (another reader)
)";

void applyReaderOption(const std::string &option, const std::string &value, PortableReaderSetup &setup)
{
    // Seconds are optional and stay 0 if missing, as the second strptime may fail without harm.
    // With tm_isdst at -1, mktime itself decides whether daylight saving applies.
    const auto moment = [](const std::string &text) {
        std::tm t{};
        const char *end = strptime(text.c_str(), "%Y-%m-%d %H:%M", &t);
        if (!end)
            throw std::invalid_argument("bad moment: " + text);
        strptime(end, ":%S", &t);
        t.tm_isdst = -1;
        std::mktime(&t); // fills the weekday
        return t;
    };
    const auto key = [&option](const std::string &hex) {
        Bytes bytes = hexBytes(hex);
        if (bytes.size() != 8)
            throw std::invalid_argument(option + " takes 16 hex digits");
        return bytes;
    };
    if (option == "--reader-key") {
        setup.currentKey = key(value);
    } else if (option == "--reader-owner-key") {
        setup.ownerKey = key(value);
    } else if (option == "--reader-present") {
        setup.present = value != "0";
    } else if (option == "--reader-set-up") {
        setup.setUpAt = moment(value);
    } else if (option == "--reader-owner") {
        setup.owner = std::stoi(value);
    } else if (option == "--reader-clock-zero") {
        setup.clockZero = value != "0";
    } else if (option == "--reader-event" && value.find('@') != std::string::npos) {
        // The part before '@' is the key in hex, so "000003E8" is key 1000; the rest is the
        // moment. An event option without '@' ends in the exception below.
        const size_t at = value.find('@');
        setup.events.push_back(EmulatedPortableReader::eventRecord(
            static_cast<uint32_t>(std::stoul(value.substr(0, at), nullptr, 16)), moment(value.substr(at + 1))));
    } else if (option == "--reader-control") {
        setup.controlFile = value;
    } else {
        throw std::invalid_argument("unknown reader option " + option + " " + value);
    }
}

// Year and weekday use the bits BCD leaves free: a day needs six bits at most (0x31) and a month
// five (0x12). The 15th in a year 3 after a leap year gives 0x15 | 0xC0 = 0xD5. A Wednesday is 2
// counted from Monday, so in October the last byte is 0x10 | 0x40 = 0x50.
Bytes readerClockRecord(const std::tm &t)
{
    const int year = 1900 + t.tm_year;
    const int yearBits = year - leapYearAtOrBefore(year);
    const int weekday = (t.tm_wday + 6) % 7; // 0 Monday
    return {bcd(t.tm_sec), bcd(t.tm_min), bcd(t.tm_hour), static_cast<uint8_t>(bcd(t.tm_mday) | yearBits << 6),
            static_cast<uint8_t>(bcd(t.tm_mon + 1) | weekday << 5)};
}

// The key goes lowest byte first, then minute, hour, day and month. The seconds, clock[0], are
// left out to fit eight bytes.
Bytes EmulatedPortableReader::eventRecord(uint32_t key, const std::tm &when)
{
    const Bytes clock = readerClockRecord(when);
    return {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key >> 16),
            static_cast<uint8_t>(key >> 24), clock[1], clock[2], clock[3], clock[4]};
}

EmulatedPortableReader::EmulatedPortableReader(PortableReaderSetup setup)
    : setup_(std::move(setup)), settings_(SettingsEnd - SettingsStart, 0)
{
    // Without a setup date these bytes stay zero, which is how a reader that was never set up
    // appears.
    if (setup_.setUpAt) {
        const Bytes date = readerClockRecord(*setup_.setUpAt);
        std::copy(date.begin(), date.end(), settings_.begin() + (ReaderSettingDate - SettingsStart));
    }
    // The owner number is stored lowest byte first, one byte into the registrar's key.
    for (int i = 0; i < 4; ++i)
        settings_[OwnerAt - SettingsStart + i] = static_cast<uint8_t>(setup_.owner >> (8 * i));
    std::copy(setup_.ownerKey.begin(), setup_.ownerKey.end(), settings_.begin() + (ReaderGuardKey - SettingsStart));
}

void EmulatedPortableReader::generateEvents(int count)
{
    for (int i = 0; i < count; ++i)
        setup_.events.push_back(eventRecord(static_cast<uint32_t>(1000 + i), clock()));
}

std::tm EmulatedPortableReader::clock() const
{
    // Follows the host's system clock plus the shift that a clock write leaves behind.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + clockShift_);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Applies the control file when its text changed since the last request.
void EmulatedPortableReader::followControlFile()
{
    if (setup_.controlFile.empty())
        return;
    std::ifstream file(setup_.controlFile);
    std::stringstream text;
    text << file.rdbuf();
    // Comparing the text keeps a "touch" line from being applied again on each request. Once the
    // text does change, the whole file is run from the top, including lines that were there
    // before. A file that cannot be read counts as empty text.
    if (text.str() == controlText_)
        return;
    controlText_ = text.str();
    std::istringstream lines(controlText_);
    std::string word, value;
    while (lines >> word) {
        if (word == "present" || word == "absent") {
            setup_.present = word == "present";
        } else if (word == "touch" && lines >> value) {
            setup_.currentKey = hexBytes(value);
            touchOnce_ = true;
        } else if (word == "identity" && lines >> value) {
            setup_.identity = hexBytes(value);
        }
    }
    // Short values are filled with zeros and long ones cut, because read() counts on eight bytes
    // in both.
    setup_.currentKey.resize(8, 0);
    setup_.identity.resize(8, 0);
}

// Off the base, only the base's own addresses answer.
bool EmulatedPortableReader::baseAnswers(uint16_t address) const
{
    return address == ReaderCurrentKey || address == ReaderBattery || address == ReaderSignal;
}

std::optional<Bytes> EmulatedPortableReader::answer(const Request &r)
{
    // This comes before the presence check, so that a reader just put on or taken off the base is
    // treated accordingly in this very request.
    followControlFile();
    if (r.data.size() < 2)
        return std::nullopt;
    const uint16_t address = static_cast<uint16_t>(r.data[0] | r.data[1] << 8);
    // Off the base, writes get no answer at all, and reads only for the base's own addresses.
    if (!setup_.present && !(r.command == CmdReaderRead && baseAnswers(address)))
        return std::nullopt;
    if (r.command == CmdReaderRead) {
        const Bytes m = read(address);
        return readerAnswer(CmdReaderRead, address, m.data());
    }
    // A write needs two address bytes and eight data bytes. The answer repeats the data sent,
    // whether or not write() had a use for the address.
    if (r.command == CmdReaderWrite && r.data.size() >= 10) {
        write(address, r.data.data() + 2);
        return readerAnswer(CmdReaderWrite, address, r.data.data() + 2);
    }
    return std::nullopt;
}

Bytes EmulatedPortableReader::read(uint16_t address)
{
    Bytes m(8, 0);
    const int stored = static_cast<int>(setup_.events.size());
    if (address == ReaderIdentity) {
        // The identity bytes are scattered over the cell: byte 0 goes to m[4] and byte 3 to m[0].
        const uint8_t order[] = {4, 5, 6, 0, 7, 1, 2, 3}; // SN_b[i] = memory[order[i]]
        for (int i = 0; i < 8; ++i)
            m[order[i]] = setup_.identity[i];
    } else if (address == ReaderClock) {
        // A clock that was never set leaves the first five bytes zero, but the event count is
        // still reported, low byte first: 300 events give 2C 01.
        if (!setup_.clockZero) {
            const Bytes record = readerClockRecord(clock());
            std::copy(record.begin(), record.end(), m.begin());
        }
        m[5] = static_cast<uint8_t>(stored);
        m[6] = static_cast<uint8_t>(stored >> 8);
    } else if (address == ReaderCurrentKey) {
        m = setup_.currentKey;
        // A touched key is handed out once and then replaced by zeros. A cell that is all zero
        // does not use up the touch.
        if (touchOnce_ && !allZero(m)) {
            setup_.currentKey.assign(8, 0);
            touchOnce_ = false;
        }
    } else if (address == ReaderBattery) {
        m[0] = setup_.battery;
    } else if (address >= SettingsStart && address + 8 <= SettingsEnd) {
        // The eight bytes must lie wholly inside the settings, but they may start at any address
        // there.
        m.assign(settings_.begin() + (address - SettingsStart), settings_.begin() + (address - SettingsStart + 8));
    } else if (address % 8 == 0 && address / 8 >= 1 && address / 8 <= stored) {
        // Event n, counted from 1, is at address n * 8, so address 8 holds the first. Addresses
        // matching none of the cases read as zeros.
        m = setup_.events[address / 8 - 1];
    }
    return m;
}

void EmulatedPortableReader::write(uint16_t address, const uint8_t *m)
{
    if (address == ReaderClock) {
        const std::tm now = clock();
        const int year = 1900 + now.tm_year;
        // Two bits give only the place within a four-year cycle, so the year is taken from the
        // current one. If now is 2025 and the bits say 3, 2024 + 3 = 2027 lies ahead, and the year
        // set below is 2023.
        int y = leapYearAtOrBefore(year) + (m[3] >> 6);
        std::tm t{};
        t.tm_sec = fromBcd(m[0]);
        t.tm_min = fromBcd(m[1]);
        // The masks remove the bits that share these bytes with other fields, such as the year
        // bits above the day and the weekday above the month.
        t.tm_hour = fromBcd(m[2] & 0x3F);
        t.tm_mday = fromBcd(m[3] & 0x3F);
        t.tm_mon = fromBcd(m[4] & 0x1F) - 1;
        t.tm_year = (y > year ? y - 4 : y) - 1900;
        t.tm_isdst = -1;
        const auto wanted = std::chrono::system_clock::from_time_t(std::mktime(&t));
        clockShift_ = std::chrono::duration_cast<std::chrono::seconds>(wanted - std::chrono::system_clock::now());
        // From here on, reads show the running clock in place of zeros.
        setup_.clockZero = false;
    } else if (address == ReaderClearEvents) {
        // Only eight zero bytes clear the events; any other content leaves them in place.
        if (std::all_of(m, m + 8, [](uint8_t b) { return b == 0; }))
            setup_.events.clear();
    } else if (address >= SettingsStart && address + 8 <= SettingsEnd) {
        std::copy(m, m + 8, settings_.begin() + (address - SettingsStart));
    }
}

} // namespace emulator
