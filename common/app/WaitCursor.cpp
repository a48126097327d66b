#include "WaitCursor.h"

#include "AppLifecycle.h"
#include "FormGray.h"
#include "Hosting.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace {

int waitLevel = 0;
int captureLevel = 0;
QPointer<TFormGray> gray;
// The modal window that was open when the outermost wait began (none: the main form).
QPointer<QWidget> waitingModal;

// A window that asks the operator something during a wait (a print preview,
// a file dialog) is worked with the mouse: over it the cursor is the
// ordinary one, and the wait's own comes back when it closes.
class QuestionCursor : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || !window->isModal() || window == waitingModal)
            return false;
        if (event->type() == QEvent::Show && m_questions.isEmpty() && QApplication::overrideCursor()) {
            m_replaced = QApplication::overrideCursor()->shape();
            QApplication::changeOverrideCursor(Qt::ArrowCursor);
        }
        if (event->type() == QEvent::Show && !m_questions.contains(window))
            m_questions << window;
        if (event->type() == QEvent::Hide && m_questions.removeAll(window) > 0) {
            m_questions.removeAll(nullptr);
            if (m_questions.isEmpty())
                QApplication::changeOverrideCursor(m_replaced);
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> m_questions;
    Qt::CursorShape m_replaced = Qt::BusyCursor; // the wait's own cursor (busy, or the capture's)
};

QPointer<QuestionCursor> questionCursor;

} // namespace

int WaitLevel() { return waitLevel; }

void BeginWait(bool capture)
{
    if (waitLevel++ == 0) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        waitingModal = QApplication::activeModalWidget();
        questionCursor = new QuestionCursor(qApp);
        qApp->installEventFilter(questionCursor);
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
    if (waitLevel == 0) {
        delete questionCursor;
        QApplication::restoreOverrideCursor();
    }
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
