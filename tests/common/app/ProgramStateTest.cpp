// The program's end from below the windows: a stop ends the main loop even
// while a window stays open (as a hosted program's window docked into its
// host's frame does), so that the program does not wait to be killed.
#include "ProgramState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TStaysOpen : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

enum TLoopEnd { endedByTheStop, stillRunning };

TEST(TerminateApp, EndsTheMainLoopWhileAWindowStaysOpen)
{
    // The stop's flags belong to the whole process: a child of its own.
    EXPECT_EXIT(
        {
            TStaysOpen window;
            window.show();
            QTimer::singleShot(0, [] { TerminateApp(); });
            // Far beyond the moment the stop takes: only a loop left running
            // reaches it.
            QTimer::singleShot(20000, [] { QCoreApplication::exit(stillRunning); });
            std::exit(QApplication::exec());
        },
        ::testing::ExitedWithCode(endedByTheStop), "");
}

} // namespace
