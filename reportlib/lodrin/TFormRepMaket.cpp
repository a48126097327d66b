/*
 * Turns a host's answers to one-letter requests into a one-page report template. build lays down
 * the background picture, then steps through the host's objects with F, E, T and N, while
 * addObject asks the letters that fit an object's kind and takeLook and withCase ask those shared
 * by texts and barcodes. The host keeps its place between requests, so their order is part of the
 * contract. A barcode that cannot be encoded does not stop the build: its reason is collected in
 * m_barcodeProblems for the caller to read afterwards.
 */
#include "TFormRepMaket.h"

#include "ReportBarcode.h"
#include "MaketObject.h"
#include "ReportError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {

// The picture file's contents, white made see-through when asked.
QByteArray pictureData(const QString &fileName, bool transparent)
{
    QImage image;
    if (!image.load(fileName))
        throw ReportError(QStringLiteral("Не удалось загрузить рисунок макета из файла %1").arg(fileName));
    // scanLine is read as 32-bit pixels, so the image has to be ARGB32 first. Only pure white is
    // cleared: 0xFFFFFF goes, 0xFFFFFE stays as it is, and the PNG written below keeps the alpha.
    if (transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                    line[x] = 0;
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

TFormRepMaket::TFormRepMaket(const QString &title, const HostCallback &host) : m_title(title), m_host(host)
{
}

double TFormRepMaket::length(char letter) const
{
    // The answer is the address of a double, not the length itself; it is read at once, and a null
    // answer counts as 0.
    const intptr_t answer = m_host.ask(letter);
    return answer ? *reinterpret_cast<const double *>(answer) : 0;
}

ReportTemplate TFormRepMaket::build(const ReportPage &page)
{
    ReportTemplate report;
    report.name = m_title;
    report.pages << page;
    report.pages.first().name = QStringLiteral("Page");
    ReportBand band;
    band.type = BandType::ReportTitle;
    band.name = QStringLiteral("Maket");

    ReportObject background;
    background.kind = ObjectKind::Picture;
    background.name = QStringLiteral("PictureMaket");
    background.width = m_host.ask('W');
    background.height = m_host.ask('H');
    background.stretchImage = (m_host.ask('A') & 1) != 0;
    if (const QString file = m_host.askText('I'); !file.isEmpty())
        background.imageData = pictureData(file, false);
    band.objects << background;

    m_host.ask('F');
    // N is what moves the host on, so it is sent even after a kind that added nothing; without it
    // the loop would keep asking about the same object.
    while (m_host.ask('E') == 0) {
        addObject(int(m_host.ask('T')), band);
        m_host.ask('N');
    }
    // The band reaches down to the lowest edge: a background 54 high and a text at 50 with height
    // 6 give 56.
    band.height = 0;
    for (const ReportObject &object : band.objects)
        band.height = std::max(band.height, object.top + object.height);
    report.pages.first().bands << band;
    return report;
}

void TFormRepMaket::addObject(int kind, ReportBand &band)
{
    ReportObject object;
    // The background already sits in the band, so the host's first object is Object1; an object
    // left out hands its number to the next.
    object.name = QStringLiteral("Object%1").arg(band.objects.size());
    object.allowExpressions = false; // the host's texts print as they stand
    bool shown = true;
    switch (TMaketKind(kind)) {
    case TMaketKind::Text:
    case TMaketKind::CardField:
        object.kind = ObjectKind::Text;
        object.wordWrap = false;
        takeLook(object, true);
        object.text = withCase(m_host.askText(TMaketKind(kind) == TMaketKind::Text ? 'C' : 'v'));
        break;
    case TMaketKind::Picture:
    case TMaketKind::Photo: {
        object.kind = ObjectKind::Picture;
        const TMaketPictureAlign align =
            TMaketPictureAlign::fromStored(MaketAlignFromAnswer(m_host.ask('a')), TMaketKind(kind));
        object.stretchImage = align.stretch;
        const bool photo = TMaketKind(kind) == TMaketKind::Photo;
        const QString file = m_host.askText(photo ? 'p' : 'i');
        // A picture without a file is left out; the photo keeps its place empty.
        shown = photo || !file.isEmpty();
        if (!file.isEmpty())
            object.imageData = pictureData(file, align.transparent);
        break;
    }
    case TMaketKind::Barcode: {
        object.kind = ObjectKind::Barcode;
        object.barcodeType = Code39Symbology;
        object.barcodeText = false;
        takeLook(object, false);
        object.text = withCase(m_host.askText('v'));
        // A text that Code 39 cannot hold is noted here, yet the barcode object still goes into
        // the band.
        if (const QString problem = ToCode39(object.text).problem; !problem.isEmpty())
            m_barcodeProblems << QStringLiteral("%1: %2").arg(object.text, problem);
        break;
    }
    default: return; // no object of that kind, and nothing more asked
    }
    object.left = length('x');
    object.top = length('y');
    object.width = length('w');
    object.height = length('h');
    if (shown)
        band.objects << object;
}

// Alignment, font and fill of a text, data field or barcode ("a", "n",
// "t", "f", "c", "r", "b" when filled, "s").
void TFormRepMaket::takeLook(ReportObject &object, bool textAlignment)
{
    TMaketTextAlign align = TMaketTextAlign::fromStored(MaketAlignFromAnswer(m_host.ask('a')));
    if (!textAlignment)
        align.vertical = 0;
    object.align = align.alignment();
    if (const QString font = m_host.askText('n'); !font.isEmpty())
        object.fontName = font;
    m_host.ask('t'); // the character set: Unicode fonts hold every script
    // A size of zero or less keeps the object's default font size.
    if (const intptr_t size = m_host.ask('f'); size > 0)
        object.fontSize = double(size);
    object.color = ColorFromValue(m_host.ask('c'));
    if (m_host.ask('r') == 0)
        object.fill = ColorFromValue(m_host.ask('b'));
    object.fontStyle = int(m_host.ask('s'));
}

QString TFormRepMaket::withCase(const QString &text) const
{
    return ApplyCharCase(text, int(m_host.ask('u')));
}
