// The web camera window over a fake frame source: still frames, the 3 : 4
// crop frame, saving into the owner's photo (with the right) or a file.
#include "camera/FormVideo.h"

#include "AppState.h"
#include "ClientDataSet.h"
#include "Dialogs.h"
#include "PrivateSettings.h"
#include "Reg.h"
#include "Shots.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A frame source without hardware: the form starts and stops it as it would a camera, started
// records the result, and a test sends pictures through show() and edits devices by hand.
class FakeFrames : public TFrameSource
{
public:
    QStringList Devices() const override { return devices; }
    void Start(int device) override { started = device; }
    void Stop() override { started = -1; }
    void show(const QImage &image) { emit Frame(image); }
    QStringList devices{QStringLiteral("Камера 1")};
    int started = -1;
};

class FormVideo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook answers Ok at once, so a message cannot block the test. It captures this, which
        // is why TearDown must clear it before the fixture dies.
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        owners.addField("ID", FieldType::Integer);
        owners.addField("PHOTO", FieldType::Blob);
        owners.addField("DPHOTO", FieldType::DateTime);
        owners.createDataSet();
        // Photo and date start null, so values found there later were put there by the save.
        owners.appendRecord({101, QVariant(), QVariant()});
        auto source = std::make_unique<FakeFrames>();
        // The pointer is taken before the move: the source then belongs to the form, and frames
        // must not be used once that form is destroyed.
        frames = source.get();
        // The right is a callback that reads mayLoad when called, so a test can still withdraw it
        // after SetUp.
        form = std::make_unique<TFormVideo>(std::move(source), &owners, [this] { return mayLoad; });
        QImage picture(320, 240, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        form->show();
        frames->show(picture);
    }
    void TearDown() override { SetMessageDialogHook(nullptr); }
    // setChecked() does not emit triggered(), so the handler is called by hand, after the check
    // mark is set.
    void freeze()
    {
        form->ActionPause->setChecked(true);
        form->ActionPauseExecute();
    }

    PrivateSettings settings;
    // Declared before form and so destroyed after it, since the form holds a pointer to this
    // dataset.
    TClientDataSet owners;
    FakeFrames *frames = nullptr;
    std::unique_ptr<TFormVideo> form;
    QStringList messages;
    bool mayLoad = true;
};

TEST_F(FormVideo, ShowingStartsTheFirstDeviceAndAStillFrameEnablesSaving)
{
    EXPECT_TRUE(form->isVideoExists());
    EXPECT_EQ(frames->started, 0);
    EXPECT_FALSE(form->ActionSaveAsFile->isEnabled());
    freeze();
    EXPECT_TRUE(form->ActionSaveAsFile->isEnabled());
    EXPECT_TRUE(form->ActionSaveToCards->isEnabled());
}

TEST_F(FormVideo, CropFrameIsAPortraitAndAnEmptyOneIsRefused)
{
    freeze();
    form->ActionSaveExecute(form->ActionSaveAsFile);
    EXPECT_EQ(messages, QStringList{"Выделите область изображения!"});
    // The height alone sets the width: 110 - 10 = 100 high gives 100 x 3 / 4 = 75, although the
    // pointer moved 50 to the right.
    form->DrawCrop({10, 10}, {60, 110});
    EXPECT_EQ(form->Shape->geometry(), QRect(10, 10, 75, 100));
    form->DrawCrop({10, 10}, {60, 111});
    EXPECT_EQ(form->Shape->geometry().width(), 76); // 101 x 0.75 rounded
}

TEST_F(FormVideo, SavesTheClippedCropAsAJpegFileAndIntoTheOwner)
{
    freeze();
    // The frame is 100 high and 75 wide from (280, 200), so it reaches (355, 300). Clipped to the
    // 320 x 240 picture it leaves 320 - 280 = 40 by 240 - 200 = 40.
    form->DrawCrop({280, 200}, {300, 300}); // past the bottom and right edges
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.jpg");
    form->askFile = [&file] { return file; };
    form->ActionSaveExecute(form->ActionSaveAsFile);
    QImageReader reader(file);
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(saved.size(), QSize(40, 40));

    // The crop drawn above still stands after the first save, so the same part goes into the
    // owner's record.
    form->ActionSaveExecute(form->ActionSaveToCards);
    EXPECT_FALSE(owners.fieldValue("PHOTO").toByteArray().isEmpty());
    EXPECT_TRUE(owners.fieldValue("DPHOTO").isValid());
}

TEST_F(FormVideo, WithoutThePhotoRightOnlyAFileCanBeSaved)
{
    mayLoad = false;
    freeze();
    EXPECT_TRUE(form->ActionSaveAsFile->isEnabled());
    EXPECT_FALSE(form->ActionSaveToCards->isEnabled());
}

// A camera of 1280 x 720: the whole picture is seen, and a crop frame
// drawn on it saves the camera's own pixels of that part.
TEST_F(FormVideo, AWideFrameIsShownWholeAndCroppedInItsOwnPixels)
{
    QImage hd(1280, 720, QImage::Format_RGB888);
    hd.fill(QColor(70, 110, 150));
    {
        QPainter painter(&hd);
        painter.fillRect(QRect(960, 360, 320, 360), Qt::red); // the bottom-right corner
        painter.setBrush(QColor(230, 190, 160));
        painter.drawEllipse(QRect(560, 160, 160, 220));
    }
    frames->show(hd);
    const QSize shown = form->SnapShot->size();
    EXPECT_EQ(shown.width() * 720, shown.height() * 1280) << "the picture's proportions";
    EXPECT_EQ(form->SnapShot->pixmap().size(), shown) << "all of the picture, not its top-left part";
    EXPECT_NEAR(form->Scale(), shown.width() / 1280.0, 1e-9);
    freeze();
    SaveShot(*form, QStringLiteral("web-camera-1280x720"));

    // A frame over the bottom-right corner, drawn on the shown picture.
    const double s = form->Scale();
    // DrawCrop takes shown pixels, so camera points are multiplied by the scale. Camera rows 400
    // to 640 make a frame 240 high and 180 wide, columns 1000 to 1180, wholly inside the red
    // corner that begins at (960, 360).
    form->DrawCrop(QPoint(qRound(1000 * s), qRound(400 * s)), QPoint(qRound(1000 * s), qRound(640 * s)));
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.jpg");
    form->askFile = [&file] { return file; };
    form->ActionSaveExecute(form->ActionSaveAsFile);
    const QImage saved(file);
    ASSERT_FALSE(saved.isNull());
    EXPECT_NEAR(saved.height(), 240, 2) << "the camera's pixels, not the shown ones";
    const QColor middle = saved.pixelColor(saved.width() / 2, saved.height() / 2);
    // JPEG is lossy, so red is tested by bounds instead of an exact colour.
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

TEST_F(FormVideo, TheCropFrameMovesWithAPressInsideIt)
{
    freeze();
    form->DrawCrop({10, 10}, {10, 110});
    const QRect drawn = form->Shape->geometry();
    const auto mouse = [this](QEvent::Type type, QPoint at) {
        // buttons() tells the state after the event, hence no button on release, while button()
        // still names the left one.
        QMouseEvent event(type, at, form->SnapShot->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->SnapShot, &event);
    };
    // The press falls inside the frame, which is 75 x 100 from (10, 10). From (30, 50) to (70, 80)
    // is a step of 40 right and 30 down.
    mouse(QEvent::MouseButtonPress, {30, 50});
    mouse(QEvent::MouseMove, {70, 80});
    mouse(QEvent::MouseButtonRelease, {70, 80});
    EXPECT_EQ(form->Shape->geometry(), drawn.translated(40, 30)) << "moved, same size";
}

TEST_F(FormVideo, ACameraPluggedInLaterIsOffered)
{
    ASSERT_EQ(form->ActionDevices.size(), 1);
    frames->devices << QStringLiteral("Камера 2");
    emit frames->DevicesChanged();
    ASSERT_EQ(form->ActionDevices.size(), 2);
    EXPECT_EQ(form->ActionDevices[1]->text(), QStringLiteral("Камера 2"));
    EXPECT_TRUE(form->ActionDevices[0]->isChecked()) << "the camera shown stays chosen";
    form->ActionDevices[1]->trigger();
    EXPECT_EQ(frames->started, 1);

    frames->devices.removeFirst();
    emit frames->DevicesChanged();
    ASSERT_EQ(form->ActionDevices.size(), 1);
    EXPECT_TRUE(form->ActionDevices[0]->isChecked());
}

// The options and the crop frame come back for the same operator; another
// operator, without values of his own, takes the program's.
TEST_F(FormVideo, OptionsAndTheCropFrameAreKeptPerOperator)
{
    const auto reopen = [this] {
        // The old form must go first: its destruction stores the options and the crop frame that
        // the new one reads.
        form.reset();
        auto source = std::make_unique<FakeFrames>();
        frames = source.get();
        form = std::make_unique<TFormVideo>(std::move(source), &owners, [this] { return mayLoad; });
        form->show();
        QImage picture(320, 240, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        frames->show(picture);
    };
    freeze();
    form->DrawCrop({20, 10}, {20, 130});
    const QRect drawn = form->Shape->geometry();
    form->ActionCloseAfterSave->setChecked(true);
    form->ActionStopOnClose->setChecked(true);
    reopen();
    EXPECT_TRUE(form->ActionCloseAfterSave->isChecked());
    EXPECT_TRUE(form->ActionStopOnClose->isChecked());
    freeze();
    EXPECT_TRUE(form->Shape->isVisible()) << "the kept frame is offered on the still";
    EXPECT_EQ(form->Shape->geometry(), drawn);

    // The program's own values serve an operator who has none.
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(AppRegKey + QStringLiteral("\\FormVideo"), true));
        // The first operator had true here, so reading false later shows that his value did not
        // pass to the second one.
        reg.WriteBool(QStringLiteral("CloseAfterSave"), false);
        reg.WriteBool(QStringLiteral("StopOnClose"), true);
    }
    form.reset(); // keeps the first operator's values
    const int firstOperator = CurrentUserID;
    // Changed after the old form is gone, or its values would be stored under the new operator.
    // The reset() inside reopen then finds no form and does nothing.
    CurrentUserID = firstOperator + 1;
    reopen();
    EXPECT_FALSE(form->ActionCloseAfterSave->isChecked());
    EXPECT_TRUE(form->ActionStopOnClose->isChecked());
    // Destroyed before the global is put back, so this form's values stay with the second
    // operator.
    form.reset();
    CurrentUserID = firstOperator;
}

} // namespace
