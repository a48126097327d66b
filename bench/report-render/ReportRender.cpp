// Usage: bench_report_render [ROWS ...]   (default: 1000 10000)
//
// For each size, lays out a journal-like report of that many rows (five
// framed, word-wrapped columns in a stretching band, grouped by day, page
// numbers "N of M") and writes it as PDF. Prints the layout time (both
// passes), the PDF time and the pages. Goal: 10000 rows laid out in under
// 5 s, so that a month of a busy site's journal previews without a long wait.
#include "ReportPainter.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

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

ReportTable journal(int count)
{
    ReportTable table{QStringLiteral("Events"),
                      {QStringLiteral("DAY"), QStringLiteral("TIME"), QStringLiteral("EVENT"), QStringLiteral("OBJECT"),
                       QStringLiteral("OWNER"), QStringLiteral("KEY")},
                      {}};
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        const QDateTime moment = start.addSecs(i * 37);
        table.rows.append({moment.date(), moment.time(), QStringLiteral("Проход разрешён"),
                           QStringLiteral("Вход в офис, главный корпус"), QStringLiteral("Соколова Анна Петровна"),
                           QStringLiteral("Карта 016,%1").arg(5913 + i % 50)});
    }
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000};
    const ReportTemplate layout = journalLayout();
    QTemporaryDir dir;
    for (int size : sizes) {
        const QList<ReportTable> tables{journal(size)};
        QElapsedTimer timer;
        timer.start();
        const RenderedReport report = ReportRenderer(layout, tables).render();
        const qint64 layoutMs = timer.restart();
        WriteReportPdf(report, dir.filePath(QStringLiteral("journal.pdf")));
        const qint64 pdfMs = timer.elapsed();
        std::printf("%7d rows: layout %6lld ms, PDF %6lld ms, %5lld pages\n", size, layoutMs, pdfMs,
                    static_cast<long long>(report.pages.size()));
    }
    return 0;
}
