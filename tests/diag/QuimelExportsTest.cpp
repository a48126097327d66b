// The shared library as the Server loads it: by absolute path, its six
// exports bound by name. One window at a time, calls before the window
// answer done and do nothing, and no failure of the host ever comes back
// out of an export.
#include "DiagTestApplication.h"
#include "FakeDiagHost.h"
#include "PrivateSettings.h"

#include <QLibrary>
#include <QMainWindow>
#include <QTreeWidget>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

extern "C" {
using ShowFn = int32_t (*)(void *, void *, const char *, const char *, int32_t, int32_t, TDiagCallBack, intptr_t);
using CloseFn = int32_t (*)();
using UpdateFn = int32_t (*)(int32_t, int32_t);
using HardFn = int32_t (*)(int32_t, int32_t, int32_t, const char *);
using TimeOutFn = int32_t (*)(uint8_t, int32_t);
using StatusFn = int32_t (*)(const char *);
}

// Binds the exports anew for each test, while the library keeps its window between calls. A test
// therefore starts without a window only because the one before it closed its own.
class QuimelExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs the application object before any widget exists, and the library creates its
        // window inside ShowDiag.
        EnsureApplication();
        library.setFileName(QStringLiteral(QUIMEL_LIBRARY));
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        // resolve looks for the exact exported name and gives null when it is absent, so a renamed
        // or mangled export shows up in the check below rather than as a crash in a test.
        show = reinterpret_cast<ShowFn>(library.resolve("ShowDiag"));
        close = reinterpret_cast<CloseFn>(library.resolve("CloseDiag"));
        update = reinterpret_cast<UpdateFn>(library.resolve("UpdateDiag"));
        hard = reinterpret_cast<HardFn>(library.resolve("AddHardInfo"));
        timeOut = reinterpret_cast<TimeOutFn>(library.resolve("AddTimeOutInfo"));
        status = reinterpret_cast<StatusFn>(library.resolve("StatusInfo"));
        ASSERT_TRUE(show && close && update && hard && timeOut && status);
        host.texts['C'] = QStringLiteral("Main");
        host.slotCount = 6;
        host.panels = {{5, QStringLiteral("Door")}};
    }
    // Runs before the members are destroyed, so the window that was given the address of host is
    // closed while host still exists. Closing without a window is harmless, as the first test
    // shows.
    void TearDown() override { close(); }

    // The host's address travels as the integer argument of the callback, so one static function
    // can serve several hosts; the choice of host decides who is asked.
    int32_t showWith(FakeDiagHost &with, int controller = 3)
    {
        return show(nullptr, nullptr, "Software\\Gardix\\Server\\FormHardInfo\\1", "Diag", controller, 0,
                    &FakeDiagHost::callBack, reinterpret_cast<intptr_t>(&with));
    }

    static QList<QMainWindow *> windows()
    {
        // The test shares the application with the library, so the window can be found among the
        // top-level widgets. It is recognised by its object name, since its class is not known
        // here.
        QList<QMainWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("FormHardInfo"))
                found << static_cast<QMainWindow *>(widget);
        return found;
    }
    static QStringList labels()
    {
        QStringList texts;
        // Without a window there is no tree to walk, and first() must not be called on an empty
        // list.
        if (windows().isEmpty())
            return texts;
        // The iterator visits a parent before its children, so entry 0 is the controller and the
        // panels follow it.
        for (QTreeWidgetItemIterator it(windows().first()->findChild<QTreeWidget *>(QStringLiteral("TreeViewHard"))); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }

    PrivateSettings settings;
    QLibrary library;
    FakeDiagHost host;
    ShowFn show = nullptr;
    CloseFn close = nullptr;
    UpdateFn update = nullptr;
    HardFn hard = nullptr;
    TimeOutFn timeOut = nullptr;
    StatusFn status = nullptr;
};

TEST_F(QuimelExportsTest, CallsBeforeTheWindowAnswerDoneAndDoNothing)
{
    // -1 is the answer for "done". It is the same with and without a window, so the tests that
    // follow have to look at the window or at the host to see an effect.
    EXPECT_EQ(update(3, 0), -1);
    EXPECT_EQ(hard(5, 1, 0, "x"), -1);
    EXPECT_EQ(timeOut(0, 10), -1);
    EXPECT_EQ(status("text"), -1);
    EXPECT_EQ(close(), -1);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(QuimelExportsTest, ASecondShowReusesTheWindowAndItsFirstCallback)
{
    FakeDiagHost second;
    second.texts['C'] = QStringLiteral("Other");
    ASSERT_EQ(showWith(host), -1);
    ASSERT_EQ(showWith(second), -1);
    EXPECT_EQ(windows().size(), 1);
    EXPECT_TRUE(windows().first()->isVisible());
    // The second host would have answered "Other", so "Main" shows that the tree was not filled
    // again from it.
    EXPECT_EQ(labels().value(0), QStringLiteral("Main"));
    EXPECT_TRUE(second.asked.empty()) << "the first callback stays";
    EXPECT_EQ(labels().value(1), QStringLiteral("Door (05h)"));
    EXPECT_EQ(windows().first()->windowTitle(), QStringLiteral("Diag"));
}

TEST_F(QuimelExportsTest, AfterTheUserClosedTheWindowReportsCountNothingAndAShowStartsAfresh)
{
    ASSERT_EQ(showWith(host), -1);
    windows().first()->close();
    // No event loop runs here, so the deferred deletion has to be delivered by hand. Until the
    // window is really destroyed it can still be listed among the top-level widgets.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows().isEmpty());
    // The user closed the window without CloseDiag, so the library must notice by itself that it
    // is gone; a stale pointer would be used here.
    EXPECT_EQ(hard(5, 1, 0, ""), -1);
    EXPECT_EQ(close(), -1);
    ASSERT_EQ(showWith(host), -1);
    EXPECT_EQ(windows().size(), 1);
}

TEST_F(QuimelExportsTest, AHostThatThrowsIsAnsweredAsNilAndNothingLeavesTheExport)
{
    FakeDiagHost throwing;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void and would not fit the callback.
    throwing.answer = [](char, uintptr_t) -> intptr_t { throw std::runtime_error("host failed"); };
    EXPECT_EQ(showWith(throwing), -1);
    EXPECT_EQ(update(0, 0), -1);
    // A question that throws counts as answered with nothing, so no panel node appears and only
    // the three nodes that do not depend on the host remain.
    EXPECT_EQ(labels().size(), 3) << "controller, sockets (0) and durations";
}

TEST_F(QuimelExportsTest, AWindowWithoutACallbackStillOpens)
{
    EXPECT_EQ(show(nullptr, nullptr, "Software\\Gardix\\Test", "Diag", 3, 0, nullptr, 0), -1);
    EXPECT_EQ(labels().size(), 3);
    EXPECT_EQ(status("Ready"), -1);
    // The text is read through the property system, as the test does not know the class of the
    // status panel.
    EXPECT_EQ(windows().first()->findChild<QWidget *>(QStringLiteral("StatusPanel0"))->property("text").toString(),
              QStringLiteral("Ready"));
}

} // namespace
