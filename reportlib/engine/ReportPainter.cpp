/*
 * Draws prepared report items with a QPainter and carries the result to images, a PDF or a
 * printer. PaintReportPage turns each item's millimetre rectangle into device dots and passes it
 * to PaintReportItem, which lays the fill, draws the content by kind and puts the frame on top.
 * The functions that produce images, PDFs and prints differ in how they prepare the device; they
 * derive dots per millimetre from its resolution and then share that path. Items are painted in
 * list order, so a later one covers an earlier one where they overlap.
 */
#include "ReportPainter.h"

#include "ReportBarcode.h"
#include "ReportChartPainter.h"
#include "ReportError.h"
#include "ReportPictureFiles.h"
#include "ReportRichText.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;

// The result stays fractional, so rounding errors do not add up across a page: 10 mm at 600 dpi
// (about 23.62 dots per mm) becomes 236.2 dots.
QRectF toDevice(const QRectF &mm, double dotsPerMm)
{
    return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

void paintFrame(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    const RenderedLook &look = item.look;
    if (!look.frame)
        return;
    // A thin frame is raised to one dot so that it still shows on coarse devices: 0.1 mm at 96 dpi
    // would be 0.38 dots. Square caps run half a pen past each end, which closes the corners where
    // two sides meet.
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
    const RenderedLook &look = item.look;
    const double pad = ReportRenderer::textPadding * dotsPerMm;
    painter.setFont(look.font());
    painter.setPen(look.color.isValid() ? look.color : QColor(Qt::black));
    // Without word wrap the text breaks only at its own line breaks. Text that does not fit is
    // clipped to the padded rectangle, since Qt::TextDontClip is not given.
    const int flags = int(look.align) | (look.wordWrap ? Qt::TextWordWrap : 0);
    painter.drawText(rect.adjusted(pad, pad, -pad, -pad), flags, item.text);
}

void paintPicture(QPainter &painter, const RenderedItem &item, const QRectF &rect)
{
    // Only the content is skipped; the caller still paints the item's fill and frame.
    if (item.image.isNull())
        return;
    if (item.look.stretchImage) {
        painter.drawImage(rect, item.image);
        return;
    }
    // Kept in proportion, centred in the frame.
    QSizeF size = item.image.size();
    // Small pictures are enlarged as well as large ones reduced. A 400 x 200 picture in a 100 x
    // 100 place becomes 100 x 50 and starts 25 dots below the top.
    size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.drawImage(target, item.image);
}

void paintLine(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    const RenderedLook &look = item.look;
    painter.setPen(QPen(look.color.isValid() ? look.color : QColor(Qt::black), std::max(1.0, look.frameWidth * dotsPerMm)));
    // The line is the rectangle's diagonal, so zero height gives a horizontal line and zero width
    // a vertical one.
    painter.drawLine(rect.topLeft(), rect.bottomRight());
}

// A square box in the middle of the object, with a tick when checked.
void paintCheckBox(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    const double pad = ReportRenderer::textPadding * dotsPerMm;
    // The shorter side decides, which keeps the box square. One dot is the least, as the padding
    // can exceed a very small object.
    const double side = std::max(1.0, std::min(rect.width(), rect.height()) - 2 * pad);
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QColor color = item.look.color.isValid() ? item.look.color : QColor(Qt::black);
    painter.setPen(QPen(color, std::max(1.0, 0.25 * dotsPerMm)));
    // The painter's state carries over from item to item, so a brush left set by an earlier one
    // would fill the box.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    if (!item.checked)
        return;
    painter.setPen(QPen(color, std::max(1.0, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Points are fractions of the side, so the tick scales with the box: with a side of 100 it
    // runs from (20, 55) down to (42, 78) and up to (82, 25).
    const QPointF tick[] = {{box.left() + side * 0.2, box.top() + side * 0.55},
                            {box.left() + side * 0.42, box.top() + side * 0.78},
                            {box.left() + side * 0.82, box.top() + side * 0.25}};
    painter.drawPolyline(tick, 3);
}

void paintGradient(QPainter &painter, const RenderedItem &item, const QRectF &rect)
{
    const RenderedLook &look = item.look;
    // The fill colour is at the top or left and the end colour at the bottom or right; a colour
    // that is not set counts as white.
    QLinearGradient gradient(rect.topLeft(), look.gradientVertical ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0, look.fill.isValid() ? look.fill : QColor(Qt::white));
    gradient.setColorAt(1, look.endColor.isValid() ? look.endColor : QColor(Qt::white));
    painter.fillRect(rect, gradient);
}

} // namespace

// The order matters: the fill would hide the content if painted later, and the frame comes last so
// that pictures and gradients do not cover it. Lines get no fill because their rectangle only
// spans the diagonal, and gradients use the fill as their first colour.
void PaintReportItem(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm)
{
    if (item.look.fill.isValid() && item.look.kind != ObjectKind::Line && item.look.kind != ObjectKind::Gradient)
        painter.fillRect(rect, item.look.fill);
    switch (item.look.kind) {
    case ObjectKind::Text: paintText(painter, item, rect, dotsPerMm); break;
    case ObjectKind::Picture: paintPicture(painter, item, rect); break;
    case ObjectKind::Line: paintLine(painter, item, rect, dotsPerMm); break;
    case ObjectKind::Barcode: PaintBarcode(painter, item, rect); break;
    case ObjectKind::CrossTab: break; // laid out as text cells
    case ObjectKind::RichText: PaintRichText(painter, item, rect, dotsPerMm); break;
    case ObjectKind::CheckBox: paintCheckBox(painter, item, rect, dotsPerMm); break;
    case ObjectKind::Gradient: paintGradient(painter, item, rect); break;
    case ObjectKind::Chart: PaintChart(painter, item, rect, dotsPerMm); break;
    }
    paintFrame(painter, item, rect, dotsPerMm);
}

void PaintReportPage(QPainter &painter, const RenderedPage &page, double dotsPerMm)
{
    // Saved and restored so that the hints, pens, fonts and brushes set for the items do not stay
    // on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const RenderedItem &item : page.items)
        PaintReportItem(painter, item, toDevice(item.rect, dotsPerMm), dotsPerMm);
    painter.restore();
}

namespace {

QRectF pictureRect(const RenderedItem &item)
{
    if (item.look.kind != ObjectKind::Line)
        return item.rect;
    // Half the pen goes on each side, with 0.3 mm as the least pen. A 50 mm horizontal line with
    // no width set gets a picture place of 50.3 x 0.3 mm.
    const double pen = std::max(item.look.frameWidth, 0.3) / 2;
    return item.rect.adjusted(-pen, -pen, pen, pen);
}

} // namespace

ReportItemPicture DrawReportItemPicture(const RenderedItem &item, int dpi)
{
    const QRectF rect = pictureRect(item);
    const double dotsPerMm = dpi / mmPerInch;
    // At least one pixel each way, because a QImage without width or height is null and cannot be
    // painted on.
    QImage image(std::max(1, int(std::lround(rect.width() * dotsPerMm))), std::max(1, int(std::lround(rect.height() * dotsPerMm))),
                 QImage::Format_ARGB32_Premultiplied);
    // Point sizes of the item's texts follow the image's own resolution.
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds uninitialised pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Zero for every kind but a line, whose item starts half a pen inside the widened picture.
    const QPointF offset = (item.rect.topLeft() - rect.topLeft()) * dotsPerMm;
    PaintReportItem(painter, item, QRectF(offset, item.rect.size() * dotsPerMm), dotsPerMm);
    // Ended explicitly because the image is copied into the result while the painter is still in
    // scope.
    painter.end();
    return {rect, image};
}

QImage ReportPageImage(const RenderedPage &page, int dpi)
{
    const double dotsPerMm = dpi / mmPerInch;
    // Rounded up so that the last partial pixel is kept: A4 at 96 dpi is 793.7 x 1122.5 and
    // becomes 794 x 1123.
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

// The PDF writer embeds an image once for every image object it is handed
// and refers to it after that; a report's pictures come one object per row
// (a photo decoded for each), and pages read back from their file anew. So
// the PDF's pictures are handed over as the first image of equal pixels
// among those seen lately: a photo on every row stays one, one seen long
// ago may be embedded again.
void WriteReportPdf(const RenderedReport &report, const QString &fileName)
{
    RecentPictures<QImage> images;
    QPdfWriter writer(fileName);
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("Gardix"));
    writer.setResolution(600);
    const double dotsPerMm = writer.resolution() / mmPerInch;
    QPainter painter;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const RenderedPage &page = report.pages.at(i);
        // The layout must be set before begin() or newPage(), as it applies to the page they
        // start. Margins are zero because item positions count from the paper's edge.
        writer.setPageLayout(QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
        // begin() already opens the first page; calling newPage() for it too would leave a blank
        // one in front.
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            throw ReportError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
        // The report is const, so the pictures are exchanged in a copy of the page. QImage shares
        // its pixels, which keeps that copy cheap.
        RenderedPage shared = page;
        for (RenderedItem &item : shared.items)
            if (!item.image.isNull())
                item.image = images.value(item.image, [](const QImage &image) { return image; });
        PaintReportPage(painter, shared, dotsPerMm);
    }
    // With no pages the painter was never begun. Ending it completes the file before its existence
    // is checked below.
    if (painter.isActive())
        painter.end();
    if (report.pages.isEmpty() || !QFile::exists(fileName))
        throw ReportError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
}

// A report without pages sends nothing and raises no error here, unlike in WriteReportPdf.
void PrintRenderedReport(const RenderedReport &report, QPrinter &printer)
{
    // Puts the origin at the corner of the paper instead of the printable area, so positions in
    // millimetres match the page.
    printer.setFullPage(true);
    QPainter painter;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const RenderedPage &page = report.pages.at(i);
        printer.setPageLayout(QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
        if (i == 0 ? !painter.begin(&printer) : !printer.newPage())
            throw ReportError(printer.outputFormat() == QPrinter::PdfFormat
                                  ? QStringLiteral("Не удалось записать файл %1").arg(printer.outputFileName())
                                  : QStringLiteral("Не удалось напечатать отчёт на принтере %1").arg(printer.printerName()));
        PaintReportPage(painter, page, printer.resolution() / mmPerInch);
    }
}
