#include "InitApplication.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommandLine.h"
#include "CommonBridge.h"
#include "CommonErrors.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatabaseConnection.h"
#include "DatabaseCredentials.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "DBLog.h"
#include "EFBError.h"
#include "EngineTexts.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "FormPWord.h"
#include "Hosting.h"
#include "StartUp.h"
#include "TableState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QWidget>

#include <functional>

namespace {

enum class Outcome { Connected, Retry, Failed, Stop };

// A failed connection as the operator reads it: the kind of failure (one of
// the numbered texts), in our words why where we know it, and the path
// tried. The engine's own text stays behind "Подробнее" and in the log.
struct TConnectFailure
{
    QString text;
    QString details;
};

TConnectFailure connectFailure(const QString &message, const TExceptionInfo &info, const QString &path)
{
    const QString reason = TranslateOpenError(info);
    const QString text = reason.isEmpty() ? message : message + '\n' + reason;
    return {text + QStringLiteral("\nБаза данных: ") + path, info.message};
}

// The countdown dialog of a failed connection: Retry (or the end of the
// countdown) tries again, Abort tries again from the alias's path, Ignore
// offers to end the program, Cancel or a closed dialog stops.
Outcome failureDialog(const TConnectFailure &failure, std::optional<QString> &path)
{
    for (;;) {
        const auto box = CreateAppMessageDialog(QString(), QMessageBox::Warning,
                                                QMessageBox::Cancel | QMessageBox::Abort | QMessageBox::Retry
                                                    | QMessageBox::Ignore);
        box->button(QMessageBox::Ignore)->setText(GetStr(9071));
        SetMessageDetails(*box, failure.details);
        const auto answer = RunCountdown(*box, FormatStr(9070, {failure.text, 9}));
        if (answer == QMessageBox::Ignore) {
            if (ShowMessageDlgDetailed(FormatStr(9072, {failure.text}), failure.details, QMessageBox::Warning,
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                TerminateApp();
                return Outcome::Stop;
            }
            continue;
        }
        if (answer == QMessageBox::Cancel)
            return Outcome::Stop;
        if (answer == QMessageBox::Abort)
            path.reset();
        return Outcome::Retry;
    }
}

// The database refused the login: ask for the database user and store what was accepted.
Outcome relogin(TDM *dm, FBConnectParams &params, const TExceptionInfo &info)
{
    if (IsAccessDenied(info)
        && ShowMessageDlg(GetStr(9206), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return Outcome::Stop;
    TFormPWord form(&params);
    if (form.Login() != QDialog::Accepted)
        return Outcome::Stop;
    try {
        dm->Connect(params);
    } catch (const EFBError &error) {
        // Refused again: reported; any other failure: the loop simply tries again.
        return IsNeedLogin(SaveExceptionInfo(error)) ? Outcome::Failed : Outcome::Retry;
    }
    StoreDatabaseCredentials(params.path, {params.user, params.password});
    return Outcome::Connected;
}

} // namespace

bool ConnectDatabase(TDM *dm, QWidget *statusControl)
{
    SetStatusText(statusControl, GetStr(9001));
    const TCommandLine commandLine = TCommandLine::Own();
    // The path tried; none: the alias's.
    std::optional<QString> path = commandLine.databasePath();
    if (commandLine.updatesDatabasePath()) {
        if (path && !path->isEmpty())
            SetAliasPath(*path);
        TerminateApp();
        return false;
    }
    while (!dm->Database.isConnected()) {
        FBConnectParams params = ResolveConnectParams(path);
        path = params.path;
        TExceptionInfo info;
        try {
            dm->Connect(params);
            break;
        } catch (const EFBError &error) {
            info = SaveExceptionInfo(error);
        }
        // The engine's own words for whoever reads the logs: the error output
        // and, where it is kept, the database log.
        const QString logged = QStringLiteral("%1 [IBErrorCode=%2, OSError=%3]")
                                   .arg(info.message).arg(info.ibErrorCode).arg(info.osError);
        qWarning("cannot open the database %s: %s", qPrintable(params.path), qPrintable(logged));
        WriteDBLog(QStringLiteral("Connect"), params.path, logged);
        QString message;
        Outcome outcome = Outcome::Retry;
        if (IsUnavailableDatabase(info)) {
            message = GetStr(9051);
        } else if (IsNeedLogin(info) || IsAccessDenied(info)) {
            outcome = relogin(dm, params, info);
            if (outcome == Outcome::Stop)
                return false;
            if (outcome == Outcome::Failed)
                message = GetStr(9054);
        } else if (IsDisconnect(info)) {
            message = GetStr(9052);
        } else {
            message = GetStr(9055);
        }
        if (!message.isEmpty()) {
            if (!ShowsMainForm())
                return false; // a program started hidden cannot ask anyone
            if (failureDialog(connectFailure(message, info, params.path), path) == Outcome::Stop)
                return false;
        }
    }
    return true;
}

bool InitApplication(TDM *dm, const QList<int> &tags, QWidget *statusControl)
{
    // With a data module the first pass runs only when it has not run yet:
    // run again (say, for a program missing from the application table) it
    // would move the start moment under the program's registration and drop
    // the login.
    static bool firstPassDone = false;
    if (!dm || !firstPassDone) {
        InitApplicationFirstPass();
        firstPassDone = true;
    }
    if (!dm)
        return false;
    while (BusyWait)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto done = qScopeGuard([statusControl] {
        BusyWait = false;
        if (HasMainForm())
            SetStatusText(statusControl, QString());
    });
    if (statusControl)
        statusControl->window()->repaint();
    QObject *current = dm;
    try {
        if (!dm->Database.isConnected() && !ConnectDatabase(dm, statusControl))
            return false;
        dm->OpenTables(tags, [&current, statusControl](TFTable *table) {
            current = table;
            SetStatusText(statusControl, FormatStr(9003, {GetTableNameW(table->tag())}));
        });
    } catch (const std::exception &error) {
        if (AppIndex == BasmarAppIndex)
            throw;
        HandleException(error, current);
        return false;
    }
    if (!HasMainForm())
        SetStatusText(statusControl, GetStr(9002));
    return true;
}
