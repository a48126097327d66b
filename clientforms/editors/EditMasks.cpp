/*
 * Turns stored edit masks into Qt input masks and converts dates and times to and from text.
 * Writing uses one fixed format each; reading cleans the text with GetMaskDate and takes the first
 * format that gives a valid value.
 */
#include "EditMasks.h"

#include "CommonTime.h"


namespace {

const QString dateFormat = QStringLiteral("dd.MM.yyyy");
const QString timeFormat = QStringLiteral("hh:mm:ss");

// Accepts one-digit days, months, hours and the like, as users type them.
template <typename T>
std::optional<T> readFirst(const QString &text, std::initializer_list<const char *> formats)
{
    const QString cleaned = GetMaskDate(text);
    if (cleaned.isEmpty())
        return std::nullopt;
    for (const char *format : formats) {
        const T value = T::fromString(cleaned, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    return std::nullopt;
}

} // namespace

// DateMask "!99.99.9999;1; " becomes "00.00.0000; ": the "!" goes, each 9 turns into 0, and the
// third section supplies the blank, a space if it is empty. An empty first section gives an empty
// result, which means no mask.
QString ToInputMask(const QString &editMask)
{
    QString mask = editMask.section(QLatin1Char(';'), 0, 0);
    if (mask.startsWith(QLatin1Char('!')))
        mask.remove(0, 1);
    mask.replace(QLatin1Char('9'), QLatin1Char('0'));
    const QString blank = editMask.section(QLatin1Char(';'), 2, 2);
    return mask.isEmpty() ? QString() : mask + QLatin1Char(';') + (blank.isEmpty() ? QStringLiteral(" ") : blank.left(1));
}

QString DateText(const QDate &date)
{
    return date.toString(dateFormat);
}

QString TimeText(const QTime &time)
{
    return time.toString(timeFormat);
}

QString DateTimeText(const QDateTime &moment)
{
    if (moment.time() == QTime(0, 0))
        return DateText(moment.date());
    return DateText(moment.date()) + QLatin1Char(' ') + TimeText(moment.time());
}

std::optional<QDateTime> ReadDateTime(const QString &text)
{
    if (auto moment = readFirst<QDateTime>(text, {"d.M.yyyy h:m:s", "d.M.yyyy h:m"}))
        return moment;
    // Reached also when the time part does not parse: ReadDate looks at the first word only, so
    // the date then counts from midnight.
    if (auto date = ReadDate(text))
        return QDateTime(*date, QTime(0, 0));
    return std::nullopt;
}

std::optional<QDate> ReadDate(const QString &text)
{
    return readFirst<QDate>(text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty), {"d.M.yyyy"});
}

std::optional<QTime> ReadTime(const QString &text)
{
    return readFirst<QTime>(text, {"h:m:s", "h:m"});
}

QDateTime TimeOnlyMoment(const QTime &time)
{
    return GetDateTime(1, GetMilliseconds(time));
}
