// The card layout designer on the card file's layouts page: handle drags,
// objects added, duplicated and deleted, looks written to MOBJECTS, zoom
// entries; and the per-card layout question.
#include "CardsWindowFixture.h"
#include "RecordedQuestions.h"

#include "CommonConvert.h"
#include "DMTables.h"
#include "DataRec.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FBStatement.h"
#include "FormPerCardMaket.h"
#include "MaketDesigner.h"
#include "MaketHandles.h"
#include "ReferenceLists.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the card layout designer from its drag arithmetic up to the stored rows. HandleDrag()
// turns a pointer movement into a step and ApplyMoveResize() applies it to a rectangle; the window
// tests then do the same on a real canvas. Changes are made to the selected object, and
// DropSelection() posts them, so tests call it before they read an edited object back from
// MOBJECTS. The last test covers the separate question of which layout a card is to use.
TEST(MaketHandles, DragOfEachHandle)
{
    // Twice as wide as high, so a corner dragged 10 px sideways changes the height by 5. The
    // corner cases pass dy as 0 and still expect that 5.
    const QSize frame(100, 50);
    // The step lists the change of x, y, width and height. Handle 4 moved 10 right gives {10, 0,
    // -10, -5}: the left edge goes in, the top stays.
    struct Case { int handle; int dx, dy; TMoveResize step; };
    const Case cases[] = {
        {1, 10, 0, {10, 5, -10, -5}}, // corners keep the proportions
        {2, 10, 0, {0, -5, 10, 5}},
        {3, 10, 0, {0, 0, 10, 5}},
        {4, 10, 0, {10, 0, -10, -5}},
        {5, 3, 7, {0, 7, 0, -7}},
        {6, 3, 7, {0, 0, 3, 0}},
        {7, 3, 7, {0, 0, 0, 7}},
        {8, 3, 7, {3, 0, -3, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HandleDrag(c.handle, c.dx, c.dy, frame), c.step) << c.handle;
    // The top-left handle dragged 10 px right: (10, 5), 90 x 45.
    EXPECT_EQ(ApplyMoveResize(QRect(0, 0, 100, 50), HandleDrag(1, 10, 0, frame), {4, 4}), QRect(10, 5, 90, 45));
    // A side shrunk below one pixel becomes the drag threshold.
    EXPECT_EQ(ApplyMoveResize(QRect(0, 0, 5, 5), {0, 0, -10, -5}, {4, 3}), QRect(0, 0, 4, 3));
}

// Opens the designer on layout 1, which holds a single object with ID 1; objects added by a test
// therefore count from 2.
class MaketDesigner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.db.run({"INSERT INTO MAKETS (ID, NAME, W, H) VALUES (1, 'Пропуск', 81, 51)",
                  "INSERT INTO MAKETS (ID, NAME, W, H) VALUES (2, 'Гостевой', 81, 51)",
                  "INSERT INTO MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H) VALUES (1, 1, 1, 10, 10, 30, 8)"});
        f.start(f.addOperator(QStringLiteral("Оператор"), {"RIGHT_MAKETS", "RIGHT_MAKETS_EDIT", "RIGHT_MAKETS_NEW"}));
        // The layouts page is opened before the designer is used, and the operator has the rights
        // to edit layouts and to add new ones.
        f.form->ActionPagesExecute(f.form->ActionMakets);
        designer = f.form->MaketDesigner;
        designer->show();
        designer->RebuildCanvas();
        Tables().TableMakets->locate("ID", 1);
        // Rebuilt once more because the current layout has just been set; the frames must belong
        // to layout 1.
        designer->RebuildCanvas();
    }
    TDMTables &Tables() { return f.form->Tables(); }
    int objectCount() { return f.db.scalar("SELECT COUNT(*) FROM MOBJECTS WHERE PMAKET = 1").toInt(); }
    // Reads one column past the designer's dataset, so an edit that was not posted does not show.
    // The column name is put into the text because SQL takes parameters for values only.
    QVariant stored(const QString &column, int id)
    {
        return f.db.scalar(QStringLiteral("SELECT %1 FROM MOBJECTS WHERE PMAKET = 1 AND ID = %2").arg(column).arg(id));
    }

    // The stored look record of an object.
    std::optional<TDataRec> look(int id)
    {
        // Stays empty when no row matches, and fromBytes() then decides what an empty record
        // gives; callers test the optional before using it.
        QByteArray bytes;
        ReadRows(f.db.db(), QStringLiteral("SELECT IMAGE FROM MOBJECTS WHERE PMAKET = 1 AND ID = ?"), {id},
                 [&bytes](FBStatement &s) { bytes = s.asBlob(0); });
        return TDataRec::fromBytes(bytes);
    }

    CardsWindowFixture f;
    RecordedQuestions questions;
    TMaketDesigner *designer = nullptr;
};

TEST_F(MaketDesigner, HandleDragResizesTheObjectAndStoresItsMillimetres)
{
    TMaketFrame *frame = designer->frameOf(1);
    ASSERT_NE(frame, nullptr);
    designer->SelectFrame(frame);
    ASSERT_EQ(designer->handles().size(), 8);
    const QRect before = designer->curObject()->geometry();
    // Handle 6 ignores dy and yields {0, 0, 10, 0}: the left edge stays, which is why X is checked
    // along with W.
    designer->MoveResize(HandleDrag(6, 10, 0, before.size())); // the right side 10 px out
    EXPECT_EQ(designer->curObject()->geometry(), before.adjusted(0, 0, 10, 0));
    designer->DropSelection(); // posts the row
    // The row keeps millimetres while the frame is in pixels, so the comparison converts and
    // allows for rounding.
    EXPECT_NEAR(stored("W", 1).toDouble(), PixelTomm(before.width() + 10), 0.01);
    EXPECT_NEAR(stored("X", 1).toDouble(), PixelTomm(before.left()), 0.01);
}

TEST_F(MaketDesigner, ClickWithAnAddActionCreatesAnObjectThenDuplicateAndDelete)
{
    designer->ActionLabel->setChecked(true);
    // Press and release at the same point make a click, not a drag; the new object's top left
    // corner is expected exactly there.
    designer->CanvasPress({40, 60});
    designer->CanvasRelease({40, 60});
    ASSERT_EQ(objectCount(), 2);
    EXPECT_EQ(stored("OBJECTTYPE", 2).toInt(), 1);
    // The action serves for one object and releases itself, so the next click does not add
    // another.
    EXPECT_FALSE(designer->ActionLabel->isChecked());
    const auto rec = look(2);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Caption, "Текст");
    const QRect created = designer->curObject()->geometry();
    EXPECT_EQ(created.topLeft(), QPoint(40, 60));

    designer->ActionDuplicateExecute();
    // The copy gets ID 3 and becomes the current object, so the deletion below concerns the copy
    // and not the label.
    ASSERT_EQ(objectCount(), 3);
    EXPECT_EQ(designer->curObject()->geometry(), created.translated(10, 10)); // same size, 10 px right and down

    // No has to leave the row in place; the same object is then deleted with Yes.
    questions.answer = false;
    designer->ActionDeleteExecute();
    EXPECT_EQ(objectCount(), 3);
    EXPECT_EQ(questions.asked.last(), "Удалить текущий объект ?");
    questions.answer = true;
    designer->ActionDeleteExecute();
    EXPECT_EQ(objectCount(), 2);
    // The frame must go together with the row, or the canvas would show an object that is no
    // longer stored.
    EXPECT_EQ(designer->frameOf(3), nullptr);
}

TEST_F(MaketDesigner, AlignmentAndCapitalsAreStored)
{
    designer->SelectFrame(designer->frameOf(1));
    designer->ActionAlignExecute(4); // centre-centre
    designer->curObject()->setText("пропуск");
    // The capitals are applied to the caption itself as well as recorded: both the changed text
    // and CharCase 1 are expected in the look record.
    designer->ActionCaseExecute(1);
    designer->DropSelection();
    // One number holds both directions of the alignment, here 2 + 16 = 18.
    EXPECT_EQ(stored("ALIGN", 1).toInt(), 2 + 16 * 1);
    const auto rec = look(1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Caption, "ПРОПУСК");
    EXPECT_EQ(rec->CharCase, 1);
}

// A card field shows the field's caption, never its column name; a field
// that no longer exists shows what the object is.
TEST_F(MaketDesigner, CardFieldsShowTheirCaptions)
{
    const struct
    {
        int id;
        const char *field;
        const char *shown;
    } cases[] = {{2, "CFIO", "ФИО"}, {3, "LFIRM", "Фирма"}, {4, "LDEPARTMENT", "Подразделение"}, {5, "NO_SUCH", "Поле карты"}};
    for (const auto &c : cases) {
        TDataRec rec;
        // The look record carries the column name as its caption; the blob is written as a hex
        // literal, so no parameter is needed. The tops run 26, 34, 42, 50 for IDs 2 to 5, and with
        // a height of 7 the objects do not overlap.
        rec.Caption = QString::fromLatin1(c.field);
        f.db.run({QStringLiteral("INSERT INTO MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H, IMAGE) "
                                 "VALUES (1, %1, 2, 10, %2, 50, 7, x'%3')")
                      .arg(c.id)
                      .arg(10 + 8 * c.id)
                      .arg(QString::fromLatin1(rec.toBytes().toHex()))});
    }
    // The rows were inserted past the open dataset, so it has to be read again before the canvas
    // is built from it.
    RefreshDataSet(Tables().TableMaketObjects);
    designer->RebuildCanvas();
    for (const auto &c : cases) {
        TMaketFrame *frame = designer->frameOf(c.id);
        ASSERT_NE(frame, nullptr) << c.field;
        designer->SelectFrame(frame);
        EXPECT_EQ(designer->curObject()->text(), QString::fromUtf8(c.shown)) << c.field;
    }
    // Selecting an object and dropping it may post its row; the check that follows makes sure the
    // displayed caption has not replaced the column name.
    designer->DropSelection();
    EXPECT_EQ(look(2)->Caption, "CFIO") << "the field's name is what is stored";
    f.form->resize(1000, 700);
    designer->ApplyZoomText(QStringLiteral("200"));
    SaveShot(*f.form, QStringLiteral("layout-designer-field-captions"));
}

// Both spellings are accepted, with and without the percent sign. After 500 is set, 510 is
// refused: the zoom stays and the box shows the valid value again.
TEST_F(MaketDesigner, ZoomEntriesOutsideTheListRangeAreRefused)
{
    const int width = designer->objectBounds(1).width();
    designer->ApplyZoomText("200");
    EXPECT_EQ(designer->zoom(), 200);
    // Bounds are whole pixels, so doubling the zoom can miss twice the width by rounding.
    EXPECT_NEAR(designer->objectBounds(1).width(), 2 * width, 2);
    designer->ApplyZoomText("500%");
    designer->ApplyZoomText("510");
    EXPECT_EQ(designer->zoom(), 500);
    EXPECT_EQ(designer->ComboBoxScale->currentText(), "500%");
}

// A layout's size outside its bounds is refused as the box is left, naming
// the field, and the stored size stays; one inside them is stored.
TEST_F(MaketDesigner, ALayoutSizeOutsideItsBoundsIsRefusedNamingTheField)
{
    QStringList messages;
    // Takes the place of the message box, which would otherwise wait for a click. The hook refers
    // to the local list, so the guard below removes it on leaving the test, even when an ASSERT
    // returns early.
    SetMessageDialogHook([&messages](const QString &text, QMessageBox::Icon) {
        messages << text;
        return QMessageBox::Ok;
    });
    const auto guard = qScopeGuard([] { SetMessageDialogHook({}); });
    const auto width = [&] { return f.db.scalar("SELECT W FROM MAKETS WHERE ID = 1").toInt(); };
    designer->DBEditW->setValue(99999);
    // Setting a value in code does not emit editingFinished, so the signal is emitted by hand to
    // act as leaving the box.
    emit designer->DBEditW->editingFinished();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Ширина"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("от 1 до 1000"))) << messages[0].toStdString();
    EXPECT_EQ(width(), 81) << "not cut to a size of its own";
    // Abandons the refused edit, so that 120 is entered on a clean row.
    CancelTable(Tables().TableMakets);
    designer->DBEditW->setValue(120);
    emit designer->DBEditW->editingFinished();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(width(), 120);
}

// The middle button pans the canvas, pressed on the canvas or on an object:
// the picture follows the pointer, and no object is selected, moved or made.
TEST_F(MaketDesigner, TheMiddleButtonPansTheCanvas)
{
    // A small window and a zoom of 500 make the canvas larger than the view; without that the
    // scroll bars have no range and panning could not be seen.
    f.form->resize(800, 600);
    f.form->show();
    designer->ApplyZoomText("500");
    QApplication::processEvents(); // the scroll area lays the larger canvas out
    QScrollBar *h = designer->ScrollBoxMaket->horizontalScrollBar(), *v = designer->ScrollBoxMaket->verticalScrollBar();
    ASSERT_GT(h->maximum(), 100);
    ASSERT_GT(v->maximum(), 100);
    h->setValue(50);
    v->setValue(50);
    // Positions are global because the canvas moves under the pointer while panning; the local
    // position is worked out afresh for each event. A move carries no button of its own, only the
    // buttons held.
    const auto send = [](QWidget *to, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, to->mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::MiddleButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    const QRect object = designer->objectBounds(1);
    QWidget *frame = designer->Canvas->childAt(object.topLeft() + QPoint(2, 2)); // the object's frame lies on top
    ASSERT_NE(frame, nullptr);
    const QPoint start = designer->Canvas->mapToGlobal(object.topLeft() + QPoint(2, 2));
    for (QWidget *pressed : {frame, designer->Canvas}) {
        const int h0 = h->value(), v0 = v->value();
        send(pressed, QEvent::MouseButtonPress, start, Qt::MiddleButton);
        EXPECT_TRUE(designer->isPanning());
        // Two moves check that the distance counts from the press: offsets of 30 and then 40 must
        // scroll by 40, not by 70. In the first round the bars go from 50 to 90 and from 50 to 75.
        send(designer->Canvas, QEvent::MouseMove, start - QPoint(30, 20), Qt::MiddleButton);
        send(designer->Canvas, QEvent::MouseMove, start - QPoint(40, 25), Qt::MiddleButton);
        EXPECT_EQ(h->value(), h0 + 40) << "dragged left: the picture moves left";
        EXPECT_EQ(v->value(), v0 + 25);
        send(designer->Canvas, QEvent::MouseButtonRelease, start - QPoint(40, 25), Qt::NoButton);
        EXPECT_FALSE(designer->isPanning());
    }
    EXPECT_EQ(designer->curObject(), nullptr) << "nothing selected";
    EXPECT_EQ(designer->objectBounds(1), object) << "nothing moved";
    EXPECT_EQ(objectCount(), 1) << "nothing made";
}

// The question is answered by whoever presses its buttons.
int answerPerCard(TFormPerCardMaket &form, QMessageBox::StandardButton button, int choose)
{
    // Execute() blocks until the question is closed, so the answer is queued beforehand and runs
    // inside its event loop.
    QTimer::singleShot(0, [&] {
        // A choice of -2 keeps the preselection, -1 clears it, and from 0 up it is an index in the
        // list.
        if (choose >= -1)
            form.ComboBoxMaket->setCurrentIndex(choose);
        form.Box->button(button)->click();
    });
    return form.Execute();
}

// Three results are told apart: the ID of the chosen layout, 0 for OK with nothing chosen, and -1
// for Cancel even when a layout is selected.
TEST_F(MaketDesigner, PerCardLayoutChoiceListsOnlyPermittedLayouts)
{
    TFormPerCardMaket all(f.dm->Database, [](int) { return true; }, 2);
    ASSERT_EQ(all.ComboBoxMaket->count(), 2);
    EXPECT_EQ(all.ComboBoxMaket->currentText(), "Гостевой"); // preselected
    EXPECT_EQ(answerPerCard(all, QMessageBox::Ok, -2), 2);
    EXPECT_EQ(answerPerCard(all, QMessageBox::Cancel, 0), -1);

    TFormPerCardMaket some(f.dm->Database, [](int id) { return id == 1; }, 2);
    ASSERT_EQ(some.ComboBoxMaket->count(), 1);
    EXPECT_EQ(some.ComboBoxMaket->currentIndex(), -1); // the preselection is not permitted
    EXPECT_EQ(answerPerCard(some, QMessageBox::Ok, -2), 0);

    // With no permitted layout the list is empty, yet the question can still be answered with OK
    // and gives 0.
    TFormPerCardMaket none(f.dm->Database, [](int) { return false; }, 1);
    EXPECT_EQ(none.ComboBoxMaket->count(), 0);
    EXPECT_EQ(answerPerCard(none, QMessageBox::Ok, -2), 0);
}

} // namespace
