#pragma once
#include "ReportRenderer.h"

#include <QColor>
#include <QList>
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

// The text as the document lays it out, for the exports that write it as
// text with its fonts: its paragraphs, each with its alignment and its runs
// of one font, style and colour. What the HTML leaves unset is the object's
// own; a line break inside a paragraph is "\n".
struct RichTextRun
{
    QString text;
    QString fontName;
    double fontSize = 10; // points
    int fontStyle = 0;    // FontStyleBit
    QColor color;         // invalid: the object's colour, or black
};

struct RichTextParagraph
{
    Qt::Alignment align = Qt::AlignLeft;
    QList<RichTextRun> runs;
};

QList<RichTextParagraph> RichTextParagraphs(const RenderedLook &look, const QString &html);
