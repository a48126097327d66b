#pragma once
// The protocol library's moments (days since 1899-12-30, the fraction the
// time of day, local wall time) and back, on whole milliseconds.
#include "GXTypes.h"

#include <QDateTime>

#include <cmath>

inline QDateTime FromTDateTime(TDateTime value)
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(std::llround(value * 86400000.0));
}

inline TDateTime ToTDateTime(const QDateTime &moment)
{
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return double(zero.msecsTo(moment)) / 86400000.0;
}
