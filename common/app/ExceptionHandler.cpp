#include "ExceptionHandler.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "DBLog.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "FBDatabase.h"
#include "Hosting.h"
#include "Restart.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

TExceptionInfo lastInfo;
constexpr qint64 migrationMessage = 1037;

// A lost connection leaves every attachment of the program's data module useless.
void closeDatabasesOf(QObject *component)
{
    QObject *root = component;
    while (root && root->parent())
        root = root->parent();
    if (!root)
        return;
    for (FBDatabase *database : root->findChildren<FBDatabase *>()) {
        try {
            if (database->isConnected())
                database->detach();
        } catch (...) {
        }
    }
}

void offerMigration(int tag)
{
    if (IsHosted()) {
        SendToHost(migrationMessage, quint32(std::abs(tag)));
        return;
    }
    const QString text = FormatStr(9155, {GetTableNameW(tag), GetAppName(CommonLibID(), BasmarAppIndex, 0)});
    if (ShowMessageDlg(text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        StartSiblingProgram(QStringLiteral("Basmar"), QCoreApplication::arguments().mid(1) << QStringLiteral("/M"));
}

} // namespace

const TExceptionInfo &LastExceptionInfo()
{
    return lastInfo;
}

void HandleException(const std::exception &error, QObject *component)
{
    const auto *database = dynamic_cast<const EFBError *>(&error);
    lastInfo = SaveExceptionInfo(error);
    WriteDBLog(QStringLiteral("Exception"), lastInfo.className,
               database ? QStringLiteral("%1 [SQLCode=%2, IBErrorCode=%3]")
                              .arg(lastInfo.message).arg(lastInfo.code).arg(lastInfo.ibErrorCode)
                        : lastInfo.message);
    if (IsDisconnect(lastInfo) || IsUnavailableDatabase(lastInfo)) {
        closeDatabasesOf(component);
        ShowConnectionLost();
        TerminateApp();
        return;
    }
    if (AppIndex == ServerAppIndex) {
        RestartProgram(FormatStr(9150, {lastInfo.message}), 0);
        TerminateApp();
        return;
    }
    if (IsAccessDenied(lastInfo)) {
        ShowMessageDlg(GetStr(9207), QMessageBox::Warning, QMessageBox::Ok);
        TerminateApp();
        return;
    }
    if (const auto text = GetExceptionMsg(lastInfo)) {
        if (!text->isEmpty())
            ShowMessageDlg(*text, QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    if (component && component->inherits("DataSet")) {
        const int tag = component->property("Tag").toInt();
        if (IsNeedMigration(lastInfo))
            offerMigration(tag);
        else
            ShowMessageDlg(FormatStr(9152, {GetTableNameW(tag), lastInfo.message}), QMessageBox::Warning,
                           QMessageBox::Ok);
        return;
    }
    if (database) {
        if (ShowMessageDlg(FormatStr(9151, {lastInfo.message}), QMessageBox::Warning,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            TerminateApp();
        return;
    }
    if (HasMainForm()) {
        if (ShowsMainForm())
            ShowMessageDlg(lastInfo.message, QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    ShowMessageDlg(FormatStr(9150, {lastInfo.message}), QMessageBox::Warning, QMessageBox::Ok);
    TerminateApp();
}

void HandleFailure(const TProgramFailure &failure)
{
    switch (failure.kind) {
    case TProgramFailure::Kind::ConnectionLost:
        ShowConnectionLost();
        break;
    case TProgramFailure::Kind::EventsLost:
        ShowEventsLost();
        break;
    case TProgramFailure::Kind::Error:
        try {
            if (failure.error)
                std::rethrow_exception(failure.error);
        } catch (const std::exception &error) {
            HandleException(error, failure.component);
        }
        break;
    }
    if (failure.fatal)
        TerminateApp();
}
