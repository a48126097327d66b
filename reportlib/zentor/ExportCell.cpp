/*
 * Sorts typed values into the kinds a spreadsheet can hold and writes the others out as text. The
 * static factories of ExportCell lead to the small helpers above them, so a limit set in a helper
 * holds for variants and plain values alike. Dates and durations are both counted in days, but
 * dateTimeText prints a point in time and durationText a length with unbounded hours. Except for a
 * variant of unknown type, which raises ExportError, a value that does not fit is turned into
 * text.
 */
#include "ExportCell.h"

#include "ExportError.h"
#include "Win1251.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 msPerDay = 86400000;
// Spreadsheets keep 15 significant digits; a longer integer goes as text.
constexpr double largestExactInteger = 999999999999999.0;
// 01.03.1900: below it spreadsheet day numbers differ from the date type's
// (the spreadsheets' false 29.02.1900); 31.12.9999 is their last day.
constexpr double firstSpreadsheetDate = 61.0;
constexpr double lastSpreadsheetDate = 2958466.0;

ExportCell valueTextCell(const QString &text)
{
    return {ExportCell::Kind::ValueText, text, 0, false};
}

ExportCell numberCell(double value)
{
    // Infinity and NaN have no numeric cell, so they go out as words such as "inf" and "nan".
    if (!std::isfinite(value))
        return valueTextCell(QString::number(value));
    return {ExportCell::Kind::Number, {}, value, false};
}

template<typename Integer> ExportCell integerCell(Integer value)
{
    const auto asDouble = static_cast<double>(value);
    // The limit lies below 2^53, so integers that pass were converted to double exactly. The text
    // is made from the original integer, not the double: 1234567890123456 keeps all 16 digits.
    if (std::fabs(asDouble) > largestExactInteger)
        return valueTextCell(QString::number(value));
    return numberCell(asDouble);
}

ExportCell dateCell(double days)
{
    // NaN would slip through the range tests below, since each comparison with it is false.
    if (!std::isfinite(days))
        return valueTextCell(QString::number(days));
    // Values from 0 up to 1 are exempt from the lower date limit, being times of day: 0.25 stays a
    // DateTime cell, while 45 becomes the text "13.02.1900".
    const bool timeOfDay = days >= 0 && days < 1;
    // The upper limit is exclusive, so 2958465.75, the evening of the last day, still passes.
    if (!timeOfDay && (days < firstSpreadsheetDate || days >= lastSpreadsheetDate))
        return valueTextCell(dateTimeText(days));
    return {ExportCell::Kind::DateTime, {}, days, false};
}

ExportCell durationCell(double days)
{
    if (!std::isfinite(days) || days < 0)
        return valueTextCell(durationText(days));
    return {ExportCell::Kind::Duration, {}, days, false};
}

} // namespace

ExportCell ExportCell::fromVariant(const TVarData &value)
{
    switch (value.VType) {
    case varEmpty:
    case varNull: return {};
    case varSmallint: return integerCell(value.VSmallInt);
    case varInteger: return integerCell(value.VInteger);
    case varShortInt: return integerCell(value.VShortInt);
    case varByte: return integerCell(value.VByte);
    case varWord: return integerCell(value.VWord);
    case varLongWord: return integerCell(value.VLongWord);
    case varInt64: return integerCell(value.VInt64);
    case varUInt64: return integerCell(value.VUInt64);
    case varSingle: return numberCell(value.VSingle);
    case varDouble: return numberCell(value.VDouble);
    // Currency is an integer count of ten-thousandths: 12345 stands for 1.2345.
    case varCurrency: return numberCell(static_cast<double>(value.VCurrency) / 10000.0);
    case varDate: return dateCell(value.VDate);
    // A duration travels in the same VDate member as a date; only the type code tells them apart.
    case varDuration: return durationCell(value.VDate);
    case varBoolean: return {Kind::Boolean, {}, 0, value.VBoolean != 0};
    // A null pointer gives an Empty cell instead of being decoded.
    case varString: return value.VString ? ExportCell{Kind::Text, fromWin1251(value.VString), 0, false} : ExportCell{};
    }
    // An unlisted type stops the export rather than leaving a silent gap in the data.
    throw ExportError(QStringLiteral("Значение неизвестного типа %1").arg(value.VType));
}

ExportCell ExportCell::fromNumber(double value)
{
    return numberCell(value);
}

ExportCell ExportCell::fromInteger(qint64 value)
{
    return integerCell(value);
}

ExportCell ExportCell::fromDays(double days)
{
    return dateCell(days);
}

DatePart datePartOf(double oleDate)
{
    // Zero counts as the time 00:00:00, not as the date 30.12.1899. 1 is a date and 1.5 is both.
    if (oleDate >= 0 && oleDate < 1)
        return DatePart::Time;
    return oleDate == std::trunc(oleDate) ? DatePart::Date : DatePart::DateAndTime;
}

// Expects a finite value; dateCell filters the others out before calling it.
QString dateTimeText(double oleDate)
{
    // The date type counts whole days from 30.12.1899 and keeps the time of
    // day as the fraction, also below zero (-1.25 is 29.12.1899 06:00).
    const double whole = std::trunc(oleDate);
    // A fraction just under 1 can round up to 86400000 ms, which is no valid QTime. The cap keeps
    // it at the last millisecond of the same day.
    const auto ms = std::min<qint64>(std::llround(std::fabs(oleDate - whole) * double(msPerDay)), msPerDay - 1);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    switch (datePartOf(oleDate)) {
    case DatePart::Date: return date.toString(QStringLiteral("dd.MM.yyyy"));
    case DatePart::Time: return time.toString(QStringLiteral("hh:mm:ss"));
    case DatePart::DateAndTime: break;
    }
    return date.toString(QStringLiteral("dd.MM.yyyy")) + u' ' + time.toString(QStringLiteral("hh:mm:ss"));
}

QString durationText(double days)
{
    if (!std::isfinite(days))
        return QString::number(days);
    // Rounding to whole seconds before splitting lets the carry reach the minutes: 59.6 seconds
    // print as "0:01:00". The sign is taken off here and written once in front, so -0.0625 days,
    // 5400 seconds, give "-1:30:00".
    const qint64 seconds = std::llround(std::fabs(days) * 86400.0);
    return QStringLiteral("%1%2:%3:%4")
        .arg(days < 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
