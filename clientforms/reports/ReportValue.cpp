/*
 * Converts a dataset field into a typed value for reports, and that value into the variant record
 * passed over the call interface. A field without a text handler gives its stored value by field
 * type. With a handler the displayed text is what counts, and the code tries to read a number,
 * duration, date or integer back from it before settling for plain text. Dates and times travel as
 * doubles: whole days from a base date, with the time as a fraction of a day.
 */
#include "ReportValue.h"

#include "CommonTime.h"
#include "Field.h"
#include "Win1251.h"

namespace {

constexpr double msPerDay = 86400000.0;
const QString durationFormat = QStringLiteral("%dч. %2.2dм.");
const QString dateMask = QStringLiteral("!99.99.9999;1; ");
const QString timeMask = QStringLiteral("!99:99:99;1; ");

TReportValue textValue(const QString &text)
{
    TReportValue v;
    v.kind = TReportValue::Kind::Text;
    v.text = text;
    return v;
}

TReportValue dateValue(double days, TReportValue::Kind kind = TReportValue::Kind::Date)
{
    TReportValue v;
    v.kind = kind;
    v.number = days;
    return v;
}

TReportValue numberValue(double number)
{
    TReportValue v;
    v.kind = TReportValue::Kind::Double;
    v.number = number;
    return v;
}

TReportValue integerValue(qint64 number)
{
    TReportValue v;
    v.kind = TReportValue::Kind::Integer;
    v.integer = number;
    return v;
}

bool isDateTimeField(const Field &field)
{
    const FieldType type = field.dataType();
    return type == FieldType::DateTime || type == FieldType::Date || type == FieldType::Time;
}

bool isIntegerField(const Field &field)
{
    const FieldType type = field.dataType();
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
}

double oleTime(const QTime &time)
{
    // 06:00 is 21600000 ms, and divided by 86400000 that gives 0.25.
    return time.msecsSinceStartOfDay() / msPerDay;
}

std::optional<double> readDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return ToOleDate(date.startOfDay());
}

std::optional<double> readTime(const QString &text)
{
    for (const char *format : {"hh:mm:ss", "hh:mm"}) {
        const QTime time = QTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return oleTime(time);
    }
    return std::nullopt;
}

std::optional<double> readDateTime(const QString &text)
{
    // The formats must match the whole text. If none does, a date alone is tried, then a time
    // alone, which gives a fraction below 1: "12:00" becomes 0.5.
    for (const char *format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy hh:mm:ss.zzz"}) {
        const QDateTime moment = QDateTime::fromString(text, QLatin1String(format));
        if (moment.isValid())
            return ToOleDate(moment);
    }
    if (const auto date = readDate(text))
        return date;
    return readTime(text);
}

double fieldDays(const Field &field)
{
    const QVariant value = field.value();
    // A time field has no date part, so it yields only the fraction of a day.
    if (field.dataType() == FieldType::Time)
        return oleTime(value.toTime());
    if (field.dataType() == FieldType::Date)
        return ToOleDate(value.toDate().startOfDay());
    return ToOleDate(value.toDateTime());
}

// A date-time field shown through a text handler: a number, a duration or a date.
std::optional<TReportValue> dateTimeFromText(const Field &field, const QString &text)
{
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return numberValue(number);
    if (!field.isNull()) {
        const double days = fieldDays(field);
        // The duration text is not parsed. The field's own value is formatted the same way and
        // compared, and on a match the stored value is passed on at full precision.
        if (GetDuration(days, durationFormat) == text)
            return dateValue(days, TReportValue::Kind::Duration);
    }
    if (const auto days = readDateTime(text))
        return dateValue(*days);
    // Nothing recognised: typedFromText goes on with its mask checks and may end with plain text.
    return std::nullopt;
}

TReportValue typedFromText(const Field &field, const QString &text)
{
    if (isDateTimeField(field))
        if (const auto value = dateTimeFromText(field, text))
            return *value;
    // The whole mask has to be equal, so a mask differing in any character does not mark the field
    // as a date.
    if (field.editMask() == dateMask)
        if (const auto days = readDate(text))
            return dateValue(*days);
    if (field.editMask() == timeMask)
        if (const auto days = readTime(text))
            return dateValue(*days);
    if (isIntegerField(field)) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        // The number must print back to the same text. "007" parses as 7 but prints as "7", so it
        // stays text and keeps its zeros.
        if (ok && QString::number(number) == text)
            return integerValue(number);
    }
    return textValue(text);
}

TReportValue plainValue(const Field &field)
{
    const QVariant value = field.value();
    if (value.isNull())
        return {};
    switch (field.dataType()) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::LargeInt:
        return integerValue(value.toLongLong());
    case FieldType::BCD: case FieldType::Float:
        return numberValue(value.toDouble());
    case FieldType::DateTime: case FieldType::Date: case FieldType::Time:
        return dateValue(fieldDays(field));
    case FieldType::Boolean: {
        TReportValue v;
        v.kind = TReportValue::Kind::Boolean;
        v.flag = value.toBool();
        return v;
    }
    // String, memo, blob and unknown fields all end up as text.
    default:
        return textValue(field.asString());
    }
}

} // namespace

double ToOleDate(const QDateTime &moment)
{
    static const QDate base(1899, 12, 30);
    const qint64 days = base.daysTo(moment.date());
    const double fraction = oleTime(moment.time());
    // Before the base date the fraction is subtracted, as OLE dates keep the time as a magnitude:
    // 1899-12-29 06:00 has days -1 and fraction 0.25, giving -1.25, while 1900-01-01 06:00 gives
    // 2.25.
    return days >= 0 ? days + fraction : days - fraction;
}

TReportValue ReportValueOf(const Field &field)
{
    if (!field.onGetText)
        return plainValue(field);
    const QString text = field.displayText();
    // An empty display text is passed on as empty text and not as null, even when the field itself
    // is null.
    return text.isEmpty() ? textValue(text) : typedFromText(field, text);
}

TReportValue ReportTextOf(const Field &field)
{
    return textValue(field.displayText());
}

// For text, the record only points into textBuffer. The caller must keep that buffer alive and
// unchanged for as long as the record is used, and needs a separate buffer for each text value
// held at the same time.
void ToVarData(const TReportValue &value, TVarData &data, QByteArray &textBuffer)
{
    // Clears the record first, so nothing is left from an earlier value of another kind.
    data = TVarData{};
    switch (value.kind) {
    case TReportValue::Kind::Null: data.VType = varNull; break;
    case TReportValue::Kind::Integer: data.VType = varInt64; data.VInt64 = value.integer; break;
    case TReportValue::Kind::Double: data.VType = varDouble; data.VDouble = value.number; break;
    // True is stored with all 16 bits set, the form OLE variants use, and not as 1.
    case TReportValue::Kind::Boolean: data.VType = varBoolean; data.VBoolean = value.flag ? 0xFFFF : 0; break;
    case TReportValue::Kind::Date: data.VType = varDate; data.VDate = value.number; break;
    case TReportValue::Kind::Duration: data.VType = varDuration; data.VDate = value.number; break;
    case TReportValue::Kind::Text:
        // Encoded into the caller's buffer and not a local one, since a local would be gone when
        // the pointer is read.
        textBuffer = toWin1251(value.text);
        data.VType = varString;
        data.VString = textBuffer.constData();
        break;
    }
}
