#pragma once
// What the emulated controller knows and how it answers: its panels (type,
// address, serial number, event queue), its clock, and the line kind.
#include "EmulatedPortableReader.h"
#include "PanelDevices.h"
#include "PanelMemoryImage.h"
#include "WireCodec.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace emulator {

// One event record as a panel stores it (the data bytes of its long frame).
using EventRecord = Bytes;

struct Panel
{
    int address = 1; // the full device address: segment * 128 + address
    int type = 0;
    Bytes serial;    // 16 bytes
    std::vector<EventRecord> events;
    int current = -1; // index of the current event, -1 before any
    bool silent = false;
    std::chrono::seconds clockShift{0}; // the panel's clock against the controller's
    PanelMemories memory;               // panels of type 30: bank * 0x10000 + address, in `cd`
    // Older panels: the block chosen for reading and its memory, and the
    // pages written since the last commit (they reach the memory that the
    // commit names).
    uint32_t selectedBlock = 0;
    uint8_t selectedKind = 0;
    Bytes stagedBlock = Bytes(256, 0xFF);
    uint8_t stagedPages = 0; // bit k: page k staged
    uint16_t smallValues[3] = {}; // key count, holiday count, time-zone count
    bool adminMode = false;       // panels of type 30
    PanelDevices devices;         // keys, outputs, zones and guard users set by device commands
};

struct ControllerSetup
{
    int connectionType = 0;
    int lineSpeed = 9600;
    std::vector<Panel> panels;
    Bytes serial; // the controller's own, 16 bytes
    std::chrono::system_clock::time_point clockStart = std::chrono::system_clock::now();
    // Steady events: a panel's queued events fall due one by one, every
    // `steadyPeriod` from `steadyFrom`, and a record is handed out only once
    // due (the next-event request finds none before). Zero period: all at once.
    std::chrono::steady_clock::time_point steadyFrom;
    std::chrono::nanoseconds steadyPeriod{0};
    // The controller's line speeds as codes (index in the speed table less one).
    uint8_t rs232Code = 4; // 9600
    // Portable reader (its identity: the first eight bytes of `serial`).
    PortableReaderSetup reader;
    // Barcode line.
    bool barcodeRefuses = false;
    // GSM modem.
    std::vector<std::string> modemMessages;
    bool modemFails = false;
};

class ControllerModel
{
public:
    explicit ControllerModel(ControllerSetup setup);

    // The answer bytes to a request, or nothing (the device stays silent).
    std::optional<Bytes> answer(const Request &request, bool overTcp);
    RequestParser::Mode parserMode() const;

    // Generated events: a granted card at reader 0, stamped with the clock
    // (steady events: with the clock when each falls due).
    void generateEvents(int address, int count);
    // The controller clock as local broken-down time, shifted by a panel's own.
    std::tm localTime(std::chrono::seconds shift = std::chrono::seconds(0)) const;
    // What the device commands set, per panel: "<address> <device> <field>=<value> ..." lines.
    std::string stateText() const;
    // Each panel's memory: "<address> counts keys=<n> holidays=<n> timezones=<n>",
    // then a "<address> page <kind> <start> <bytes>" line (hex; kind A5 or
    // CD) for each page written.
    std::string memoryText() const;
    // Preloads the memory of the panel at `address`.
    void preloadGuardUsers(int address, int guard, const Bytes &records);
    void preloadMemory(int address, uint8_t kind, uint32_t at, const Bytes &bytes);

private:
    Panel *panelFor(uint8_t wireAddress, bool overTcp);
    std::optional<Bytes> panelAnswer(Panel &panel, const Request &r, uint8_t wireAddress, bool overTcp);
    std::optional<Bytes> clockAnswer(Panel &panel, const Request &r, uint8_t wireAddress);
    std::optional<Bytes> configTableAnswer(const Request &r, uint8_t wireAddress);
    std::optional<Bytes> modeAnswer(Panel &panel, const Request &r, uint8_t wireAddress);
    std::optional<Bytes> olderMemoryAnswer(Panel &panel, const Request &r, uint8_t wireAddress);
    std::optional<Bytes> newerMemoryAnswer(Panel &panel, const Request &r, uint8_t wireAddress);
    std::optional<Bytes> broadcastAnswer(const Request &r);
    std::optional<Bytes> controllerAnswer(const Request &r, bool overTcp);
    std::optional<Bytes> serialAnswer(const Bytes &serial, uint8_t wireAddress, const Request &r, bool overTcp);
    Bytes clockData(const Panel &panel) const;
    bool eventDue(int index) const;
    std::chrono::seconds shiftTo(const std::tm &wanted) const;
    uint8_t panelTypeCode(int type) const;
    std::optional<Bytes> modemAnswer(const Request &r);
    std::optional<Bytes> barcodeAnswer(const Request &r);

    ControllerSetup setup_;
    EmulatedPortableReader reader_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Event records by panel type, written the way the panels write them.
EventRecord olderPanelRecord(const std::tm &when, int code, int reader, int keyCell);
EventRecord newerPanelRecord(uint32_t secondsSince2000, uint8_t f4, uint32_t key);

} // namespace emulator
