/*
 * Checks how picture bytes are recognised, decoded and turned grey, and how a picture too large to
 * decode is told by its header. encoded() makes the sample bytes with Qt and load() passes them to
 * LoadPicture(), so no picture files are needed. A failed load and the size check must leave the
 * stream at its start, so that another reader can use it.
 */
#include "Pictures.h"

#include "TestPictures.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const char *format)
{
    QImage image(16, 8, QImage::Format_RGB32);
    // The channels differ on purpose of the grey test: a grey fill would count as grayscale even
    // in a PNG left unchanged.
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// Takes the bytes by value because QBuffer needs an array it can point to, while callers pass
// temporaries.
TPicture load(QByteArray bytes, bool asBitmap)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadPicture(buffer, asBitmap);
}

} // namespace

TEST(Pictures, EachStoredKindIsRecognised)
{
    struct Case { const char *format; TPicture::Kind kind; };
    const Case cases[] = {
        {"JPEG", TPicture::Kind::Jpeg}, {"PNG", TPicture::Kind::Png},
        {"BMP", TPicture::Kind::Bitmap}, {"ICO", TPicture::Kind::Icon},
    };
    for (const Case &c : cases) {
        const TPicture picture = load(encoded(c.format), false);
        EXPECT_EQ(picture.kind, c.kind) << c.format;
        EXPECT_EQ(picture.image.size(), QSize(16, 8)) << c.format;
    }
}

TEST(Pictures, AsBitmapEveryKindBecomesABitmapOfItsSize)
{
    const TPicture picture = load(encoded("ICO"), true);
    EXPECT_TRUE(IsBitmapGraphic(picture));
    EXPECT_EQ(picture.image.size(), QSize(16, 8));
}

TEST(Pictures, UnreadableBytesGiveAnEmptyPictureAndTheStreamIsRewound)
{
    QByteArray bytes("not a picture at all");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(TryLoadGraphic(TPicture::Kind::Png, buffer).has_value());
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_TRUE(LoadPicture(buffer, false).isEmpty());
}

TEST(Pictures, OnlyJpegPicturesTurnGrey)
{
    TPicture jpeg = load(encoded("JPEG"), false);
    SetJPEGGrayscale(jpeg);
    EXPECT_TRUE(jpeg.image.isGrayscale());
    TPicture png = load(encoded("PNG"), false);
    SetJPEGGrayscale(png);
    EXPECT_FALSE(png.image.isGrayscale());
}

// A site plan scanned at a high resolution decodes, though it takes more
// memory than Qt allows by default; a picture whose header promises more
// than the system decodes is known as too large, before any decoding.
TEST(Pictures, ALargePlanDecodesAndATooLargeOneIsKnownByItsHeader)
{
    QByteArray large;
    {
        // 80 million pixels take 240 million bytes at three a pixel, or 320 million at four. The
        // block frees this image before the plan is decoded.
        QImage image(10000, 8000, QImage::Format_RGB888);
        image.fill(QColor(90, 120, 150));
        QBuffer buffer(&large);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG", 10));
    }
    {
        QBuffer buffer(&large);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(TooLargePictureSize(buffer).has_value());
        EXPECT_EQ(buffer.pos(), 0);
    }
    const TPicture plan = load(large, false);
    EXPECT_EQ(plan.kind, TPicture::Kind::Jpeg);
    EXPECT_EQ(plan.image.size(), QSize(10000, 8000));

    // The header claims 1.2 billion pixels while the picture encoded is 16 by 8, so the size
    // reported can only come from the header.
    QByteArray huge = JpegClaimingSize(encoded("JPEG"), {40000, 30000});
    EXPECT_TRUE(load(huge, false).isEmpty());
    QBuffer buffer(&huge);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(TooLargePictureSize(buffer), QSize(40000, 30000));
    EXPECT_EQ(buffer.pos(), 0);
    QByteArray text("not a picture at all");
    QBuffer noPicture(&text);
    noPicture.open(QIODevice::ReadOnly);
    // No size is returned for bytes that are no picture either, so an empty result does not mean
    // that they can be decoded.
    EXPECT_FALSE(TooLargePictureSize(noPicture).has_value());
}
