// Usage: bench_report_exports [ROWS] [FORMAT...]   (default: 10000 rows, every format)
//
// Lays out a journal of that many rows, each with its moment, event, owner,
// a check box and the same owner photo, under a page header and above page
// numbers, and saves it in each format asked for (pdf xlsx csv html rtf png
// jpg bmp tif gif). Prints each file's size (with the pictures beside it),
// the time it took, and the memory the process held before the export and
// at its peak during it (resident set, MB).
// Goals: a picture shown on every row is written once where the format
// lets it, so that the PDF of 10000 rows stays within a few megabytes; and
// every export streams page by page, so that its peak does not grow with
// the row count: the same at 10k, 100k and 1M rows (bench/report-exports/
// export-memory.sh runs the three). Run it with TMPDIR on a roomy disk: a
// million rows' pages wait in a temporary file of some gigabytes.
#include "ReportExport.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <QFile>

#include <algorithm>
#include <cstdio>

#include <malloc.h>

namespace {

const char *const journalTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Журнал событий">
<Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
  <Band Type="PageHeader" Height="14">
    <Text Left="0" Top="0" Width="190" Height="7" Size="12" Style="1" Align="Center">Журнал событий</Text>
    <Text Left="0" Top="8" Width="40" Height="6" Frame="15" Fill="#dde4f0">Время</Text>
    <Text Left="40" Top="8" Width="60" Height="6" Frame="15" Fill="#dde4f0">Событие</Text>
    <Text Left="100" Top="8" Width="60" Height="6" Frame="15" Fill="#dde4f0">Владелец</Text>
    <Text Left="160" Top="8" Width="10" Height="6" Frame="15" Fill="#dde4f0">Вход</Text>
    <Text Left="170" Top="8" Width="20" Height="6" Frame="15" Fill="#dde4f0">Фото</Text>
  </Band>
  <Band Type="MasterData" DataSet="E" Height="12">
    <Text Left="0" Top="0" Width="40" Height="12" Frame="15">[E.MOMENT]</Text>
    <Text Left="40" Top="0" Width="60" Height="12" Frame="15">[E.EVENT]</Text>
    <Text Left="100" Top="0" Width="60" Height="12" Frame="15">[E.OWNER]</Text>
    <CheckBox Left="160" Top="1" Width="10" Height="10" DataField="E.IN"/>
    <Picture Left="170" Top="0" Width="20" Height="12" DataField="E.PHOTO" Stretch="0"/>
  </Band>
  <Band Type="PageFooter" Height="6">
    <Text Left="0" Top="0" Width="190" Height="6" Align="Right">Стр. [Page#] из [TotalPages#]</Text>
  </Band>
</Page>
</LodrinReport>
)";

QByteArray photo()
{
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(QColor(200, 170, 140));
    QPainter painter(&image);
    painter.setBrush(QColor(90, 60, 40));
    painter.drawEllipse(30, 20, 60, 80);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The resident set's peak since the last reset, and the reset (Linux).
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Everything an export wrote into its folder: the file, the pictures
// beside it, the further pages.
qint64 bytesIn(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes += QFileInfo(files.next()).size();
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QStringList formats;
    for (int i = 2; i < argc; ++i)
        formats << QString::fromLocal8Bit(argv[i]);
    if (formats.isEmpty())
        formats = QStringList{QStringLiteral("pdf"), QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("html"),
                              QStringLiteral("rtf"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp"),
                              QStringLiteral("tif"), QStringLiteral("gif")};
    ReportTable events{QStringLiteral("E"),
                       {QStringLiteral("MOMENT"), QStringLiteral("EVENT"), QStringLiteral("OWNER"), QStringLiteral("IN"),
                        QStringLiteral("PHOTO")},
                       {}};
    const QByteArray face = photo();
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i)
        events.rows.append({start.addSecs(i * 37), i % 5 ? QStringLiteral("Проход") : QStringLiteral("Выход из офиса"),
                            QStringLiteral("Соколова Анна Петровна"), i % 2, face});
    QList<ReportTable> tables{events};
    events.rows.clear();
    QElapsedTimer clock;
    clock.start();
    const ReportTemplate layout = ParseReportTemplate(journalTemplate);
    ReportRenderer renderer(layout, tables);
    // A million rows take more pages than a report may have by default.
    ReportLimits limits;
    limits.maxPages = std::max(limits.maxPages, rows);
    renderer.setLimits(limits);
    const RenderedReport report = renderer.render();
    std::printf("%d rows, %lld pages laid out in %lld ms, peak %.0f MB\n", rows, qlonglong(report.pages.size()),
                clock.elapsed(), peakMegabytes());
    // The rows are the data's, not the exports': they go before the exports are measured.
    tables.clear();
    malloc_trim(0);
    QTemporaryDir dir;
    for (const QString &extension : std::as_const(formats)) {
        const QString file = dir.filePath(QStringLiteral("journal.") + extension);
        malloc_trim(0);
        resetPeak();
        const double before = peakMegabytes();
        clock.restart();
        ExportRenderedReport(report, file);
        std::printf("%-5s %12lld bytes in %7lld ms, memory %5.0f MB before, peak %5.0f MB\n", qPrintable(extension),
                    bytesIn(dir.path()), clock.elapsed(), before, peakMegabytes());
        std::fflush(stdout);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
    return 0;
}
