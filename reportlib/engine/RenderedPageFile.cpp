/*
 * Turns rendered pages into compressed blocks of bytes in a temporary file and turns a block back
 * into a page when its place is asked for. On the way out a page is flattened into one stream: its
 * size, its distinct looks, then its items, each with the index of its look. The read functions
 * mirror the write functions field by field, so a change to one side needs the same change to the
 * other. Blocks are only appended, and the place returned by a write is what a later read needs to
 * find its block. One mutex guards the file position, the end offset and the cached page.
 */
#include "RenderedPageFile.h"

#include "ReportError.h"

#include <QDataStream>
#include <QHash>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Looks are serialized in streams of their own and copied raw into the page stream, so every
// stream here has to use the same version for the bytes to line up.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;
// Fast rather than small: journal pages still shrink several times over.
constexpr int compressionLevel = 1;

QString failureText()
{
    return QStringLiteral("Не удалось сохранить страницы отчёта во временный файл");
}

// Enums and flags go out as qint32, which fixes their width in the stream. The order of fields is
// the format: nothing in the bytes names them.
void writeLook(QDataStream &out, const RenderedLook &look)
{
    out << qint32(look.kind) << look.name << look.fontName << look.fontSize << qint32(look.fontStyle)
        << qint32(look.align) << look.wordWrap << look.stretchImage << look.barcodeText << look.gradientVertical
        << qint32(look.frame) << qint32(look.barcodeType) << look.frameWidth << look.color << look.fill
        << look.frameColor << look.endColor;
}

RenderedLook readLook(QDataStream &in)
{
    RenderedLook look;
    qint32 kind, fontStyle, align, frame, barcodeType;
    in >> kind >> look.name >> look.fontName >> look.fontSize >> fontStyle >> align >> look.wordWrap
        >> look.stretchImage >> look.barcodeText >> look.gradientVertical >> frame >> barcodeType >> look.frameWidth
        >> look.color >> look.fill >> look.frameColor >> look.endColor;
    look.kind = ObjectKind(kind);
    look.fontStyle = fontStyle;
    look.align = Qt::Alignment(align);
    look.frame = frame;
    look.barcodeType = barcodeType;
    return look;
}

// The count of series goes ahead of them, as the reader has no other way to tell where they end
// and the titles begin.
void writeChart(QDataStream &out, const RenderedChart &chart)
{
    const ReportChart &definition = chart.definition;
    out << qint32(definition.type) << qint32(definition.series.size());
    for (const ReportChartSeries &series : definition.series)
        out << series.name << series.value;
    out << definition.title << definition.xTitle << definition.yTitle << definition.legend << chart.categories
        << chart.values;
}

std::shared_ptr<const RenderedChart> readChart(QDataStream &in)
{
    auto chart = std::make_shared<RenderedChart>();
    ReportChart &definition = chart->definition;
    qint32 type, seriesCount;
    in >> type >> seriesCount;
    definition.type = ChartType(type);
    // A failed stream stays failed, so testing the status on each round ends the loop early
    // instead of running through a count the data cannot fill.
    for (qint32 s = 0; s < seriesCount && in.status() == QDataStream::Ok; ++s) {
        ReportChartSeries series;
        in >> series.name >> series.value;
        definition.series << series;
    }
    in >> definition.title >> definition.xTitle >> definition.yTitle >> definition.legend >> chart->categories
        >> chart->values;
    return chart;
}

// Pixels as they are, in their own format: an encoded image could come
// back in another format and draw differently.
void writeImage(QDataStream &out, const QImage &image)
{
    // Format and size come first, because the reader must create the image before it has anywhere
    // to put the pixels. The colour table goes along, as pixels of an indexed format are only
    // positions in it.
    out << qint32(image.format()) << qint32(image.width()) << qint32(image.height()) << qint32(image.dotsPerMeterX())
        << qint32(image.dotsPerMeterY()) << image.colorTable();
    // constBits() reads the pixels in place, where bits() would first copy an image whose data is
    // shared.
    out.writeRawData(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
}

QImage readImage(QDataStream &in)
{
    qint32 format, width, height, dotsX, dotsY;
    QList<QRgb> colors;
    in >> format >> width >> height >> dotsX >> dotsY >> colors;
    QImage image(width, height, QImage::Format(format));
    if (in.status() != QDataStream::Ok || image.isNull())
        return {};
    in.readRawData(reinterpret_cast<char *>(image.bits()), int(image.sizeInBytes()));
    image.setColorTable(colors);
    image.setDotsPerMeterX(dotsX);
    image.setDotsPerMeterY(dotsY);
    return image;
}

// The serialized form serves as the key for finding equal looks, so two looks are one only when
// every written field agrees, the object's name included.
QByteArray lookBytes(const RenderedLook &look)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    writeLook(out, look);
    return bytes;
}

QByteArray pageBytes(const RenderedPage &page)
{
    // Gives each distinct look a number in order of first appearance. Items with looks A, B, A
    // leave two entries in looks and 0, 1, 0 in itemLooks.
    QHash<QByteArray, quint32> lookIndex;
    QList<QByteArray> looks;
    QList<quint32> itemLooks;
    itemLooks.reserve(page.items.size());
    for (const RenderedItem &item : page.items) {
        const QByteArray look = lookBytes(item.look);
        auto found = lookIndex.constFind(look);
        if (found == lookIndex.cend()) {
            found = lookIndex.insert(look, quint32(looks.size()));
            looks << look;
        }
        itemLooks << *found;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << page.size << qint32(looks.size());
    // Raw, without the length that streaming a QByteArray would put in front, so readLook can take
    // the looks one after another straight from the page stream.
    for (const QByteArray &look : std::as_const(looks))
        out.writeRawData(look.constData(), int(look.size()));
    out << qint32(page.items.size());
    for (qsizetype i = 0; i < page.items.size(); ++i) {
        const RenderedItem &item = page.items.at(i);
        // The two flags at the end tell the reader whether an image and a chart follow. Both are
        // optional and take no further bytes when absent.
        out << itemLooks.at(i) << qint32(item.band) << item.checked << item.repeated << item.rect << item.text << item.value
            << !item.image.isNull() << bool(item.chart);
        if (!item.image.isNull())
            writeImage(out, item.image);
        if (item.chart)
            writeChart(out, *item.chart);
    }
    return qCompress(bytes, compressionLevel);
}

// Reverses pageBytes. The looks are read in full before the items, as an item holds only an index
// into them.
RenderedPage pageFrom(const QByteArray &compressed)
{
    const QByteArray bytes = qUncompress(compressed);
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    RenderedPage page;
    qint32 lookCount = 0, itemCount = 0;
    in >> page.size >> lookCount;
    QList<RenderedLook> looks;
    for (qint32 l = 0; l < lookCount && in.status() == QDataStream::Ok; ++l)
        looks << readLook(in);
    in >> itemCount;
    for (qint32 i = 0; i < itemCount && in.status() == QDataStream::Ok; ++i) {
        RenderedItem item;
        quint32 look;
        qint32 band;
        bool hasImage, hasChart;
        in >> look >> band >> item.checked >> item.repeated >> item.rect >> item.text >> item.value >> hasImage >> hasChart;
        item.look = looks.value(look);
        item.band = BandType(band);
        if (hasImage)
            item.image = readImage(in);
        if (hasChart)
            item.chart = readChart(in);
        page.items << item;
    }
    // One check is enough for the whole page: the stream keeps its first error through all later
    // reads, and qUncompress gives an empty array for data it cannot unpack.
    if (in.status() != QDataStream::Ok || bytes.isEmpty())
        throw ReportError(QStringLiteral("Не удалось прочесть страницу отчёта из временного файла"));
    return page;
}

} // namespace

RenderedPageFile::RenderedPageFile()
{
    const QTemporaryDir folder; // only this user may enter it
    if (!folder.isValid())
        throw ReportError(failureText());
    m_file.setFileName(folder.filePath(QStringLiteral("pages")));
    // NewOnly makes the open fail if the name already exists, so an existing file is not taken
    // over.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        throw ReportError(failureText());
    // Unlinked while open: the pages stay reachable through this file alone
    // and leave no trace behind, whatever ends the process.
    QFile::remove(m_file.fileName());
}

RenderedPageFile::Place RenderedPageFile::write(const RenderedPage &page)
{
    // Serializing and compressing touch no member, so they are done before the lock is taken and
    // do not hold up other threads.
    const QByteArray bytes = pageBytes(page);
    const QMutexLocker lock(&m_lock);
    // Reads move the file position too, hence the seek before each write. m_end advances only
    // after a complete write, so whatever a failed one left behind is overwritten by the next.
    if (!m_file.seek(m_end) || m_file.write(bytes) != bytes.size())
        throw ReportError(failureText());
    const Place place{m_end, bytes.size()};
    m_end += bytes.size();
    return place;
}

RenderedPage RenderedPageFile::read(Place place)
{
    const QMutexLocker lock(&m_lock);
    // The offset alone identifies a page, since no two places handed out start at the same one.
    // The initial -1 matches no place from write, the first of which is at 0.
    if (place.offset == m_cachedOffset)
        return m_cached;
    if (!m_file.seek(place.offset))
        throw ReportError(QStringLiteral("Не удалось прочесть страницу отчёта из временного файла"));
    // If unpacking throws, neither cache member has changed yet, and the page cached before is
    // still valid under its own offset.
    m_cached = pageFrom(m_file.read(place.length));
    m_cachedOffset = place.offset;
    return m_cached;
}

qint64 RenderedPageFile::approximateBytes(const RenderedPage &page)
{
    // Counts the structures, two bytes per character of text and the pixels. The strings in the
    // looks, the values and the charts are left out, so this is an estimate and not the size in
    // the file.
    qint64 bytes = sizeof(RenderedPage) + page.items.size() * qint64(sizeof(RenderedItem));
    for (const RenderedItem &item : page.items)
        bytes += item.text.size() * qint64(sizeof(QChar)) + item.image.sizeInBytes();
    return bytes;
}
