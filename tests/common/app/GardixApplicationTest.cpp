// The guard of every event of a program: a handler, a timer, a slot of a
// button in a modal dialog or a queued call that throws ends at the common
// failure handler, and the program goes on. The program's own application
// object runs here (the shared main's guarded kind).
#include "AppLifecycle.h"
#include "Dialogs.h"
#include "EAbort.h"
#include "EFBError.h"
#include "ExceptionHandler.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <stdexcept>

namespace {

// A value the database refused: the kind of failure a save brings.
EFBError refusedValue()
{
    return EFBError(QStringLiteral("string right truncation"), -303, isc_dsql_error);
}

class ThrowingWidget : public QWidget
{
protected:
    void mousePressEvent(QMouseEvent *) override { throw refusedValue(); }
};

class GuardedEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            shown << text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { SetMessageDialogHook({}); }

    QStringList shown;
};

TEST_F(GuardedEvents, AThrowingHandlerIsToldAndTheWindowGoesOn)
{
    ThrowingWidget widget;
    widget.resize(100, 100);
    widget.show();
    QTest::mouseClick(&widget, Qt::LeftButton);
    QTest::mouseClick(&widget, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2) << "each failure told, the window still takes clicks";
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Исправьте")));
}

TEST_F(GuardedEvents, ATimerAndAQueuedCallThatThrowKeepTheLoopRunning)
{
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    timer.start(1);
    QMetaObject::invokeMethod(
        &timer, [] { throw EAbort(); }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);
    timer.stop();
    EXPECT_EQ(shown.size(), ticks) << "the abort stays silent";
}

// The OK button of a modal dialog fails: the dialog stays open with what
// was entered, and Cancel closes it as usual.
TEST_F(GuardedEvents, AFailingButtonKeepsItsModalDialogOpen)
{
    QDialog dialog;
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, [] { throw refusedValue(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    bool openAfterFailure = false;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(ok, Qt::LeftButton);
        openAfterFailure = dialog.isVisible();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(shown.size(), 1);
}

// Guarded slots take the arguments their callable takes; a failure reaches
// the handler with the component, an abort nothing.
TEST_F(GuardedEvents, AGuardedSlotTakesWhatItsCallableTakes)
{
    QTimer timer;
    int seen = -1;
    QObject::connect(&timer, &QObject::objectNameChanged, Guarded([&](const QString &name) {
                         seen = int(name.size());
                         throw std::runtime_error("failed");
                     }));
    QObject::connect(&timer, &QObject::objectNameChanged, Guarded([] { throw EAbort(); }));
    timer.setObjectName(QStringLiteral("abc"));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(RunGuarded([] { throw EAbort(); }));
    EXPECT_TRUE(RunGuarded([] {}));
}

// Pictures of the message a refused value brings, with its details shown and
// hidden, for a look by eye: only when GARDIX_SHOTS names a folder.
TEST(GuardedEventsScreens, Screenshot)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "GARDIX_SHOTS not set";
    ThrowingWidget widget;
    widget.resize(100, 100);
    widget.show();
    QTimer::singleShot(200, [folder] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->grab().save(QDir(folder).filePath(QStringLiteral("InputErrorMessage.png")));
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click();
        QApplication::processEvents();
        QApplication::processEvents();
        box->adjustSize();
        box->grab().save(QDir(folder).filePath(QStringLiteral("InputErrorMessageDetails.png")));
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(&widget, Qt::LeftButton);
}

// A main form exists: a failure is shown, not the end of the program.
class MainFormShown : public ::testing::Environment
{
public:
    void SetUp() override
    {
        form = std::make_unique<MainFormBase>();
        SetMainForm(form.get());
        SetShowsMainForm(true);
    }
    void TearDown() override
    {
        SetMainForm(nullptr);
        form.reset();
    }

private:
    std::unique_ptr<MainFormBase> form;
};

[[maybe_unused]] ::testing::Environment *const mainFormShown =
    ::testing::AddGlobalTestEnvironment(new MainFormShown);

} // namespace
