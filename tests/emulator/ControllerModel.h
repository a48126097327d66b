#pragma once
// What the emulated controller knows and how it answers: its panels (type,
// address, serial number, event queue), its clock, and the line kind.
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
};

struct ControllerSetup
{
    int connectionType = 0;
    int lineSpeed = 9600;
    std::vector<Panel> panels;
    Bytes serial; // the controller's own, 16 bytes
    std::chrono::system_clock::time_point clockStart = std::chrono::system_clock::now();
    // Portable reader.
    Bytes readerKey = Bytes(8, 0);
    uint8_t readerBattery = 100;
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

    // Generated events: a granted card at reader 0, stamped with the clock.
    void generateEvents(int address, int count);
    // The controller clock as local broken-down time.
    std::tm localTime() const;

private:
    Panel *panelFor(uint8_t wireAddress, bool overTcp);
    std::optional<Bytes> panelAnswer(Panel &panel, const Request &r, uint8_t wireAddress, bool overTcp);
    std::optional<Bytes> controllerAnswer(const Request &r, bool overTcp);
    std::optional<Bytes> serialAnswer(const Bytes &serial, uint8_t wireAddress, const Request &r, bool overTcp);
    Bytes clockData(int panelType) const;
    uint8_t panelTypeCode(int type) const;
    std::optional<Bytes> readerAnswerTo(const Request &r);
    std::optional<Bytes> modemAnswer(const Request &r);
    std::optional<Bytes> barcodeAnswer(const Request &r);
    Bytes readerMemory(uint16_t address) const;

    ControllerSetup setup_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Event records by panel type, written the way the panels write them.
EventRecord olderPanelRecord(const std::tm &when, int code, int reader, int keyCell);
EventRecord newerPanelRecord(uint32_t secondsSince2000, uint8_t f4, uint32_t key);

} // namespace emulator
