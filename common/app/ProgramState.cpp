#include "ProgramState.h"

#include "AppState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

bool showsMainForm = true;
bool quitAsked = false;
TMainFormLink mainFormLink;
std::function<void()> waitTick;

} // namespace

void TerminateApp()
{
    Terminating = true;
    if (mainFormLink.ending) {
        try {
            mainFormLink.ending();
        } catch (...) {
        }
    }
    quitAsked = true;
    QCoreApplication::quit();
    // The quit closes the windows first and is dropped when one of them stays
    // open: a hosted program's window docked into its host's frame does. The
    // program ends all the same: its loops are left.
    QCoreApplication::exit(0);
}

bool IsTerminating()
{
    return Terminating || quitAsked;
}

bool IsQuitAsked()
{
    return quitAsked;
}

bool ShowsMainForm() { return showsMainForm; }
void SetShowsMainForm(bool shows) { showsMainForm = shows; }

void SetMainFormLink(TMainFormLink link)
{
    mainFormLink = std::move(link);
}

bool AskMainForm(QObject *sender, bool &canClose)
{
    if (!mainFormLink.query)
        return false;
    mainFormLink.query(sender, canClose);
    return true;
}

void Delay(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && !IsQuitAsked()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (waitTick)
            waitTick();
        QThread::msleep(1);
    }
}

void SetWaitTick(std::function<void()> tick)
{
    waitTick = std::move(tick);
}
