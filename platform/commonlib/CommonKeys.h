#pragma once
#include <QString>

#include <optional>

// Key numbers and their text forms by key type (KEYS.KTYPE, the readers' key
// format, GetKeyTypeName):
//   0 hexadecimal: the number in upper-case hexadecimal digits;
//   1 Wiegand-26: the frame a reader reports (Wiegand26.h), shown as the
//     facility code and card number it carries, "123,45678";
//   2 decimal: the number in decimal digits;
//   3 Touch Memory: the 48-bit serial number as 12 hexadecimal digits;
//   4 BCD: each nibble one decimal digit, most significant first.
// A negative key type -t takes the raw 8 key bytes as a reader gives them
// (little-endian in code) and shows the key number of type t that they hold:
// for Touch Memory the family byte and the CRC are dropped.
// The flag is reserved (callers pass 0 or -1) and changes nothing.

QString GetKeyText(qint64 code, int keyType, int flag);

// The key number of a text in a key type; negative when the text is no key
// of that type.
qint64 SetKeyText(const QString &text, int keyType, int flag);

// The three-byte Wiegand-26 code a type-30 panel keeps (facility, card high,
// card low) to the key number of key type 1 (the frame with its two parity
// bits), and back; a stored key's flipped bit 31 is ignored.
int HID26ToInt(int code);
int IntToHID26(qint64 key);

// The stored number of a key's code: bit 31 flipped, so that signed order in
// the database (KEYS.K) is the order of the codes.
int StoredKeyCode(quint32 code);

// The stored number of a reader's code. Code 0 and codes that do not fit 32
// bits are no reading at all: a reader gives them when it could not read the
// card, and they must never become a key.
std::optional<int> StoredKeyNumber(qint64 readerCode);
