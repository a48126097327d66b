#pragma once

// Turns a hardware code that the protocol library decoded into the journal's
// event code and, when none was set, its comment type. False for a negative
// code (nothing changed); an unknown code becomes event 0.
bool MapHwCode(int &code, int &commentType);
