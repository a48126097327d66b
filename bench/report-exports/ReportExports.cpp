// Usage: bench_report_exports [ROWS]   (default: 10000)
//
// Lays out a journal of that many rows, each with its moment, event, owner,
// a check box and the same owner photo, under a page header and above page
// numbers, and writes it as PDF, RTF (with the pictures it links to) and a
// workbook. Prints each file's size and the time it took.
// Goal: a picture shown on every row is written once, so that the PDF and
// the RTF of 10000 rows stay within a few megabytes.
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

#include <cstdio>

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

qint64 bytesOf(const QString &file)
{
    qint64 bytes = QFileInfo(file).size();
    const QFileInfo info(file);
    QDirIterator beside(info.dir().filePath(info.completeBaseName() + QStringLiteral("_files")), QDir::Files);
    while (beside.hasNext())
        bytes += QFileInfo(beside.next()).size();
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    ReportTable events{QStringLiteral("E"),
                       {QStringLiteral("MOMENT"), QStringLiteral("EVENT"), QStringLiteral("OWNER"), QStringLiteral("IN"),
                        QStringLiteral("PHOTO")},
                       {}};
    const QByteArray face = photo();
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i)
        events.rows.append({start.addSecs(i * 37), i % 5 ? QStringLiteral("Проход") : QStringLiteral("Выход из офиса"),
                            QStringLiteral("Соколова Анна Петровна"), i % 2, face});
    const QList<ReportTable> tables{events};
    QElapsedTimer clock;
    clock.start();
    const RenderedReport report = ReportRenderer(ParseReportTemplate(journalTemplate), tables).render();
    std::printf("%d rows, %lld pages laid out in %lld ms\n", rows, qlonglong(report.pages.size()), clock.elapsed());
    QTemporaryDir dir;
    for (const char *extension : {"pdf", "rtf", "xlsx"}) {
        const QString file = dir.filePath(QStringLiteral("journal.%1").arg(QLatin1String(extension)));
        clock.restart();
        ExportRenderedReport(report, file);
        std::printf("%-5s %10lld bytes (with the pictures beside it) in %lld ms\n", extension, bytesOf(file),
                    clock.elapsed());
    }
    return 0;
}
