// The plans page of the configurator on a real database, offscreen.
#include "ConfigWindowFixture.h"

#include "CommonConvert.h"
#include "DMTables.h"
#include "DataRec.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormSelectObject.h"
#include "FormSettings.h"
#include "PlanFixture.h"
#include "PlanPage.h"
#include "TFormImages.h"
#include "TestPictures.h"
#include "TMImage.h"
#include "TPlanView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFrame>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace PlanFixture;

namespace {

// Plan 1 over a grey background of 400 × 300 pixels with a reader (look 1, a
// 40 × 20 bitmap, so it keeps the aspect 2 : 1) of 20 × 10 mm at (10, 10) mm
// and an access zone (look 2, kind 3, resized freely) of 20 × 10 mm at
// (40, 30) mm.
class PlanPageFixture : public ConfigWindowFixture
{
public:
    // With canEdit false the operator lacks RIGHT_PLANS_EDIT and the page is read-only; moreRights
    // adds rights a single test needs, such as RIGHT_AZONES for the zone picker. The rows are
    // written before start(), so the page finds them when ActionPlans opens it.
    explicit PlanPageFixture(bool canEdit = true, const QStringList &moreRights = {})
    {
        db.run({"INSERT INTO SYSTEMS (ID, NAME, PAR3) VALUES (1, 'Объект', 0)",
                "INSERT INTO AZONES (ID, NAME) VALUES (1, 'Офис')", "INSERT INTO AZONES (ID, NAME) VALUES (2, 'Склад')"});
        addPlan(db, 1, "Этаж 1", picture({400, 300}, Qt::lightGray, "PNG"));
        addLook(db, 1, "Считыватель", 1);
        // Each picture index has its own green: 100, 140, 180 and 220 for 0 to 3. A pixel read
        // from the drawn reader therefore tells which index was used; index 1 gives 100 + 40 =
        // 140.
        for (int index = 0; index <= 3; ++index)
            addPicture(db, 1, index, index + 1, picture({40, 20}, QColor(0, 100 + 40 * index, 0), "BMP"));
        addLook(db, 2, "Зона", 3);
        addPicture(db, 2, 1, 10, picture({40, 20}, Qt::blue, "BMP"));
        // The first two numbers are the plan and the object id, and the last four place the object
        // in millimetres as x, y, width and height. With ids 1 and 2 taken here, objects added by
        // the tests come out as 3 and 4.
        addObject(db, {1, 1, 0, 1, 1, 10, 10, 20.0, 10.0, TDataRec::pictureLook(false).toBytes()});
        addObject(db, {1, 2, 1, 3, 2, 40, 30, 20.0, 10.0, {}});
        QStringList rights{"RIGHT_PLANS", "RIGHT_PLANS_VIEW"};
        if (canEdit)
            rights << "RIGHT_PLANS_EDIT";
        rights << moreRights;
        start(addOperator(QStringLiteral("Планировщик"), rights));
        // Every question is answered with Yes without a modal box, so deleting and clearing run
        // straight through. The texts are kept for tests that check what was asked.
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Yes;
        });
        form->resize(1100, 700);
        form->show();
        form->ActionPlans->trigger();
        // Pending show and layout events are delivered here, because the tests read widget
        // geometry right after construction.
        QApplication::processEvents();
    }
    // The hook captures this fixture, so it is taken away before the messages list it writes to is
    // destroyed.
    ~PlanPageFixture() { SetMessageDialogHook({}); }

    TPlanPage &page() { return *form->PagePlans; }
    // Gives null for an id that is not on the plan, which the delete test relies on. frame()
    // dereferences the result unchecked, so it needs an id that exists.
    TMImage *object(int id) { return page().PlanView->FindObject(id); }
    QWidget *frame(int id) { return object(id)->Shape; }

    // A press, moves and a release as the mouse gives them, in the widget's
    // coordinates (each move relative to where the widget is then).
    static void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports the held buttons apart from the button that caused the event: a move has no
        // causing button but a held one, and after a release none is held.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                          modifiers);
        // sendEvent hands the event straight to the widget, with no search for what lies under the
        // pointer and no check that the widget is visible.
        QApplication::sendEvent(widget, &event);
    }
    static void drag(QWidget *widget, QPoint from, QPoint by)
    {
        mouse(widget, QEvent::MouseButtonPress, from);
        mouse(widget, QEvent::MouseMove, from + by);
        // By now a dragged frame has moved with the mouse, so the same local point lies further on
        // the screen. The release must not move the object again, or it would end up displaced by
        // twice the distance.
        mouse(widget, QEvent::MouseButtonRelease, from + by);
    }
    // Press and release fall on one point with no move between them, so this counts as a click and
    // cannot start a drag.
    void select(int id) { mouse(frame(id), QEvent::MouseButtonPress, {2, 2}), mouse(frame(id), QEvent::MouseButtonRelease, {2, 2}); }

    // The stored place and size in millimetres of a plan object.
    QRectF stored(int id)
    {
        // The four columns come back as one text such as 10;10;20;10. This reads the database and
        // not the page, so the drag and grip tests call DropSelection before comparing.
        const QStringList row = db.rows(QStringLiteral("SELECT X || ';' || Y || ';' || W || ';' || H FROM POBJECTS "
                                                       "WHERE PPLAN = 1 AND ID = %1").arg(id));
        // A missing row gives an empty rectangle, so the comparison with a real place fails
        // instead of the split text being indexed out of range.
        if (row.isEmpty())
            return {};
        const QStringList v = row.first().split(';');
        return QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
    }
    static QRectF mmOf(const QRect &screen, int zoom = 100)
    {
        // Screen pixels are first brought back to 100 % in whole numbers and then turned into
        // millimetres: at zoom 150 a pixel 10 becomes 10 × 100 / 150 = 6. The multiplication comes
        // first, since 10 / 150 would already be 0.
        return QRectF(PixelTomm(screen.x() * 100 / zoom), PixelTomm(screen.y() * 100 / zoom),
                      PixelTomm(screen.width() * 100 / zoom), PixelTomm(screen.height() * 100 / zoom));
    }
    static void expectNear(const QRectF &a, const QRectF &b)
    {
        // Both sides come from floating point arithmetic, and the stored side also passes through
        // text, so exact equality would be too strict.
        EXPECT_NEAR(a.x(), b.x(), 1e-6);
        EXPECT_NEAR(a.y(), b.y(), 1e-6);
        EXPECT_NEAR(a.width(), b.width(), 1e-6);
        EXPECT_NEAR(a.height(), b.height(), 1e-6);
    }

    QStringList messages;
};

} // namespace

// The configurator's page and the monitor's plan view draw one plan alike.
TEST(ConfigPlanPage, DrawsThePlanAsTheMonitorDoes)
{
    // Without the edit right no frames or grips are drawn, so the configurator's picture can be
    // compared with the monitor's pixel by pixel.
    PlanPageFixture f(false);
    TPlanPage &page = f.page();
    for (const int zoom : {100, 150}) {
        page.ComboBoxScale->setCurrentText(QString::number(zoom));
        page.ComboBoxScaleClick();
        const QImage configurator = page.PlanView->ScrollBoxPlan->grab().toImage();

        // The monitor's view is built on the same database and tables as the page. Being local to
        // the loop, it is gone before the fixture that owns them, and each zoom gets a fresh one.
        TFormImages monitorImages(f.dm->Database);
        TPlanView monitor(f.form->Tables(), monitorImages);
        monitor.resize(page.PlanView->size());
        monitor.SetZoom(zoom);
        monitor.ShowPlan(1);
        // The plan itself: both canvases are at least as large as their views.
        const QRect plan(QPoint(0, 0), page.PlanView->ImagePlan->size());
        const QImage shown = monitor.ScrollBoxPlan->grab().toImage();
        // The same rectangle is cut from both pictures below, so the comparison means something
        // only if the backgrounds stand at the same place and size.
        ASSERT_EQ(monitor.ImagePlan->geometry(), page.PlanView->ImagePlan->geometry());
        EXPECT_TRUE(shown.copy(plan) == configurator.copy(plan)) << "the same pixels at " << zoom << " %";
        // Two blank views would be equal as well. This pixel shows that the reader was really
        // drawn, and with the picture of index 1.
        EXPECT_EQ(shown.pixelColor(f.object(1)->geometry().center()), QColor(0, 140, 0)) << "picture 1 of the reader";
    }
}

// Without the right to edit plans: no frames, no grips, nothing moves; the
// tree still selects.
TEST(ConfigPlanPage, WithoutTheEditRightThereAreNoFrames)
{
    PlanPageFixture f(false);
    TPlanPage &page = f.page();
    for (TObjectShape *shape : page.PlanView->ScrollBoxPlan->findChildren<TObjectShape *>())
        EXPECT_FALSE(shape->isVisible());
    EXPECT_FALSE(page.ActionObject->isEnabled());
    EXPECT_FALSE(page.ActionPlanLoad->isEnabled());
    QTreeWidgetItem *reader = page.TreeViewPlans->topLevelItem(0)->child(0);
    page.TreeViewPlans->setFocus();
    page.TreeViewPlans->setCurrentItem(reader);
    EXPECT_EQ(page.TreeViewPlans->currentItem(), reader);
    // The tree has a current item, yet the first grip is null: selecting in the tree does not
    // bring up grips without the right to edit.
    EXPECT_FALSE(page.curShapes[0]) << "no grips";
    const QRect before = f.object(1)->geometry();
    for (QAction *move : page.MoveActions)
        move->trigger();
    // A real mouse could not reach a hidden frame, but the events sent here do, so this also tests
    // that the frame's own handling refuses the drag.
    f.drag(f.frame(1), {5, 5}, {30, 30});
    EXPECT_EQ(f.object(1)->geometry(), before);
    f.expectNear(f.stored(1), {10, 10, 20, 10});
}

TEST(ConfigPlanPage, DraggingMovesTheObjectPastTheThreshold)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    const QRect start = f.object(1)->geometry();
    // The threshold is asked from Qt because it is a setting. With the usual 10 pixels the first
    // drag goes 10 to the right and the second 20 to the right and 7 down.
    const int threshold = QApplication::startDragDistance();
    f.drag(f.frame(1), {5, 5}, {threshold, 0});
    EXPECT_EQ(f.object(1)->geometry(), start) << "a move within the drag threshold is a click";
    f.drag(f.frame(1), {5, 5}, {threshold + 10, 7});
    // Once past the threshold the object moves by the whole distance from the press, not just by
    // the part beyond the threshold.
    const QRect moved = start.translated(threshold + 10, 7);
    EXPECT_EQ(f.object(1)->geometry(), moved);
    EXPECT_EQ(f.frame(1)->geometry(), moved);
    // Grip 1 belongs to the top left corner and starts two pixels left of and above it.
    EXPECT_EQ(page.curShapes[0]->geometry().topLeft(), moved.topLeft() - QPoint(2, 2)) << "the grips follow";
    // The selection is dropped so that the new place reaches the table before it is read back.
    page.DropSelection();
    f.expectNear(f.stored(1), f.mmOf(moved));
}

// Each grip moves and resizes as its row of the grip table says; corner
// grips keep the frame's proportion with k = dx × height / width rounded half
// to even (here 3 × 38 / 76 = 1.5, so 2).
TEST(ConfigPlanPage, GripsMoveAndResizeByTheirTable)
{
    struct Case
    {
        int grip;
        // QMargins merely carries four signed edge moves here. A positive left or top shrinks the
        // frame, a positive right or bottom enlarges it.
        QMargins change; // left, top, right, bottom edges moved
    };
    // The two distances differ so that a grip using the wrong axis is noticed. On corner grips dy
    // has no effect, as the vertical move k is worked out from dx. Grip 1 on a 76 × 38 frame moves
    // left by 3 and top by 2, leaving 73 × 36; grip 2 raises the top by 2 and widens by 3, giving
    // 79 × 40.
    const int dx = 3, dy = 5, k = 2;
    for (const Case &c : {Case{1, {dx, k, 0, 0}}, Case{2, {0, -k, dx, 0}}, Case{3, {0, 0, dx, k}},
                          Case{4, {dx, 0, 0, -k}}, Case{5, {0, dy, 0, 0}}, Case{6, {0, 0, dx, 0}},
                          Case{7, {0, 0, 0, dy}}, Case{8, {dx, 0, 0, 0}}}) {
        // A new fixture for each grip makes every case start from the size k was calculated for.
        PlanPageFixture f;
        TPlanPage &page = f.page();
        // The zone is used because it resizes freely; the reader would force the proportion of its
        // bitmap on the edge grips too.
        f.select(2);
        const QRect start = f.frame(2)->geometry();
        ASSERT_EQ(start.size(), QSize(mmToPixel(20), mmToPixel(10)));
        // Grips are numbered from 1 in the table and stored from 0.
        QFrame *grip = page.curShapes[size_t(c.grip - 1)];
        ASSERT_TRUE(grip) << c.grip;
        // A few pixels are enough to resize, whereas moving a whole object first has to pass the
        // drag threshold.
        f.drag(grip, {1, 1}, {dx, dy});
        const QRect expected(start.left() + c.change.left(), start.top() + c.change.top(),
                             start.width() - c.change.left() + c.change.right(),
                             start.height() - c.change.top() + c.change.bottom());
        EXPECT_EQ(f.object(2)->geometry(), expected) << "grip " << c.grip;
        page.DropSelection();
        f.expectNear(f.stored(2), f.mmOf(expected));
    }
}

// The same grip on a bitmap object lets the height follow the picture's
// aspect; shrinking below one pixel leaves the drag width.
TEST(ConfigPlanPage, BitmapObjectsKeepTheirAspectAndNeverVanish)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    f.select(1);
    const QRect start = f.frame(1)->geometry();
    // Index 5 is grip 6, the right edge. A width of 76 grows to 96, and the height becomes 96 × 20
    // / 40 = 48 although the mouse did not move vertically.
    f.drag(page.curShapes[5], {1, 1}, {20, 0});
    EXPECT_EQ(f.object(1)->size(), QSize(start.width() + 20, (start.width() + 20) * 20 / 40));
    // Selecting another object hands the grips over to it, so index 5 now resizes the zone.
    f.select(2);
    const int width = f.frame(2)->width();
    // The drag asks for a width of 76 - 81 = -5 pixels. The result is the drag threshold and not
    // one pixel, so the object stays large enough to grab.
    f.drag(page.curShapes[5], {1, 1}, {-width - 5, 0});
    EXPECT_EQ(f.object(2)->width(), QApplication::startDragDistance());
}

TEST(ConfigPlanPage, KeysMoveAndResizeByOnePixel)
{
    struct Case
    {
        int tag;
        const char *shortcut;
        // QRect serves as four signed differences, not as a place on the plan.
        QRect change; // dX, dY, dW, dH
    };
    PlanPageFixture f;
    TPlanPage &page = f.page();
    f.select(2);
    // The steps build on one another on the same object, so the expected rectangle is taken from
    // the geometry just before each step. Each pair of opposite steps cancels out.
    for (const Case &c : {Case{1, "Left", {-1, 0, 0, 0}}, Case{2, "Right", {1, 0, 0, 0}}, Case{3, "Up", {0, -1, 0, 0}},
                          Case{4, "Down", {0, 1, 0, 0}}, Case{5, "Ctrl+Left", {0, 0, -1, 0}},
                          Case{6, "Ctrl+Right", {0, 0, 1, 0}}, Case{7, "Ctrl+Up", {0, 0, 0, -1}},
                          Case{8, "Ctrl+Down", {0, 0, 0, 1}}}) {
        QAction *action = page.MoveActions[size_t(c.tag - 1)];
        // The key is checked by comparing the shortcut and the effect by triggering the action, so
        // the test does not depend on which widget has the focus.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
        const QRect before = f.object(2)->geometry();
        action->trigger();
        EXPECT_EQ(f.object(2)->geometry(),
                  QRect(before.x() + c.change.x(), before.y() + c.change.y(), before.width() + c.change.width(),
                        before.height() + c.change.height()))
            << c.shortcut;
    }
    // On the reader the height follows the width.
    f.select(1);
    const int width = f.object(1)->width();
    // Index 5 is Ctrl+Right. From a width of 76 the new one is 77, and 77 × 20 / 40 = 38.5 is cut
    // to a height of 38.
    page.MoveActions[5]->trigger();
    EXPECT_EQ(f.object(1)->height(), (width + 1) * 20 / 40);
}

TEST(ConfigPlanPage, ZoomTextsWithinTenToFiveHundred)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    // Setting the text does not apply it; ComboBoxScaleClick reads the box. The number is accepted
    // with or without the percent sign, and the box shows it with the sign afterwards.
    page.ComboBoxScale->setCurrentText("250");
    page.ComboBoxScaleClick();
    EXPECT_EQ(page.Zoom(), 250);
    EXPECT_EQ(page.ComboBoxScale->currentText(), "250%");
    // Sizes are scaled from the pixels at 100 % and cut to whole numbers: 20 mm are 76 pixels and
    // become 76 × 250 / 100 = 190.
    EXPECT_EQ(f.object(2)->geometry(), QRect(mmToPixel(40) * 250 / 100, mmToPixel(30) * 250 / 100,
                                             mmToPixel(20) * 250 / 100, mmToPixel(10) * 250 / 100));
    page.ComboBoxScale->setCurrentText("600%");
    page.ComboBoxScaleClick();
    EXPECT_EQ(page.Zoom(), 250);
    EXPECT_EQ(page.ComboBoxScale->currentText(), "250%") << "the previous zoom is shown again";

    // Ctrl and the wheel step by ten; towards the user at 10 % asks for 0 %.
    page.ComboBoxScale->setCurrentText("10%");
    page.ComboBoxScaleClick();
    QWidget *canvas = page.PlanView->ScrollBoxPlan;
    // Only the angle is filled in, and the pixel distance stays empty as with an ordinary mouse
    // wheel. One notch is 120, positive when turned away from the user.
    const auto wheel = [canvas](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event({10, 10}, canvas->mapToGlobal(QPoint(10, 10)), {}, {0, delta}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    // The step would lead to 10 - 10 = 0, below the lowest zoom, so it is refused just like a
    // typed value out of range.
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(page.Zoom(), 10);
    EXPECT_EQ(page.ComboBoxScale->currentText(), "10%");
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(page.Zoom(), 20);
    wheel(120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page.Zoom(), 20) << "any other modifier swallows the wheel";
}

// A click in add mode: with a selected object of the same kind the new one
// takes its size and transparency; without a selection its picture's own
// size at the zoom.
TEST(ConfigPlanPage, ClickInAddModeMakesAnObject)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    QWidget *canvas = page.PlanView->ScrollBoxPlan;
    f.select(1);
    // The model is made transparent so that the copy can be told from an object with the default
    // look.
    page.ActionTransparent->trigger();
    ASSERT_TRUE(f.object(1)->isTransparent());
    // Adding waits until the change is posted.
    page.ActionObject->trigger();
    EXPECT_FALSE(page.ActionObject->isChecked());
    // The change of transparency is still unposted, and adding is refused for that long; after
    // this the same action switches the add mode on.
    PostTable(f.form->Tables().TablePlanObjects);
    const QSize model = f.object(1)->size();
    page.DBLookupComboBoxAddObject->setCurrentIndex(page.DBLookupComboBoxAddObject->findData(1));
    page.ActionObject->trigger();
    ASSERT_TRUE(page.ActionObject->isChecked());
    // The point does not change between press and release, so no frame is drawn and the size has
    // to come from the selected object.
    f.mouse(canvas, QEvent::MouseButtonPress, {300, 200});
    f.mouse(canvas, QEvent::MouseButtonRelease, {300, 200});
    EXPECT_FALSE(page.ActionObject->isChecked());
    TMImage *copy = f.object(3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->geometry(), QRect(QPoint(300, 200), model));
    EXPECT_TRUE(copy->isTransparent());
    // Nothing is posted between the click and this check, so adding an object has to store its row
    // by itself.
    f.expectNear(f.stored(3), f.mmOf(copy->geometry()));
    EXPECT_TRUE(TDataRec::fromBytes(blobOf(f.db, "SELECT IMAGE FROM POBJECTS WHERE PPLAN = 1 AND ID = 3"))->Transparent);
    EXPECT_EQ(f.db.scalar("SELECT POBJECTTYPE || '/' || OBJECTTYPE FROM POBJECTS WHERE PPLAN = 1 AND ID = 3").toString(),
              "1/1");

    // Without a selection there is no model to copy. The bitmap of 40 × 20 at zoom 50 then gives
    // 20 × 10 pixels.
    page.DropSelection();
    page.ComboBoxScale->setCurrentText("50");
    page.ComboBoxScaleClick();
    page.ActionObject->trigger();
    // At 50 % the background measures 200 × 150, so this click falls just below it and still adds
    // an object.
    f.mouse(canvas, QEvent::MouseButtonPress, {20, 150});
    f.mouse(canvas, QEvent::MouseButtonRelease, {20, 150});
    ASSERT_TRUE(f.object(4));
    EXPECT_EQ(f.object(4)->geometry(), QRect(20, 150, 40 * 50 / 100, 20 * 50 / 100));
    EXPECT_FALSE(f.object(4)->isTransparent());
    EXPECT_EQ(page.TreeViewPlans->topLevelItem(0)->childCount(), 4) << "the tree shows the new objects";
}

// Adding by a drag over the background, with the mouse given to the window
// as the window system gives it: the widget under the pointer (the
// background's frame) takes the press. The frame drawn becomes the new
// object; the background and its stored place stay.
TEST(ConfigPlanPage, ADragOverTheBackgroundInAddModeDrawsTheNewObject)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    // The mouse events below go through the native window, which has to be on the screen before it
    // can pass them on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    QWidget *canvas = page.PlanView->ScrollBoxPlan;
    const QRect background = page.PlanView->ImagePlan->geometry();
    // Both points lie on the 400 × 300 background and clear of the reader and the zone, so neither
    // object can take the press.
    const QPoint from(260, 200), to(320, 240);
    // childAt finds the widget under the point as a real press would. If it were another one, the
    // rest of the test would not exercise the background's frame.
    const QWidget *pressed = f.form->childAt(canvas->mapTo(f.form.get(), from));
    ASSERT_EQ(pressed, page.ShapePlan) << "the press lands on the frame, not on " << pressed->metaObject()->className();
    page.DBLookupComboBoxAddObject->setCurrentIndex(page.DBLookupComboBoxAddObject->findData(1));
    page.ActionObject->trigger();
    ASSERT_TRUE(page.ActionObject->isChecked());
    QWindow *window = f.form->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, canvas->mapTo(f.form.get(), from));
    for (const QPoint &at : {QPoint(290, 220), to})
        QTest::mouseMove(window, canvas->mapTo(f.form.get(), at));
    QTest::mouseRelease(window, Qt::LeftButton, {}, canvas->mapTo(f.form.get(), to));

    EXPECT_FALSE(page.ActionObject->isChecked());
    TMImage *added = f.object(3);
    ASSERT_TRUE(added) << "the drag drew a new object";
    EXPECT_EQ(added->geometry().topLeft(), from);
    // The bottom right corner of a QRect is its last pixel, so the new object is 320 - 260 + 1 =
    // 61 wide and 41 high.
    EXPECT_EQ(added->geometry().bottomRight(), to);
    EXPECT_EQ(page.PlanView->ImagePlan->geometry(), background);
    // If the drag had moved the background, the change might still wait in the table; posting
    // brings it to the database, where the next check would find it.
    ASSERT_TRUE(PostTable(f.form->Tables().TablePlans));
    EXPECT_EQ(f.db.rows("SELECT CAST(X * 1000 AS INTEGER) || '|' || CAST(Y * 1000 AS INTEGER) FROM PLANS WHERE ID = 1"), QStringList{"0|0"});
    f.expectNear(f.stored(3), f.mmOf(added->geometry()));
}

// A new plan sorts after the others: its number is one above the largest.
TEST(ConfigPlanPage, ANewPlanIsNumberedAfterTheOthers)
{
    PlanPageFixture f;
    // With 7 as the largest number and a single plan, a number taken from the count of plans would
    // be 2 and not 8. The update bypasses the table, hence the refresh after it.
    f.db.run({"UPDATE PLANS SET N = 7 WHERE ID = 1"});
    TFTable *plans = f.form->Tables().TablePlans;
    RefreshDataSet(plans);
    for (const char *name : {"Этаж 2", "Этаж 3"}) {
        plans->append();
        plans->fieldByName("NAME")->setValue(QString::fromUtf8(name));
        // Each plan is posted before the next is appended, so the second new one finds 8 as the
        // largest number and gets 9.
        ASSERT_TRUE(PostTable(plans)) << name;
    }
    EXPECT_EQ(f.db.rows("SELECT N || '|' || NAME FROM PLANS ORDER BY N"),
              (QStringList{"7|Этаж 1", "8|Этаж 2", "9|Этаж 3"}));
}

// Changing what an object stands for: the picker offers the objects of its
// kind from the operator's configuration tree, and the chosen zone is stored
// and named in the object's hint.
TEST(ConfigPlanPage, ChangeBindsTheObjectToTheChosenObject)
{
    PlanPageFixture f(true, {"RIGHT_AZONES"});
    TPlanPage &page = f.page();
    f.form->activateWindow();
    f.select(2);
    ASSERT_TRUE(page.ActionChange->isEnabled());
    QStringList offered;
    QTimer answer;
    // Triggering the action blocks inside the modal picker, so the answer has to come from a timer
    // that runs in the picker's own event loop. It tries again every 10 ms until the picker is the
    // active modal window.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *picker = qobject_cast<TFormSelectObject *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        // Stopped first, so that events handled while the picker is being answered cannot start a
        // second answer.
        answer.stop();
        for (QTreeWidgetItemIterator it(picker->TreeViewObjects()); *it; ++it) {
            offered << (*it)->text(0);
            if ((*it)->text(0) == QStringLiteral("Склад"))
                picker->TreeViewObjects()->setCurrentItem(*it);
        }
        picker->ActionOkExecute();
        // If OK did not close the picker, the triggered action would never return. Cancelling lets
        // the test go on and fail at its checks.
        if (picker->isVisible())
            picker->ActionCancelExecute();
    });
    answer.start(10);
    page.ActionChange->trigger();
    answer.stop();
    EXPECT_TRUE(offered.contains(QStringLiteral("Офис"))) << offered.join(", ").toStdString();
    EXPECT_EQ(f.db.scalar("SELECT POBJECT FROM POBJECTS WHERE PPLAN = 1 AND ID = 2").toInt(), 2);
    EXPECT_EQ(f.object(2)->toolTip(), QStringLiteral("Склад"));
    // The frame lies over the object and receives the mouse, so the hint has to be renewed on
    // both.
    EXPECT_EQ(f.frame(2)->toolTip(), QStringLiteral("Склад"));
}

TEST(ConfigPlanPage, DeleteAsksAndRemovesTheRow)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    f.select(2);
    page.ActionDelete->trigger();
    EXPECT_EQ(f.messages, QStringList{"Удалить текущий объект ?"});
    EXPECT_FALSE(f.object(2));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM POBJECTS").toInt(), 1);
    EXPECT_EQ(page.TreeViewPlans->topLevelItem(0)->childCount(), 1);
}

// A background loaded from a file stands at its own size and is stored with
// a new stamp; a file that is no picture changes nothing; clearing asks.
TEST(ConfigPlanPage, BackgroundIsLoadedAndCleared)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    QTemporaryDir folder;
    const QString picturePath = folder.filePath("floor.png"), textPath = folder.filePath("notes.png");
    // The second file has a picture's name but holds text, so the refusal must come from the
    // content and not from the extension.
    QFile pictureFile(picturePath), textFile(textPath);
    ASSERT_TRUE(pictureFile.open(QIODevice::WriteOnly) && textFile.open(QIODevice::WriteOnly));
    pictureFile.write(picture({120, 60}, Qt::darkYellow, "PNG"));
    textFile.write("план этажа");
    pictureFile.close();
    textFile.close();
    QString chosen = textPath;
    // The file dialog is replaced by a function that reads chosen through a reference, so changing
    // the variable switches the file.
    page.OpenPictureDialog = [&chosen](const QString &) { return chosen; };

    page.ActionPlanLoad->trigger();
    EXPECT_EQ(f.messages.size(), 1) << "the operator is told the file holds no picture";
    EXPECT_EQ(page.PlanView->ImagePlan->picture().size(), QSize(400, 300));

    chosen = picturePath;
    page.ActionPlanLoad->trigger();
    EXPECT_EQ(page.PlanView->ImagePlan->geometry(), QRect(0, 0, 120, 60));
    PostTable(f.form->Tables().TablePlans);
    // The column holds the file's bytes unchanged, not a picture encoded anew.
    EXPECT_EQ(blobOf(f.db, "SELECT IMAGE FROM PLANS WHERE ID = 1"), picture({120, 60}, Qt::darkYellow, "PNG"));
    EXPECT_EQ(f.db.scalar("SELECT CAST(W * 1000 AS INTEGER) FROM PLANS WHERE ID = 1").toInt(),
              qRound(PixelTomm(120) * 1000));
    EXPECT_NE(f.db.scalar("SELECT DIMAGE FROM PLANS WHERE ID = 1").toDateTime(), QDateTime(QDate(2026, 1, 1), QTime()));

    page.ActionPlanClear->trigger();
    EXPECT_EQ(f.messages.last(), "Очистить фон плана ?");
    PostTable(f.form->Tables().TablePlans);
    // Clearing leaves NULL in the column and hides the background widget.
    EXPECT_TRUE(blobOf(f.db, "SELECT IMAGE FROM PLANS WHERE ID = 1").isNull());
    EXPECT_FALSE(page.PlanView->ImagePlan->isVisible());
}

// A picture whose header promises more points than the system decodes is
// told as too large, not as no picture.
TEST(ConfigPlanPage, ATooLargeBackgroundIsToldAsTooLarge)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    QTemporaryDir folder;
    const QString path = folder.filePath("huge.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The picture really holds 16 × 8 points and just its header claims 40000 × 30000, so the size
    // can be tested without a huge file or much memory.
    file.write(JpegClaimingSize(picture({16, 8}, Qt::darkYellow, "JPEG"), {40000, 30000}));
    file.close();
    page.OpenPictureDialog = [&path](const QString &) { return path; };
    page.ActionPlanLoad->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("Рисунок \"%1\" слишком велик: 40000 × 30000 точек").arg(path)))
        << f.messages[0].toStdString();
    EXPECT_EQ(page.PlanView->ImagePlan->picture().size(), QSize(400, 300)) << "the background stays";
}

// The zoom and the animation switch come back with the window's settings.
TEST(ConfigPlanPage, ZoomAndAnimationAreKeptWithTheWindow)
{
    PlanPageFixture f;
    TPlanPage &page = f.page();
    page.ComboBoxScale->setCurrentText("150");
    page.ComboBoxScaleClick();
    page.ActionAnim->setChecked(false);
    SaveFormSettings(f.form.get(), AppRegKey);
    // Zoom and switch are set to other values after saving; otherwise the checks would hold even
    // if loading did nothing.
    page.ComboBoxScale->setCurrentText("100");
    page.ComboBoxScaleClick();
    page.ActionAnim->setChecked(true);
    LoadFormSettings(f.form.get(), AppRegKey);
    EXPECT_EQ(page.Zoom(), 150);
    EXPECT_EQ(f.object(2)->width(), mmToPixel(20) * 150 / 100);
    EXPECT_FALSE(page.ActionAnim->isChecked());
}

TEST(ConfigPlanPage, Screenshots)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    PlanPageFixture f;
    // The reader is selected so that the picture also shows the grips.
    f.select(1);
    QApplication::processEvents();
    f.form->grab().save(QDir(folder).filePath("PagePlans.png"));
}
