#pragma once
#include "ReportRenderer.h"

#include <QString>

class QPainter;

// Rich text objects: HTML (fonts, bold and italic, colours, paragraphs)
// laid out by Qt's text document in the object's font and width. The
// document never loads a resource: HTML from a dataset cannot make the
// report read files.

// The height (mm) the text takes at the width (mm), padding included.
double RichTextHeight(const RenderedLook &look, const QString &html, double width);
void PaintRichText(QPainter &painter, const RenderedItem &item, const QRectF &rect, double dotsPerMm);
// What the text says, without its formatting: the exports that write texts take this.
QString RichTextPlain(const QString &html);
