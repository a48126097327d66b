#pragma once
// Values the devices expect that are fixed by the device protocol itself and
// not by this system: one table, shared by the Gardix library and the
// controller emulator, so that both speak the same protocol.
#include <array>
#include <cstdint>

namespace gardix::device {

// Frame kinds (first byte) and the end mark of binary frames.
constexpr uint8_t ShortFrame = 0x10;
constexpr uint8_t LongFrame = 0x68;
constexpr uint8_t ThreeByteFrame = 0xA2;
constexpr uint8_t ReaderFrame = 0xA1;     // kind value; the wire carries 0xA2
constexpr uint8_t ReaderWireStart = 0xA2;
constexpr uint8_t ReaderRequestMark = 0x33; // byte 1 of a reader request
constexpr uint8_t ReaderPad = 0x55;        // unused reader data bytes; the wake byte
constexpr uint8_t ModemText = 0x41;
constexpr uint8_t LineText = 0x02;
constexpr uint8_t FrameEnd = 0x13;
constexpr uint8_t Stx = 0x02, Etx = 0x03, Ack = 0x06, Nak = 0x15;

// Commands of the device protocol.
enum Command : uint8_t {
    CmdProbe = 0,
    CmdPanelType = 1,
    CmdPageRead = 32,         // + page 0..7 of the selected block (panel types below 6)
    CmdSetObjectClock = 41,   // a device behind an object address
    CmdNextEvent = 51,
    CmdCurrentEvent = 57,
    CmdReaderWrite = 57,      // the portable reader's memory write
    CmdHardReset = 83,
    CmdPageWrite = 88,        // + page 0..7 of the block being written
    CmdBlockSelectCD = 96,
    CmdClock = 99,
    CmdReadKeyCount = 101,    // the small values of the older panels (kinds 4, 7, 6)
    CmdReadHolidayCount = 103,
    CmdReadZoneCount = 104,
    CmdBlockSelectA5 = 106,
    CmdMemoryRead = 111,      // panel types 20-25 (kind 0xCD) and 30
    CmdSetClock = 115,
    CmdBlockCommitCD = 116,
    CmdWriteKeyCount = 120,
    CmdWriteHolidayCount = 121,
    CmdWriteZoneCount = 122,
    CmdBlockCommitA5 = 125,
    CmdPanelRestart = 126,
    CmdMemoryWrite = 131,     // panel types 20-25 (kind 0xCD) and 30
    CmdPageReadA5 = 137,      // panel types 20-25
    CmdPageWriteA5 = 154,     // panel types 20-25: page number, then the bytes
    CmdReaderRead = 165,
    CmdServiceMode = 216,
    CmdWorkMode = 217,
    CmdAdminMode = 220,
    CmdStatus = 224,
    CmdSerialNumber = 235,
    CmdGuardedSerial = 243,
    CmdControllerSpeed = 250, // data: selector, speed code, selector
    CmdLineSpeed = 252,
    CmdLineRestart = 254,
};

// Memory kinds of the panels' areas: they choose the page commands and go
// with the block commands of the older panels.
constexpr uint8_t MemoryKindA5 = 0xA5;
constexpr uint8_t MemoryKindCD = 0xCD;

// Selectors of command 250 (data: selector, speed code, selector): the
// controller's RS-232 side takes 3 then 4, its RS-485 side 5 then 6.
constexpr uint8_t SpeedSelectRS232First = 3, SpeedSelectRS232Second = 4;
constexpr uint8_t SpeedSelectRS485First = 5, SpeedSelectRS485Second = 6;
// The data of the line-speed query (command 252).
constexpr uint8_t LineSpeedQuery[3] = {5, 0, 5};

// Memory of the panels of type 30 (bank 0): the line speed code, and the
// device address held three times.
constexpr uint16_t Type30SpeedAddress = 0x004F;
constexpr uint16_t Type30DeviceAddress = 0x004C;
// Memory of the panels of types 20-25: the device address byte (page 13,
// offset 128).
constexpr uint32_t NewerPanelAddressByte = 0x0D80;

// Three-byte guard codes: a panel refuses the guarded command without them.
using GuardCode = std::array<uint8_t, 3>;
constexpr GuardCode SerialNumberGuard{0x5A, 0xA5, 0x3C};
constexpr GuardCode AdminModeGuard{0x41, 0x44, 0x4D};
constexpr GuardCode ServiceModeGuard{0x53, 0x52, 0x56};
constexpr GuardCode PanelRestartGuard{0x52, 0x53, 0x54};
constexpr GuardCode LineRestartGuard{0x4C, 0x52, 0x53};

// One-byte guard codes that end some commands to one panel: outputs on
// (16), off (8) and pulsed (21), the PIN (64), the time-zone word (78), a
// type-30 key removal (166) and the loop commands (20, 3, 4).
constexpr uint8_t OutputOnGuard = 0xA1, OutputOffGuard = 0xB2, OutputPulseGuard = 0xC3, PinGuard = 0xD4,
                  TimeZoneGuard = 0xE5, KeyRemovalGuard = 0xF6, LoopGuard = 0x97;

// Answer codes of the panel-type query (command 1). The library maps these
// back to panel types; any value not listed reads as panel type 0 on the
// first family's lines.
constexpr uint8_t PanelCodeType0 = 0x00;
constexpr uint8_t PanelCodeType1 = 146;
constexpr uint8_t PanelCodeType1Alt = 147;
constexpr uint8_t PanelCodeType4 = 87;
constexpr uint8_t PanelCodeType5 = 156;
constexpr uint8_t PanelCodeType30 = 208;
constexpr uint8_t PanelCodeType30Alt = 209;
constexpr uint8_t PanelCodeType20 = 4;   // connection type 4 lines
constexpr uint8_t PanelCodeType24 = 2;   // connection type 4 lines
constexpr uint8_t PanelCodeType10 = 58;  // UDP lines
constexpr uint8_t ReaderPanelType = 11;  // the portable reader answers for itself

// The fourth serial-number byte names the controller family (GetContType).
constexpr uint8_t FamilyFirst = 0;   // connection type 0
constexpr uint8_t FamilySecond = 1;  // connection type 5
constexpr uint8_t FamilyModem = 2;   // connection type 3
constexpr uint8_t FamilyUdp = 144;   // connection type 6

// Line speed table: index 0..8; the status answer carries the RS-485 index.
constexpr std::array<uint32_t, 9> SpeedTable{172800, 115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200};

// Event records: the controller sends each as a long frame with this many
// data bytes; GetEvent copies the frame's first 16 bytes (head + 10 bytes).
// A panel without a new event answers command 51 with a short frame whose
// answer code is 51 (its current event stays current), and command 57,
// before it ever recorded an event, with a short frame coded 57.
constexpr int EventRecordLength = 10;
constexpr int EventFrameCopy = 16;
// The frame head before the record in that copy (kind, lengths, kind again,
// address, answer code).
constexpr int EventFrameHead = EventFrameCopy - EventRecordLength;

// Further readings both sides keep:
// - length code 0 of a long frame stands for 256 data bytes, like code 3;
// - panels keep local time; the clock answer (command 99) is BCD seconds,
//   minutes, hours, weekday (1 Sunday .. 7 Saturday), day, month, year;
// - over TCP the address byte is the device address without its segment
//   (DA and 0x7F); the controller itself and all devices (255) go as 255;
//   a device answers with the address byte it received.


// Portable reader memory map.
constexpr uint16_t ReaderIdentity = 0x0000;
constexpr uint16_t ReaderClock = 0x1F48;      // clock record, event count (2), one more byte
constexpr uint16_t ReaderNote = 0x1F50;       // 32 bytes
constexpr uint16_t ReaderRegKey = 0x1F78;
constexpr uint16_t ReaderSettingDate = 0x1F80; // clock record, read interval
constexpr uint16_t ReaderGuardKey = 0x1F88;
constexpr uint16_t ReaderPath = 0x1F90;       // number (4), mode
constexpr uint16_t ReaderClearEvents = 0x1FF8; // eight zero bytes clear the stored events
constexpr uint16_t ReaderCurrentKey = 0x2000;
constexpr uint16_t ReaderBattery = 0x2008;
constexpr uint16_t ReaderSignal = 0x2010;
constexpr int ReaderMaxEvents = 1000;

// The barcode line's fixed texts.
constexpr char BarcodeProbe[] = "999999";
constexpr char BarcodeSerial[] = "999969";
// The GSM modem's texts.
constexpr char ModemSetPdu[] = "AT+CMGF=0";
constexpr char ModemListNew[] = "AT+CMGL=0";

} // namespace gardix::device
