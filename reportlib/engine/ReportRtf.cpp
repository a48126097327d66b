#include "ReportRtf.h"

#include "ReportPainter.h"
#include "ReportPictureFiles.h"


#include <cmath>

namespace {

constexpr double twipsPerMm = 1440 / 25.4;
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

// The document as it is written: runs of text and, between them, the
// pictures, which go in once their number of uses is known.
struct RtfPart
{
    QString text;
    qsizetype picture = -1;
    QRectF rect; // the picture's frame
};

void addPicture(const RenderedItem &item, ReportPictureFiles &pictures, QList<RtfPart> &parts)
{
    const ReportItemPicture picture = DrawReportItemPicture(item, pictureDpi);
    parts << RtfPart{{}, pictures.add(picture.image), picture.rect} << RtfPart{};
}

// A picture used once is held in the document; one that repeats (a logo on
// every page, a photo on every row) is a file beside it that each place
// links to, so that the document does not carry it thousands of times.
QString pictureFrame(const RtfPart &part, const ReportPictureFiles &pictures)
{
    const QSize pixels = pictures.size(part.picture);
    const QString size = QStringLiteral("\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4")
                             .arg(pixels.width())
                             .arg(pixels.height())
                             .arg(twips(part.rect.width()))
                             .arg(twips(part.rect.height()));
    if (pictures.uses(part.picture) > 1)
        return framed(part.rect) + QStringLiteral("{\\field{\\*\\fldinst {INCLUDEPICTURE \"%1\" \\\\d}}{\\fldrslt }}\\par\n")
                                       .arg(rtfEscaped(pictures.relativeName(part.picture)));
    return framed(part.rect) + QStringLiteral("{\\pict\\pngblip") + size + QLatin1Char('\n')
           + QString::fromLatin1(pictures.png(part.picture).toHex()) + QStringLiteral("\n}\\par\n");
}

void addPage(const RenderedPage &page, RtfTables &tables, ReportPictureFiles &pictures, QList<RtfPart> &parts)
{
    parts.last().text += QStringLiteral("\\sectd\\pgwsxn%1\\pghsxn%2\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0%3\n")
                             .arg(twips(page.size.width()))
                             .arg(twips(page.size.height()))
                             .arg(page.size.width() > page.size.height() ? QStringLiteral("\\lndscpsxn") : QString());
    for (const RenderedItem &item : page.items) {
        if (item.look.kind == ObjectKind::Text)
            parts.last().text += textFrame(item, tables);
        else
            addPicture(item, pictures, parts);
    }
}

} // namespace

QByteArray ReportRtfText(const RenderedReport &report, ReportPictureFiles &pictures)
{
    RtfTables tables;
    QList<RtfPart> parts{RtfPart{}};
    for (qsizetype p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            parts.last().text += QStringLiteral("\\sect\n");
        addPage(report.pages.at(p), tables, pictures, parts);
    }
    const QSizeF first = report.pages.isEmpty() ? QSizeF(210, 297) : report.pages.first().size;
    QByteArray rtf = (QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n") + tables.text()
                      + QStringLiteral("{\\info{\\title %1}}\n\\paperw%2\\paperh%3\\margl0\\margr0\\margt0\\margb0\n")
                            .arg(rtfEscaped(report.name))
                            .arg(twips(first.width()))
                            .arg(twips(first.height())))
                         .toLatin1();
    for (const RtfPart &part : parts)
        rtf += (part.picture < 0 ? part.text : pictureFrame(part, pictures)).toLatin1();
    return rtf + "}\n";
}
