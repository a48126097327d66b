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

// Commands used by the library so far.
enum Command : uint8_t {
    CmdProbe = 0,
    CmdPanelType = 1,
    CmdNextEvent = 51,
    CmdCurrentEvent = 57,     // also the portable reader's memory write
    CmdClock = 99,
    CmdReaderRead = 165,
    CmdStatus = 224,
    CmdSerialNumber = 235,
    CmdGuardedSerial = 243,
};

// Three-byte guard codes: a panel refuses the guarded command without them.
using GuardCode = std::array<uint8_t, 3>;
constexpr GuardCode SerialNumberGuard{0x5A, 0xA5, 0x3C};
constexpr GuardCode AdminModeGuard{0x41, 0x44, 0x4D};
constexpr GuardCode ServiceModeGuard{0x53, 0x52, 0x56};
constexpr GuardCode PanelRestartGuard{0x52, 0x53, 0x54};
constexpr GuardCode LineRestartGuard{0x4C, 0x52, 0x53};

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

// Further readings both sides keep:
// - length code 0 of a long frame stands for 256 data bytes, like code 3;
// - panels keep local time; the clock answer (command 99) is BCD seconds,
//   minutes, hours, weekday (1 Sunday .. 7 Saturday), day, month, year;
// - over TCP the address byte is the device address without its segment
//   (DA and 0x7F); the controller itself and all devices (255) go as 255;
//   a device answers with the address byte it received.


// Portable reader memory map.
constexpr uint16_t ReaderIdentity = 0x0000;
constexpr uint16_t ReaderClock = 0x1F48;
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
