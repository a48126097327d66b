/*
 * Checks the painting of photographs and icons into grid cells by drawing on a small image and
 * reading its pixels. SetUp stores one good and one damaged photograph, opens the cards and gives
 * the grid a photograph column and a name column. The colours of canvas, brush and photograph
 * differ where it matters, so a single pixel tells what was painted.
 */
#include "GridPictures.h"

#include "FTable.h"
#include "ImageList.h"
#include "ObjectsFixture.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QPainter>

namespace {

QByteArray redJpeg()
{
    return SolidJpeg({40, 40}, Qt::red);
}

// Owners 5 (a red photograph) and 6 (a photograph whose JPEG data is cut
// short and garbled), shown in a grid of their photographs.
class GridPicturesTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        // The first 60 bytes keep the start of a real JPEG, so the data looks like a picture until
        // decoding fails on the filler.
        QByteArray corrupt = redJpeg().left(60);
        corrupt.append(QByteArray(40, '\x5a'));
        FBTransaction write(&db.db());
        write.start();
        for (const auto &[id, photo] : {std::pair{5, redJpeg()}, std::pair{6, corrupt}}) {
            FBStatement insert(&db.db(), &write);
            insert.setSQL("insert into CARDS (ID, NAME1, PHOTO, DPHOTO) values (?, 'x', ?, '2024-01-01')");
            insert.setParam(0, id);
            insert.setParam(1, photo);
            insert.execute();
        }
        // Committed before the cards are opened, so that the dataset can see both rows.
        write.commit();
        cards = tables->TableCards;
        cards->open();
        grid.setDataSource(cards);
        photoColumn = grid.addColumn("PHOTO");
        grid.addColumn("NAME1");
        canvas.fill(Qt::white);
    }

    bool showPhoto(int id)
    {
        QPainter painter(&canvas);
        // Dark grey is neither the canvas's white nor the photograph's red: white means nothing
        // was painted, grey that the cell was only filled.
        painter.setBrush(Qt::darkGray);
        return ShowPhoto(&grid, painter, cell, photoColumn, cards->fieldByName("PHOTO"), id,
                         QDateTime(QDate(2024, 1, 1), QTime()), false, true);
    }

    TFTable *cards = nullptr;
    TDBGridEh grid;
    TColumnEh *photoColumn = nullptr;
    QImage canvas{100, 100, QImage::Format_RGB32};
    const QRect cell{10, 10, 40, 30};
};

TEST_F(GridPicturesTest, PhotographFillsItsCell)
{
    EXPECT_TRUE(showPhoto(5));
    const QColor middle = canvas.pixelColor(cell.center());
    // JPEG is lossy, so the colour is checked by range and not for equality.
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white)) << "nothing outside the cell";
}

TEST_F(GridPicturesTest, CorruptJpegLeavesAnEmptyFilledCell)
{
    EXPECT_FALSE(showPhoto(6));
    EXPECT_EQ(canvas.pixelColor(cell.center()), QColor(Qt::darkGray));
    EXPECT_FALSE(showPhoto(6)) << "the second time from the cache, still nothing";
}

TEST_F(GridPicturesTest, OnlyTheColumnOfTheFieldIsPainted)
{
    QPainter painter(&canvas);
    EXPECT_FALSE(ShowPhoto(&grid, painter, cell, grid.columnByField("NAME1"), cards->fieldByName("PHOTO"), 5,
                           QDateTime(), false, true));
    ShowIcon(&grid, painter, cell, grid.columnByField("NAME1"), cards->fieldByName("PHOTO"), 89);
    // An image takes one active painter at a time, so this one ends before the next begins.
    painter.end();
    EXPECT_EQ(canvas.pixelColor(cell.center()), QColor(Qt::white));
    QPainter again(&canvas);
    // A white fill cannot be told from the canvas, so a changed pixel must come from the icon; the
    // one read at (20, 20) lies 10 pixels inside the cell.
    again.setBrush(Qt::white);
    ShowIcon(&grid, again, cell, photoColumn, cards->fieldByName("PHOTO"), 89);
    again.end();
    EXPECT_NE(canvas.pixelColor(cell.topLeft() + QPoint(10, 10)), QColor(Qt::white)) << "the icon at the top left";
}

} // namespace
