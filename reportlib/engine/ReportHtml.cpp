#include "ReportHtml.h"

#include "ReportPainter.h"
#include "ReportPictureFiles.h"

namespace {

// Pictures of the items that are no plain text, at a print-like resolution.
constexpr int pictureDpi = 150;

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

QString alignment(Qt::Alignment align)
{
    const char *horizontal = align & Qt::AlignHCenter ? "center"
                             : align & Qt::AlignRight ? "right"
                             : align & Qt::AlignJustify ? "justify"
                                                        : "left";
    const char *vertical = align & Qt::AlignVCenter ? "center" : align & Qt::AlignBottom ? "flex-end" : "flex-start";
    return QStringLiteral("text-align:%1;justify-content:%2;").arg(QLatin1String(horizontal), QLatin1String(vertical));
}

QString fontStyle(const RenderedLook &look)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;")
                      .arg(QString(look.fontName).remove(QLatin1Char('\'')).toHtmlEscaped())
                      .arg(look.fontSize);
    if (look.fontStyle & StyleBold)
        css += QStringLiteral("font-weight:bold;");
    if (look.fontStyle & StyleItalic)
        css += QStringLiteral("font-style:italic;");
    QStringList lines;
    if (look.fontStyle & StyleUnderline)
        lines << QStringLiteral("underline");
    if (look.fontStyle & StyleStrikeOut)
        lines << QStringLiteral("line-through");
    if (!lines.isEmpty())
        css += QStringLiteral("text-decoration:%1;").arg(lines.join(QLatin1Char(' ')));
    return css;
}

QString textBlock(const RenderedItem &item)
{
    const RenderedLook &look = item.look;
    QString css = placed(item.rect) + QStringLiteral("padding:%1;").arg(mm(ReportRenderer::textPadding)) + fontStyle(look)
                  + alignment(look.align) + borders(look);
    if (look.color.isValid())
        css += QStringLiteral("color:%1;").arg(cssColor(look.color));
    if (look.fill.isValid())
        css += QStringLiteral("background:%1;").arg(cssColor(look.fill));
    if (!look.wordWrap)
        css += QStringLiteral("white-space:pre;");
    return QStringLiteral("<div class=\"t\" style=\"%1\"><span>%2</span></div>\n").arg(css, item.text.toHtmlEscaped());
}

QString pictureBlock(const RenderedItem &item, ReportPictureFiles &pictures)
{
    const ReportItemPicture picture = DrawReportItemPicture(item, pictureDpi);
    const qsizetype index = pictures.add(picture.image);
    return QStringLiteral("<img src=\"%1\" alt=\"\" style=\"%2\">\n").arg(pictures.link(index), placed(picture.rect));
}

} // namespace

QByteArray ReportHtmlText(const RenderedReport &report, ReportPictureFiles &pictures)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                  "<style>\n"
                                  "body{margin:0}\n"
                                  ".page{position:relative;overflow:hidden;margin:0 0 4mm 0;outline:1px solid #c0c0c0}\n"
                                  ".page>*{position:absolute;box-sizing:border-box;margin:0}\n"
                                  ".t{display:flex;flex-direction:column;overflow:hidden;white-space:pre-wrap}\n"
                                  "</style></head>\n<body>\n")
                       .arg(report.name.toHtmlEscaped());
    for (const RenderedPage &page : report.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                    .arg(mm(page.size.width()), mm(page.size.height()));
        for (const RenderedItem &item : page.items)
            html += item.look.kind == ObjectKind::Text ? textBlock(item) : pictureBlock(item, pictures);
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}
