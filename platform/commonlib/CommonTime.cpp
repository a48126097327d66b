#include "CommonTime.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Julian day of 0001-01-01 minus 1: day number 1 is that date.
constexpr qint64 dayNumberBase = 1721425;
constexpr int msPerDay = 86400000;

const QDate epoch2000(2000, 1, 1);

// A wall-clock moment: the day plus a time of day, so that a change to or
// from summer time never moves the clock reading (ms may run past a day).
QDateTime wallClock(const QDate &date, qint64 ms)
{
    const qint64 days = ms >= 0 ? ms / msPerDay : -((-ms + msPerDay - 1) / msPerDay);
    return QDateTime(date.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms - days * msPerDay)));
}

// Parts of a masked duration: runs of digits and blanks between separators.
QStringList durationParts(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("[^0-9 _]")));
}

} // namespace

QDateTime GetDateTime(int day, int ms)
{
    return wallClock(GetDateOfDay(day), ms);
}

int GetDayNumber(const QDate &date)
{
    // An invalid date (a damaged source field) has no day: 0, never the
    // overflow of its Julian-day marker.
    if (!date.isValid())
        return 0;
    const qint64 day = date.toJulianDay() - dayNumberBase;
    return int(std::clamp<qint64>(day, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QDate GetDateOfDay(int day)
{
    return QDate::fromJulianDay(day + dayNumberBase);
}

int GetMilliseconds(const QTime &time)
{
    return time.msecsSinceStartOfDay();
}

int GetDateTimePack2000I(const QDateTime &moment)
{
    const qint64 days = epoch2000.daysTo(moment.date());
    return int(days * 86400 + moment.time().msecsSinceStartOfDay() / 1000);
}

QDateTime GetDateTimePack2000(int seconds)
{
    return wallClock(epoch2000, qint64(seconds) * 1000);
}

int CmpDateTime(const QDateTime &a, const QDateTime &b, int precision)
{
    // Wall-clock difference: date and time of day, whatever the zone's rules.
    const qint64 diff = a.date().daysTo(b.date()) * qint64(msPerDay)
        + b.time().msecsSinceStartOfDay() - a.time().msecsSinceStartOfDay();
    if (std::llabs(diff) < std::max(precision, 1))
        return 0;
    return diff > 0 ? -1 : 1;
}

QDateTime NormDateTime(const QDateTime &moment)
{
    return moment; // date-times already hold whole milliseconds
}

QDateTime CorrectDate(const QDateTime &moment)
{
    return QDateTime(moment.date(), QTime(23, 59, 59, 999));
}

QString GetDateTimePeriod(const QDateTime &from, const QDateTime &to)
{
    const int d1 = GetDayNumber(from.date());
    const int t1 = from.time().msecsSinceStartOfDay();
    const int d2 = GetDayNumber(to.date());
    const int t2 = to.time().msecsSinceStartOfDay();
    // The days' range comes first and alone: it bounds the walk of the
    // journal's (D, T) index, which a plain OR of the bounds cannot.
    return QStringLiteral("(D>=%1)and(D<=%3)and((D>%1)or(T>=%2))and((D<%3)or(T<=%4))")
        .arg(d1).arg(t1).arg(d2).arg(t2);
}

std::optional<int> TZOffsetHours(int code)
{
    if (code == 0)
        return 0;
    if (code < 1 || code > 27)
        return std::nullopt;
    return code - 13;
}

QDateTime GetTZTime(int code)
{
    return GetTZTime(code, QDateTime::currentDateTime());
}

QDateTime GetTZTime(int code, const QDateTime &now)
{
    const std::optional<int> offset = TZOffsetHours(code);
    if (code == 0 || !offset)
        return now;
    const QDateTime shifted = now.toUTC().addSecs(qint64(*offset) * 3600);
    return QDateTime(shifted.date(), shifted.time());
}

QString GetDurationI(int seconds, const QString &mask)
{
    // The hours take as many places as the mask has digits before its first
    // ':' ("!990:00:00;1;_" gives three); at least one.
    const QString hoursPart = mask.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    const int hoursWidth = std::max<int>(1, int(std::count_if(hoursPart.begin(), hoursPart.end(),
                                                               [](QChar c) { return c.isDigit(); })));
    const int s = std::abs(seconds);
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(s / 3600, hoursWidth, 10, QChar('0'))
                       .arg(s / 60 % 60, 2, 10, QChar('0'))
                       .arg(s % 60, 2, 10, QChar('0'));
    return seconds < 0 ? QLatin1Char('-') + text : text;
}

int SetDurationI(const QString &text, const QString &)
{
    QString cleaned = GetMaskDate(text);
    const bool negative = cleaned.startsWith(QLatin1Char('-'));
    if (negative)
        cleaned.remove(0, 1);
    if (cleaned.isEmpty())
        return 0;
    const QStringList parts = durationParts(cleaned);
    int seconds = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        seconds = seconds * 60 + (ok ? value : 0);
    }
    // A text of hours and minutes only ("1:30") means 1 h 30 min.
    if (parts.size() == 2)
        seconds *= 60;
    return negative ? -seconds : seconds;
}

QString GetDurationS(const QString &text)
{
    const int seconds = SetDurationI(text);
    if (seconds == 0)
        return {};
    return GetDurationI(seconds, QStringLiteral("9:99:99"));
}

QString GetDuration(double days, const QString &format)
{
    const qint64 minutes = std::llround(days * 24 * 60);
    return QString::asprintf(format.toUtf8().constData(), int(minutes / 60), int(minutes % 60));
}

QString GetMaskDate(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!cleaned.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return {};
    // Blanks left by unfilled places go; the blank between date and time stays.
    static const QRegularExpression aroundSeparators(QStringLiteral("\\s*([.:/-])\\s*"));
    return cleaned.simplified().replace(aroundSeparators, QStringLiteral("\\1"));
}

int GetMaskDatePos(const QString &text, int pos)
{
    if (pos < 1 || pos > text.size() + 1)
        return 0;
    int start = std::min(pos, int(text.size()));
    while (start > 1 && text.at(start - 2).isDigit())
        --start;
    return start;
}
