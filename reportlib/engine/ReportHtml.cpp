/*
 * Writes the report as one HTML document in which a page is a relatively positioned box and its
 * items lie in it at absolute places in millimetres. The head's style sheet is written first, then
 * each page as one string. Text and rich text become markup built from the CSS pieces below, while
 * other kinds are drawn as images, handed to the picture files and linked. The style helpers
 * return complete declarations ending in a semicolon, or nothing, so that they can simply be
 * joined.
 */
#include "ReportHtml.h"

#include "ReportBytes.h"
#include "ReportPainter.h"
#include "ReportPictureFiles.h"
#include "ReportRichText.h"

#include <QIODevice>

namespace {

// Pictures of the items that are no plain text, at a print-like resolution.
constexpr int pictureDpi = 150;

// QString::number uses a decimal point whatever the user's locale, as CSS requires: 12.5 gives
// "12.50mm".
QString mm(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

QString placed(const QRectF &rect)
{
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
        .arg(mm(rect.left()), mm(rect.top()), mm(rect.width()), mm(rect.height()));
}

QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// The frame is a set of side bits: FrameTop with FrameLeft gives two declarations of the same
// width and colour, and no bits give an empty text.
QString borders(const RenderedLook &look)
{
    if (!look.frame)
        return {};
    const QString line = QStringLiteral("%1 solid %2;").arg(mm(look.frameWidth), cssColor(look.frameColor));
    QString css;
    for (const auto &[side, word] : {std::pair{FrameTop, "border-top:"}, std::pair{FrameLeft, "border-left:"},
                                     std::pair{FrameBottom, "border-bottom:"}, std::pair{FrameRight, "border-right:"}})
        if (look.frame & side)
            css += QLatin1String(word) + line;
    return css;
}

// Left is the fallback, also when no horizontal flag is set.
QString textAlignment(Qt::Alignment align)
{
    const char *horizontal = align & Qt::AlignHCenter ? "center"
                             : align & Qt::AlignRight ? "right"
                             : align & Qt::AlignJustify ? "justify"
                                                        : "left";
    return QStringLiteral("text-align:%1;").arg(QLatin1String(horizontal));
}

// The class "t" lays its content out as a flex column, so justify-content moves the text
// vertically here; the horizontal place comes from text-align.
QString alignment(Qt::Alignment align)
{
    const char *vertical = align & Qt::AlignVCenter ? "center" : align & Qt::AlignBottom ? "flex-end" : "flex-start";
    return textAlignment(align) + QStringLiteral("justify-content:%1;").arg(QLatin1String(vertical));
}

// The name stands in single quotes inside a double-quoted attribute. An apostrophe would end the
// CSS string, so it is dropped (A'B becomes AB), and escaping takes care of double quotes.
QString fontStyle(const QString &fontName, double fontSize, int style)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;")
                      .arg(QString(fontName).remove(QLatin1Char('\'')).toHtmlEscaped())
                      .arg(fontSize);
    if (style & StyleBold)
        css += QStringLiteral("font-weight:bold;");
    if (style & StyleItalic)
        css += QStringLiteral("font-style:italic;");
    // Both lines must share one text-decoration, since a second declaration would replace the
    // first.
    QStringList lines;
    if (style & StyleUnderline)
        lines << QStringLiteral("underline");
    if (style & StyleStrikeOut)
        lines << QStringLiteral("line-through");
    if (!lines.isEmpty())
        css += QStringLiteral("text-decoration:%1;").arg(lines.join(QLatin1Char(' ')));
    return css;
}

QString fontStyle(const RenderedLook &look)
{
    return fontStyle(look.fontName, look.fontSize, look.fontStyle);
}

// A text's box: its place, padding, font, alignment, frame, colour and fill.
QString boxStyle(const RenderedItem &item)
{
    const RenderedLook &look = item.look;
    // Padding and frame do not enlarge the box beyond the item's rectangle, because the style
    // sheet sets border-box sizing.
    QString css = placed(item.rect) + QStringLiteral("padding:%1;").arg(mm(ReportRenderer::textPadding)) + fontStyle(look)
                  + alignment(look.align) + borders(look);
    if (look.color.isValid())
        css += QStringLiteral("color:%1;").arg(cssColor(look.color));
    if (look.fill.isValid())
        css += QStringLiteral("background:%1;").arg(cssColor(look.fill));
    // The inline value overrides the class's pre-wrap: line breaks in the text still count, but
    // long lines no longer wrap.
    if (!look.wordWrap)
        css += QStringLiteral("white-space:pre;");
    return css;
}

// Style and text go in through a single arg call, so a "%1" within the report's text stays as it
// is; chained calls could substitute into it. The span keeps the text together as one flex item.
QString textBlock(const RenderedItem &item)
{
    return QStringLiteral("<div class=\"t\" style=\"%1\"><span>%2</span></div>\n").arg(boxStyle(item), item.text.toHtmlEscaped());
}

// Rich text as words that can be searched and copied: each paragraph with
// its alignment, each run in its font. Only the texts and looks are taken
// from the field's HTML, so it can neither run a script nor name a file.
QString richTextBlock(const RenderedItem &item)
{
    QString html = QStringLiteral("<div class=\"t\" style=\"%1\">").arg(boxStyle(item));
    for (const RichTextParagraph &paragraph : RichTextParagraphs(item.look, item.text)) {
        // The zero margin removes the browser's own paragraph spacing. The alignment is repeated
        // because a paragraph may differ from its box.
        html += QStringLiteral("<p style=\"margin:0;%1\">").arg(textAlignment(paragraph.align));
        for (const RichTextRun &run : paragraph.runs) {
            QString css = fontStyle(run.fontName, run.fontSize, run.fontStyle);
            if (run.color.isValid())
                css += QStringLiteral("color:%1;").arg(cssColor(run.color));
            // Escaping comes before the line breaks are replaced, otherwise the tags themselves
            // would be escaped: "a<b", a newline and "c" become "a&lt;b<br>c".
            html += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(css, run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        }
        html += QStringLiteral("</p>");
    }
    return html + QStringLiteral("</div>\n");
}

// The image is placed by the rectangle returned with the drawing, not by the item's own, so
// picture and place stay matched.
QString pictureBlock(const RenderedItem &item, ReportPictureFiles &pictures)
{
    const ReportItemPicture picture = DrawReportItemPicture(item, pictureDpi);
    return QStringLiteral("<img src=\"%1\" alt=\"\" style=\"%2\">\n").arg(pictures.add(picture.image), placed(picture.rect));
}

QString itemBlock(const RenderedItem &item, ReportPictureFiles &pictures)
{
    switch (item.look.kind) {
    case ObjectKind::Text: return textBlock(item);
    case ObjectKind::RichText: return richTextBlock(item);
    default: return pictureBlock(item, pictures);
    }
}

} // namespace

void WriteReportHtml(const RenderedReport &report, QIODevice &out, ReportPictureFiles &pictures)
{
    // The boxes depend on these rules: "page" is the origin for its children's coordinates and
    // clips what sticks out, and "t" keeps blanks and line breaks as typed.
    WriteReportBytes(out, QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                         "<style>\n"
                                         "body{margin:0}\n"
                                         ".page{position:relative;overflow:hidden;margin:0 0 4mm 0;outline:1px solid #c0c0c0}\n"
                                         ".page>*{position:absolute;box-sizing:border-box;margin:0}\n"
                                         ".t{display:flex;flex-direction:column;overflow:hidden;white-space:pre-wrap}\n"
                                         "</style></head>\n<body>\n")
                              .arg(report.name.toHtmlEscaped())
                              .toUtf8());
    for (const RenderedPage page : report.pages) {
        QString html = QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                           .arg(mm(page.size.width()), mm(page.size.height()));
        // Items keep their order, since with absolute placement a later one is painted over an
        // earlier one it overlaps.
        for (const RenderedItem &item : page.items)
            html += itemBlock(item, pictures);
        // Writing each page before the next is taken keeps no more than one page's markup in
        // memory.
        WriteReportBytes(out, (html + QStringLiteral("</div>\n")).toUtf8());
    }
    WriteReportBytes(out, QByteArrayLiteral("</body></html>\n"));
}
