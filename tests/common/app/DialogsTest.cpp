/*
 * These tests cover the dialog helpers: tidying separators, the exit question, waiting, modal
 * forms and the server warning. Message boxes are answered by a hook, which also hands their text
 * to the test when it is wanted. The hook and the main form are global, so a test that sets them
 * clears them again at its end.
 */
#include "AppLifecycle.h"
#include "Dialogs.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>

#include <gtest/gtest.h>
#include <QTimer>
#include <QDialog>

TEST(HideMenuSeparators, KeepOneSeparatorBetweenItemsOnly)
{
    QMenu menu;
    menu.addSeparator();
    QAction *a = menu.addAction(QStringLiteral("A"));
    QAction *middle = menu.addSeparator();
    menu.addSeparator();
    QAction *b = menu.addAction(QStringLiteral("B"));
    menu.addSeparator();
    // Of the four separators only the first of the middle pair survives; the leading one, the
    // trailing one and the repeat are hidden, not removed.
    HideMenuSeparators(menu.actions());
    QStringList shown;
    for (QAction *action : menu.actions())
        if (action->isVisible())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(shown, (QStringList{"A", "-", "B"}));
    EXPECT_TRUE(middle->isVisible());
    EXPECT_TRUE(a->isVisible() && b->isVisible());
}

TEST(AskExitProgram, AConfirmedExitKeepsTheOverlay)
{
    MainFormBase form;
    SetMainForm(&form);
    form.show();
    SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::No; });
    // True means that the program stays: the answer No gives true and Yes gives false.
    EXPECT_TRUE(AskExitProgram(nullptr));
    EXPECT_FALSE(IsGrayShown());
    SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Yes; });
    EXPECT_FALSE(AskExitProgram(nullptr));
    EXPECT_TRUE(IsGrayShown());
    // The overlay outlives the confirmed exit, so it is taken down by hand before the next test.
    EndGray(true);
    SetMessageDialogHook(nullptr);
    SetMainForm(nullptr);
}

TEST(Delay, ReturnsEarlyWhenTheProgramIsAskedToQuit)
{
    // Runs in a child process, which keeps the request to quit away from the other tests.
    EXPECT_EXIT(
        {
            TerminateApp();
            QElapsedTimer timer;
            timer.start();
            Delay(3000);
            std::exit(timer.elapsed() < 3000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The window active when the form came up may be freed while it is up.
TEST(ShowFormModal, AWindowFreedMeanwhileIsLeftAlone)
{
    auto *window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    QDialog form;
    // The timer fires only once the form's event loop is running, so the window is freed after the
    // form has come up and before it closes.
    QTimer::singleShot(0, [&] {
        delete window;
        form.accept();
    });
    EXPECT_EQ(ShowFormModal(&form, 1), QDialog::Accepted);
}

TEST(ShowServerNotRunningMessage, NamesTheServerInAWarning)
{
    QString shown;
    QMessageBox::Icon kind = QMessageBox::NoIcon;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon icon) {
        shown = text;
        kind = icon;
        return QMessageBox::Ok;
    });
    ShowServerNotRunningMessage();
    SetMessageDialogHook({});
    EXPECT_EQ(shown, QStringLiteral("Программа \"Сервер\" не запущена."));
    EXPECT_EQ(kind, QMessageBox::Warning);
}
