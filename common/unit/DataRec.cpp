/*
 * Converts the stored look of a layout object between its bytes and TDataRec. The first byte
 * selects the form, and one field reader serves both through a table of offsets. Writing produces
 * the current form only, whichever form the record was read from.
 */
#include "DataRec.h"

#include "Win1251.h"

#include <QtEndian>


namespace {

// An old record starts with its caption length, at most 100, so it cannot reach this value.
constexpr quint8 currentMarker = 128;

// Byte offsets of the fields within a record, except captionMax, which is a length.
struct Layout
{
    int caption, captionMax, fontName, charset, height, fontColor, style, color, transparent;
};

constexpr int fontNameMax = 64;
// Each text takes a length byte plus its maximum: the caption at 1 ends before 1 + 1 + 128 = 130,
// and the font name there ends before 130 + 1 + 64 = 195.
constexpr Layout current{1, 128, 130, 195, 196, 200, 204, 205, 209};
constexpr Layout old{0, 100, 101, 166, 168, 172, 176, 180, 184};
constexpr int charCaseOffset = 210;

QString readText(const QByteArray &bytes, int offset, int maxLength)
{
    // The stored length is capped, so a length byte of 200 in the font name still reads 64
    // characters and stays out of the next fields.
    const int length = std::min<int>(quint8(bytes.at(offset)), maxLength);
    return fromWin1251(bytes.mid(offset + 1, length));
}

void writeText(QByteArray &bytes, int offset, int maxLength, const QString &text)
{
    // Cut after encoding, because the limit counts bytes. The replacement below swaps equal
    // lengths, so the record keeps its size and the later offsets stay valid.
    const QByteArray encoded = toWin1251(text).left(maxLength);
    bytes[offset] = char(encoded.size());
    bytes.replace(offset + 1, encoded.size(), encoded);
}

quint32 readU32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void writeU32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

TDataRec readFields(const QByteArray &bytes, const Layout &layout)
{
    TDataRec rec;
    rec.Caption = readText(bytes, layout.caption, layout.captionMax);
    rec.FontName = readText(bytes, layout.fontName, fontNameMax);
    rec.FontCharset = quint8(bytes.at(layout.charset));
    rec.FontHeight = qint32(readU32(bytes, layout.height));
    rec.FontColor = readU32(bytes, layout.fontColor);
    rec.FontStyle = quint8(bytes.at(layout.style));
    rec.Color = readU32(bytes, layout.color);
    rec.Transparent = bytes.at(layout.transparent) != 0;
    return rec;
}

} // namespace

std::optional<TDataRec> TDataRec::fromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (quint8(bytes.at(0)) >= currentMarker) {
        // readFields indexes without checking, so the size must be tested first. Bytes beyond the
        // form's size are ignored.
        if (bytes.size() < Size)
            return std::nullopt;
        TDataRec rec = readFields(bytes, current);
        rec.CharCase = quint8(bytes.at(charCaseOffset));
        return rec;
    }
    if (bytes.size() < OldSize)
        return std::nullopt;
    TDataRec rec = readFields(bytes, old);
    // Old captions may begin with a control character that was never shown.
    if (!rec.Caption.isEmpty() && rec.Caption.at(0) < QLatin1Char(' '))
        rec.Caption.remove(0, 1);
    rec.Earlier = true;
    rec.CharCase = NoCharCase;
    return rec;
}

QByteArray TDataRec::toBytes() const
{
    QByteArray bytes(Size, '\0');
    bytes[0] = char(currentMarker);
    writeText(bytes, current.caption, current.captionMax, Caption);
    writeText(bytes, current.fontName, fontNameMax, FontName);
    bytes[current.charset] = char(FontCharset);
    writeU32(bytes, current.height, quint32(FontHeight));
    writeU32(bytes, current.fontColor, FontColor);
    bytes[current.style] = char(FontStyle);
    writeU32(bytes, current.color, Color);
    bytes[current.transparent] = Transparent ? 1 : 0;
    // NoCharCase is -1 and would be stored as 255, a valid code, so 0 is written instead.
    bytes[charCaseOffset] = char(CharCase == NoCharCase ? 0 : CharCase);
    return bytes;
}

// Whole-number division toward zero both ways, as every reader of stored
// layouts and plans scales fonts: a record written at one zoom and read at
// another must give the same height in every program.
int TDataRec::fontHeightAt(int scale) const
{
    // The product is taken in 64 bits so that a large height times the scale cannot overflow
    // before the division.
    return int(qint64(FontHeight) * scale / 100);
}

void TDataRec::setFontHeightAt(int height, int scale)
{
    // A scale of zero or less cannot be divided by, so the height is then kept unscaled.
    FontHeight = scale > 0 ? qint32(qint64(height) * 100 / scale) : height;
}

TDataRec TDataRec::pictureLook(bool transparent)
{
    TDataRec rec;
    // The member default is 1, which would leave a non-zero byte in the record.
    rec.FontCharset = 0;
    rec.Transparent = transparent;
    return rec;
}
