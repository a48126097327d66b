#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

// The edit masks that select how a value is entered and stepped, as fields
// and edits keep them ("mask;keep literals;blank"), and the date and time
// texts of the programs ("dd.MM.yyyy", "hh:mm:ss").
inline const QString DateTimeMask = QStringLiteral("!99.99.9999 99:99:99;1; ");
inline const QString DateMask = QStringLiteral("!99.99.9999;1; ");
inline const QString TimeMask = QStringLiteral("!99:99:99;1; ");
// Hours, minutes and seconds of a duration kept as seconds in an integer field.
inline const QString DurationMask = QStringLiteral("!999:99:99;1; ");

// The input mask of a line edit for a stored mask: its first section, where
// '9' (a digit that may stay blank) becomes the line edit's '0' and the
// blank character is kept.
QString ToInputMask(const QString &editMask);

QString DateText(const QDate &date);
QString TimeText(const QTime &time);
// The date alone when the time of day is midnight.
QString DateTimeText(const QDateTime &moment);

// Texts of masked edits (placeholders allowed) read as values; none when
// the text holds no valid value.
std::optional<QDateTime> ReadDateTime(const QString &text);
std::optional<QDate> ReadDate(const QString &text);
std::optional<QTime> ReadTime(const QString &text);

// The moment that day-number and time-only values stand for: a time alone
// lies on the first day of the year 1.
QDateTime TimeOnlyMoment(const QTime &time);
