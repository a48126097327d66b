/*
 * Builds and runs the program's message boxes and modal windows. ShowMessageDlgDef and
 * ShowMessageDlgDetailed create a box over a suitable owner, raise the grey overlay and run the
 * box through ShowFormModal, which tells the previously active window that it lost and regained
 * activation. When a test hook is set, both return its answer before touching any window.
 * RunCountdown instead polls a non-modal box that belongs to the caller, and HideMenuSeparators
 * tidies menus.
 */
#include "Dialogs.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "Hosting.h"
#include "OperatorQuestions.h"
#include "WaitCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>

std::unique_ptr<QMessageBox> CreateAppMessageDialog(const QString &text, QMessageBox::Icon kind,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    // Over the given window, else over the one the operator works in, so that
    // a question from a window kept on top is not hidden under it (opened
    // unseen, it would block the program while it takes the keys).
    QWidget *active = QApplication::activeWindow();
    QWidget *owner = parent ? parent->window() : active ? active : MainForm();
    auto box = std::make_unique<QMessageBox>(kind, AppTitle, text, buttons, owner);
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box;
}

void PlaceUnderPrompt(QMessageBox &box, QGroupBox *group)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *buttons = box.findChild<QDialogButtonBox *>();
    if (!grid || !buttons) {
        box.layout()->addWidget(group);
        return;
    }
    // The buttons are taken to fill the last row. With rowCount() 3 the group takes over row 2 and
    // the buttons move to a new row 3.
    const int row = grid->rowCount();
    grid->removeWidget(buttons);
    grid->addWidget(group, row - 1, 0, 1, grid->columnCount());
    grid->addWidget(buttons, row, 0, 1, grid->columnCount());
}

namespace {

MessageDialogHook messageDialogHook;

} // namespace

void SetMessageDialogHook(MessageDialogHook hook)
{
    messageDialogHook = std::move(hook);
}

QMessageBox::StandardButton ShowMessageDlgDef(const QString &text, QMessageBox::Icon kind,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton, QWidget *parent)
{
    // The hook gets only the text and kind; buttons, default and parent play no part, so its
    // answer may be a button the box would not have offered.
    if (messageDialogHook)
        return messageDialogHook(text, kind);
    BeginGray(false);
    const auto box = CreateAppMessageDialog(text, kind, buttons, defaultButton, parent);
    const auto result = QMessageBox::StandardButton(ShowFormModal(box.get(), 0));
    EndGray(false);
    return result;
}

QMessageBox::StandardButton ShowMessageDlg(const QString &text, QMessageBox::Icon kind,
                                           QMessageBox::StandardButtons buttons)
{
    return ShowMessageDlgDef(text, kind, buttons, QMessageBox::NoButton);
}

void SetMessageDetails(QMessageBox &box, const QString &details)
{
    if (details.isEmpty())
        return;
    box.setDetailedText(details);
    // setDetailedText() adds the button that toggles the details, with ActionRole, so the search
    // has to come after it.
    for (QAbstractButton *button : box.buttons())
        if (box.buttonRole(button) == QMessageBox::ActionRole) {
            // The box names the button itself at every click; ours follows,
            // once the box has shown or hidden the details.
            const auto name = [box = &box, button] {
                const auto *details = box->findChild<QTextEdit *>();
                button->setText(details && details->isVisible() ? QStringLiteral("Скрыть")
                                                                : QStringLiteral("Подробнее"));
            };
            name();
            QObject::connect(button, &QAbstractButton::clicked, &box, [box = &box, name] { QTimer::singleShot(0, box, name); });
        }
}

QMessageBox::StandardButton ShowMessageDlgDetailed(const QString &text, const QString &details, QMessageBox::Icon kind,
                                                   QMessageBox::StandardButtons buttons)
{
    if (messageDialogHook)
        return messageDialogHook(text, kind);
    BeginGray(false);
    const auto box = CreateAppMessageDialog(text, kind, buttons, buttons == QMessageBox::Ok ? QMessageBox::Ok
                                                                                            : QMessageBox::NoButton);
    SetMessageDetails(*box, details);
    const auto result = QMessageBox::StandardButton(ShowFormModal(box.get(), 0));
    EndGray(false);
    return result;
}

void InstallOperatorDialogs()
{
    SetOperatorQuestions([](const QString &text, TQuestionKind kind) {
        // Both branches reduce the answer to a bool: true only for Ok to a notice or Yes to a
        // question.
        if (kind == TQuestionKind::Inform)
            return ShowMessageDlg(text, QMessageBox::Information, QMessageBox::Ok) == QMessageBox::Ok;
        return ShowMessageDlg(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
}

void ShowNoRightMessage()
{
    ShowMessageDlg(GetStr(9203), QMessageBox::Warning, QMessageBox::Ok);
}

void ShowNoAccessMessage()
{
    ShowMessageDlg(GetStr(9204), QMessageBox::Warning, QMessageBox::Ok);
}

void ShowServerNotRunningMessage()
{
    constexpr int serverApp = 3;
    ShowMessageDlg(FormatStr(9215, {GetAppNameW(serverApp, 0)}), QMessageBox::Warning, QMessageBox::Ok);
}

bool AskStopOperation()
{
    return ShowMessageDlg(GetStr(9200), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
           != QMessageBox::No;
}

bool AskExitProgram(QWidget *window)
{
    // This call encloses the BeginGray/EndGray pair inside ShowMessageDlgDef. It is matched below
    // only when the operator stays, so a false result leaves one BeginGray(true) open.
    BeginGray(true);
    // Over the closing window itself, not over whichever window happens to be
    // active: a question owned by another window can open behind this one.
    const bool stay = ShowMessageDlgDef(GetStr(9999), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::NoButton, window)
                      != QMessageBox::Yes;
    if (stay)
        EndGray(true);
    return stay;
}

namespace {

void tellActivation(QWidget *window, QEvent::Type type)
{
    if (!window)
        return;
    QEvent event(type);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

int ShowFormModal(QDialog *form, int tag)
{
    // The window may be closed and freed while the form is up.
    const QPointer<QWidget> active = QApplication::activeWindow();
    form->setProperty("tag", tag);
    tellActivation(active, QEvent::WindowDeactivate);
    int result = 0;
    try {
        result = form->exec();
    } catch (...) {
        // The window must get its activation back even when exec() throws, or it would stay in the
        // deactivated state.
        tellActivation(active, QEvent::WindowActivate);
        throw;
    }
    tellActivation(active, QEvent::WindowActivate);
    return result;
}

QMessageBox::StandardButton RunCountdown(QMessageBox &box, const QString &text, int seconds)
{
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                     [&](QAbstractButton *button) { pressed = box.standardButton(button); });
    // Changing window flags hides a window that is already visible, so this has to precede show().
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setModal(false);
    // When ShowsMainForm() is false the box stays hidden, the loop is never entered and the answer
    // is Cancel.
    if (ShowsMainForm())
        box.show();
    // The extra 999 ms give the first digit its full second: 9 seconds make 9999 ms, which shows 9
    // at first, and the loop ends when less than 1000 ms remain, about 9 seconds later.
    const QDeadlineTimer deadline(qint64(seconds) * 1000 + 999);
    QString shown = text;
    // A stop of the program (Delay returns at once then) closes the countdown
    // as the operator's Cancel would: nothing starts again behind the stop.
    while (box.isVisible() && pressed == QMessageBox::NoButton) {
        if (IsQuitAsked())
            return QMessageBox::Cancel;
        const qint64 remaining = deadline.remainingTime() / 1000;
        if (remaining <= 0)
            break;
        // The text must end with the digit and five more characters: in "9 sec." the 9 is sixth
        // from the end. Longer countdowns show 9 until fewer than ten seconds remain, and texts
        // under six characters stay unchanged.
        if (shown.size() >= 6)
            shown[shown.size() - 6] = QChar('0' + int(qMin<qint64>(remaining, 9)));
        box.setText(shown);
        Delay(100);
    }
    // The box vanished without a button press. If it is still visible the time ran out, and
    // NoButton is returned below.
    if (pressed == QMessageBox::NoButton && !box.isVisible())
        return QMessageBox::Cancel;
    return pressed;
}

void HideMenuSeparators(const QList<QAction *> &actions)
{
    QAction *pendingSeparator = nullptr;
    bool itemSeen = false;
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            // Each separator starts out hidden and is shown again only once a visible item follows
            // it, so the function can be run again after items change. Separator, A, separator,
            // separator, B, separator keeps only the first one between A and B.
            action->setVisible(false);
            if (itemSeen && !pendingSeparator)
                pendingSeparator = action;
            continue;
        }
        // Hidden items are skipped, so separators on both sides of one merge like neighbours, and
        // its submenu is left untouched.
        if (!action->isVisible())
            continue;
        if (pendingSeparator)
            pendingSeparator->setVisible(true);
        pendingSeparator = nullptr;
        itemSeen = true;
        if (action->menu())
            HideMenuSeparators(action->menu()->actions());
    }
}
