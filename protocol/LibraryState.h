#pragma once
// Process-wide state of the library: one connection per process, driven from
// one host thread.
#include "GXTypes.h"

#include <cstdint>

namespace gardix {

// Connection types (CONTROLS.CTYPE).
enum ConnectionType : uint8_t {
    ConnSerial = 0,       // first controller family
    ConnSerialPlain = 1,  // no panel type, no serial number
    ConnTcp = 2,
    ConnModem = 3,        // GSM modem
    ConnSerialNew = 4,    // panels of types 20 and 24
    ConnSerialSecond = 5, // second controller family
    ConnUdp = 6,
    ConnReader = 7,       // portable reader, 9600 bit/s only
    ConnBarcode = 11,
};

using TCallBack = int32_t (*)(void *Wnd, uintptr_t lpDA, intptr_t lParam, intptr_t lpData);

struct LibraryState
{
    TDA defaultDA{};
    uint8_t connectionType = ConnSerial;
    TCallBack callback = nullptr;
    intptr_t callbackInfo = 0;
    // The panel type last learnt: what a query that names no type leaves.
    uint8_t panelType = 0;
    // The serial line's speed in bit/s as opened; 0 before a line is open.
    int lineSpeed = 0;
};

LibraryState &library();

} // namespace gardix
