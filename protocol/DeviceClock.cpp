// Clock exports: reading and setting the clock of a panel, a device behind
// an object address or the portable reader.
#include "Gardix.h"

#include "Codecs.h"
#include "DeviceConstants.h"
#include "Requests.h"

#include <vector>

namespace gardix {
using namespace gardix::device;

namespace {

constexpr int SetClockTries = 3;

// BCD seconds, minutes, hours, weekday, day, month, two-digit year.
void appendBcdClock(std::vector<uint8_t> &data, TDateTime value, bool weekFromMonday)
{
    DateParts p = decodeDateTime(value);
    int iso = isoWeekday(value); // 1 Monday .. 7 Sunday
    int weekday = weekFromMonday ? iso : iso % 7 + 1;
    for (int v : {p.second, p.minute, p.hour, weekday, p.day, p.month, p.year % 100})
        data.push_back(toBcd(v));
}

// The request that sets the clock of `da` to `value`, by panel type.
ExchangeRequest setClockRequest(const TDA *da, uint8_t panelType, TDateTime value, std::vector<uint8_t> &data)
{
    data.clear();
    uint8_t kind = LongFrame;
    uint8_t command = CmdSetClock;
    if (panelType == 10) {
        uint32_t s = toSeconds2000(value);
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(s >> (8 * i)));
    } else if (panelType == ReaderPanelType) {
        kind = ReaderFrame;
        command = CmdReaderWrite;
        data = {static_cast<uint8_t>(ReaderClock), static_cast<uint8_t>(ReaderClock >> 8), 0, 0, 0, 0, 0,
                ReaderPad, ReaderPad, ReaderPad};
        encodeReaderClock(value, data.data() + 2);
    } else if (da->ObjectDA != 0) {
        command = CmdSetObjectClock;
        data.push_back(static_cast<uint8_t>(da->ObjectDA));
        appendBcdClock(data, value, true);
    } else {
        appendBcdClock(data, value, false);
    }
    return makeRequest(da, kind, command, command, StandardTimeOut, 1, false, data.data(), static_cast<int>(data.size()));
}

} // namespace
} // namespace gardix

using namespace gardix;

extern "C" {

int32_t GetClock(PDA DA, TDateTime *DT)
{
    return guarded([&] {
        TDateTime value = 0;
        if (!DA || !DT || !readDeviceClock(DA, value))
            return 0;
        *DT = value;
        return -1;
    });
}

// The time sent grows with the time already spent, so that a set that
// succeeds only at its last try still sets the right time.
int32_t SetClock(PDA DA, TDateTime DT)
{
    return guarded([&] {
        if (!DA || !learnPanelType(DA))
            return 0;
        int64_t start = clock().tickMs();
        std::vector<uint8_t> data;
        for (int i = 0; i < SetClockTries; ++i) {
            TDateTime value = DT == 0 ? clock().now() : DT + (clock().tickMs() - start) / 86400000.0;
            ExchangeRequest r = setClockRequest(DA, sharedPanelType(), value, data);
            r.quiet = i < SetClockTries - 1;
            if (exchange(r))
                return -1;
        }
        return 0;
    });
}

} // extern "C"
