#pragma once
// Building blocks the exports share: one-line requests, the portable
// reader's memory reads, the panel type and the panel clock.
#include "GardixClock.h"
#include "GXTypes.h"
#include "TransactionEngine.h"

#include <array>
#include <cstdint>

namespace gardix {

constexpr uint16_t StandardTimeOut = 1000;
constexpr uint16_t ShortTimeOut = 300;
constexpr uint8_t StandardTries = 10;

ExchangeRequest makeRequest(const TDA *da, uint8_t kind, uint8_t command, uint16_t answer, uint16_t timeOut,
                            uint8_t tries, bool quiet, const uint8_t *data = nullptr, int dataLength = 0);

// Eight bytes of the portable reader's memory at `address`.
bool readerRead(const TDA *da, uint16_t address, uint16_t answer, uint16_t timeOut, uint8_t tries, bool quiet,
                uint8_t memory[8]);
// Writes eight bytes there (command 57, ten tries of 1000 ms).
bool readerWrite(const TDA *da, uint16_t address, const uint8_t memory[8]);

// The data bytes of a long answer frame when it carries at least `needed`.
const uint8_t *longAnswerData(const uint8_t *frame, int needed);

// GetPanelType's work: -1 with panelType set, or 0.
int32_t queryPanelType(const TDA *da, uint8_t &panelType);
// The same into the library's one shared panel-type byte, which the
// exports of clock, modes and parameters read afterwards.
bool learnPanelType(const TDA *da);
uint8_t sharedPanelType();

// Waits ms milliseconds, telling the host every millisecond (code
// 0x7FFFFFFF); the host ends the wait early by answering 0.
void waitWithCallback(const TDA *da, int ms);

// A three-byte request carrying a guard code.
ExchangeRequest guardedRequest(const TDA *da, uint8_t command, uint16_t answer, const std::array<uint8_t, 3> &guard,
                               uint16_t timeOut, uint8_t tries, bool quiet);

// Reads the clock of the panel at `da`: false when the panel type or the
// exchange failed; an impossible date reads as 0 with true.
bool readDeviceClock(const TDA *da, TDateTime &value);

// Runs f and turns anything it throws into 0: no exception leaves an export.
template <class F>
int32_t guarded(F f)
{
    try {
        return f();
    } catch (...) {
        return 0;
    }
}

} // namespace gardix
