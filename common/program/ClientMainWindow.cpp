/*
 * Gathers the steps that client main windows share, from finding the manual to leaving the
 * program. Closing takes two stages: ClientCloseQuery decides whether the window may go and then
 * calls the end function it was given, and EndClientProgram supplies the work for such a function.
 * TPageActions is independent of this and keeps the check marks in step with the page really
 * shown.
 */
#include "ClientMainWindow.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormLogo.h"
#include "Hosting.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace {

constexpr int textEnding = 9009;

} // namespace

QString ProgramManualIn(const QString &folder, const QString &aliasName)
{
    const QDir dir(folder);
    const QString named = aliasName + QStringLiteral(".pdf");
    if (dir.exists(named))
        return dir.filePath(named);
    // A manual under another name: the first PDF of the folder, by name.
    const QStringList pdfs = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    return pdfs.isEmpty() ? QString() : dir.filePath(pdfs.first());
}

void OpenProgramManual()
{
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    const QString manual = ProgramManualIn(folder, GetAliasNameW());
    // Shift+F1 that does nothing looks like a dead key: the operator learns
    // where the manual is looked for, or that it could not be opened.
    if (manual.isEmpty())
        ShowMessageDlg(QStringLiteral("Документация не найдена: в папке программы %1 нет файла %2.pdf "
                                      "(и никакого другого файла PDF).")
                           .arg(folder, GetAliasNameW()),
                       QMessageBox::Information, QMessageBox::Ok);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        ShowMessageDlg(QStringLiteral("Не удалось открыть документацию %1: в системе не задана программа "
                                      "для просмотра файлов PDF.")
                           .arg(QDir::toNativeSeparators(manual)),
                       QMessageBox::Warning, QMessageBox::Ok);
}

void ShowAboutBox(QWidget *window)
{
    auto *about = new TFormLogo(window);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

// Only a close sent by the window asks the operator and posts the tables; one from the application
// goes straight to end(). When Terminating is already set, the window closes without running end()
// a second time.
bool ClientCloseQuery(QWidget &window, QObject *sender, const std::function<void()> &end)
{
    if (sender != &window && sender != qApp)
        return false;
    if (sender == &window) {
        if (Terminating)
            return true;
        if (window.isVisible() && AskExitProgram(&window))
            return false;
        if (!PostAllTables())
            return false;
    }
    end();
    return true;
}

void EndClientProgram(TDM &dm, QWidget *statusBar, const std::function<void()> &saveSettings)
{
    // Set before anything else, so a close query that arrives while the settings are being saved
    // passes without a question.
    Terminating = true;
    SetStatusText(statusBar, GetStrW(textEnding));
    dm.TimerRefreshTables.stop();
    saveSettings();
    SetStatusText(statusBar, QString());
}

void ApplyHostedFrame(const THostedFrame &frame)
{
    frame.window->setWindowFlag(Qt::FramelessWindowHint);
    frame.window->setWindowState(Qt::WindowNoState);
    frame.fileMenu->setTitle(frame.fileMenuTitle);
    frame.helpMenu->menuAction()->setVisible(false);
    frame.help->setEnabled(false);
    frame.about->setEnabled(false);
    frame.exit->setVisible(false);
    frame.statusBar->hide();
}

bool TPageActions::Switch(QAction *action, bool mayLeave)
{
    const bool switching = mayLeave && action != m_shown;
    if (switching)
        m_shown = action;
    // Runs after a refused switch too. With page A shown, a click on B checks B; if the window may
    // not leave A, this loop checks A again, unchecks B, and false is returned.
    for (QAction *page : std::as_const(m_pages))
        page->setChecked(page == m_shown);
    return switching;
}
