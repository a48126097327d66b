#include "ReportRtf.h"

#include "ReportPainter.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

namespace {

constexpr double twipsPerMm = 1440 / 25.4;
constexpr double mmPerInch = 25.4;
// Pictures of the items that are no plain text, at a print-like resolution.
constexpr int pictureDpi = 150;

int twips(double mm)
{
    return int(std::lround(mm * twipsPerMm));
}

QString rtfEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\line ");
        else if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return out;
}

// The document's font and colour tables, filled as the items name them.
class RtfTables
{
public:
    int font(const QString &name)
    {
        if (!m_fonts.contains(name))
            m_fonts << name;
        return int(m_fonts.indexOf(name));
    }

    // 0 is the reader's automatic colour.
    int color(const QColor &color)
    {
        const QRgb rgb = color.rgb();
        if (!m_colors.contains(rgb))
            m_colors << rgb;
        return int(m_colors.indexOf(rgb)) + 1;
    }

    QString text() const
    {
        QString tables = QStringLiteral("{\\fonttbl");
        for (qsizetype i = 0; i < m_fonts.size(); ++i)
            tables += QStringLiteral("{\\f%1\\fcharset204 %2;}").arg(i).arg(rtfEscaped(m_fonts.at(i)));
        tables += QStringLiteral("}\n{\\colortbl;");
        for (const QRgb rgb : m_colors)
            tables += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
        return tables + QStringLiteral("}\n");
    }

private:
    QStringList m_fonts{QStringLiteral("Arial")};
    QList<QRgb> m_colors;
};

// A paragraph framed at the item's place on the page, exactly as high.
QString framed(const QRectF &rect)
{
    return QStringLiteral("\\pard\\plain\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4\\dfrmtxtx0\\dfrmtxty0")
        .arg(twips(rect.left()))
        .arg(twips(rect.top()))
        .arg(twips(rect.width()))
        .arg(twips(std::max(rect.height(), 0.1)));
}

QString borders(const RenderedLook &look, RtfTables &tables)
{
    if (!look.frame)
        return {};
    const QString line = QStringLiteral("\\brdrs\\brdrw%1\\brdrcf%2")
                             .arg(std::max(1, twips(look.frameWidth)))
                             .arg(tables.color(look.frameColor));
    QString text;
    for (const auto &[side, word] : {std::pair{FrameTop, "\\brdrt"}, std::pair{FrameLeft, "\\brdrl"},
                                     std::pair{FrameBottom, "\\brdrb"}, std::pair{FrameRight, "\\brdrr"}})
        if (look.frame & side)
            text += QLatin1String(word) + line;
    return text;
}

QString alignment(Qt::Alignment align)
{
    if (align & Qt::AlignHCenter)
        return QStringLiteral("\\qc");
    if (align & Qt::AlignRight)
        return QStringLiteral("\\qr");
    if (align & Qt::AlignJustify)
        return QStringLiteral("\\qj");
    return QStringLiteral("\\ql");
}

// Frames have neither vertical alignment nor a fill or border of their own:
// the paragraph gets the space above and below its text that the page
// leaves there, so that it fills the frame. A little is kept back, as an
// exactly high frame cuts what does not fit.
struct TextSpace
{
    double above = 0, below = 0;
};

TextSpace spaceAround(const RenderedItem &item)
{
    constexpr double keptBack = 0.3;
    const double free = std::max(0.0, item.rect.height() - ReportRenderer::textHeight(item.look, item.text, item.rect.width())
                                          - keptBack);
    const Qt::Alignment align = item.look.align;
    const double above = align & Qt::AlignVCenter ? free / 2 : align & Qt::AlignBottom ? free : 0;
    return {above, free - above};
}

QString textFrame(const RenderedItem &item, RtfTables &tables)
{
    const RenderedLook &look = item.look;
    const int pad = twips(ReportRenderer::textPadding);
    QString text = framed(item.rect) + borders(look, tables);
    if (look.fill.isValid())
        text += QStringLiteral("\\cbpat%1").arg(tables.color(look.fill));
    const TextSpace space = spaceAround(item);
    text += alignment(look.align) + QStringLiteral("\\li%1\\ri%1\\sb%2\\sa%3")
                                        .arg(pad)
                                        .arg(pad + twips(space.above))
                                        .arg(pad + twips(space.below));
    text += QStringLiteral("{\\f%1\\fs%2").arg(tables.font(look.fontName)).arg(std::lround(look.fontSize * 2));
    for (const auto &[bit, word] : {std::pair{StyleBold, "\\b"}, std::pair{StyleItalic, "\\i"},
                                    std::pair{StyleUnderline, "\\ul"}, std::pair{StyleStrikeOut, "\\strike"}})
        if (look.fontStyle & bit)
            text += QLatin1String(word);
    if (look.color.isValid())
        text += QStringLiteral("\\cf%1").arg(tables.color(look.color));
    return text + QLatin1Char(' ') + rtfEscaped(item.text) + QStringLiteral("}\\par\n");
}

// A line has no height or width of its own: its picture takes its pen's.
QRectF pictureRect(const RenderedItem &item)
{
    if (item.look.kind != ObjectKind::Line)
        return item.rect;
    const double pen = std::max(item.look.frameWidth, 0.3) / 2;
    return item.rect.adjusted(-pen, -pen, pen, pen);
}

QString pictureFrame(const RenderedItem &item)
{
    const QRectF rect = pictureRect(item);
    const double dotsPerMm = pictureDpi / mmPerInch;
    QImage image(std::max(1, int(std::lround(rect.width() * dotsPerMm))), std::max(1, int(std::lround(rect.height() * dotsPerMm))),
                 QImage::Format_ARGB32_Premultiplied);
    // Point sizes of the item's texts follow the image's own resolution.
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF offset = (item.rect.topLeft() - rect.topLeft()) * dotsPerMm;
        PaintReportItem(painter, item, QRectF(offset, item.rect.size() * dotsPerMm), dotsPerMm);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return framed(rect) + QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                              .arg(image.width())
                              .arg(image.height())
                              .arg(twips(rect.width()))
                              .arg(twips(rect.height()))
           + QString::fromLatin1(png.toHex()) + QStringLiteral("\n}\\par\n");
}

QString pageSection(const RenderedPage &page, RtfTables &tables)
{
    QString text = QStringLiteral("\\sectd\\pgwsxn%1\\pghsxn%2\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0%3\n")
                       .arg(twips(page.size.width()))
                       .arg(twips(page.size.height()))
                       .arg(page.size.width() > page.size.height() ? QStringLiteral("\\lndscpsxn") : QString());
    for (const RenderedItem &item : page.items)
        text += item.look.kind == ObjectKind::Text ? textFrame(item, tables) : pictureFrame(item);
    return text;
}

} // namespace

QByteArray ReportRtfText(const RenderedReport &report)
{
    RtfTables tables;
    QString body;
    for (qsizetype p = 0; p < report.pages.size(); ++p)
        body += (p > 0 ? QStringLiteral("\\sect\n") : QString()) + pageSection(report.pages.at(p), tables);
    const QSizeF first = report.pages.isEmpty() ? QSizeF(210, 297) : report.pages.first().size;
    const QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n") + tables.text()
                         + QStringLiteral("{\\info{\\title %1}}\n\\paperw%2\\paperh%3\\margl0\\margr0\\margt0\\margb0\n")
                               .arg(rtfEscaped(report.name))
                               .arg(twips(first.width()))
                               .arg(twips(first.height()));
    return (head + body + QStringLiteral("}\n")).toLatin1();
}
