// The web camera's crop frame: 3 : 4 portraits, clipping at the still
// picture's edges, and the JPEG of the cropped part.
#include "camera/PhotoCrop.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

TEST(PhotoCrop, DrawnFramesBecomePortraits)
{
    EXPECT_EQ(PortraitWidth(100), 75);
    EXPECT_EQ(PortraitWidth(101), 76); // 75.75 rounded
    EXPECT_EQ(PortraitWidth(0), 0);
}

TEST(PhotoCrop, FramesAreClippedAtThePictureEdges)
{
    struct Case { QRect frame; QRect clipped; };
    const Case cases[] = {
        {{10, 20, 75, 100}, {10, 20, 75, 100}},
        {{300, 200, 75, 100}, {300, 200, 20, 40}}, // past the right and bottom edges of 320 x 240
        {{320, 20, 75, 100}, {320, 20, 0, 100}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipCrop(c.frame, {320, 240}), c.clipped);
}

TEST(PhotoCrop, TheCropIsSavedAsAJpegThatDecodes)
{
    QImage still(320, 240, QImage::Format_RGB888);
    still.fill(Qt::darkGreen);
    const auto jpeg = CropToJpeg(still, {300, 200, 75, 100});
    ASSERT_TRUE(jpeg);
    QByteArray bytes = *jpeg;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(decoded.size(), QSize(20, 40));
    EXPECT_FALSE(CropToJpeg(still, {320, 20, 75, 100})); // nothing inside the picture
}
