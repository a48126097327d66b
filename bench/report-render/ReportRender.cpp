// Usage: bench_report_render [--in-memory] [ROWS ...]   (default: 10000 100000 1000000)
//
// For each size, lays out a journal-like report of that many rows (five
// framed, word-wrapped columns in a stretching band, grouped by day, page
// numbers "N of M") and writes it as PDF. Each size runs in a fresh process
// of this program, so that its peak resident size (VmHWM) is that size's
// alone. Prints the layout time, the PDF time, the pages (and how many of
// them waited in the report's temporary file), a search through every page
// for a text none has (as the preview's find does), the resident size once the
// rows are read and the peak. --in-memory keeps every page in memory, to
// show what the laid-out pages themselves cost.
// Goals: 10000 rows laid out in under 5 s, so that a month of a busy site's
// journal previews without a long wait; 1000000 rows under 300 MB at peak,
// so that a whole journal can be prepared at all.
#include "ReportPainter.h"
#include "ReportRenderer.h"
#include "ReportSearch.h"
#include "ReportTemplate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

namespace {

constexpr qint64 peakGoalMb = 300;

ReportTemplate journalLayout()
{
    ReportPage page;
    ReportBand day;
    day.type = BandType::GroupHeader;
    day.height = 8;
    day.condition = QStringLiteral("[Events.DAY]");
    ReportObject text;
    text.width = 190;
    text.height = 8;
    text.text = QStringLiteral("Дата: [Events.DAY]");
    day.objects << text;
    ReportBand rows;
    rows.type = BandType::MasterData;
    rows.dataSet = QStringLiteral("Events");
    rows.height = 6;
    rows.stretch = true;
    const QStringList fields{QStringLiteral("TIME"), QStringLiteral("EVENT"), QStringLiteral("OBJECT"),
                             QStringLiteral("OWNER"), QStringLiteral("KEY")};
    for (int c = 0; c < fields.size(); ++c) {
        ReportObject cell;
        cell.left = c * 38;
        cell.width = 38;
        cell.height = 6;
        cell.frame = FrameAll;
        cell.fontSize = 9;
        cell.text = QStringLiteral("[Events.%1]").arg(fields.at(c));
        rows.objects << cell;
    }
    ReportBand footer;
    footer.type = BandType::PageFooter;
    footer.height = 6;
    text.height = 6;
    text.text = QStringLiteral("Стр. [Page#] из [TotalPages#]");
    footer.objects << text;
    page.bands << day << rows << footer;
    ReportTemplate report;
    report.name = QStringLiteral("Журнал");
    report.pages << page;
    return report;
}

// Rows as a dataset reads them: repeated texts share one string, as the
// database layer's do for a column's equal values.
ReportTable journal(int count)
{
    ReportTable table{QStringLiteral("Events"),
                      {QStringLiteral("DAY"), QStringLiteral("TIME"), QStringLiteral("EVENT"), QStringLiteral("OBJECT"),
                       QStringLiteral("OWNER"), QStringLiteral("KEY")},
                      {}};
    QList<QVariant> keys;
    for (int k = 0; k < 50; ++k)
        keys << QStringLiteral("Карта 016,%1").arg(5913 + k);
    const QVariant event = QStringLiteral("Проход разрешён"), place = QStringLiteral("Вход в офис, главный корпус"),
                   owner = QStringLiteral("Соколова Анна Петровна");
    table.rows.reserve(count);
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        const QDateTime moment = start.addSecs(qint64(i) * 37);
        table.rows.append({moment.date(), moment.time(), event, place, owner, keys.at(i % keys.size())});
    }
    return table;
}

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

int runOne(int size, bool inMemory)
{
    const ReportTemplate layout = journalLayout();
    const QList<ReportTable> tables{journal(size)};
    const qint64 tableKb = peakResidentKb();
    QTemporaryDir dir;
    ReportRenderer renderer(layout, tables);
    ReportLimits limits;
    limits.maxPages = 1000000; // the whole journal, however long
    if (inMemory)
        limits.pagesInMemoryBytes = std::numeric_limits<qint64>::max();
    renderer.setLimits(limits);
    QElapsedTimer timer;
    timer.start();
    const RenderedReport report = renderer.render();
    const qint64 layoutMs = timer.restart();
    WriteReportPdf(report, dir.filePath(QStringLiteral("journal.pdf")));
    const qint64 pdfMs = timer.restart();
    FindInReport(report, QStringLiteral("нет такого текста"), ReportPlace{});
    const qint64 searchMs = timer.elapsed();
    const qint64 peakMb = peakResidentKb() / 1024;
    std::printf("%8d rows: layout %7lld ms, PDF %7lld ms, search %6lld ms, %6lld pages (%6lld in the file), "
                "rows read %5lld MB, peak %5lld MB (goal %lld MB at 1000000 rows%s)\n",
                size, layoutMs, pdfMs, searchMs, static_cast<long long>(report.pages.size()),
                static_cast<long long>(report.pages.pagesInFile()),
                static_cast<long long>(tableKb / 1024), static_cast<long long>(peakMb),
                static_cast<long long>(peakGoalMb),
                size >= 1000000 ? (peakMb < peakGoalMb ? ": met" : ": MISSED") : "");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool inMemory = args.removeAll(QStringLiteral("--in-memory")) > 0;
    if (args.size() == 2 && args.first() == QLatin1String("--one"))
        return runOne(args.at(1).toInt(), inMemory);
    if (args.isEmpty())
        args = {QStringLiteral("10000"), QStringLiteral("100000"), QStringLiteral("1000000")};
    // A fresh process per size: a peak is a process's whole life.
    for (const QString &size : std::as_const(args)) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList oneArgs{QStringLiteral("--one"), size};
        if (inMemory)
            oneArgs << QStringLiteral("--in-memory");
        one.start(app.applicationFilePath(), oneArgs);
        if (!one.waitForFinished(-1) || one.exitCode() != 0) {
            std::fprintf(stderr, "%s rows: the run failed\n", qPrintable(size));
            return 1;
        }
    }
    return 0;
}
