#include "ReportPictureFiles.h"

#include "ReportError.h"

#include <QBuffer>
#include <QHashFunctions>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

ReportPictureFiles::ReportPictureFiles(const QString &documentName)
{
    const QFileInfo info(documentName);
    m_folder = info.completeBaseName() + QStringLiteral("_files");
    m_folderPath = info.dir().filePath(m_folder);
}

QByteArray PicturePixelsKey(const QImage &image)
{
    // Two hashes of different seeds: 128 bits, which pictures of different
    // pixels do not share in practice, at a fraction of a digest's cost.
    const QByteArrayView pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':'
           + QByteArray::number(int(image.format())) + ':' + QByteArray::number(quint64(qHash(pixels, 0x9e3779b9u)), 16)
           + ':' + QByteArray::number(quint64(qHash(pixels, 0x85ebca6bu)), 16);
}

qsizetype ReportPictureFiles::add(const QImage &image)
{
    const QByteArray key = PicturePixelsKey(image);
    if (const auto found = m_byPixels.constFind(key); found != m_byPixels.constEnd()) {
        ++m_pictures[*found].uses;
        return *found;
    }
    Picture picture;
    QBuffer buffer(&picture.png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    picture.size = image.size();
    picture.uses = 1;
    m_pictures << picture;
    m_byPixels.insert(key, m_pictures.size() - 1);
    return m_pictures.size() - 1;
}

QString ReportPictureFiles::fileName(qsizetype index) const
{
    return QStringLiteral("picture%1.png").arg(index + 1);
}

QString ReportPictureFiles::link(qsizetype index) const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(m_folder)) + QLatin1Char('/') + fileName(index);
}

QString ReportPictureFiles::relativeName(qsizetype index) const
{
    return m_folder + QLatin1Char('/') + fileName(index);
}

QString ReportPictureFiles::path(qsizetype index) const
{
    return QDir(m_folderPath).filePath(fileName(index));
}

void ReportPictureFiles::save(int minimumUses) const
{
    bool folderMade = false;
    for (qsizetype i = 0; i < m_pictures.size(); ++i) {
        if (m_pictures.at(i).uses < minimumUses)
            continue;
        if (!folderMade && !QDir().mkpath(m_folderPath))
            throw ReportError(QStringLiteral("Не удалось создать папку %1").arg(m_folderPath));
        folderMade = true;
        QSaveFile file(path(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(m_pictures.at(i).png) < 0 || !file.commit())
            throw ReportError(QStringLiteral("Не удалось сохранить файл %1: %2").arg(path(i), file.errorString()));
    }
}
