#include "ReportRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace {

constexpr double mmPerInch = 25.4;
constexpr double dotsPerMm = ReportRenderer::measureDpi / mmPerInch;

// Qt's image handler reads a picture's file itself when the document gives
// none: every picture is answered with an empty one instead.
class SealedDocument : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl &) override
    {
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
    option.setWrapMode(look.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    // The layout scales the margin from screen pixels (96 to the inch) to its device.
    document->setDocumentMargin(ReportRenderer::textPadding * 96 / mmPerInch);
    document->setHtml(html);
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
    const std::unique_ptr<QTextDocument> document = layOut(item.look, item.text, item.rect.width());
    const double scale = deviceDotsPerMm / dotsPerMm;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.translate(rect.topLeft());
    const double spare = rect.height() / scale - document->size().height();
    if (spare > 0 && item.look.align & (Qt::AlignVCenter | Qt::AlignBottom))
        painter.translate(0, (item.look.align & Qt::AlignBottom ? spare : spare / 2) * scale);
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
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
