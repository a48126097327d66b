#include "ReportPainter.h"

#include "ReportBarcode.h"
#include "ReportError.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;

QRectF toDevice(const QRectF &mm, double dotsPerMm)
{
    return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

void paintFrame(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    const ReportObject &look = item.look;
    if (!look.frame)
        return;
    painter.setPen(QPen(look.frameColor, std::max(1.0, look.frameWidth * dotsPerMm), Qt::SolidLine, Qt::SquareCap));
    if (look.frame & FrameLeft)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (look.frame & FrameTop)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (look.frame & FrameRight)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (look.frame & FrameBottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void paintText(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    const ReportObject &look = item.look;
    const double pad = ReportRenderer::textPadding * dotsPerMm;
    painter.setFont(look.font());
    painter.setPen(look.color.isValid() ? look.color : QColor(Qt::black));
    const int flags = int(look.align) | (look.wordWrap ? Qt::TextWordWrap : 0);
    painter.drawText(rect.adjusted(pad, pad, -pad, -pad), flags, item.text);
}

void paintPicture(QPainter &painter, const RenderedItem &item, const QRectF &rect)
{
    if (item.image.isNull())
        return;
    if (item.look.stretchImage) {
        painter.drawImage(rect, item.image);
        return;
    }
    // Kept in proportion, centred in the frame.
    QSizeF size = item.image.size();
    size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.drawImage(target, item.image);
}

void paintLine(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    const ReportObject &look = item.look;
    painter.setPen(QPen(look.color.isValid() ? look.color : QColor(Qt::black), std::max(1.0, look.frameWidth * dotsPerMm)));
    painter.drawLine(rect.topLeft(), rect.bottomRight());
}

} // namespace

void PaintReportPage(QPainter &painter, const RenderedPage &page, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const RenderedItem &item : page.items) {
        const QRectF rect = toDevice(item.rect, dotsPerMm);
        if (item.look.fill.isValid() && item.look.kind != ObjectKind::Line)
            painter.fillRect(rect, item.look.fill);
        switch (item.look.kind) {
        case ObjectKind::Text: paintText(painter, item, rect, dotsPerMm); break;
        case ObjectKind::Picture: paintPicture(painter, item, rect); break;
        case ObjectKind::Line: paintLine(painter, item, rect, dotsPerMm); break;
        case ObjectKind::Barcode: PaintBarcode(painter, item, rect); break;
        case ObjectKind::CrossTab: break; // laid out as text cells
        }
        paintFrame(painter, item, rect, dotsPerMm);
    }
    painter.restore();
}

QImage ReportPageImage(const RenderedPage &page, int dpi)
{
    const double dotsPerMm = dpi / mmPerInch;
    QImage image(int(std::ceil(page.size.width() * dotsPerMm)), int(std::ceil(page.size.height() * dotsPerMm)),
                 QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, page, dotsPerMm);
    return image;
}

void WriteReportPdf(const RenderedReport &report, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("Gardix"));
    writer.setResolution(600);
    const double dotsPerMm = writer.resolution() / mmPerInch;
    QPainter painter;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const RenderedPage &page = report.pages.at(i);
        writer.setPageLayout(QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            throw ReportError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
        PaintReportPage(painter, page, dotsPerMm);
    }
    if (painter.isActive())
        painter.end();
    if (report.pages.isEmpty() || !QFile::exists(fileName))
        throw ReportError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
}

void PrintRenderedReport(const RenderedReport &report, QPrinter &printer)
{
    printer.setFullPage(true);
    QPainter painter;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const RenderedPage &page = report.pages.at(i);
        printer.setPageLayout(QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
        if (i == 0 ? !painter.begin(&printer) : !printer.newPage())
            throw ReportError(QStringLiteral("Не удалось напечатать отчёт на принтере %1").arg(printer.printerName()));
        PaintReportPage(painter, page, printer.resolution() / mmPerInch);
    }
}
