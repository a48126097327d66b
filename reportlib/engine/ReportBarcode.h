#pragma once
#include "ReportRenderer.h"

#include <QString>

class QPainter;

// libzint's number of Code 39, the code of pass and card layouts.
constexpr int Code39Symbology = 8;

// What Code 39 makes of a text: it holds only digits, upper-case Latin
// letters, the blank and "-.$/+%". Lower-case Latin letters are taken as
// upper case (a reader reads them back so); any other character (Cyrillic,
// for one) cannot be encoded, and the problem says which.
struct Code39Text
{
    QString code;
    QString problem; // empty when the text can be encoded
};
Code39Text ToCode39(const QString &text);

// Draws a barcode object's text as bars (libzint) fitted to the rectangle;
// a linear code shows its text below the bars unless the object says not
// to. A text the symbology cannot encode shows the reason instead.
void PaintBarcode(QPainter &painter, const RenderedItem &item, const QRectF &rect);
