#pragma once
// Shortcut values as the system stores and sends them: a Windows virtual key
// code in the low byte, plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000
// for Alt.
#include <QKeyCombination>

// The shortcut value of a key; 0 for a key without a virtual key code.
quint16 ShortcutValue(QKeyCombination key);
// The key of a shortcut value; an empty combination for an unknown code.
QKeyCombination ShortcutKey(quint16 value);
