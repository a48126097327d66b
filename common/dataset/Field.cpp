#include "Field.h"

#include "DataSet.h"
#include "EInputError.h"
#include "Win1251.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>

namespace {

// The programs' own forms of dates and times, set once for every program:
// the short date "dd.MM.yyyy" and the long time "hh:mm:ss". A moment at
// midnight shows as its date alone.
QString programDateTimeText(FieldType type, const QVariant &value)
{
    const QString date = QStringLiteral("dd.MM.yyyy"), time = QStringLiteral("hh:mm:ss");
    switch (type) {
    case FieldType::Date: return value.toDate().toString(date);
    case FieldType::Time: return value.toTime().toString(time);
    case FieldType::DateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.time() == QTime(0, 0) ? moment.date().toString(date)
                                            : moment.toString(date + QLatin1Char(' ') + time);
    }
    default: return QString();
    }
}

// Typed text back into a date or time: the programs' form (seconds and the
// time may be left out) or the ISO form; none when it is neither.
QVariant programDateTimeValue(FieldType type, const QString &text)
{
    const QString typed = text.trimmed();
    if (type == FieldType::Time) {
        for (const char *format : {"hh:mm:ss", "hh:mm", "h:mm:ss", "h:mm"})
            if (const QTime time = QTime::fromString(typed, QLatin1String(format)); time.isValid())
                return time;
        const QTime iso = QTime::fromString(typed, Qt::ISODateWithMs);
        return iso.isValid() ? QVariant(iso) : QVariant();
    }
    QDateTime moment;
    for (const char *format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy", "d.M.yyyy h:mm:ss", "d.M.yyyy"})
        if (moment = QDateTime::fromString(typed, QLatin1String(format)); moment.isValid())
            break;
    if (!moment.isValid())
        moment = QDateTime::fromString(typed, Qt::ISODateWithMs);
    if (!moment.isValid())
        return QVariant();
    return type == FieldType::Date ? QVariant(moment.date()) : QVariant(moment);
}

bool containsLetters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

bool isWholeNumber(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
}

// Digits alone, with a sign: a whole number, even one too long for any column.
bool looksWhole(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
    return digits.match(text).hasMatch();
}

QString boundText(const Field &field, qint64 value)
{
    return field.onValueText ? field.onValueText(field, value) : QString::number(value);
}

[[noreturn]] void refuseOutOfRange(const Field &field, const QString &text, const Field::TValueRange &range)
{
    throw EInputError(QStringLiteral("«%1» — вне допустимых значений.\nВведите число от %2 до %3.")
                          .arg(text.trimmed(), boundText(field, range.min), boundText(field, range.max)));
}

} // namespace

Field::Field(DataSet *dataSet, const QString &name, FieldType type, FieldKind kind, int size)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind), m_size(size)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::BCD:
    case FieldType::Float:
        m_alignment = Qt::AlignRight;
        break;
    default:
        break;
    }
}

QVariant Field::value() const
{
    const QVariant stored = m_dataSet->fieldValue(*this);
    if (m_kind == FieldKind::Data && (m_type == FieldType::Memo || m_type == FieldType::Blob) && !stored.isNull())
        return m_dataSet->blobValue(*this, stored);
    return stored;
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setFieldValue(*this, value);
}

void Field::setShownValue(const QVariant &value)
{
    const bool readOnly = m_readOnly;
    m_readOnly = false;
    try {
        setValue(value);
    } catch (...) {
        m_readOnly = readOnly;
        throw;
    }
    m_readOnly = readOnly;
}

QString Field::asString() const
{
    QString text = value().toString();
    // A CHAR column shown as ordinary text, or through a mask, loses its padding.
    if (m_charColumn && (!m_fixedChar || !m_editMask.isEmpty()))
        while (text.endsWith(' '))
            text.chop(1);
    return text;
}

QString Field::displayText() const
{
    if (onGetText)
        return onGetText(*this);
    if (isNull())
        return QString();
    // Pictures and sounds are bytes, not text: a grid shows only that there is one.
    if (m_type == FieldType::Blob)
        return QStringLiteral("(BLOB)");
    const bool dateOrTime = m_type == FieldType::DateTime || m_type == FieldType::Date || m_type == FieldType::Time;
    if (!m_displayFormat.isEmpty()) {
        const QVariant v = value();
        switch (m_type) {
        case FieldType::DateTime: return v.toDateTime().toString(m_displayFormat);
        case FieldType::Date: return v.toDate().toString(m_displayFormat);
        case FieldType::Time: return v.toTime().toString(m_displayFormat);
        default: break;
        }
    }
    return dateOrTime ? programDateTimeText(m_type, value()) : asString();
}

std::optional<Field::TValueRange> Field::enteredRange() const
{
    if (valueRange)
        return valueRange;
    switch (m_type) {
    case FieldType::SmallInt: return TValueRange{-32768, 32767};
    case FieldType::Integer: return TValueRange{INT32_MIN, INT32_MAX};
    default: return std::nullopt;
    }
}

void Field::setText(const QString &text)
{
    try {
        const std::optional<TValueRange> range = enteredRange();
        const QVariant before = range ? value() : QVariant();
        if (onSetText)
            onSetText(*this, text);
        else
            storeTyped(text, range);
        bool whole = false;
        const qint64 entered = value().toLongLong(&whole);
        if (range && whole && !isNull() && (entered < range->min || entered > range->max)) {
            setValue(before);
            refuseOutOfRange(*this, text, *range);
        }
    } catch (EInputError &error) {
        if (error.fieldName().isEmpty())
            error.setFieldName(CaptionAsLine(displayLabel()).trimmed());
        throw;
    }
}

namespace {

// Typed or pasted text as a text column keeps it: control characters (a tab
// pasted into a name, a bell) go; line breaks stay (a row pasted from the
// clipboard may carry a text of several lines), and a memo keeps its tabs.
QString withoutControlCharacters(QString text, bool memo)
{
    text.removeIf([memo](QChar c) {
        return c.category() == QChar::Other_Control && c != '\n' && c != '\r' && !(memo && c == '\t');
    });
    return text;
}

// The database keeps text in Windows-1251: a character outside it (an emoji,
// a Chinese letter) is named to the operator, not left to fail at the save
// as if the text were too long. The field's name goes before the message.
void checkStorable(const QString &text)
{
    if (canEncodeWin1251(text))
        return;
    QString foreign;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (!canEncodeWin1251(character) && !foreign.contains(character))
            foreign += character;
        i += length - 1;
    }
    throw EInputError(QStringLiteral("есть знаки, которые база данных не хранит: %1\nУберите их: "
                                     "подходят русские и латинские буквы, цифры и обычные знаки.")
                          .arg(foreign));
}

} // namespace

void Field::storeTyped(const QString &typed, const std::optional<TValueRange> &range)
{
    if (isWholeNumber(m_type) && !typed.trimmed().isEmpty()) {
        bool ok = false;
        const qint64 number = typed.trimmed().toLongLong(&ok);
        if (ok) {
            setValue(number);
            return;
        }
        if (looksWhole(typed.trimmed()) && range)
            refuseOutOfRange(*this, typed, *range);
        throw EInputError(QStringLiteral("«%1» — не целое число.\nВведите целое число.").arg(typed.trimmed()));
    }
    const bool textColumn = m_type == FieldType::String || m_type == FieldType::Memo;
    const QString text = textColumn ? withoutControlCharacters(typed, m_type == FieldType::Memo) : typed;
    if (textColumn)
        checkStorable(text);
    QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
    if (!text.isEmpty() && (m_type == FieldType::DateTime || m_type == FieldType::Date || m_type == FieldType::Time)) {
        // Shown in the programs' form, so taken back in it; text with words
        // ("today") is left to the database to judge.
        if (const QVariant moment = programDateTimeValue(m_type, text); moment.isValid())
            value = moment;
        else if (!containsLetters(text))
            throw EInputError(m_type == FieldType::Time ? QStringLiteral("«%1» — такого времени нет.\nВведите время "
                                                                         "в виде ЧЧ:ММ, например 08:30.").arg(text)
                                                        : QStringLiteral("«%1» — такой даты нет.\nВведите дату в виде "
                                                                         "ДД.ММ.ГГГГ, например 31.12.2026.").arg(text));
    }
    setValue(value);
}

QString CaptionAsLine(const QString &caption)
{
    return caption.split(u'|').join(QStringLiteral(": "));
}
