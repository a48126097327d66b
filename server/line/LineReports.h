#pragma once
// What a Server tells its parent (a master Server or the shell), the line's
// reports on its exchanges among them, and the exchange mark a status bar
// shows for them.
#include <QString>
#include <QtGlobal>

// The copy-data kinds a hosted Server sends to its parent. Most carry their
// value in the size field and no data.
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

// How the last exchange with a device went.
enum class TExchangeMark { None, BadAnswer, GoodAnswer, NoAnswer };

// The mark a report kind sets; None for the kinds that set none.
TExchangeMark ExchangeMarkOf(qint64 kind);
// The mark's status text; empty for None.
QString ExchangeMarkText(TExchangeMark mark);
