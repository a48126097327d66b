/*
 * Checks where a plan view puts its objects, how it paints them and how it recovers from a damaged
 * picture cache. Tests write plan objects straight into the database, then call show, which opens
 * the tables and builds a view on plan 1, and compare the widgets' geometry or grabbed pixels with
 * values worked out from millimetres and zoom.
 */
#include "TPlanView.h"

#include "CommonConvert.h"
#include "DataRec.h"
#include "ObjectsFixture.h"
#include "PlanFixture.h"
#include "TFormImages.h"
#include "TMImage.h"

#include <QDir>
#include <QFile>

using namespace PlanFixture;

namespace {

// Plan 1: a grey background of 200 × 100 pixels; look 1 a green reader
// bitmap of 20 × 10, look 2 an icon.
class TPlanViewTest : public ObjectsFixture
{
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        addPlan(db, 1, "Этаж", picture({200, 100}, Qt::lightGray, "PNG"));
        addLook(db, 1, "Считыватель", 1);
        addPicture(db, 1, 1, 1, picture({20, 10}, Qt::green, "BMP"));
        addLook(db, 2, "Кнопка", 9);
        addPicture(db, 2, 1, 2, picture({16, 16}, Qt::cyan, "ICO"));
    }

    // Objects must be in the database before the call, since the tables are opened here. Each call
    // replaces the view, so references to the earlier view and pointers to its objects are no
    // longer valid.
    TPlanView &show(int zoom = 100)
    {
        for (TFTable *table : {tables->TablePlans, tables->TablePlanObjects, tables->TableFObjects})
            table->open();
        view = std::make_unique<TPlanView>(*tables, images);
        view->resize(300, 200);
        view->SetZoom(zoom);
        view->ShowPlan(1);
        return *view;
    }

    static QByteArray transparentRecord() { return TDataRec::pictureLook(true).toBytes(); }

    // Constructed before SetUp adds the looks, which works because the store reads its pictures on
    // first use.
    TFormImages images{dm.Database};
    // Declared after the image store it is given, so it is destroyed first.
    std::unique_ptr<TPlanView> view;
};

} // namespace

TEST_F(TPlanViewTest, ObjectsStandAtTheirMillimetresByTheZoomRule)
{
    addObject(db, {1, 1, 0, 1, 1, 10, 5, {}, {}, {}});  // the picture's own size
    addObject(db, {1, 2, 0, 1, 1, 30, 20, 20.0, 10.0, {}});
    for (const int zoom : {100, 50, 150}) {
        TPlanView &plan = show(zoom);
        const TMImage *own = plan.FindObject(1);
        const TMImage *sized = plan.FindObject(2);
        ASSERT_TRUE(own && sized);
        // Millimetres become whole pixels first and are zoomed afterwards, with truncation at both
        // steps; the other order could differ by a pixel. The picture's own size is in pixels
        // already and is only zoomed: 20 × 10 becomes 30 × 15 at 150 %.
        EXPECT_EQ(own->geometry(), QRect(mmToPixel(10) * zoom / 100, mmToPixel(5) * zoom / 100, 20 * zoom / 100,
                                         10 * zoom / 100))
            << zoom;
        EXPECT_EQ(sized->geometry(), QRect(mmToPixel(30) * zoom / 100, mmToPixel(20) * zoom / 100,
                                           mmToPixel(20) * zoom / 100, mmToPixel(10) * zoom / 100))
            << zoom;
        EXPECT_EQ(plan.ImagePlan->geometry(), QRect(0, 0, 200 * zoom / 100, 100 * zoom / 100));
    }
    // Zooming an open plan puts everything where opening it at that zoom does.
    TPlanView &plan = show(100);
    plan.SetZoom(75);
    EXPECT_EQ(plan.FindObject(2)->geometry(),
              QRect(mmToPixel(30) * 75 / 100, mmToPixel(20) * 75 / 100, mmToPixel(20) * 75 / 100, mmToPixel(10) * 75 / 100));
}

TEST_F(TPlanViewTest, IconKeepsItsSizeAndUnplacedObjectsStayUnplaced)
{
    // The position doubles at 200 %, while the 40 mm size is converted to pixels and left at that.
    addObject(db, {1, 1, 0, 9, 2, 10, 10, 40.0, 40.0, {}});
    // Written without addObject, which always sets X and Y; here position and size stay null.
    insert(db, "INSERT INTO POBJECTS (PPLAN, ID, OBJECTTYPE, POBJECTTYPE) VALUES (1, 2, 1, 1)", {});
    TPlanView &plan = show(200);
    const TMImage *icon = plan.FindObject(1);
    EXPECT_EQ(icon->geometry(), QRect(mmToPixel(10) * 2, mmToPixel(10) * 2, mmToPixel(40), mmToPixel(40)))
        << "an icon's size is not zoomed";
    const TMImage *unplaced = plan.FindObject(2);
    ASSERT_TRUE(unplaced);
    EXPECT_FALSE(unplaced->isPlaced);
    EXPECT_EQ(QSize(unplaced->W, unplaced->H), QSize(20, 10)) << "its size comes from its picture all the same";
}

// A transparent object lets the plan show through its picture's surround;
// an old 188-byte look record keeps its transparency at offset 184.
TEST_F(TPlanViewTest, LookRecordDecidesTransparency)
{
    QByteArray old(188, '\0');
    old[0] = 0; // an empty caption: the earlier record form
    old[184] = 1;
    addObject(db, {1, 1, 0, 1, 1, 10, 10, 10.0, 10.0, transparentRecord()});
    addObject(db, {1, 2, 0, 1, 1, 40, 10, 10.0, 10.0, TDataRec::pictureLook(false).toBytes()});
    addObject(db, {1, 3, 0, 1, 1, 25, 10, 10.0, 10.0, old});
    TPlanView &plan = show();
    EXPECT_TRUE(plan.FindObject(1)->isTransparent());
    EXPECT_FALSE(plan.FindObject(2)->isTransparent());
    EXPECT_TRUE(plan.FindObject(3)->isTransparent());

    const QImage shot = plan.ScrollBoxPlan->grab().toImage();
    // Three pixels inside the bottom right corner the reader's picture is green, well away from
    // its black mark, so grey there can only come from the plan behind.
    const QPoint seeThrough = plan.FindObject(1)->geometry().bottomRight() - QPoint(3, 3);
    const QPoint filled = plan.FindObject(2)->geometry().bottomRight() - QPoint(3, 3);
    EXPECT_EQ(shot.pixelColor(seeThrough), QColor(Qt::lightGray)) << "the background shows through";
    EXPECT_EQ(shot.pixelColor(filled), QColor(Qt::green));
}

// A cache file of the plan's picture that carries the picture's stamp but not
// the picture (emptied, or cut short) is made again from the database: the
// plan keeps its background and the file is whole afterwards.
TEST_F(TPlanViewTest, ADamagedCacheFileOfThePlanIsReadAgainFromTheDatabase)
{
    // Made with the same arguments as in SetUp, so the repaired file can be compared byte for
    // byte.
    const QByteArray stored = picture({200, 100}, Qt::lightGray, "PNG");
    const std::vector<std::pair<const char *, qsizetype>> damages{{"emptied", 0}, {"cut short", stored.size() / 2}};
    for (const auto &[damage, keptBytes] : damages) {
        // The first view is there only to fill the cache folder with the file to be damaged.
        show();
        const QFileInfoList files = QDir(CacheFolder).entryInfoList({QStringLiteral("*.png")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << damage;
        const QString path = files.front().absoluteFilePath();
        const QDateTime stamp = files.front().lastModified();
        {
            // The inner block closes the file before the next view reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.resize(keptBytes);
            // Resizing changes the modification time. With the old stamp put back the file looks
            // current, and only its contents can give the damage away.
            ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        TPlanView &plan = show();
        EXPECT_EQ(plan.ImagePlan->picture().size(), QSize(200, 100)) << damage;
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly)) << damage;
        EXPECT_EQ(again.readAll(), stored) << damage << ": the file is whole again";
    }
}
