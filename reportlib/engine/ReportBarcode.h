#pragma once
#include "ReportRenderer.h"

class QPainter;

// Draws a barcode object's text as bars (libzint) fitted to the rectangle;
// a linear code shows its text below the bars. A text the symbology cannot
// encode shows the reason instead.
void PaintBarcode(QPainter &painter, const RenderedItem &item, const QRectF &rect);
