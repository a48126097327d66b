#pragma once
#include "CommonShortcuts.h"

#include <QByteArray>
#include <QKeyCombination>

// A hosted program hands the shortcuts it does not keep to its host as a
// copy-data message: a 16-byte key message (message code, virtual key code,
// the shortcut value, key data, result) whose fourth 16-bit word carries
// the shortcut value: the key code plus 0x2000 for Shift, 0x4000 for Ctrl
// and 0x8000 for Alt.
inline constexpr qint64 HostShortcutMessage = 1036;
inline constexpr quint32 HostShortcutRecordSize = 16;

// Keys that may go to the host: function keys and Ctrl or Alt combinations.
// Plain typing never leaves the program.
bool IsHostShortcut(QKeyCombination key);
// Ctrl+1 .. Ctrl+9: the reports menu's items.
bool IsReportShortcut(QKeyCombination key);

// The 16-byte key message of a key.
QByteArray HostShortcutRecord(QKeyCombination key);
// The shortcut value of a received record; 0 when the record is not 16 bytes long.
quint16 HostShortcutOfRecord(const QByteArray &record);
