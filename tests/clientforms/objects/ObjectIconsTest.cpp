/*
 * Checks the lookups from object kinds, keys, events and action names to image indexes, and the
 * image list those indexes point into. The lookups return plain numbers, with -1 for no picture,
 * and the list answers -1 with a null image, so the two fit together without a check between them.
 * The list tests then cover the shared list and the adding of pictures to a list of fixed size.
 */
#include "ImageList.h"
#include "ObjectIcons.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(ObjectIconsTest, DeviceKindsGiveTheirActionsImages)
{
    struct Case { int type, subType, image; };
    // An unknown subtype is treated by kind: kind 0 falls back to 90 (subtype 99), while kind 1
    // gives -1 (subtypes 9 and 0).
    const Case cases[] = {
        {0, 6, 125}, {0, 7, 138}, {0, 9, 121}, {0, 15, 121}, {0, 11, 147}, {0, 19, 144}, {0, 99, 90},
        {1, 1, 91}, {24, 2, 92}, {25, 8, 145}, {1, 9, -1}, {1, 0, -1},
        {2, 5, 28}, {5, 0, 40}, {8, 0, 129}, {9, 0, 36}, {23, 0, 36}, {26, 0, 48}, {-15, 0, 48},
        {27, 0, 30}, {-3, 0, 30}, {29, 0, 43}, {30, 0, 148}, {-26, 0, 47}, {-25, 0, 99},
        {-22, 0, 122}, {-21, 0, 31}, {-6, 0, 25}, {-5, 0, 63},
        // Controllers by connection type: the Ethernet and GSM ones look like any
        // controller; the first kind has no picture.
        {-4, 2, 89}, {-4, 3, 89}, {-4, 1, -1}, {-4, 7, 146}, {-4, 13, 143}, {-4, -2, 89}, {-4, 0, 89},
        {-2, 0, 134}, {-1, 0, 147}, {31, 0, -1}, {-7, 0, -1},
    };
    // The table runs in one test, so each failure prints its type and subtype to show which row it
    // was.
    for (const Case &c : cases)
        EXPECT_EQ(GetDeviceImageIndex(c.type, c.subType), c.image) << c.type << "/" << c.subType;
}

TEST(ObjectIconsTest, KeysAndEventsGiveTheirImages)
{
    EXPECT_EQ(GetKeyImageIndex(6, 4), 148) << "the use decides before the kind";
    EXPECT_EQ(GetKeyImageIndex(6, 5), 149);
    // With use 0 the kind decides: kind 6 gives 140 and kind 1 gives 47.
    EXPECT_EQ(GetKeyImageIndex(6, 0), 140);
    EXPECT_EQ(GetKeyImageIndex(1, 0), 47);
    EXPECT_EQ(GetDeviceImageIndexByEvent(1, 0), 25) << "an operator's event";
    EXPECT_EQ(GetDeviceImageIndexByEvent(16, 0), 89) << "the controller's own event";
    // The same event code gives two images: the second argument is 0 for the controller and
    // nonzero, here 3, for a panel.
    EXPECT_EQ(GetDeviceImageIndexByEvent(16, 3), 90) << "a panel's event outside the portable-reader shell";
    EXPECT_EQ(GetDeviceImageIndexByEvent(28, 0), 91);
}

TEST(ObjectIconsTest, ActionsCarryFixedImagesAndCaptions)
{
    EXPECT_EQ(ObjectActionImage("ActionPrBook"), 149);
    // An action without an image and an unknown name give the same -1, so the result does not tell
    // them apart.
    EXPECT_EQ(ObjectActionImage("ActionEmpty"), -1);
    EXPECT_EQ(ObjectActionImage("NoSuchAction"), -1);
    EXPECT_EQ(ObjectActionCaption("ActionPoints"), QString::fromUtf8("Контрольные точки"));
    EXPECT_EQ(ObjectActionCaption("ActionWorkTimeTabel"), QString::fromUtf8("Табель учета рабочего времени"));
}

class ImageListTest : public ::testing::Test
{
protected:
    // The pixels are a plain ARGB fill whatever the kind, so the kind is only a label that
    // ImageListAdd receives with them.
    static TPicture picture(QSize size, TPicture::Kind kind, QColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        return {image, kind};
    }
};

TEST_F(ImageListTest, SharedListHoldsEveryIndexAndDrawsItsPictures)
{
    const TImageList &list = ImageListApp();
    // Valid indexes run from 0 to 150. One without a picture keeps a transparent place, so the
    // indexes after it do not shift.
    EXPECT_EQ(list.count(), 151);
    EXPECT_EQ(list.size(), QSize(20, 20));
    QImage controller = list.image(89).toImage();
    EXPECT_GT(qAlpha(controller.pixel(10, 10)), 0) << "the controller has a picture";
    EXPECT_EQ(qAlpha(list.image(14).toImage().pixel(10, 10)), 0) << "an index without a picture stays empty";
    EXPECT_TRUE(list.image(-1).isNull());
    EXPECT_EQ(ImageListAppGray().count(), list.count());
}

TEST_F(ImageListTest, PicturesAreAddedAtTheListsSize)
{
    TImageList list(QSize(20, 20));
    // Each call returns the index of the new picture, here 0, 1 and 2; an empty picture returns -1
    // and leaves the count at 3.
    EXPECT_EQ(ImageListAdd(list, picture({20, 20}, TPicture::Kind::Bitmap, Qt::red)), 0);
    EXPECT_EQ(ImageListAdd(list, picture({64, 48}, TPicture::Kind::Jpeg, Qt::blue)), 1);
    // The fill is green with alpha 0, so any opaque pixel found later would mean the transparency
    // was lost.
    EXPECT_EQ(ImageListAdd(list, picture({32, 32}, TPicture::Kind::Icon, QColor(0, 255, 0, 0))), 2);
    EXPECT_EQ(ImageListAdd(list, TPicture{}), -1);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.image(1).size(), QSize(20, 20)) << "stretched to the list's size";
    EXPECT_EQ(list.image(1).toImage().pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(list.image(2).toImage().pixel(5, 5)), 0) << "an icon keeps its transparency";
    EXPECT_EQ(qAlpha(list.image(0).toImage().pixel(5, 5)), 255);
}

} // namespace
