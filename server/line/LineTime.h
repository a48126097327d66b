#pragma once
// The protocol library's moments (days since 1899-12-30, the fraction the
// time of day, local wall time) and back, on whole milliseconds. Counted on
// the calendar and the clock face, not in elapsed time: local time in 1899
// had another offset, and a day with a clock change is still one day.
#include "GXTypes.h"

#include <QDateTime>

#include <cmath>

inline QDateTime FromTDateTime(TDateTime value)
{
    constexpr qint64 MsPerDay = 86400000;
    const qint64 ms = std::llround(value * double(MsPerDay));
    const qint64 day = ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
    return QDateTime(QDate(1899, 12, 30).addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms - day * MsPerDay)));
}

inline TDateTime ToTDateTime(const QDateTime &moment)
{
    const qint64 day = QDate(1899, 12, 30).daysTo(moment.date());
    return double(day) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}
