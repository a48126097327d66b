#include "TFormImages.h"

#include "CommonConvert.h"
#include "ObjectsFixture.h"
#include "PlanFixture.h"
#include "TMImage.h"

using namespace PlanFixture;

namespace {

class TFormImagesTest : public ObjectsFixture
{
protected:
    // Which picture an image shows now: its colour at the middle.
    static QColor middleOf(const TMImage &image) { return image.picture().pixelColor(image.picture().rect().center()); }

    TFormImages store{dm.Database};
    TMImage image{nullptr};
};

} // namespace

// Pictures at indices 1 and 4 only: the list holds five, 0, 2 and 3 empty.
TEST_F(TFormImagesTest, BitmapListFillsTheIndicesBelowAPicture)
{
    addLook(db, 1, "Считыватель", 1);
    addPicture(db, 1, 1, 1, picture({20, 10}, Qt::green, "BMP"));
    addPicture(db, 1, 4, 2, picture({20, 10}, Qt::red, "JPEG"));
    EXPECT_TRUE(store.DrawImage(&image, 1, 1)) << "the store fills itself on first use";
    EXPECT_EQ(middleOf(image), QColor(Qt::green));
    EXPECT_EQ(image.picture().size(), QSize(20, 10));
    EXPECT_TRUE(store.DrawImage(&image, 1, 4));
    EXPECT_GT(middleOf(image).red(), 200) << "the JPEG became a bitmap of the list";
    EXPECT_TRUE(store.DrawImage(&image, 1, 2)) << "an empty entry still draws";
    EXPECT_EQ(middleOf(image), QColor(Qt::white));
    EXPECT_TRUE(store.DrawImage(&image, 1, 0));
    EXPECT_FALSE(store.DrawImage(&image, 1, 5));
    EXPECT_FALSE(store.DrawImage(&image, 2, 1)) << "an unknown look";
    EXPECT_EQ(middleOf(image), QColor(Qt::white)) << "a failed draw leaves the picture as it was";
}

// The list takes its size from its first picture: a larger one is cut, a
// smaller one extended, never stretched.
TEST_F(TFormImagesTest, BitmapsTakeTheListsSizeWithoutStretching)
{
    addLook(db, 1, "Выход", 8);
    addPicture(db, 1, 1, 1, picture({40, 40}, Qt::blue, "BMP"));
    addPicture(db, 1, 2, 2, picture({80, 80}, Qt::yellow, "BMP"));
    store.LoadImages();
    ASSERT_TRUE(store.DrawImage(&image, 1, 2));
    EXPECT_EQ(image.picture().size(), QSize(40, 40));
    EXPECT_EQ(image.picture().pixelColor(5, 5), QColor(Qt::black)) << "the top-left corner of the picture, unscaled";
    EXPECT_EQ(image.picture().pixelColor(30, 30), QColor(Qt::yellow));
}

TEST_F(TFormImagesTest, IconIsShownButNeverCountsAsDrawn)
{
    addLook(db, 3, "Кнопка", 9);
    addPicture(db, 3, 1, 1, picture({16, 16}, Qt::cyan, "ICO"));
    EXPECT_FALSE(store.DrawImage(&image, 3, 1));
    EXPECT_TRUE(image.isIcon());
    EXPECT_EQ(image.picture().size(), QSize(16, 16));
}

// Pictures of other formats are entries of their own; a second one filed
// under an index already taken gets the next index.
TEST_F(TFormImagesTest, PngPicturesOfOneIndexGetSuccessiveIndices)
{
    addLook(db, 4, "Зона", 3);
    addPicture(db, 4, 1, 1, picture({30, 20}, Qt::magenta, "PNG"));
    addPicture(db, 4, 1, 2, picture({30, 20}, Qt::darkGreen, "PNG"));
    EXPECT_TRUE(store.DrawImage(&image, 4, 1));
    EXPECT_EQ(middleOf(image), QColor(Qt::magenta));
    EXPECT_TRUE(store.DrawImage(&image, 4, 2));
    EXPECT_EQ(middleOf(image), QColor(Qt::darkGreen));
    EXPECT_FALSE(store.DrawImage(&image, 4, 3));
}

// Photo frames and card layouts have empty pictures of their own size;
// query looks hold text and never enter the store; unreadable rows are skipped.
TEST_F(TFormImagesTest, FramesLayoutsAndQueriesByKind)
{
    db.run({"INSERT INTO MAKETS (ID, NAME, W, H) VALUES (7, 'Пропуск', 86, 54)"});
    addLook(db, 5, "Фото", 5);
    addLook(db, 26, "Макет", 26);
    addLook(db, 29, "Запрос", 29);
    addLook(db, 30, "Испорчен", 1);
    addPicture(db, 5, 3, 1, picture({10, 10}, Qt::red, "BMP"));
    addPicture(db, 26, 7, 2, QByteArray());
    addPicture(db, 29, 60, 3, "SELECT * FROM CARDS");
    addPicture(db, 30, 1, 4, QByteArray("not a picture"));
    store.LoadImages();
    EXPECT_TRUE(store.DrawImage(&image, 5, 1));
    EXPECT_EQ(image.picture().size(), TFormImages::PhotoFrameSize) << "the frame, whatever the row holds";
    EXPECT_TRUE(store.DrawImage(&image, 26, 1));
    EXPECT_EQ(image.picture().size(), QSize(mmToPixel(86), mmToPixel(54)));
    EXPECT_FALSE(store.DrawImage(&image, 29, 60));
    EXPECT_FALSE(store.DrawImage(&image, 29, 1));
    EXPECT_FALSE(store.DrawImage(&image, 30, 1));
}

// A look changed in the database shows its new picture after the rebuild.
TEST_F(TFormImagesTest, RebuildReadsChangedPictures)
{
    addLook(db, 1, "Считыватель", 1);
    addPicture(db, 1, 1, 1, picture({20, 20}, Qt::green, "BMP"));
    store.LoadImages();
    insert(db, "UPDATE OIMAGES SET IMAGE = ?, DIMAGE = '2026-02-01' WHERE ID = 1", {picture({20, 20}, Qt::blue, "BMP")});
    store.DrawImage(&image, 1, 1);
    EXPECT_EQ(middleOf(image), QColor(Qt::green)) << "kept until rebuilt";
    store.LoadImages();
    store.DrawImage(&image, 1, 1);
    EXPECT_EQ(middleOf(image), QColor(Qt::blue));
}
