// Event exports: fetching records, telling a record read twice, and the key
// touched to the portable reader.
#include "Gardix.h"

#include "Codecs.h"
#include "DeviceConstants.h"
#include "Frame.h"
#include "LibraryState.h"
#include "Requests.h"

#include <algorithm>
#include <cstring>

namespace gardix {
using namespace gardix::device;

namespace {

constexpr uint32_t CurrentEvent = 0xFFFFFFFF;
constexpr uint32_t NextEvent = 0;
constexpr int BarcodeFrameCopy = 32;
constexpr uint8_t ReaderEventMark = 1;

bool fetchPanelEvent(const TDA *da, uint8_t *frame, uint32_t index)
{
    ExchangeRequest r;
    if (index == CurrentEvent) {
        r = makeRequest(da, ShortFrame, CmdCurrentEvent, CmdCurrentEvent, StandardTimeOut, StandardTries, false);
    } else if (index == NextEvent) {
        // A lost answer must not skip an event: later tries ask for the
        // current one again. The first try's answer may still come during
        // them: the panel has moved on then, and the record it carries is the
        // current one, so either answer is taken.
        r = makeRequest(da, ShortFrame, CmdNextEvent, CmdNextEvent, StandardTimeOut, StandardTries, false);
        r.retryCommand = CmdCurrentEvent;
        r.retryAnswer = CmdCurrentEvent | CmdNextEvent << 8;
    } else {
        return false;
    }
    const uint8_t *answer = readData(r);
    if (!answer)
        return false;
    std::memcpy(frame, answer, EventFrameCopy);
    return true;
}

bool fetchReaderEvent(const TDA *da, uint8_t *frame, uint32_t index)
{
    uint8_t m[8];
    const TDateTime noMoment = 0;
    if (index == CurrentEvent) {
        if (!readerRead(da, ReaderClock, CmdReaderRead, StandardTimeOut, StandardTries, false, m))
            return false;
        std::memset(frame, 0, EventFrameCopy);
        std::memcpy(frame, &noMoment, sizeof noMoment);
        std::memcpy(frame + 8, m + 5, 3); // the event count and the byte after it
        return true;
    }
    if (index < 1 || index > ReaderMaxEvents)
        return false;
    if (!readerRead(da, static_cast<uint16_t>(8 * index), CmdReaderRead, StandardTimeOut, StandardTries, false, m))
        return false;
    uint8_t record[5] = {0, m[4], m[5], m[6], m[7]}; // stored without seconds
    TDateTime moment = decodeReaderClock(record, clock().now());
    std::memcpy(frame, &moment, sizeof moment);
    frame[8] = ReaderEventMark;
    std::memcpy(frame + 9, m, 4);
    frame[13] = frame[14] = 0;
    frame::recordSeal(frame + 8, 8, true);
    return true;
}

bool fetchBarcodeEvent(const TDA *da, uint8_t *frame, uint32_t index)
{
    uint8_t *rx = receiveBuffer();
    if (index == CurrentEvent) {
        rx[0] = Stx;
        rx[1] = 0;
    } else if (index == NextEvent) {
        if (!exchange(makeRequest(da, ShortFrame, CmdNextEvent, 0, ShortTimeOut, 1, true))) {
            rx[0] = ShortFrame;
            rx[1] = 0;
        }
    } else {
        return false;
    }
    std::memcpy(frame, rx, BarcodeFrameCopy);
    return true;
}

} // namespace
} // namespace gardix

using namespace gardix;

extern "C" {

int32_t GetEvent(PDA DA, void *Frame, uint32_t Index)
{
    return guarded([&] {
        if (!DA || !Frame)
            return 0;
        auto *frame = static_cast<uint8_t *>(Frame);
        switch (library().connectionType) {
        case ConnReader: return fetchReaderEvent(DA, frame, Index) ? -1 : 0;
        case ConnBarcode: return fetchBarcodeEvent(DA, frame, Index) ? -1 : 0;
        default: return fetchPanelEvent(DA, frame, Index) ? -1 : 0;
        }
    });
}

int32_t LastEvent(const uint8_t *Frame, const uint8_t *PrevFrame)
{
    if (!Frame || !PrevFrame || Frame[0] != device::LongFrame)
        return 0;
    // The count stands in the length code itself (0: no data bytes, so two
    // such frames are the same record); only what a frame copy holds is compared.
    int count = std::min<int>(Frame[2], device::EventFrameCopy - 6);
    return std::memcmp(Frame + 6, PrevFrame + 6, count) == 0 ? -1 : 0;
}

int32_t ScanKey(PDA DA, int64_t *Key)
{
    return guarded([&] {
        uint8_t panelType = 0;
        if (!DA || !Key || !queryPanelType(DA, panelType) || panelType != device::ReaderPanelType)
            return 0;
        uint8_t m[8];
        SecretExchange secret;
        if (!readerRead(DA, device::ReaderCurrentKey, device::CmdReaderRead, StandardTimeOut, StandardTries, false, m))
            return 0;
        if (std::all_of(m, m + 8, [](uint8_t b) { return b == 0; }))
            return 0;
        std::memcpy(Key, m, 8);
        return -1;
    });
}

} // extern "C"
