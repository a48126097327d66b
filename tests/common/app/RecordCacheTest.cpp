/*
 * Checks the on-disk cache of photos, texts and sounds, mostly by counting how often the source
 * has to be read. A test hands a cache function a key, a time stamp and a reader callback, then
 * looks at the returned path, the file left behind and the counter. Repeating a photo or text call
 * with the same key and stamp normally leaves the counter alone, while a moved stamp raises it.
 * The fixture points the cache at a temporary folder, and later calls in a test build on the files
 * of earlier ones.
 */
#include "AppState.h"
#include "RecordCache.h"
#include "TestProgramState.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray jpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return BitmapToJPEG(image);
}

QByteArray pngOf(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(width, height, QImage::Format_RGB32).save(&buffer, "PNG");
    return bytes;
}

class RecordCache : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        // The trailing slash matters: the tests below append file names straight to CacheFolder.
        ChangeProgramState({.cacheFolder = dir.path() + QStringLiteral("/Cache/")});
    }

    // A reader that counts how often the database would be asked.
    BlobReader reader(const std::optional<QByteArray> &blob)
    {
        // The lambda keeps its own copy of the blob, and no value at all (nullopt) stays distinct
        // from an empty array.
        return [this, blob] {
            ++reads;
            return blob;
        };
    }

    // gtest builds a new fixture for each test, so each starts with an empty folder and a zero
    // counter.
    QTemporaryDir dir;
    int reads = 0;
    const TCacheKey key{10, 7, 18};
    const QDateTime stamp{QDate(2026, 12, 1), QTime(9, 5)};
};

} // namespace

TEST_F(RecordCache, APhotoIsReadOnceAndAgainWhenItsStampMoves)
{
    TPicture picture;
    const QString first = MakePhotoCacheFile(key, stamp, 0, false, reader(jpegOf(30, 40)), &picture);
    EXPECT_EQ(picture.image.size(), QSize(30, 40));
    EXPECT_TRUE(first.endsWith(QStringLiteral("10_7_18_0.00.jpg")));
    EXPECT_EQ(MakePhotoCacheFile(key, stamp, 0, false, reader(jpegOf(30, 40)), &picture), first);
    EXPECT_EQ(reads, 1);
    // A stamp one minute later keeps the path, but the picture is now the 50 by 40 one.
    EXPECT_EQ(MakePhotoCacheFile(key, stamp.addSecs(60), 0, false, reader(jpegOf(50, 40)), &picture), first);
    EXPECT_EQ(reads, 2) << "a new stamp reads the database again";
    EXPECT_EQ(picture.image.size(), QSize(50, 40));
    EXPECT_FALSE(QFile::permissions(CacheFolder) & (QFile::ReadOther | QFile::ReadGroup)) << "a private folder";
}

TEST_F(RecordCache, ANullPhotoLeavesAnEmptyFileAndNoMoreReads)
{
    EXPECT_TRUE(MakePhotoCacheFile(key, stamp, 0, false, reader(QByteArray())).isEmpty());
    // The zero-length file left by the first call stands for the null photo, so the path is empty
    // again without the reader being run.
    EXPECT_TRUE(MakePhotoCacheFile(key, stamp, 0, false, reader(QByteArray())).isEmpty());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(QFileInfo(CacheFolder + QStringLiteral("10_7_18_0.00.jpg")).size(), 0);
    EXPECT_TRUE(MakePhotoCacheFile(key, stamp, 0, false, reader(std::nullopt)).isEmpty());
}

// A field known to hold a picture is not taken for empty by an empty file of
// its stamp; the file made from it replaces that one, whatever its format.
TEST_F(RecordCache, AnEmptyFileOfAFieldKnownToHoldAPictureIsMadeAgain)
{
    EXPECT_TRUE(MakePhotoCacheFile(key, stamp, 0, false, reader(QByteArray())).isEmpty());
    const QByteArray png = pngOf(12, 8);
    TPicture picture;
    // NotEmpty overrules the zero-length file although its stamp matches, so the reader runs a
    // second time. The extension follows the bytes, which are PNG here.
    const QString path = MakePhotoCacheFile(key, stamp, 0, false, reader(png), &picture, TBlobContent::NotEmpty);
    EXPECT_TRUE(path.endsWith(QStringLiteral("10_7_18_0.00.png")));
    EXPECT_EQ(picture.image.size(), QSize(12, 8));
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(QFile::exists(CacheFolder + QStringLiteral("10_7_18_0.00.jpg"))) << "the empty file is gone";
    EXPECT_EQ(MakePhotoCacheFile(key, stamp, 0, false, reader(png), &picture, TBlobContent::NotEmpty), path);
    EXPECT_EQ(reads, 2) << "the whole file is used";
}

// A thumbnail and a large view of one photograph are two files, cut to their boxes.
TEST_F(RecordCache, ScaledPhotosKeepThumbnailAndLargeApart)
{
    TPicture thumb, large;
    const QString a = GetScaledPhotoCacheFile(key, stamp, 30, 40, true, reader(jpegOf(60, 40)), &thumb);
    const QString b = GetScaledPhotoCacheFile(key, stamp, 30, 40, false, reader(jpegOf(60, 40)), &large);
    EXPECT_NE(a, b);
    // Fitting the whole 60 by 40 photo into the box would give only 30 by 20; the exact box size
    // shows that it is filled.
    EXPECT_EQ(thumb.image.size(), QSize(30, 40));
    EXPECT_EQ(large.image.size(), QSize(30, 40));
    TPicture again;
    EXPECT_EQ(GetScaledPhotoCacheFile(key, stamp, 30, 40, true, reader(jpegOf(60, 40)), &again), a);
    // One read for each of the two files; the repeated thumbnail call adds none.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(again.image.size(), QSize(30, 40));
}

TEST_F(RecordCache, TextsAndSoundsFollowTheirStamp)
{
    QStringList lines;
    int textReads = 0;
    // Texts need a reader of another type, so they are counted apart from the fixture's reads.
    const TextReader text = [&] {
        ++textReads;
        return std::optional<QString>(QStringLiteral("Заметка\nвторая строка"));
    };
    EXPECT_EQ(GetTextCacheFile(key, stamp, text, &lines), QStringLiteral("Заметка\nвторая строка"));
    EXPECT_EQ(lines, (QStringList{"Заметка", "вторая строка"}));
    EXPECT_EQ(GetTextCacheFile(key, stamp, text, &lines), QStringLiteral("Заметка\nвторая строка"));
    EXPECT_EQ(textReads, 1);
    const TCacheKey soundKey{18, 3, 5};
    const QString wav = MakeSoundCacheFile(soundKey, QDateTime(), reader(QByteArray("RIFF....WAVE")));
    EXPECT_TRUE(wav.endsWith(QStringLiteral("18_3_5.wav")));
    EXPECT_EQ(QFileInfo(wav).lastModified(), QDateTime(QDate(2000, 1, 1), QTime(0, 0))) << "no stamp means 2000-01-01";
    EXPECT_EQ(MakeSoundCacheFile(soundKey, QDateTime(), reader(QByteArray("x"))), wav);
}
