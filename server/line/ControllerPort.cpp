/*
 * Adapts the typed port calls to the protocol library's C-style exports. Each method copies the
 * address, passes its arguments on in the export's order and types, and turns the numeric result
 * into a bool. The parameter block helpers of the base class end in readParams and writeParams,
 * and its short Request ends in the full one. No state is kept here; what lasts between calls lies
 * with the library or the caller.
 */
#include "ControllerPort.h"

#include "Gardix.h"

#include <cstring>

// The exports take a device address they do not change; each call hands
// them a copy, so that the callers' addresses stay const.

bool TControllerPort::Request(const TDA &da, int command, const QByteArray &data)
{
    // Frame kind, time-out and tries keep the struct's defaults. The command must fit in 8 bits,
    // since Cmd is narrower than Answer and the two would otherwise differ.
    TDeviceRequest request;
    request.Cmd = uint8_t(command);
    request.Answer = uint16_t(command);
    return Request(da, data, request);
}

bool TGardixPort::FetchEvent(const TDA &da, uint32_t which, uint8_t *frame)
{
    TDA address = da;
    return GetEvent(&address, frame, which) != 0;
}

bool TGardixPort::DecodeEvent(const uint8_t *record, TDecodedEvent &event)
{
    // Cleared first, so that fields the export leaves unset come out as 0. They are copied even
    // when decoding fails, so callers must look at the result.
    int32_t code = 0, index = 0, key = 0;
    const bool decoded =
        ::DecodeEvent(record, &event.Panel, &event.Device, &event.Child, &event.Moment, &code, &index, &key) != 0;
    event.Code = code;
    event.Index = index;
    event.Key = key;
    return decoded;
}

bool TGardixPort::SameEvent(const uint8_t *frame, const uint8_t *previous)
{
    return LastEvent(frame, previous) != 0;
}

bool TGardixPort::ScanKey(const TDA &da, int64_t &key)
{
    TDA address = da;
    // Success is exactly -1 here, unlike the other exports, where any nonzero value will do. The
    // :: prefix reaches the export instead of this method.
    return ::ScanKey(&address, &key) == -1;
}

bool TGardixPort::Request(const TDA &da, const QByteArray &data, const TDeviceRequest &request, uint8_t *answer,
                          int answerSize)
{
    TDA address = da;
    // The length travels as 16 bits, so data may hold at most 65535 bytes.
    const void *reply = ReadData(&address, data.constData(), uint16_t(data.size()), request.Kind, request.Cmd,
                                 request.Answer, request.TimeOutMs, request.RetryCmd, request.RetryAnswer,
                                 request.Tries, request.Quiet ? -1 : 0);
    if (!reply)
        return false;
    // The size of the reply is not known here: answerSize must not exceed what the requested
    // answer holds.
    if (answer && answerSize > 0)
        std::memcpy(answer, reply, size_t(answerSize));
    return true;
}

int TGardixPort::PanelError()
{
    // Takes no address, so ask right after the failed request, before another one replaces the
    // code.
    return GetPanelError();
}

bool TGardixPort::Test(const TDA &da)
{
    TDA address = da;
    return TestCom(&address) != 0;
}

bool TGardixPort::SerialNumber(const TDA &da, TSN &sn)
{
    TDA address = da;
    return GetSN(&address, &sn) != 0;
}

bool TGardixPort::PanelType(const TDA &da, uint8_t &type)
{
    TDA address = da;
    return GetPanelType(&address, &type) != 0;
}

bool TGardixPort::ReadClock(const TDA &da, TDateTime &moment)
{
    TDA address = da;
    return GetClock(&address, &moment) != 0;
}

bool TGardixPort::SetClock(const TDA &da, TDateTime moment)
{
    TDA address = da;
    return ::SetClock(&address, moment) != 0;
}

bool TGardixPort::SetMode(const TDA &da, TPanelMode mode)
{
    TDA address = da;
    switch (mode) {
    case TPanelMode::Admin: return SetAdminMode(&address) != 0;
    case TPanelMode::Service: return SetServiceMode(&address) != 0;
    case TPanelMode::Work: break;
    }
    // Work mode is also the fallback for a value outside the enumeration.
    return SetWorkMode(&address) != 0;
}

bool TGardixPort::HardReset(const TDA &da)
{
    TDA address = da;
    return ::HardReset(&address) != 0;
}

bool TGardixPort::BeepBlink(const TDA &da, int mode)
{
    TDA address = da;
    return ::BeepBlink(&address, mode) != 0;
}

bool TGardixPort::StreamArea(TAreaStream how, const TDA &da, QByteArray &data, int panelType, int area, int32_t *pos,
                             bool flag)
{
    TDA address = da;
    const auto stream = how == TAreaStream::Write   ? WriteDataPanel
                        : how == TAreaStream::Check ? CheckDataPanel
                                                    : ReadDataPanel;
    // The size of data is the length passed on, so a caller reading must size the array
    // beforehand. data() detaches a shared QByteArray, so other copies stay unchanged.
    return stream(&address, data.data(), uint16_t(data.size()), uint8_t(panelType), area, pos, flag ? -1 : 0) != 0;
}

bool TGardixPort::readParams(const TDA &da, void *block, uint8_t kind)
{
    // No size goes along: the block must be as large as its kind requires.
    TDA address = da;
    return ReadParams(&address, block, kind) != 0;
}

bool TGardixPort::writeParams(const TDA &da, const void *block, uint8_t kind)
{
    TDA address = da;
    // The export only reads the block it is given.
    return WriteParams(&address, const_cast<void *>(block), kind) != 0;
}
