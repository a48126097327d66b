#pragma once

// Hardware event codes (as the protocol library decodes a panel's record)
// that the event processing treats by name.
enum THwEventCode : int {
    HW_PASS = 0x0,                // a passage the panel granted
    HW_PASS_CODE2 = 0x2,
    HW_DENIED_KEY = 0x5,          // a key refused: not active, or no access level
    HW_UNKNOWN_KEY = 0x8,
    HW_DENIED_TIME = 0x9,         // refused by the access level's time zone
    HW_SCAN_ONLY = 0xE,           // a reader that only reads keys for the clients
    HW_NO_ENTRY = 0xF00,
    HW_FULL_ZONE = 0xF0F,         // refused: the zone entered is full
    HW_USER_IDENTIFIED = 0x8000,  // a user at a guard panel's keypad
    HW_ARMED_BY_USER = 0x9000,    // a guard zone armed or disarmed at a keypad,
    HW_ARMED_BY_LOOP = 0xA000,    // named by its loops' zone word (PAR42) or
    HW_DISARMED_BY_USER = 0xB000, // by the loops themselves (PAR41)
    HW_DISARMED_BY_LOOP = 0xC000,
};

// Turns a hardware code that the protocol library decoded into the journal's
// event code and, when none was set, its comment type. False for a negative
// code (nothing changed); an unknown code becomes event 0.
bool MapHwCode(int &code, int &commentType);
