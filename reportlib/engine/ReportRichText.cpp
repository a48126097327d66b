/*
 * Turns an object's HTML into a height in millimetres, a drawing on a painter, or text for the
 * exports. Measuring and painting share one layout routine, so equal look, text and width break
 * into equal lines in both. The text functions set no width and read the parsed blocks and
 * fragments straight from the document. Every call builds its own document and keeps nothing
 * afterwards.
 */
#include "ReportRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace {

constexpr double mmPerInch = 25.4;
// Layout units per millimetre: lengths in mm are multiplied by it on the way into the document and
// divided by it on the way out.
constexpr double dotsPerMm = ReportRenderer::measureDpi / mmPerInch;

// Qt's image handler reads a picture's file itself when the document gives
// none: every picture is answered with an empty one instead.
class SealedDocument : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl &) override
    {
        // Other resources, such as linked style sheets, get an invalid variant and so add nothing
        // to the text.
        if (type != QTextDocument::ImageResource)
            return QVariant();
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
};

// Laid out on the measuring device, the same for every output; the
// painter scales it to its own.
std::unique_ptr<QTextDocument> layOut(const RenderedLook &look, const QString &html, double width)
{
    auto document = std::make_unique<SealedDocument>();
    document->documentLayout()->setPaintDevice(const_cast<QImage *>(&ReportRenderer::measureDevice()));
    document->setDefaultFont(look.font());
    QTextOption option(look.align & Qt::AlignHorizontal_Mask);
    // A word longer than the line is broken inside rather than left to run past the width.
    option.setWrapMode(look.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    // The layout scales the margin from screen pixels (96 to the inch) to its device.
    document->setDocumentMargin(ReportRenderer::textPadding * 96 / mmPerInch);
    document->setHtml(html);
    // Kept at one dot or more, because Qt reads a text width of -1 as no width set.
    document->setTextWidth(std::max(1.0, width * dotsPerMm));
    return document;
}

} // namespace

double RichTextHeight(const RenderedLook &look, const QString &html, double width)
{
    return layOut(look, html, width)->size().height() / dotsPerMm;
}

void PaintRichText(QPainter &painter, const RenderedItem &item, const QRectF &rect, double deviceDotsPerMm)
{
    // Laid out at the item's width in mm, not at the width of rect, which only gives the place,
    // the clip and the room for vertical alignment.
    const std::unique_ptr<QTextDocument> document = layOut(item.look, item.text, item.rect.width());
    const double scale = deviceDotsPerMm / dotsPerMm;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.translate(rect.topLeft());
    // Counted in layout units: a rect 300 high at scale 2 is 150, and a document of 100 leaves 50.
    // Centring then moves by 25 * 2 = 50 painter units. Text higher than the rect starts at its
    // top and is clipped below.
    const double spare = rect.height() / scale - document->size().height();
    if (spare > 0 && item.look.align & (Qt::AlignVCenter | Qt::AlignBottom))
        painter.translate(0, (item.look.align & Qt::AlignBottom ? spare : spare / 2) * scale);
    // Scaled only after the moves above, whose offsets are in the painter's unscaled units.
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    // The palette's colour serves the text for which the HTML sets no colour.
    context.palette.setColor(QPalette::Text, item.look.color.isValid() ? item.look.color : QColor(Qt::black));
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

QString RichTextPlain(const QString &html)
{
    SealedDocument document;
    document.setHtml(html);
    // A picture stands in the text as the object replacement character.
    return document.toPlainText().remove(QChar::ObjectReplacementCharacter);
}

namespace {

int styleOf(const QTextCharFormat &format, int objectStyle)
{
    // A property present in the HTML decides, even against the object: in a bold object a span of
    // normal weight loses StyleBold. An absent property leaves the object's own bit.
    const auto bit = [&format, objectStyle](QTextFormat::Property property, bool set, int style) {
        return (format.hasProperty(property) ? set : (objectStyle & style) != 0) ? style : 0;
    };
    return bit(QTextFormat::FontWeight, format.fontWeight() >= QFont::DemiBold, StyleBold)
           | bit(QTextFormat::FontItalic, format.fontItalic(), StyleItalic)
           | bit(QTextFormat::FontUnderline, format.fontUnderline(), StyleUnderline)
           | bit(QTextFormat::TextUnderlineStyle, format.fontUnderline(), StyleUnderline)
           | bit(QTextFormat::FontStrikeOut, format.fontStrikeOut(), StyleStrikeOut);
}

RichTextRun runOf(const QTextFragment &fragment, const RenderedLook &look)
{
    const QTextCharFormat format = fragment.charFormat();
    RichTextRun run;
    // Qt keeps a line break inside a paragraph as the line separator character. A fragment made of
    // pictures alone leaves a run with empty text.
    run.text = fragment.text().remove(QChar::ObjectReplacementCharacter).replace(QChar::LineSeparator, QLatin1Char('\n'));
    const QStringList families = format.fontFamilies().toStringList();
    run.fontName = families.isEmpty() || families.first().isEmpty() ? look.fontName : families.first();
    // A size in points goes first; pixels are taken at 96 to the inch, so 16 pixels become 16 * 72
    // / 96 = 12 points.
    if (format.hasProperty(QTextFormat::FontPointSize))
        run.fontSize = format.fontPointSize();
    else if (format.hasProperty(QTextFormat::FontPixelSize))
        run.fontSize = format.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    else
        run.fontSize = look.fontSize;
    run.fontStyle = styleOf(format, look.fontStyle);
    run.color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : look.color;
    return run;
}

} // namespace

QList<RichTextParagraph> RichTextParagraphs(const RenderedLook &look, const QString &html)
{
    SealedDocument document;
    document.setHtml(html);
    QList<RichTextParagraph> paragraphs;
    // An empty block still gives a paragraph, without runs, so blank lines survive in the export.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        RichTextParagraph paragraph;
        const QTextBlockFormat format = block.blockFormat();
        paragraph.align = (format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : look.align)
                          & Qt::AlignHorizontal_Mask;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().isValid() && !fragment.fragment().text().isEmpty())
                paragraph.runs << runOf(fragment.fragment(), look);
        paragraphs << paragraph;
    }
    return paragraphs;
}
