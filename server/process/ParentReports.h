#pragma once
#include "LineReports.h"

#include <QByteArray>
#include <QDateTime>

// A moment as the 8-byte date-time value the reports carry: a little-endian
// IEEE double of days since 1899-12-30, the fraction being the time of day.
QByteArray EncodeReportMoment(const QDateTime &moment);
// The moment in an 8-byte value; invalid when the data is not 8 bytes.
QDateTime DecodeReportMoment(const QByteArray &data);
