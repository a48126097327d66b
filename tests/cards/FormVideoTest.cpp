// The web camera window over a fake frame source: still frames, the 3 : 4
// crop frame, saving into the owner's photo (with the right) or a file.
#include "camera/FormVideo.h"

#include "AppState.h"
#include "ClientDataSet.h"
#include "Dialogs.h"
#include "PrivateSettings.h"
#include "Reg.h"

#include <QAction>
#include <QImageReader>
#include <QRubberBand>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        owners.addField("ID", FieldType::Integer);
        owners.addField("PHOTO", FieldType::Blob);
        owners.addField("DPHOTO", FieldType::DateTime);
        owners.createDataSet();
        owners.appendRecord({101, QVariant(), QVariant()});
        auto source = std::make_unique<FakeFrames>();
        frames = source.get();
        form = std::make_unique<TFormVideo>(std::move(source), &owners, [this] { return mayLoad; });
        QImage picture(320, 240, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        form->show();
        frames->show(picture);
    }
    void TearDown() override { SetMessageDialogHook(nullptr); }
    void freeze()
    {
        form->ActionPause->setChecked(true);
        form->ActionPauseExecute();
    }

    PrivateSettings settings;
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
    form->DrawCrop({10, 10}, {60, 110});
    EXPECT_EQ(form->Shape->geometry(), QRect(10, 10, 75, 100));
    form->DrawCrop({10, 10}, {60, 111});
    EXPECT_EQ(form->Shape->geometry().width(), 76); // 101 x 0.75 rounded
}

TEST_F(FormVideo, SavesTheClippedCropAsAJpegFileAndIntoTheOwner)
{
    freeze();
    form->DrawCrop({280, 200}, {300, 300}); // past the bottom and right edges
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.jpg");
    form->askFile = [&file] { return file; };
    form->ActionSaveExecute(form->ActionSaveAsFile);
    QImageReader reader(file);
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(saved.size(), QSize(40, 40));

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

// The options and the crop frame come back for the same operator; another
// operator, without values of his own, takes the program's.
TEST_F(FormVideo, OptionsAndTheCropFrameAreKeptPerOperator)
{
    const auto reopen = [this] {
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
        reg.WriteBool(QStringLiteral("CloseAfterSave"), false);
        reg.WriteBool(QStringLiteral("StopOnClose"), true);
    }
    form.reset(); // keeps the first operator's values
    const int firstOperator = CurrentUserID;
    CurrentUserID = firstOperator + 1;
    reopen();
    EXPECT_FALSE(form->ActionCloseAfterSave->isChecked());
    EXPECT_TRUE(form->ActionStopOnClose->isChecked());
    form.reset();
    CurrentUserID = firstOperator;
}

} // namespace
