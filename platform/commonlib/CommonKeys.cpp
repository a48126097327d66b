/*
 * Turns 64-bit key codes into the text of a key type and parses such text back, and converts
 * between reader codes, Wiegand-26 frames and stored numbers. Formatting first unpacks raw reader
 * bytes when the type is negative, then chooses the form. Parsing hands the trimmed text to one
 * strict parser per type, and refused text gives -1. The frame arithmetic itself comes from
 * Wiegand26.h.
 */
#include "CommonKeys.h"

#include "Wiegand26.h"

#include <QRegularExpression>

#include <cstdint>
#include <limits>

namespace {

constexpr qint64 serialMask = 0xFFFFFFFFFFFFLL; // 48 bits

// The shift drops the family code in the lowest byte; the mask then cuts off the CRC and any sign
// bits the shift brought in. 0x5A11223344556601 gives 0x112233445566.
qint64 keyOfRawBytes(qint64 raw, int keyType)
{
    // Touch Memory bytes: family code, six serial bytes, CRC.
    if (keyType == 3)
        return (raw >> 8) & serialMask;
    return raw;
}

// Key numbers are 32-bit words on the wire and in KEYS.K, which is signed:
// a number with the top bit set reads negative there but is a whole number.
quint64 keyNumber(qint64 code)
{
    // -1 becomes 4294967295, while a value below the 32-bit range keeps its 64-bit pattern.
    if (code < 0 && code >= std::numeric_limits<int32_t>::min())
        return quint32(code);
    return quint64(code);
}

// A nibble above 9 is no decimal digit, so such a code gives an empty text.
QString bcdText(qint64 code)
{
    const QString hex = QString::number(code, 16);
    return hex.contains(QRegularExpression(QStringLiteral("[a-f]"))) ? QString() : hex;
}

qint64 parseHex(const QString &text, int maxDigits)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (text.size() > maxDigits || !hex.match(text).hasMatch())
        return -1;
    return text.toLongLong(nullptr, 16);
}

qint64 parseWiegand(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}),(\\d{1,5})$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return -1;
    const int facility = match.captured(1).toInt();
    const int card = match.captured(2).toInt();
    if (facility > 255 || card > 65535)
        return -1;
    return Wiegand26Frame(uint32_t(facility) << 16 | uint32_t(card));
}

qint64 parseDecimal(const QString &text, int maxDigits)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (text.size() > maxDigits || !digits.match(text).hasMatch())
        return -1;
    return text.toLongLong();
}

} // namespace

QString GetKeyText(qint64 code, int keyType, int)
{
    if (keyType < 0) {
        keyType = -keyType;
        code = keyOfRawBytes(code, keyType);
    }
    switch (keyType) {
    case 0: return QString::number(keyNumber(code), 16).toUpper();
    case 1: {
        const uint32_t number = Wiegand26Number(uint32_t(code));
        return QStringLiteral("%1,%2").arg(number >> 16).arg(number & 0xFFFF, 5, 10, QChar('0'));
    }
    case 2: return QString::number(keyNumber(code));
    case 3: return QStringLiteral("%1").arg(code & serialMask, 12, 16, QChar('0')).toUpper();
    case 4: return bcdText(code);
    default: return QString::number(keyNumber(code));
    }
}

qint64 SetKeyText(const QString &text, int keyType, int)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    switch (std::abs(keyType)) {
    // Fifteen hexadecimal digits fill 60 bits, so a parsed number cannot turn negative and be
    // taken for a refusal.
    case 0: return parseHex(trimmed, 15);
    case 1: return parseWiegand(trimmed);
    case 2: return parseDecimal(trimmed, 18);
    case 3: return parseHex(trimmed, 12);
    case 4: {
        const qint64 digits = parseDecimal(trimmed, 15);
        // The digits were checked as decimal but are read as hexadecimal, one nibble each: "1234"
        // gives 0x1234, which is 4660.
        return digits < 0 ? -1 : trimmed.toLongLong(nullptr, 16);
    }
    default: return parseDecimal(trimmed, 18);
    }
}

int HID26ToInt(int code)
{
    return int(Wiegand26Frame(uint32_t(code)));
}

int IntToHID26(qint64 key)
{
    return int(Wiegand26Number(uint32_t(key)));
}

int StoredKeyCode(quint32 code)
{
    // Code 0 maps to the lowest int, 0x80000000 to 0 and 0xFFFFFFFF to the highest int.
    return int(code ^ 0x80000000u);
}

std::optional<int> StoredKeyNumber(qint64 readerCode)
{
    if (readerCode <= 0 || readerCode > qint64(0xFFFFFFFFu))
        return std::nullopt;
    return StoredKeyCode(quint32(readerCode));
}
