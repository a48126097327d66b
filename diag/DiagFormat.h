#pragma once
#include <QString>

// A number as two (or more) upper-case hexadecimal digits, as the window
// writes device addresses: 5 -> "05", 26 -> "1A".
inline QString Hex2(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// A device address with its segment: "1Ah", or "1.48h" above 128 on lines
// that carry segments.
inline QString AddressText(int address)
{
    return address <= 128 ? Hex2(address) + u'h'
                          : QStringLiteral("%1.%2h").arg(address / 128).arg(Hex2(address % 128));
}
