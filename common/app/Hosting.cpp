#include "Hosting.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonPlaces.h"
#include "HostMessages.h"
#include "FBDatabase.h"
#include "MessageChannel.h"
#include "StatusBarPanels.h"
#include "WaitCursor.h"
#include "Win1251.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {

constexpr int HostWatchMs = 1000;
constexpr qint64 statusMessage = 1035;

// Esc ends a cancellable wait; other keys are swallowed while it runs,
// except in a window that the wait itself opened to ask the operator.
class WaitKeyFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !BusyWait || WaitLevel() == 0 || IsQuestionDuringWait())
            return false;
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            BusyWait = false;
        return true;
    }
};

// The host's last docking order: it may come before the main form exists
// (the host sends it once the program listens, the login follows).
struct TDockOrder
{
    quint64 container = 0;
    qint64 size = 0;
};
std::optional<TDockOrder> lastDockOrder;

// Window embedding needs X11; elsewhere (Wayland, offscreen) the form shows
// as a window of its own with the tab's size, brought up when its tab is chosen.
bool canEmbed()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void dock(quint64 container, qint64 size)
{
    lastDockOrder = TDockOrder{container, size};
    MainFormBase *form = MainForm();
    const int width = int(size & 0xFFFF);
    const int height = int((size >> 16) & 0xFFFF);
    if (!form || width == 0 || height == 0 || ShowsMainForm() || !IsHosted())
        return;
    if (!canEmbed()) {
        form->resize(width, height);
        form->show();
        form->raise();
    } else {
        QWindow *parent = QWindow::fromWinId(WId(container));
        if (!parent)
            return;
        form->winId();
        form->windowHandle()->setParent(parent);
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(0, 0, width, height);
        form->show();
    }
    // The host shows its loading picture until the window is there.
    SendToHost(HostShownCopyData, 0);
}

void undock()
{
    MainFormBase *form = MainForm();
    if (!form || !form->windowHandle() || !form->windowHandle()->parent())
        return;
    form->hide();
    form->setEnabled(false);
    form->windowHandle()->setParent(nullptr);
}

// The host is gone: nobody shows this program's window any more.
void endWithoutHost()
{
    Terminating = true;
    undock();
    TerminateApp();
    SetHostWindow(0);
}

} // namespace

void SetStatusText(QWidget *control, const QString &text, int panel)
{
    if (auto *bar = qobject_cast<StatusBarPanels *>(control)) {
        bar->setPanelText(panel, text);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
        label->repaint();
    }
    if (panel == 0 && IsHosted() && HasMainForm() && !IsTerminating()) {
        const QByteArray ansi = toWin1251(text) + '\0';
        SendToHost(statusMessage, quint32(ansi.size()), ansi);
    }
}

QString MakeAppTitle(FBDatabase *database, const QString &caption, const QString &status, QWidget *statusControl)
{
    QString title = AppTitle;
    const auto append = [&title](const QString &separator, const QString &part) {
        if (!part.trimmed().isEmpty())
            title += separator + part;
    };
    append(QStringLiteral(" "), GetAppVersion());
    append(QStringLiteral(" - "), caption);
    const QString databaseName = database && database->isConnected() ? database->params().path : QString();
    if (auto *bar = qobject_cast<StatusBarPanels *>(statusControl)) {
        bar->setPanelText(1, status);
        if (database)
            bar->setPanelText(2, databaseName);
    } else {
        append(QStringLiteral(" - "), status);
        if (!databaseName.trimmed().isEmpty())
            title += QStringLiteral(" [") + databaseName + ']';
    }
    return title;
}

bool IsFormActive(QWidget *form)
{
    if (!form)
        return false;
    if (!IsHosted())
        return form->isActiveWindow() && form->isVisible();
    if (form != MainForm())
        return form->isActiveWindow() && form->isVisible();
    // Docked: the host's window is the active one, and the tab holding us shows.
    const QWindow *window = form->windowHandle();
    return window && window->parent() ? window->parent()->isVisible() && QApplication::activeWindow() == nullptr
                                      : form->isActiveWindow();
}

bool IsApplicationActive()
{
    if (!IsHosted())
        return QApplication::applicationState() == Qt::ApplicationActive;
    QWidget *active = QApplication::activeWindow();
    return IsFormActive(MainForm()) || (active && IsFormActive(active));
}

bool SyncWithHost()
{
    if (!IsHosted())
        return true;
    // Asking the host costs a connection; once every quarter second is enough.
    static QElapsedTimer lastCheck;
    if (lastCheck.isValid() && lastCheck.elapsed() < 250)
        return true;
    lastCheck.start();
    if (!MessageChannel::isAlive(HostWindow())) {
        endWithoutHost();
        return false;
    }
    MainFormBase *form = MainForm();
    if (!form)
        return true;
    if (!IsFormActive(form) && form->menuBar()->activeAction())
        form->menuBar()->setActiveAction(nullptr);
    const bool applicationActive = IsApplicationActive();
    if (!applicationActive)
        FreeFastSearchPanel(form);
    if ((!applicationActive || IsFormActive(form)) && IsDocked())
        AbortOtherModalForms();
    if (IsDocked() && IsFormActive(form))
        RefocusActiveControl();
    return true;
}

bool IsDocked()
{
    const MainFormBase *form = MainForm();
    return form && form->windowHandle() && form->windowHandle()->parent();
}

void FreeFastSearchPanel(QWidget *form)
{
    for (QWidget *control = form->focusWidget(); control && control != form; control = control->parentWidget())
        if (control->property(FastSearchPanelProperty).toBool()) {
            control->deleteLater();
            return;
        }
}

void AbortOtherModalForms()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!dialog || !dialog->isVisible() || !dialog->isModal() || dialog->result() != 0)
            continue;
        if (QWidget *control = dialog->focusWidget())
            control->clearFocus();
        dialog->done(ModalResultAbort);
    }
}

void RefocusActiveControl()
{
    QWidget *form = QApplication::activeModalWidget();
    if (!form)
        form = MainForm();
    QWidget *control = form ? form->focusWidget() : nullptr;
    if (control && !control->hasFocus())
        control->setFocus();
}

void ApplyLastDockOrder()
{
    if (lastDockOrder)
        dock(lastDockOrder->container, lastDockOrder->size);
}

void InstallHostMessageHook()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetWaitTick([] { SyncWithHost(); });
    // Outside waits too: a program whose host ended (or crashed) ends, and
    // does not run on hidden.
    if (IsHosted()) {
        auto *watch = new QTimer(qApp);
        QObject::connect(watch, &QTimer::timeout, qApp, [] {
            if (IsHosted() && !IsTerminating() && !MessageChannel::isAlive(HostWindow()))
                endWithoutHost();
        });
        watch->start(HostWatchMs);
    }
    qApp->installEventFilter(new WaitKeyFilter(qApp));
    QObject::connect(ProcessChannel(), &MessageChannel::messagePosted, qApp,
                     [](quint32 message, quint64 wParam, qint64 lParam, quint32 sender) {
                         // Only the host may dock us, or close us.
                         if (!IsHosted() || sender != HostWindow())
                             return;
                         if (message == HostDockMessage)
                             dock(wParam, lParam);
                         else if (message == HostCloseMessage && !IsTerminating())
                             TerminateApp();
                     });
}
