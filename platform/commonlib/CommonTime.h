#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

// Moments of the journal and the event tables are two integers: D, the day
// number (days since 0001-01-01 counted from 1, so 2000-01-01 is 730120), and
// T, milliseconds since midnight. Date-times are local wall-clock times.

// The moment of day number day plus ms milliseconds.
QDateTime GetDateTime(int day, int ms);
// The day number of a date, and its inverse.
int GetDayNumber(const QDate &date);
QDate GetDateOfDay(int day);
// Milliseconds since midnight of a time of day.
int GetMilliseconds(const QTime &time);

// Whole seconds since 2000-01-01 00:00:00 (the newer panels' clock), and back.
int GetDateTimePack2000I(const QDateTime &moment);
QDateTime GetDateTimePack2000(int seconds);

// -1, 0 or +1; moments closer than precision milliseconds compare equal.
int CmpDateTime(const QDateTime &a, const QDateTime &b, int precision);
// The moment on whole milliseconds (as the journal stores it).
QDateTime NormDateTime(const QDateTime &moment);
// The last millisecond (23:59:59.999) of the moment's day.
QDateTime CorrectDate(const QDateTime &moment);

// SQL condition over the journal's D and T columns for the moments from
// `from` to `to`, both included.
QString GetDateTimePeriod(const QDateTime &from, const QDateTime &to);

// Controller time zones (CONTROLS.PAR12): code 0 is local time, codes 1 to
// 27 the offsets UTC-12 to UTC+14 in whole hours; none past the last code.
std::optional<int> TZOffsetHours(int code);
// The current moment in a controller time zone.
QDateTime GetTZTime(int code);
// The same for a moment of this machine's clock.
QDateTime GetTZTime(int code, const QDateTime &now);

// Durations of whole seconds as text in an edit mask of hours, minutes and
// seconds ("999:99:99"; the mask's digits before the first ':' give the
// width of the hours), and back.
QString GetDurationI(int seconds, const QString &mask);
// Seconds of a duration text; 0 for an empty or unreadable text.
int SetDurationI(const QString &text, const QString &mask = QString());
// A duration text made tidy ("1:05:00"); empty when it holds no time.
QString GetDurationS(const QString &text);
// A duration given in days (a date-time difference) through a printf format
// taking whole hours, then minutes ("%dч. %2.2dм.").
QString GetDuration(double days, const QString &format);

// The text of a masked date or time edit without its placeholders; empty
// when no digit was typed.
QString GetMaskDate(const QString &text);
// The first position (1-based) of the number under position pos (1-based)
// of a masked text; 0 when pos is past the text.
int GetMaskDatePos(const QString &text, int pos);
