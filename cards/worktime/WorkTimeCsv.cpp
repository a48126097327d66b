/*
 * Turns report tables into CSV text and saves one file per table. Every value passes through
 * cell(), which picks the text form by column kind, and ReportTableCsv joins the cells into lines
 * that WriteReportTablesCsv stores as UTF-8.
 */
#include "WorkTimeCsv.h"

#include "CommonTime.h"

#include <QDir>
#include <QSaveFile>
#include <QTime>

namespace {

// Takes milliseconds since midnight: 30600500 gives 08:30:00.500. Outside 0 to 86399999 QTime is
// invalid and the text comes out empty.
QString timeText(qint64 ms)
{
    return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// Hours are neither padded nor wrapped at 24: 90000000 gives 25:00:00.000 and -5400000 gives
// -1:30:00.000.
QString durationText(qint64 ms)
{
    // The sign is taken off first, because % on a negative number would put a minus into each
    // part.
    const QString sign = ms < 0 ? QStringLiteral("-") : QString();
    ms = qAbs(ms);
    return sign + QStringLiteral("%1:%2:%3.%4")
                      .arg(ms / 3600000)
                      .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString cell(const WTRColumn &column, const QVariant &value)
{
    // Null must be caught before the conversions, which would turn it into 0 and print a
    // real-looking value.
    if (value.isNull())
        return {};
    switch (column.kind) {
    case WTRColumn::Day: // 0 on total and summary rows
        return value.toInt() == 0 ? QStringLiteral("0") : GetDateOfDay(value.toInt()).toString(QStringLiteral("dd.MM.yyyy"));
    case WTRColumn::TimeOfDay:
    case WTRColumn::Milliseconds: return timeText(value.toLongLong());
    case WTRColumn::Moment:
        return GetDateOfDay(DayOf(value.toLongLong())).toString(QStringLiteral("dd.MM.yyyy ")) + timeText(TimeOfDay(value.toLongLong()));
    case WTRColumn::Duration: return durationText(value.toLongLong());
    case WTRColumn::Text: {
        QString text = value.toString();
        // Inner quotes are doubled before the text is wrapped, so a reader can tell them from the
        // closing one.
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))
            text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return text;
    }
    default: return value.toString();
    }
}

} // namespace

QString ReportTableCsv(const WorkTimeReportTables &tables, const QString &table)
{
    const std::vector<WTRColumn> columns = tables.columns(table);
    QStringList header;
    for (const WTRColumn &column : columns)
        header << column.name;
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (size_t row = 0; row < tables.rowCount(table); ++row) {
        QStringList cells;
        for (int c = 0; c < int(columns.size()); ++c)
            cells << cell(columns[size_t(c)], tables.value(table, row, c));
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

bool WriteReportTablesCsv(const WorkTimeReportTables &tables, const QString &folder, QString *error)
{
    // An existing folder also counts as success here.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    for (const QString &table : WorkTimeReportTables::tableNames()) {
        QSaveFile file(QDir(folder).filePath(table + QStringLiteral(".csv")));
        // QSaveFile replaces the target only on commit, so a failed table keeps its old file;
        // tables written before it stay.
        if (!file.open(QIODevice::WriteOnly) || file.write(ReportTableCsv(tables, table).toUtf8()) < 0 || !file.commit()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
}
