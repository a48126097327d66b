#pragma once
// The Server's typed calls to the devices on its controller's line. The
// line library alone speaks to the protocol library (TGardixPort); the
// workers (polling, event processing, panel commands) take a port, so that
// tests hand them a fake in its place. Every call names its device by
// address, made once per panel by the controller tree.
#include "DeviceConstants.h"
#include "GXTypes.h"

#include <QByteArray>

#include <array>
#include <cstdint>

// One request and what is expected back (the transaction engine's arguments).
struct TDeviceRequest
{
    uint8_t Kind = gardix::device::LongFrame;
    uint8_t Cmd = 0;
    uint16_t Answer = 0;
    uint16_t TimeOutMs = 1000;
    uint8_t RetryCmd = 0;
    uint16_t RetryAnswer = 0;
    uint8_t Tries = 10;
    bool Quiet = false;
};

// Which stored record an event fetch asks for: the panel's current one, or
// the next after it. The portable reader's records go by their number.
enum class TEventFetch : uint32_t { Next = 0, Current = 0xFFFFFFFF };

// An event record decoded against the controller tree.
struct TDecodedEvent
{
    TParentPanel *Panel = nullptr; // the panel the record came from (in), the one it names (out)
    TDevice *Device = nullptr;
    TChildPanel *Child = nullptr;
    TDateTime Moment = 0; // 0: the record carries no time
    int Code = 0;         // the hardware code
    int Index = 0;        // the device's index
    int Key = 0;          // a key number or slot reference, as the panel family reports it
};

enum class TPanelMode { Work, Admin, Service };

// The small values a panel keeps beside its parameter block.
enum class TPanelValue : uint8_t { KeyCount = 4, TimeZoneCount = 6, HolidayCount = 7 };

// Memory area streams: written, compared with what the panel holds, or read.
enum class TAreaStream { Write, Check, Read };

class TControllerPort
{
public:
    using Block = std::array<uint32_t, 8>;

    virtual ~TControllerPort() = default;

    // Events. frame receives the frame's first 16 bytes (32 on a barcode line).
    virtual bool FetchEvent(const TDA &da, uint32_t which, uint8_t *frame) = 0;
    bool FetchEvent(const TDA &da, TEventFetch which, uint8_t *frame)
    {
        return FetchEvent(da, uint32_t(which), frame);
    }
    // record: the bytes after the frame head; event.Panel names the panel it came from.
    virtual bool DecodeEvent(const uint8_t *record, TDecodedEvent &event) = 0;
    // Whether two fetched frames hold the same record.
    virtual bool SameEvent(const uint8_t *frame, const uint8_t *previous) = 0;
    // A key held to the device's contact (the portable reader's base).
    virtual bool ScanKey(const TDA &da, int64_t &key) = 0;

    // One request; the first answerSize bytes of the answer go to answer.
    virtual bool Request(const TDA &da, const QByteArray &data, const TDeviceRequest &request, uint8_t *answer = nullptr,
                         int answerSize = 0) = 0;
    // The usual long-frame request: the answer equals the command, 1000 ms, 10 tries.
    bool Request(const TDA &da, int command, const QByteArray &data);
    // The refusal code of the last failed request.
    virtual int PanelError() = 0;

    virtual bool Test(const TDA &da) = 0;
    virtual bool SerialNumber(const TDA &da, TSN &sn) = 0;
    virtual bool PanelType(const TDA &da, uint8_t &type) = 0;

    virtual bool ReadClock(const TDA &da, TDateTime &moment) = 0;
    virtual bool SetClock(const TDA &da, TDateTime moment) = 0;
    virtual bool SetMode(const TDA &da, TPanelMode mode) = 0;
    virtual bool HardReset(const TDA &da) = 0;
    virtual bool BeepBlink(const TDA &da, int mode) = 0;

    // The parameter blocks, by what they hold.
    bool ReadBlock(const TDA &da, Block &block) { return readParams(da, block.data(), BlockKind); }
    bool WriteBlock(const TDA &da, const Block &block) { return writeParams(da, block.data(), BlockKind); }
    bool ReadValue(const TDA &da, TPanelValue kind, int32_t &value) { return readParams(da, &value, uint8_t(kind)); }
    bool WriteValue(const TDA &da, TPanelValue kind, int32_t value) { return writeParams(da, &value, uint8_t(kind)); }
    bool ReadReader(const TDA &da, TReaderParams &reader) { return readParams(da, &reader, ReaderKind); }
    bool WriteReader(const TDA &da, const TReaderParams &reader) { return writeParams(da, &reader, ReaderKind); }
    // Serial lines: the controller's RS-232 and RS-485 speeds.
    bool ReadLineSpeeds(const TDA &da, TDIP &speeds) { return readParams(da, &speeds, LineKind); }
    // Network lines: the peer's address and port.
    bool ReadPeer(const TDA &da, TDA &peer) { return readParams(da, &peer, LineKind); }

    // A memory area streamed page by page: pos is the caller's position per
    // device address; flag closes the stream at the next page boundary.
    virtual bool StreamArea(TAreaStream how, const TDA &da, QByteArray &data, int panelType, int area, int32_t *pos,
                            bool flag) = 0;

protected:
    static constexpr uint8_t ReaderKind = 0, BlockKind = 1, LineKind = 2;
    // One parameter block of the protocol library's kinds.
    virtual bool readParams(const TDA &da, void *block, uint8_t kind) = 0;
    virtual bool writeParams(const TDA &da, const void *block, uint8_t kind) = 0;
};

// The port over the protocol library's exports.
class TGardixPort final : public TControllerPort
{
public:
    using TControllerPort::FetchEvent;
    using TControllerPort::Request;

    bool FetchEvent(const TDA &da, uint32_t which, uint8_t *frame) override;
    bool DecodeEvent(const uint8_t *record, TDecodedEvent &event) override;
    bool SameEvent(const uint8_t *frame, const uint8_t *previous) override;
    bool ScanKey(const TDA &da, int64_t &key) override;
    bool Request(const TDA &da, const QByteArray &data, const TDeviceRequest &request, uint8_t *answer = nullptr,
                 int answerSize = 0) override;
    int PanelError() override;
    bool Test(const TDA &da) override;
    bool SerialNumber(const TDA &da, TSN &sn) override;
    bool PanelType(const TDA &da, uint8_t &type) override;
    bool ReadClock(const TDA &da, TDateTime &moment) override;
    bool SetClock(const TDA &da, TDateTime moment) override;
    bool SetMode(const TDA &da, TPanelMode mode) override;
    bool HardReset(const TDA &da) override;
    bool BeepBlink(const TDA &da, int mode) override;
    bool StreamArea(TAreaStream how, const TDA &da, QByteArray &data, int panelType, int area, int32_t *pos,
                    bool flag) override;

protected:
    bool readParams(const TDA &da, void *block, uint8_t kind) override;
    bool writeParams(const TDA &da, const void *block, uint8_t kind) override;
};
