/*
 * Keeps database blobs as files and gives back their paths, calling the reader only when no usable
 * file carries the record's stamp. A request builds a name from its key, looks for a file of that
 * name with any extension whose modification time equals the stamp, and otherwise reads, writes
 * and stamps a new one. Scaled pictures take the plain picture's path first and are then cut and
 * rewritten under the same name. Stamping must follow the last write.
 */
#include "RecordCache.h"

#include "AppState.h"
#include "Win1251.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QScreen>
#include <QThread>

#include <cmath>

namespace {

constexpr int attempts = 3;

// A missing or zero change date becomes 1 January 2000, so such records still have a fixed time to
// compare; lookup and write must both use the converted value.
QDateTime fileStamp(const QDateTime &stamp)
{
    return stamp.isValid() && stamp.toMSecsSinceEpoch() != 0 ? stamp : QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

// The cache is private to the user: pictures of people stay out of other users' reach.
QString cacheFolder()
{
    QString folder = CacheFolder.isEmpty() ? QDir::tempPath() + QStringLiteral("/gardix-cache/") : CacheFolder;
    if (!folder.endsWith('/'))
        folder += '/';
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString baseName(const TCacheKey &key)
{
    // Table 5, record 17, field 3 gives 5_17_3; the searches add a dot before their wildcard, so
    // field 31 does not match.
    return cacheFolder() + QStringLiteral("%1_%2_%3").arg(key.table).arg(key.recordId).arg(key.field);
}

// Two decimals keep different box proportions apart (1.33 and 1.34 are different files).
QString pictureName(const TCacheKey &key, double scale, bool asBitmap)
{
    // A scale of 1.33 adds _1.33, a large view's negative one _-1.33 and the stored size _0.00;
    // the bitmap variant ends in one more underscore.
    return baseName(key) + '_' + QString::number(scale, 'f', 2) + (asBitmap ? QStringLiteral("_") : QString());
}

const char *extensionOf(TPicture::Kind kind, bool asBitmap)
{
    switch (kind) {
    case TPicture::Kind::Jpeg: return "jpg";
    case TPicture::Kind::Png: return "png";
    case TPicture::Kind::Bitmap: return "bmp";
    case TPicture::Kind::Icon: return "ico";
    default: return asBitmap ? "bmp" : "jpg";
    }
}

// The current file of a name: its path ("" when empty: the field is empty),
// or nothing when none carries the stamp.
std::optional<QString> findCurrent(const QString &name, const QDateTime &stamp)
{
    const QFileInfo info(name);
    const QDir dir(info.path());
    for (const QFileInfo &file : dir.entryInfoList({info.fileName() + QStringLiteral(".*")}, QDir::Files)) {
        if (file.lastModified() != stamp)
            continue;
        return file.size() == 0 ? QString() : file.absoluteFilePath();
    }
    return std::nullopt;
}

// Written to a temporary file and renamed, then stamped: a reader in another
// program never sees half a file.
bool writeStamped(const QString &path, const QByteArray &bytes, const QDateTime &stamp)
{
    for (int i = 0; i < attempts; ++i) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
            // Stamped only after the commit, as writing would move the time again. ReadWrite keeps
            // the content, where WriteOnly alone would truncate the file.
            QFile stamped(path);
            if (stamped.open(QIODevice::ReadWrite) && stamped.setFileTime(stamp, QFileDevice::FileModificationTime))
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// The files of a name other than the one about to be written: a stale file
// of another format would be found before it under the same stamp.
void removeOthers(const QString &name, const QString &kept)
{
    const QFileInfo info(name);
    const QDir dir(info.path());
    for (const QFileInfo &file : dir.entryInfoList({info.fileName() + QStringLiteral(".*")}, QDir::Files))
        if (file.absoluteFilePath() != QFileInfo(kept).absoluteFilePath())
            QFile::remove(file.absoluteFilePath());
}

QByteArray encodePicture(const TPicture &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, extensionOf(picture.kind, false));
    if (picture.kind == TPicture::Kind::Jpeg)
        writer.setQuality(90);
    writer.write(picture.image);
    return bytes;
}

TPicture loadFile(const QString &path, bool asBitmap)
{
    for (int i = 0; i < attempts; ++i) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            TPicture picture = LoadPicture(file, asBitmap);
            if (!picture.isEmpty())
                return picture;
        }
        QThread::msleep(10);
    }
    return {};
}

int smallHeight()
{
    // Half the screen height, fixed at the first call: 540 on a screen 1080 high, which makes the
    // large bound 2160.
    static const int height = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height() / 2
                                                                : 540;
    return height;
}

int largeHeight()
{
    return smallHeight() * 4;
}

// Cut to the box proportions R and bounded in height, as a JPEG.
QImage fitToBox(QImage image, double ratio, bool thumbnail)
{
    if (image.height() > largeHeight())
        image = image.scaledToHeight(largeHeight(), Qt::SmoothTransformation);
    const int width = int(std::lround(image.height() * ratio));
    // Too narrow: at ratio 1.00 a 600 by 800 image gets a canvas 800 wide with 100 white pixels on
    // each side.
    if (width > image.width()) {
        QImage canvas(width, image.height(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                canvas.setPixel(x + (width - image.width()) / 2, y, image.pixel(x, y));
        image = canvas;
    } else if (width < image.width()) {
        // Too wide: at ratio 0.75 a 1000 by 800 image keeps its middle 600 columns and loses 200
        // on each side.
        image = image.copy((image.width() - width) / 2, 0, width, image.height());
    }
    if (thumbnail && image.height() > smallHeight())
        image = image.scaledToHeight(smallHeight(), Qt::SmoothTransformation);
    return image;
}

} // namespace

QByteArray BitmapToJPEG(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

QString MakePhotoCacheFile(const TCacheKey &key, const QDateTime &stamp, double scale, bool asBitmap,
                           const BlobReader &read, TPicture *picture, TBlobContent content)
{
    const QDateTime when = fileStamp(stamp);
    const QString name = pictureName(key, scale, asBitmap);
    TPicture loaded;
    if (const auto current = findCurrent(name, when)) {
        if (!current->isEmpty())
            loaded = loadFile(*current, asBitmap);
        // An empty file answers for an empty field unless the caller knows better; then, as with a
        // file that will not load, the blob is read again.
        const bool emptyField = current->isEmpty() && content != TBlobContent::NotEmpty;
        if (emptyField || !loaded.isEmpty()) {
            if (picture)
                *picture = loaded;
            return *current;
        }
    }
    const auto blob = read();
    // A failed read leaves the cache and *picture untouched.
    if (!blob)
        return {};
    QBuffer buffer(const_cast<QByteArray *>(&*blob));
    buffer.open(QIODevice::ReadOnly);
    // A null blob gives an empty picture, and its zero bytes written below become the empty file
    // that marks the field as empty.
    loaded = blob->isNull() ? TPicture() : LoadPicture(buffer, asBitmap);
    const QString path = name + '.' + extensionOf(loaded.kind, asBitmap);
    // A picture is kept in its own format; bytes that show no picture are kept as they are.
    const QByteArray bytes = asBitmap && !loaded.isEmpty() ? encodePicture(loaded) : *blob;
    removeOthers(name, path);
    writeStamped(path, bytes, when);
    if (picture)
        *picture = loaded;
    return loaded.isEmpty() ? QString() : path;
}

QString GetScaledPhotoCacheFile(const TCacheKey &key, const QDateTime &stamp, int boxWidth, int boxHeight,
                                bool thumbnail, const BlobReader &read, TPicture *picture, TBlobContent content)
{
    if (boxWidth <= 0 || boxHeight <= 0)
        return MakePhotoCacheFile(key, stamp, 0, false, read, picture, content);
    // Rounded to the two decimals that pictureName writes: a 400 by 300 box gives 1.33.
    const double ratio = std::round(100.0 * boxWidth / boxHeight) / 100;
    TPicture loaded;
    // The sign only separates the names of large views from thumbnails; the cutting below uses the
    // positive ratio.
    const QString path = MakePhotoCacheFile(key, stamp, thumbnail ? ratio : -ratio, false, read, &loaded, content);
    if (!path.isEmpty() && (loaded.kind == TPicture::Kind::Jpeg || loaded.kind == TPicture::Kind::Bitmap)) {
        const double own = std::round(100.0 * loaded.image.width() / qMax(1, loaded.image.height())) / 100;
        const int limit = thumbnail ? smallHeight() : largeHeight();
        // A JPEG already in proportion and within the bound is used as it is, which lets a file
        // cut earlier pass without being compressed again. A cut 400 high at 1.33 is 532 wide and
        // measures 1.33 again.
        const bool final = std::abs(own - ratio) <= 0.01 && loaded.kind == TPicture::Kind::Jpeg
                           && loaded.image.height() <= limit;
        if (!final) {
            loaded = {fitToBox(loaded.image, ratio, thumbnail), TPicture::Kind::Jpeg};
            // completeBaseName drops only the last suffix; baseName would also cut the name at the
            // decimal point of the ratio.
            const QString jpeg = QFileInfo(path).path() + '/' + QFileInfo(path).completeBaseName() + QStringLiteral(".jpg");
            // A bitmap source carries the same stamp and would compete with the JPEG in
            // findCurrent.
            if (jpeg != path)
                QFile::remove(path);
            writeStamped(jpeg, BitmapToJPEG(loaded.image), fileStamp(stamp));
            if (picture)
                *picture = loaded;
            return jpeg;
        }
    }
    if (picture)
        *picture = loaded;
    return path;
}

QString MakeSoundCacheFile(const TCacheKey &key, const QDateTime &stamp, const BlobReader &read)
{
    const QDateTime when = fileStamp(stamp);
    const QString path = baseName(key) + QStringLiteral(".wav");
    // An empty current file returns an empty path here, so a field without sound does not reach
    // the reader again under this stamp.
    if (const auto current = findCurrent(baseName(key), when))
        return *current;
    const auto blob = read();
    if (!blob)
        return {};
    writeStamped(path, *blob, when);
    return blob->isEmpty() ? QString() : path;
}

QString GetTextCacheFile(const TCacheKey &key, const QDateTime &stamp, const TextReader &read, QStringList *lines)
{
    const QDateTime when = fileStamp(stamp);
    const QString path = baseName(key) + QStringLiteral(".txt");
    QString text;
    if (const auto current = findCurrent(baseName(key), when)) {
        QFile file(*current);
        if (!current->isEmpty() && file.open(QIODevice::ReadOnly))
            text = fromWin1251(file.readAll());
    } else if (const auto blob = read()) {
        // When the reader returns nothing, no file is written and the next call asks again; an
        // empty text does leave an empty file.
        text = *blob;
        writeStamped(path, toWin1251(QString(text).replace('\n', QStringLiteral("\r\n"))), when);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting an empty text would give one empty line, so it is mapped to no lines.
    if (lines)
        *lines = text.isEmpty() ? QStringList() : text.split('\n');
    return text;
}
