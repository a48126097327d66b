/*
 * Converts moments to and from the bytes of a report; the 64-bit integer between double and bytes
 * keeps their order the same on every machine.
 */
#include "ParentReports.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Wall-clock days: a day is a day even when daylight saving time changes in it.
const QDate dayZero(1899, 12, 30);
constexpr double msPerDay = 86400000.0;

} // namespace

QByteArray EncodeReportMoment(const QDateTime &moment)
{
    // 1900-01-01 06:00 becomes 2.25.
    const double days = double(dayZero.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / msPerDay;
    quint64 bits = 0;
    std::memcpy(&bits, &days, sizeof bits);
    QByteArray data(8, '\0');
    qToLittleEndian(bits, data.data());
    return data;
}

QDateTime DecodeReportMoment(const QByteArray &data)
{
    if (data.size() != 8)
        return {};
    const quint64 bits = qFromLittleEndian<quint64>(data.constData());
    double days = 0;
    std::memcpy(&days, &bits, sizeof days);
    if (!std::isfinite(days) || days < 0 || days > 3e6)
        return {};
    // Rounding to whole milliseconds before the split lets a fraction just short of midnight carry
    // into the next day. 2.25 gives 194400000 ms: 2 days and 21600000 ms.
    const qint64 ms = std::llround(days * msPerDay);
    return QDateTime(dayZero.addDays(ms / qint64(msPerDay)), QTime::fromMSecsSinceStartOfDay(int(ms % qint64(msPerDay))));
}
