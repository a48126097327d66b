#pragma once
// The one road of every exchange: frame a command, send it, wait for the
// answer with a time-out that adapts to the line, check it, try again, and
// tell the host through its callback.
#include "GXTypes.h"

#include <climits>
#include <cstdint>

namespace gardix {

// Callback codes.
constexpr intptr_t CodeStart = 2;
constexpr intptr_t CodeEnd = 3;
constexpr intptr_t CodeTry = 4;
constexpr intptr_t CodeWaiting = 5;
constexpr intptr_t CodeLineUnusable = -2;
// The exchange with this device failed (no answer after the last try, or
// its socket cannot be had), but the line is still usable: a host must not
// close the line for it. Hosts already pass the lowest integer over.
constexpr intptr_t CodeDeviceFailed = INT32_MIN;
constexpr intptr_t CodeWaitTick = 0x7FFFFFFF;

// Reports a code to the host's callback; false when the host answered 0.
bool report(const TDA *da, intptr_t code);

struct ExchangeRequest
{
    const TDA *da = nullptr;
    const uint8_t *data = nullptr;
    int dataLength = 0;
    uint8_t kind = 0;
    uint8_t command = 0;
    uint16_t answer = 0;
    uint16_t timeOut = 0;
    uint8_t retryCommand = 0;
    uint16_t retryAnswer = 0;
    uint8_t tries = 0;
    bool quiet = false;
};

// The checked answer frame in the receive buffer, or nullptr.
uint8_t *readData(const ExchangeRequest &request);
// The same, true when an answer came.
bool exchange(const ExchangeRequest &request);

uint8_t *receiveBuffer();
// Answer code of the last short or reader answer; 0 otherwise.
int panelError();

// Marks the exchanges made while it lives as carrying secrets: their data
// bytes are masked in the frame log.
class SecretExchange
{
public:
    SecretExchange();
    ~SecretExchange();
    SecretExchange(const SecretExchange &) = delete;
    SecretExchange &operator=(const SecretExchange &) = delete;
};

// The adaptive time-out state (factor F and slow-down count n), process-wide.
struct AdaptiveState
{
    double factor = 100.0;
    unsigned slowDown = 1;
};
AdaptiveState &adaptiveState();
// Time-out of try i; moves the state unless quiet.
int adaptiveTimeOut(int tryIndex, uint8_t command, uint16_t timeOut, bool quiet);

} // namespace gardix
