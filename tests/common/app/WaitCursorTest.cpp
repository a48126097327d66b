// The busy cursor of a wait and the windows that ask the operator during it.
#include "WaitCursor.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

Qt::CursorShape shownCursor()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

bool busy() { return QApplication::overrideCursor() && shownCursor() == Qt::BusyCursor; }

} // namespace

// A print preview opened during a wait is worked with the mouse: the
// ordinary cursor over it, the busy one again after it closes, none after
// the wait.
TEST(WaitCursor, AQuestionDuringTheWaitShowsTheOrdinaryCursor)
{
    BeginWait();
    ASSERT_TRUE(busy());
    QDialog preview;
    Qt::CursorShape overPreview = Qt::BusyCursor;
    Qt::CursorShape overNested = Qt::BusyCursor, afterNested = Qt::BusyCursor;
    QTimer::singleShot(0, &preview, [&] {
        overPreview = shownCursor();
        // The preview's own print dialog, and back.
        QDialog printDialog(&preview);
        QTimer::singleShot(0, &printDialog, [&] {
            overNested = shownCursor();
            printDialog.accept();
        });
        printDialog.exec();
        afterNested = shownCursor();
        preview.accept();
    });
    preview.exec();
    EXPECT_EQ(overPreview, Qt::ArrowCursor);
    EXPECT_EQ(overNested, Qt::ArrowCursor);
    EXPECT_EQ(afterNested, Qt::ArrowCursor) << "the preview is still open";
    EXPECT_TRUE(busy()) << "the wait goes on after the preview";
    EndWait();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The window that was open when the wait began is the one waiting: it keeps
// the busy cursor, and a question closing after the wait ended leaves no cursor behind.
TEST(WaitCursor, TheWaitingWindowKeepsTheBusyCursor)
{
    QDialog waiting;
    bool busyInside = false;
    QTimer::singleShot(0, &waiting, [&] {
        BeginWait();
        busyInside = busy();
        EndWait();
        waiting.accept();
    });
    waiting.exec();
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QDialog question;
    QTimer::singleShot(0, &question, [&] {
        BeginWait();
        EndWait();
        question.accept();
    });
    question.exec();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A wait that also keeps the mouse from the windows: the question shows the
// ordinary cursor, and the capture's own comes back after it.
TEST(WaitCursor, ACapturingWaitGetsItsOwnCursorBack)
{
    BeginWait(true);
    QDialog question;
    Qt::CursorShape overQuestion = Qt::WaitCursor;
    QTimer::singleShot(0, &question, [&] {
        overQuestion = shownCursor();
        question.accept();
    });
    question.exec();
    EXPECT_EQ(overQuestion, Qt::ArrowCursor);
    EXPECT_EQ(shownCursor(), Qt::WaitCursor);
    EndWait(true);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

