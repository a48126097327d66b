// gardix-emulator: a controller on a pseudo-terminal, TCP ports or UDP that
// answers as panels of the given types. Used by the tests and by hand.
#include "ControllerModel.h"
#include "DeviceConstants.h"
#include "Emulator.h"
#include "LineFaults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

using namespace emulator;

namespace {

// The options are matched by hand in parse, so a change there has to be repeated here. main prints
// ReaderHelpText right after this text.
const char HelpText[] = R"(Usage: gardix-emulator [options]
Answers as a Gardix controller and its panels until SIGTERM or SIGINT.

Endpoints:
  --serial PATH          serve the line on this tty (one end of a socat pty pair)
  --pty LINK             serve the line on a pseudo-terminal of its own, whose
                         other end is linked at LINK (removed at the end)
  --tcp PORT             listen on this TCP port (repeatable; 0 = any free port)
  --udp PORT             answer datagrams on this UDP port (0 = any free port)
  --ready-file PATH      written once listening: "tcp <port>", "udp <port>", "ready"
  --trace PATH           each request as a line: kind letter (S short, T three-byte,
                         L long, R reader, M modem, X line text), address, command,
                         data in hex
  --state PATH           what device commands set (keys, outputs, zones, guard
                         users), one "<panel> <device> <field>=<value> ..." line each
  --memory-file PATH     each panel's memory: a "<panel> counts keys=N holidays=N
                         timezones=N" line, then "<panel> page <kind> <start>
                         <bytes>" (hex, kind A5 or CD) for each 256-byte page
                         written
Controller:
  --line TYPE            connection type: 0 (default), 2, 3 GSM modem, 4, 5, 6,
                         7 portable reader, 11 barcode line
  --speed BAUD           line speed the status answer reports (default 9600)
  --serial-number HEX    the controller's 16-byte serial number (32 hex digits)
  --clock "YYYY-MM-DD hh:mm:ss"   start of the controller's local clock
Panels and events:
  --panel ADDR:TYPE      a panel (ADDR = segment * 128 + address; TYPE 0-5,
                         10, 20-25, 30); append ":silent" for one that never answers
  --event ADDR:HEX       queue an event record (data bytes) at panel ADDR
  --generate ADDR:COUNT  queue COUNT granted-card events at panel ADDR
  --steady RATE:FROM     queued events fall due at RATE a second per panel, the
                         first at FROM ms on the machine's monotonic clock
                         (CLOCK_MONOTONIC); none is handed out before it is due
  --memory ADDR:KIND:AT:HEX   preload panel ADDR's memory KIND (A5 or CD; type 30
                         has CD alone) at hex address AT (type 30: bank * 10000
                         + address); unwritten memory reads FF
  --guard-users ADDR:GUARD:HEX   the user records (4 bytes each, as command 46
                         writes them) of guard panel GUARD (from 0) behind panel ADDR
Portable reader, barcode line, GSM modem:
  --battery BYTE         the reader's battery measurement byte
  --scan TEXT            a scanned line (repeatable), sent every --scan-interval ms
  --scan-interval MS     (default 200)
  --refuse               the barcode line answers its probe with NAK
  --sms TEXT             a message listed by AT+CMGL=0 (repeatable)
  --modem-error          the modem answers ERROR
Faults:
  --silent               never answer
  --bad-seal N           the first N answers carry a wrong checksum
  --truncate N           the first N answers stop halfway
  --truncate-every N     every N-th answer stops halfway
  --byte-delay MS        pause between answer bytes
  --throttle BAUD        imitate a line of this speed (10 bits a byte, both ways)
  --drop CMD:N           lose the first N answers to command CMD
  --stall M:S            after the M-th next-event record, take no request for
                         S seconds, then answer the piled-up ones late
  --replay N             answer every N-th request first with the answer before it
  --replay-random P      so answer P requests in 100, chosen at random
  --answer-as ADDR:AS    answers to requests for wire address ADDR carry address AS
  --help                 this text
)";

// Works the opposite way from the hexBytes of WireCodec.h: text in, bytes out, two digits a byte.
// "0A1F" gives 0x0A and 0x1F, and an empty text gives no bytes.
Bytes hexBytes(const std::string &hex)
{
    if (hex.size() % 2)
        throw std::invalid_argument("odd number of hex digits: " + hex);
    Bytes out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Splits at the first colon only, so the second half may hold colons of its own for the caller to
// split further. The first half is read as a decimal number, which also serves options whose
// number is no address, such as --drop CMD:N. Text that does not start with a number makes stoi
// throw, which main reports like any other bad option.
std::pair<int, std::string> splitAddress(const std::string &value)
{
    size_t colon = value.find(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("expected ADDR:VALUE, got " + value);
    return {std::stoi(value.substr(0, colon)), value.substr(colon + 1)};
}

// Gives the first byte of the controller's default serial number. Types without a case of their
// own, 0 and 7 among them, fall to the first family.
uint8_t familyByte(int connectionType)
{
    switch (connectionType) {
    case 3: return gardix::device::FamilyModem;
    case 4:
    case 5: return gardix::device::FamilySecond;
    case 6: return gardix::device::FamilyUdp;
    default: return gardix::device::FamilyFirst;
    }
}

// The seed fills the last two bytes, high byte first, so that panels at different addresses get
// different serial numbers: address 300 is 0x012C and ends the number in 01 2C.
Bytes defaultSerial(uint8_t first, int seed)
{
    Bytes sn{first, 0x12, 0x34, 0x56, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};
    sn[15] = static_cast<uint8_t>(seed);
    sn[14] = static_cast<uint8_t>(seed >> 8);
    return sn;
}

// What the command line asks for, in the form main hands on. Setup, faults and endpoints go to the
// model and the emulator as they are. Events wait here until every option is read and then move
// into their panels, while generated events and preloads wait until the model exists.
struct Parsed
{
    ControllerSetup setup;
    LineFaults faults;
    EndpointSetup endpoints;
    std::vector<std::pair<int, int>> generate;
    std::vector<std::pair<int, Bytes>> events;
    struct Preload
    {
        int address;
        uint32_t at;
        Bytes bytes;
        uint8_t kind = 0; // memory preloads: A5 or CD
    };
    std::vector<Preload> memory;
    std::vector<Preload> guardUsers; // `at`: the guard panel's number
    // Tells a serial number given as an empty text, which is refused, from one not given, which is
    // replaced by a default.
    bool serialGiven = false;
};

// Takes RATE:FROM and turns the rate into the time between two events: 50 a second gives
// 1000000000 / 50 = 20000000 ns, or 20 ms. The check for a rate above 0 must come before the
// division.
void setSteady(ControllerSetup &setup, const std::string &value)
{
    auto [rate, from] = splitAddress(value);
    if (rate <= 0)
        throw std::invalid_argument("--steady takes a rate above 0: " + value);
    setup.steadyPeriod = std::chrono::nanoseconds(1000000000LL / rate);
    // FROM counts from the steady clock's own epoch, not from the start of the program, so another
    // process on the same machine can name the moment by reading the same clock.
    setup.steadyFrom = std::chrono::steady_clock::time_point(std::chrono::milliseconds(std::stoll(from)));
}

// Takes ADDR:TYPE with an optional ":silent" behind it. The address also seeds the panel's serial
// number.
void addPanel(Parsed &p, const std::string &value)
{
    auto [address, rest] = splitAddress(value);
    Panel panel;
    panel.address = address;
    // The ending is 7 characters long, and something must stand before it. For "5:30:silent" the
    // rest is "30:silent", 9 characters, which leaves "30" as the type.
    panel.silent = rest.size() > 7 && rest.substr(rest.size() - 7) == ":silent";
    panel.type = std::stoi(panel.silent ? rest.substr(0, rest.size() - 7) : rest);
    panel.serial = defaultSerial(0, address);
    p.setup.panels.push_back(panel);
}

// ADDR:AT:HEX, AT in the given base.
Parsed::Preload preload(const std::string &value, int base)
{
    // The base is the caller's choice because the middle number means different things: a memory
    // address is read in base 16, a guard panel's number in base 10. So "10" is 16 for the one and
    // 10 for the other.
    auto [address, rest] = splitAddress(value);
    size_t colon = rest.find(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("expected ADDR:AT:HEX, got " + value);
    // The kind is left at 0 here; memoryPreload fills it in, and guard user records do not use it.
    return {address, static_cast<uint32_t>(std::stoul(rest.substr(0, colon), nullptr, base)),
            hexBytes(rest.substr(colon + 1))};
}

// ADDR:KIND:AT:HEX, AT in hex.
Parsed::Preload memoryPreload(const std::string &value)
{
    // The kind is cut out and the remainder put together again as ADDR:AT:HEX, so that preload can
    // do the rest. "3:A5:1F00:0102" becomes "3:1F00:0102": address 3, start 0x1F00, bytes 01 02.
    auto [address, rest] = splitAddress(value);
    const std::string kind = rest.substr(0, rest.find(':'));
    // Checked before the text is rebuilt, because any other kind would otherwise end up as CD
    // below.
    if (kind != "A5" && kind != "CD")
        throw std::invalid_argument("expected ADDR:KIND:AT:HEX with KIND A5 or CD, got " + value);
    Parsed::Preload m = preload(std::to_string(address) + rest.substr(kind.size()), 16);
    m.kind = kind == "A5" ? gardix::device::MemoryKindA5 : gardix::device::MemoryKindCD;
    return m;
}

// Reads the text as local time of the machine's time zone, since mktime does the conversion.
std::chrono::system_clock::time_point parseClock(const std::string &text)
{
    std::tm t{};
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &t))
        throw std::invalid_argument("bad clock: " + text);
    // A negative value lets mktime work out whether summer time applies on that date. The 0 left
    // by the initialiser would claim standard time and move summer dates by the difference.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// Reads the options in any order and settles afterwards what depends on more than one of them. An
// option given twice overwrites its earlier value, except where values are collected in a list, as
// with --tcp, --panel or --event. Every mistake is thrown as an exception for main to print.
Parsed parse(int argc, char **argv)
{
    Parsed p;
    // Takes the loop's index by reference and moves it on, so the value is not read as an option
    // in the next round. It must therefore be called exactly once for each option that has a
    // value.
    auto value = [&](int &i) -> std::string {
        if (i + 1 >= argc)
            throw std::invalid_argument(std::string("missing value after ") + argv[i]);
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--serial") p.endpoints.serialPath = value(i);
        else if (a == "--pty") p.endpoints.ptyLink = value(i);
        else if (a == "--tcp") p.endpoints.tcpPorts.push_back(std::stoi(value(i)));
        else if (a == "--udp") p.endpoints.udpPort = std::stoi(value(i));
        else if (a == "--ready-file") p.endpoints.readyFile = value(i);
        else if (a == "--trace") p.endpoints.traceFile = value(i);
        else if (a == "--state") p.endpoints.stateFile = value(i);
        else if (a == "--memory-file") p.endpoints.memoryFile = value(i);
        else if (a == "--memory") p.memory.push_back(memoryPreload(value(i)));
        else if (a == "--guard-users") p.guardUsers.push_back(preload(value(i), 10));
        else if (a == "--drop") { auto [cmd, n] = splitAddress(value(i)); p.faults.dropCommand = cmd; p.faults.dropCount = std::stoi(n); }
        else if (a == "--line") p.setup.connectionType = std::stoi(value(i));
        else if (a == "--speed") p.setup.lineSpeed = std::stoi(value(i));
        else if (a == "--serial-number") { p.setup.serial = hexBytes(value(i)); p.serialGiven = true; }
        else if (a == "--clock") p.setup.clockStart = parseClock(value(i));
        else if (a == "--panel") addPanel(p, value(i));
        else if (a == "--event") { auto [addr, hex] = splitAddress(value(i)); p.events.push_back({addr, hexBytes(hex)}); }
        else if (a == "--steady") setSteady(p.setup, value(i));
        else if (a == "--generate") { auto [addr, n] = splitAddress(value(i)); p.generate.push_back({addr, std::stoi(n)}); }
        else if (a.rfind("--reader-", 0) == 0) applyReaderOption(a, value(i), p.setup.reader);
        else if (a == "--battery") p.setup.reader.battery = static_cast<uint8_t>(std::stoi(value(i)));
        else if (a == "--scan") p.endpoints.barcodeScans.push_back(value(i));
        else if (a == "--scan-interval") p.endpoints.scanIntervalMs = std::stoi(value(i));
        else if (a == "--refuse") p.setup.barcodeRefuses = true;
        else if (a == "--sms") p.setup.modemMessages.push_back(value(i));
        else if (a == "--modem-error") p.setup.modemFails = true;
        else if (a == "--silent") p.faults.silent = true;
        else if (a == "--bad-seal") p.faults.badSeals = std::stoi(value(i));
        else if (a == "--truncate") p.faults.truncated = std::stoi(value(i));
        else if (a == "--byte-delay") p.faults.byteDelayMs = std::stoi(value(i));
        else if (a == "--throttle") p.faults.throttleBaud = std::stoi(value(i));
        else if (a == "--stall") { auto [events, seconds] = splitAddress(value(i)); p.faults.pauseAfterEvents = events; p.faults.pauseSeconds = std::stoi(seconds); }
        else if (a == "--replay") p.faults.replayEvery = std::stoi(value(i));
        else if (a == "--truncate-every") p.faults.truncateEvery = std::stoi(value(i));
        else if (a == "--replay-random") p.faults.replayPercent = std::stoi(value(i));
        else if (a == "--answer-as") { auto [from, as] = splitAddress(value(i)); p.faults.answerAsFrom = from; p.faults.answerAs = std::stoi(as); }
        else throw std::invalid_argument("unknown option " + a + " (see --help)");
    }
    // Sixteen bytes are 32 hex digits; the test applies only to a number that was given, as the
    // default is filled in below.
    if (p.setup.serial.size() != 16 && p.serialGiven)
        throw std::invalid_argument("the serial number takes 32 hex digits");
    // Done after the loop because the first byte depends on --line, which may come later on the
    // command line than other options.
    if (!p.serialGiven)
        p.setup.serial = defaultSerial(familyByte(p.setup.connectionType), 0);
    // Events are handed to their panels only now, so --event may stand before the --panel it
    // belongs to. Records for one panel keep the order in which they were given.
    for (auto &[address, record] : p.events) {
        // Short records are filled up with zeros to the full record length; longer ones keep all
        // their bytes.
        record.resize(std::max<size_t>(record.size(), gardix::device::EventRecordLength), 0);
        bool found = false;
        // The search does not stop at the first match, so a panel address given twice gets the
        // record in both panels.
        for (Panel &panel : p.setup.panels)
            if (panel.address == address) {
                panel.events.push_back(record);
                found = true;
            }
        // An event that no panel could ever hand out is refused at once, as a mistyped address
        // would otherwise go unnoticed.
        if (!found)
            throw std::invalid_argument("--event for a panel not given: " + std::to_string(address));
    }
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    // Looked for before anything is parsed, so that help is printed even when other options are
    // wrong. It is found wherever it stands, also in the place of another option's value.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(HelpText, stdout);
            std::fputs(ReaderHelpText, stdout);
            return 0;
        }
    // The exit code tells the outcomes apart: 0 after a normal run, 1 when the endpoints could not
    // be opened, 2 for any exception, be it a bad option or a failure while running.
    try {
        Parsed p = parse(argc, argv);
        // The panels and their --event records are already in the setup and come in with it.
        // Generated events and preloads are calls on the model, so they have to follow its
        // construction, and they come before open so that the contents are in place when the first
        // request arrives.
        ControllerModel model(p.setup);
        for (auto [address, count] : p.generate)
            model.generateEvents(address, count);
        for (const Parsed::Preload &m : p.memory)
            model.preloadMemory(m.address, m.kind, m.at, m.bytes);
        // For guard users the middle number of the option is the guard panel's number, not a
        // memory address.
        for (const Parsed::Preload &g : p.guardUsers)
            model.preloadGuardUsers(g.address, static_cast<int>(g.at), g.bytes);
        Emulator emulator(model, p.faults, p.endpoints);
        if (!emulator.open())
            return 1;
        emulator.run();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "gardix-emulator: %s\n", e.what());
        return 2;
    }
}
