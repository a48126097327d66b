/*
 * Stores a document's pictures as numbered PNG files and returns the links to them. add() looks a
 * picture up by a key made from its pixels and writes a file only when the key is new, so the map
 * of keys to indexes decides both reuse and numbering.
 */
#include "ReportPictureFiles.h"

#include "ReportError.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSaveFile>
#include <QUrl>

QByteArray PicturePixelsKey(const QImage &image)
{
    // Two hashes of different seeds: 128 bits, which pictures of different
    // pixels do not share in practice, at a fraction of a digest's cost.
    const QByteArrayView pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    // The format is part of the key, so the same picture held in two formats counts as two.
    return QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':'
           + QByteArray::number(int(image.format())) + ':' + QByteArray::number(quint64(qHash(pixels, 0x9e3779b9u)), 16)
           + ':' + QByteArray::number(quint64(qHash(pixels, 0x85ebca6bu)), 16);
}

QByteArray PngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

ReportPictureFiles::ReportPictureFiles(const QString &documentName)
{
    const QFileInfo info(documentName);
    // Only the last extension is dropped: "sales.may.html" gives "sales.may_files".
    m_folder = info.completeBaseName() + QStringLiteral("_files");
    m_folderPath = info.dir().filePath(m_folder);
}

QString ReportPictureFiles::add(const QImage &image)
{
    const QByteArray key = PicturePixelsKey(image);
    auto found = m_byPixels.constFind(key);
    if (found == m_byPixels.constEnd()) {
        // The folder is made with the first picture, so a document without pictures gets none.
        if (!m_folderMade && !QDir().mkpath(m_folderPath))
            throw ReportError(QStringLiteral("Не удалось создать папку %1").arg(m_folderPath));
        m_folderMade = true;
        // The count before insertion is the next free index: the first picture gets 0 and is named
        // picture1.png.
        const qsizetype index = m_byPixels.size();
        const QString path = QDir(m_folderPath).filePath(fileName(index));
        // QSaveFile puts the file in place only on commit(), so a failed write leaves no
        // half-written picture.
        QSaveFile file(path);
        const QByteArray png = PngBytes(image);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) < 0 || !file.commit())
            throw ReportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
        // Recorded only after the commit, so a link is not given out for a picture whose file
        // failed.
        found = m_byPixels.insert(key, index);
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(m_folder)) + QLatin1Char('/') + fileName(*found);
}

QString ReportPictureFiles::fileName(qsizetype index) const
{
    return QStringLiteral("picture%1.png").arg(index + 1);
}
