/*
 * Reading is done by trial over a positioned stream: LoadPicture runs TryLoadGraphic for one kind
 * after another, and a failed try seeks back so that the next begins at the same byte.
 * TooLargePictureSize asks for the size alone, so an oversized picture can be told without
 * decoding it. The remaining functions go by the kind kept beside the pixels.
 */
#include "Pictures.h"

#include <QImageReader>

namespace {

const char *formatOf(TPicture::Kind kind)
{
    switch (kind) {
    case TPicture::Kind::Jpeg: return "jpeg";
    case TPicture::Kind::Png: return "png";
    case TPicture::Kind::Bitmap: return "bmp";
    case TPicture::Kind::Icon: return "ico";
    // Metafile and None have no format name here; on null TryLoadGraphic fails without reading.
    default: return nullptr;
    }
}

// Qt refuses by default to decode pictures over 256 MB, less than a site
// plan scanned at a high resolution takes (10000 x 8000 points are 320 MB
// as 32-bit pixels).
constexpr int decodeLimitMB = PictureMemoryLimit / (1024 * 1024);

} // namespace

std::optional<TPicture> TryLoadGraphic(TPicture::Kind kind, QIODevice &stream)
{
    const qint64 start = stream.pos();
    if (const char *format = formatOf(kind)) {
        // The limit is static in QImageReader, so it holds for other readers in the process too.
        QImageReader::setAllocationLimit(decodeLimitMB);
        QImageReader reader(&stream, format);
        reader.setDecideFormatFromContent(false);
        QImage image;
        if (reader.read(&image))
            return TPicture{image, kind};
    }
    stream.seek(start);
    return std::nullopt;
}

TPicture LoadPicture(QIODevice &stream, bool asBitmap)
{
    using Kind = TPicture::Kind;
    for (Kind kind : {Kind::Jpeg, Kind::Png, Kind::Bitmap, Kind::Metafile, Kind::Icon}) {
        std::optional<TPicture> picture = TryLoadGraphic(kind, stream);
        if (!picture)
            continue;
        if (asBitmap) {
            // An alpha channel is kept; a picture without one gets the opaque 32-bit format.
            picture->image = picture->image.convertToFormat(picture->image.hasAlphaChannel()
                                                                ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
            picture->kind = Kind::Bitmap;
        }
        return *picture;
    }
    return {};
}

std::optional<QSize> TooLargePictureSize(QIODevice &stream)
{
    const qint64 start = stream.pos();
    QImageReader reader(&stream);
    // An invalid size ends in nothing below. 16384 x 16384 points take exactly the limit and still
    // pass.
    const QSize size = reader.size();
    stream.seek(start);
    // Four bytes a point: the widest pixels the kinds read here decode to.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > PictureMemoryLimit)
        return size;
    return std::nullopt;
}

bool IsBitmapGraphic(const TPicture &picture)
{
    return picture.kind == TPicture::Kind::Bitmap;
}

bool IsJPEGGraphic(const TPicture &picture)
{
    return picture.kind == TPicture::Kind::Jpeg;
}

bool IsIconGraphic(const TPicture &picture)
{
    return picture.kind == TPicture::Kind::Icon;
}

void SetJPEGGrayscale(TPicture &picture)
{
    if (IsJPEGGraphic(picture))
        picture.image = picture.image.convertToFormat(QImage::Format_Grayscale8);
}
