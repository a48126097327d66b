#pragma once
#include <QByteArray>
#include <QDateTime>

// The copy-data kinds a hosted Server sends to its parent (a master Server
// or the shell). Most carry their value in the size field and no data.
enum TParentReport : qint64 {
    ReportBadAnswer = 0,     // size: the device address
    ReportGoodAnswer = 1,    // size: the device address
    ReportNoAnswer = -1,     // size: the device address
    ReportLineClosed = -2,   // size: the device address
    ReportStartMoment = 2,   // 8 bytes: the sender's start moment
    ReportSerialSpeed = 4,   // size: the RS-232 speed
    ReportNetSpeed = 5,      // size: the RS-485 speed (the peer's port on network lines)
    ReportEventRecorded = 1034, // size 90, no data
    ReportStatusText = 1035, // zero-terminated Windows-1251 text
};

// The size field of an event report: the monitor record's short form.
constexpr quint32 EventReportSize = 90;

// A moment as the 8-byte date-time value the reports carry: a little-endian
// IEEE double of days since 1899-12-30, the fraction being the time of day.
QByteArray EncodeReportMoment(const QDateTime &moment);
// The moment in an 8-byte value; invalid when the data is not 8 bytes.
QDateTime DecodeReportMoment(const QByteArray &data);
