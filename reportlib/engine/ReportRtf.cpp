#include "ReportRtf.h"

#include "ReportBytes.h"
#include "ReportError.h"
#include "ReportPainter.h"
#include "ReportPictureFiles.h"
#include "ReportRichText.h"

#include <QTemporaryFile>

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

// A run of text in its font, size, style and colour.
QString textRun(const QString &text, const QString &fontName, double fontSize, int fontStyle, const QColor &color,
                RtfTables &tables)
{
    QString run = QStringLiteral("{\\f%1\\fs%2").arg(tables.font(fontName)).arg(std::lround(fontSize * 2));
    for (const auto &[bit, word] : {std::pair{StyleBold, "\\b"}, std::pair{StyleItalic, "\\i"},
                                    std::pair{StyleUnderline, "\\ul"}, std::pair{StyleStrikeOut, "\\strike"}})
        if (fontStyle & bit)
            run += QLatin1String(word);
    if (color.isValid())
        run += QStringLiteral("\\cf%1").arg(tables.color(color));
    return run + QLatin1Char(' ') + rtfEscaped(text) + QLatin1Char('}');
}

// A paragraph of the item's frame with its borders, fill, alignment and
// inner padding (twips above and below).
QString framedParagraph(const RenderedItem &item, Qt::Alignment align, int above, int below, RtfTables &tables)
{
    const RenderedLook &look = item.look;
    QString text = framed(item.rect) + borders(look, tables);
    if (look.fill.isValid())
        text += QStringLiteral("\\cbpat%1").arg(tables.color(look.fill));
    return text + alignment(align) + QStringLiteral("\\li%1\\ri%1\\sb%2\\sa%3").arg(twips(ReportRenderer::textPadding)).arg(above).arg(below);
}

QString textFrame(const RenderedItem &item, RtfTables &tables)
{
    const RenderedLook &look = item.look;
    const int pad = twips(ReportRenderer::textPadding);
    const TextSpace space = spaceAround(item);
    return framedParagraph(item, look.align, pad + twips(space.above), pad + twips(space.below), tables)
           + textRun(item.text, look.fontName, look.fontSize, look.fontStyle, look.color, tables) + QStringLiteral("\\par\n");
}

// Rich text as its words: its paragraphs in the item's frame, which
// paragraphs of equal frames share, each run in its own font.
QString richTextFrame(const RenderedItem &item, RtfTables &tables)
{
    const QList<RichTextParagraph> paragraphs = RichTextParagraphs(item.look, item.text);
    const int pad = twips(ReportRenderer::textPadding);
    QString text;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        text += framedParagraph(item, paragraphs.at(p).align, p == 0 ? pad : 0, p + 1 == paragraphs.size() ? pad : 0, tables);
        for (const RichTextRun &run : paragraphs.at(p).runs)
            text += textRun(run.text, run.fontName, run.fontSize, run.fontStyle, run.color, tables);
        text += QStringLiteral("\\par\n");
    }
    return text;
}

// Pictures at a print-like resolution and the size they print at: a photo
// of the card file goes in as small as it shows on the page, not as large
// as it was taken. A picture shown on many rows is encoded once for all of
// them while it keeps coming.
class RtfPictures
{
public:
    QString frame(const RenderedItem &item)
    {
        const ReportItemPicture picture = DrawReportItemPicture(item, pictureDpi);
        const QByteArray &hex = m_encoded.value(picture.image, [](const QImage &image) { return PngBytes(image).toHex(); });
        return framed(picture.rect)
               + QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                     .arg(picture.image.width())
                     .arg(picture.image.height())
                     .arg(twips(picture.rect.width()))
                     .arg(twips(picture.rect.height()))
               + QString::fromLatin1(hex) + QStringLiteral("\n}\\par\n");
    }

private:
    RecentPictures<QByteArray> m_encoded;
};

QString pageText(const RenderedPage &page, RtfTables &tables, RtfPictures &pictures)
{
    QString text = QStringLiteral("\\sectd\\pgwsxn%1\\pghsxn%2\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0%3\n")
                       .arg(twips(page.size.width()))
                       .arg(twips(page.size.height()))
                       .arg(page.size.width() > page.size.height() ? QStringLiteral("\\lndscpsxn") : QString());
    for (const RenderedItem &item : page.items) {
        switch (item.look.kind) {
        case ObjectKind::Text: text += textFrame(item, tables); break;
        case ObjectKind::RichText: text += richTextFrame(item, tables); break;
        default: text += pictures.frame(item); break;
        }
    }
    return text;
}

// Copies what was written to the body's file after the head.
void appendBody(QTemporaryFile &body, QIODevice &out)
{
    constexpr qint64 piece = 1 << 20;
    if (!body.seek(0))
        throw ReportError(QStringLiteral("Не удалось прочесть временный файл документа RTF"));
    while (!body.atEnd()) {
        const QByteArray bytes = body.read(piece);
        if (bytes.isEmpty())
            throw ReportError(QStringLiteral("Не удалось прочесть временный файл документа RTF"));
        WriteReportBytes(out, bytes);
    }
}

} // namespace

void WriteReportRtf(const RenderedReport &report, QIODevice &out)
{
    // The font and colour tables come first in the document, and are known
    // only once every page is written: the pages wait in a file meanwhile.
    QTemporaryFile body;
    if (!body.open())
        throw ReportError(QStringLiteral("Не удалось создать временный файл документа RTF"));
    RtfTables tables;
    RtfPictures pictures;
    QSizeF first(210, 297);
    for (qsizetype p = 0; p < report.pages.size(); ++p) {
        const RenderedPage page = report.pages.at(p);
        if (p == 0)
            first = page.size;
        WriteReportBytes(body, ((p > 0 ? QStringLiteral("\\sect\n") : QString()) + pageText(page, tables, pictures)).toLatin1());
    }
    WriteReportBytes(out, (QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n") + tables.text()
                           + QStringLiteral("{\\info{\\title %1}}\n\\paperw%2\\paperh%3\\margl0\\margr0\\margt0\\margb0\n")
                                 .arg(rtfEscaped(report.name))
                                 .arg(twips(first.width()))
                                 .arg(twips(first.height())))
                              .toLatin1());
    appendBody(body, out);
    WriteReportBytes(out, QByteArrayLiteral("}\n"));
}
