/*
 * Converts addresses, numbers, words, lengths and SQL literals between their stored and readable
 * forms. The functions keep no state between calls apart from constant tables and patterns. Text
 * that cannot be read gives a default value instead of an exception. GetVarRecText prepares date
 * texts and leaves the literal itself to GetVarText.
 */
#include "CommonConvert.h"

#include <QDateTime>
#include <QRegularExpression>

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

constexpr double pixelsPerMm = 96.0 / 25.4;

// Eight digits fill 32 bits, so longer texts are refused before conversion. Callers cast the
// result to int, which makes FFFFFFFF come out as -1.
std::optional<quint32> parseHex32(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('$')))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString timestampLiteral(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

} // namespace

QString IntToIP4(int address)
{
    // Unsigned, so that a last octet of 128 or more, which makes the int negative, shifts down
    // without sign bits.
    const quint32 a = quint32(address);
    return QStringLiteral("%1.%2.%3.%4").arg(a & 0xFF).arg(a >> 8 & 0xFF).arg(a >> 16 & 0xFF).arg(a >> 24);
}

int IP4ToInt(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return 0;
    quint32 value = 0;
    for (int i = 4; i >= 1; --i) {
        const uint octet = match.captured(i).toUInt();
        // The pattern admits three digits, so 256 to 999 are caught here.
        if (octet > 255)
            return 0;
        value = value << 8 | octet;
    }
    return int(value);
}

int HexToInt(const QString &text)
{
    return HexToIntDef(text, 0);
}

int HexToIntDef(const QString &text, int defaultValue)
{
    const std::optional<quint32> value = parseHex32(text);
    return value ? int(*value) : defaultValue;
}

int StrToIntEx(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int value = match.captured().left(10).toInt(&ok);
    // Ten digits can still exceed an int: 3000000000 fails the conversion and gives 0.
    return ok ? value : 0;
}

bool StrToBool(const QString &text)
{
    static const QStringList yes = {QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("1"),
                                    QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("да")};
    return yes.contains(text.trimmed().toLower());
}

QString GetNumberStrEx(int count, const QString &stem, const QString &one, const QString &few,
                       const QString &many, int mode)
{
    // The sign plays no part in choosing the ending; mode 1 still prints count with it.
    const int n = std::abs(count);
    // The last digit decides except for 11 to 14: 21 takes one and 22 takes few, but 11 and 112
    // (112 % 100 = 12) take many.
    QString ending;
    if (mode == 2)
        ending = n == 1 ? one : few;
    else if (n % 10 == 1 && n % 100 != 11)
        ending = one;
    else if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14))
        ending = few;
    else
        ending = many;
    const QString word = stem + ending;
    return mode == 1 ? QString::number(count) + QLatin1Char(' ') + word : word;
}

int mmToPixel(double mm)
{
    // Rounds to the nearest pixel: 10 mm is 37.8 pixels and gives 38.
    return int(std::lround(mm * pixelsPerMm));
}

double PixelTomm(int pixels)
{
    return pixels / pixelsPerMm;
}

int SwapEx(int value, int size)
{
    const quint32 v = quint32(value);
    // Size 2 keeps the upper half: 0x11223344 becomes 0x11224433. Size 4 gives 0x44332211, and
    // other sizes return the value unchanged.
    if (size == 2)
        return int((v & 0xFFFF0000u) | (v & 0xFF) << 8 | (v >> 8 & 0xFF));
    if (size == 4)
        return int((v & 0xFF) << 24 | (v & 0xFF00) << 8 | (v >> 8 & 0xFF00) | v >> 24);
    return value;
}

QString GetVarText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
        return value.toString();
    case QMetaType::Double: case QMetaType::Float:
        // Seventeen significant digits are enough to read the same double back, so 0.1 is written
        // as 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return timestampLiteral(value.toDateTime());
    case QMetaType::QDate:
        return quoted(value.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return quoted(value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return quoted(value.toString());
    }
}

QString GetVarRecText(const QVariant &value, const QString &op, bool dateTimeField)
{
    // A text in neither accepted form keeps its original value and ends up as a quoted text.
    QVariant literal = value;
    if (dateTimeField && value.typeId() == QMetaType::QString) {
        const QDateTime moment = QLocale(QLocale::Russian).toDateTime(value.toString(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        // The day alone is tried as well, since the longer form needs a time; it then stands for
        // midnight of that day.
        const QDate date = QDate::fromString(value.toString(), QStringLiteral("dd.MM.yyyy"));
        if (moment.isValid())
            literal = moment;
        else if (date.isValid())
            literal = QDateTime(date, QTime(0, 0));
    }
    return op + QLatin1Char(' ') + GetVarText(literal);
}
