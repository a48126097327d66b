/*
 * Reduces an image to a palette picture and streams it through giflib into a QSaveFile, so the
 * target file is replaced only at the final commit. While the encoder is open, failures travel as
 * giflib codes; they become a ReportError after it is closed, since throwing earlier would leak
 * it.
 */
#include "ReportGif.h"

#include "ReportError.h"

#include <QSaveFile>

#include <gif_lib.h>

#include <vector>

namespace {

// UserData is the QSaveFile pointer given to EGifOpen. A failed write returns -1, which differs
// from length, and giflib takes that as an error.
int writeToFile(GifFileType *gif, const GifByteType *data, int length)
{
    return int(static_cast<QSaveFile *>(gif->UserData)->write(reinterpret_cast<const char *>(data), length));
}

[[noreturn]] void fail(const QString &fileName, const QString &why)
{
    throw ReportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(fileName, why));
}

// Writes the indexed picture; the giflib error code, or 0.
int encode(GifFileType *gif, const QImage &indexed)
{
    // giflib accepts only a power of two as the map size, so a shorter table is padded with black
    // to 256.
    std::vector<GifColorType> colors(256, GifColorType{0, 0, 0});
    const QList<QRgb> table = indexed.colorTable();
    for (qsizetype i = 0; i < table.size() && i < 256; ++i)
        colors[size_t(i)] = GifColorType{GifByteType(qRed(table.at(i))), GifByteType(qGreen(table.at(i))),
                                         GifByteType(qBlue(table.at(i)))};
    ColorMapObject *map = GifMakeMapObject(256, colors.data());
    if (!map)
        return E_GIF_ERR_NOT_ENOUGH_MEM;
    int result = 0;
    if (EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_ERROR
        || EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_ERROR)
        result = gif->Error;
    // Rows go one at a time because QImage pads scan lines to four bytes: a row 5 pixels wide
    // occupies 8 bytes, of which 5 are passed.
    for (int y = 0; result == 0 && y < indexed.height(); ++y)
        if (EGifPutLine(gif, const_cast<GifPixelType *>(indexed.constScanLine(y)), indexed.width()) == GIF_ERROR)
            result = gif->Error;
    GifFreeMapObject(map);
    return result;
}

} // namespace

void WriteGifImage(const QImage &image, const QString &fileName)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    QSaveFile file(fileName);
    if (indexed.isNull() || !file.open(QIODevice::WriteOnly))
        fail(fileName, file.errorString());
    int error = 0;
    GifFileType *gif = EGifOpen(&file, writeToFile, &error);
    if (!gif)
        fail(fileName, QString::fromUtf8(GifErrorString(error)));
    error = encode(gif, indexed);
    // Closing writes the GIF's end, so it must come before commit. An earlier encoding error is
    // kept over a closing one.
    int closeError = 0;
    if (EGifCloseFile(gif, &closeError) == GIF_ERROR && error == 0)
        error = closeError;
    if (error != 0)
        fail(fileName, QString::fromUtf8(GifErrorString(error)));
    if (!file.commit())
        fail(fileName, file.errorString());
}
