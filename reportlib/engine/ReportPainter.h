#pragma once
#include "ReportRenderer.h"

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;

// Draws prepared pages: on any paint device whose resolution is given in
// dots per millimetre (the preview, a printer, a PDF, page images).
void PaintReportPage(QPainter &painter, const RenderedPage &page, double dotsPerMm);

// One item into its place on the device (dots, not mm): the designer draws
// its objects so.
void PaintReportItem(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm);

// An item drawn alone on a transparent image at the resolution (dots per
// inch), for the exports that place it as a picture: rect is where the
// picture goes on the page (a line's widened by its pen, as a line has no
// width or height of its own).
struct ReportItemPicture
{
    QRectF rect; // mm
    QImage image;
};
ReportItemPicture DrawReportItemPicture(const RenderedItem &item, int dpi);

// A page as an image at the resolution (dots per inch), white behind.
QImage ReportPageImage(const RenderedPage &page, int dpi);

// Every page into one PDF file; raises ReportError when it cannot be written.
void WriteReportPdf(const RenderedReport &report, const QString &fileName);

// Every page on the printer, each page at the printer's full paper size.
void PrintRenderedReport(const RenderedReport &report, QPrinter &printer);
