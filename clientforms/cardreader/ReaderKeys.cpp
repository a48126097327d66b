/*
 * Turns reader codes, scanner texts and card numbers into key numbers by plain arithmetic, with no
 * state kept between calls. RangeKey goes through ConvertKey for the 26-bit format, while
 * SiteCodeOfKey works on the stored form of a key.
 */
#include "ReaderKeys.h"

#include "CommonKeys.h"

#include <QRegularExpression>
#include <QString>

quint32 ConvertKey(quint32 code, int &format)
{
    switch (format) {
    // Drops the three low bits and keeps the next 26, so 0x28 becomes 5. The caller's format
    // changes too, because the result is no longer raw.
    case fmtRawWiegand:
        format = fmtWiegand26;
        return (code >> 3) & 0x3FFFFFF;
    case fmtWiegand26:
        return quint32(HID26ToInt(int(code)));
    case fmtDecimal24:
        return code & 0xFFFFFF;
    default:
        return code;
    }
}

bool BarcodeCode(const QByteArray &bytes, quint32 &code)
{
    if (bytes.size() <= 8)
        return false;
    const int end = bytes.indexOf('\0');
    QString text = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
    const int crlf = text.indexOf(QStringLiteral("\r\n"));
    if (crlf >= 0)
        text.remove(crlf, 2);
    // Leading blanks only: anything after the number makes it no number.
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    // Only digits of the base may follow: a trailing line end makes no number.
    const QRegularExpression digits(base == 16 ? QStringLiteral("^[0-9A-Fa-f]{1,16}$") : QStringLiteral("^[0-9]{1,18}$"));
    bool ok = digits.match(text).hasMatch();
    const qint64 value = ok ? text.toLongLong(&ok, base) : 0;
    const qint64 signedValue = negative ? -value : value;
    // Decimal texts must fit a signed 32-bit value, hexadecimal ones 32 bits.
    const bool fits = base == 16 ? value <= 0xFFFFFFFFLL : signedValue >= INT_MIN && signedValue <= INT_MAX;
    // Text that is no number or does not fit still counts as a pass, with code 0. A negative
    // number wraps: -5 gives 0xFFFFFFFB.
    code = ok && fits ? quint32(signedValue) : 0;
    return true;
}

int SiteCodeOfKey(quint32 stored, int format)
{
    // Subtracting 0x80000000 flips bit 31 back. A stored 0x800A0000 then gives site 5 in the
    // 26-bit format and 10 in the decimal ones.
    const quint32 k = stored - 0x80000000u;
    if (format == fmtWiegand26)
        return int((k >> 17) & 0xFF);
    if (format == fmtDecimal || format == fmtDecimal24)
        return int((k >> 16) & 0xFFFF);
    return -1;
}

bool IsValidKeyRange(qint64 from, qint64 to, qint64 site)
{
    return from >= 0 && to >= from && site >= 0 && site <= 255;
}

quint32 RangeKey(int site, qint64 number, int format)
{
    // Site 12 and number 345 give 0x000C0159.
    quint32 key = quint32(site) << 16 | quint32(number & 0xFFFF);
    if (format == fmtWiegand26) {
        int wiegand = fmtWiegand26;
        key = ConvertKey(key, wiegand);
    }
    return key;
}
