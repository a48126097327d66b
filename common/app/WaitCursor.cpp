#include "WaitCursor.h"

#include "AppLifecycle.h"
#include "FormGray.h"
#include "Hosting.h"

#include <QApplication>
#include <QPointer>

namespace {

int waitLevel = 0;
int captureLevel = 0;
QPointer<TFormGray> gray;
// The modal window that was open when the outermost wait began (none: the main form).
QPointer<QWidget> waitingModal;

} // namespace

int WaitLevel() { return waitLevel; }

void BeginWait(bool capture)
{
    if (waitLevel++ == 0) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        waitingModal = QApplication::activeModalWidget();
    }
    if (capture)
        BeginCapture();
}

void EndWait(bool releaseCapture, bool allLevels)
{
    if (releaseCapture)
        EndCapture(true);
    if (waitLevel == 0)
        return;
    waitLevel = allLevels ? 0 : waitLevel - 1;
    if (waitLevel == 0)
        QApplication::restoreOverrideCursor();
}

bool IsQuestionDuringWait()
{
    QWidget *modal = QApplication::activeModalWidget();
    return waitLevel > 0 && modal && modal != waitingModal;
}

void BeginCapture()
{
    if (captureLevel++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndCapture(bool allLevels)
{
    if (captureLevel == 0)
        return;
    captureLevel = allLevels ? 0 : captureLevel - 1;
    if (captureLevel == 0)
        QApplication::restoreOverrideCursor();
}

void BeginGray(bool capture)
{
    MainFormBase *form = MainForm();
    if (!form || !form->isVisible() || form->isMinimized())
        return;
    if (!gray)
        gray = new TFormGray(form);
    gray->start(capture);
}

void EndGray(bool)
{
    if (gray && gray->stop())
        gray->deleteLater();
    SyncWithHost();
}

bool IsGrayShown()
{
    return gray && gray->isVisible();
}
