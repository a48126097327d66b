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
#include <cxxabi.h>
#include <system_error>
#include <typeinfo>

namespace {

TExceptionInfo lastInfo;
constexpr qint64 migrationMessage = 1037;

QString className(const std::exception &error)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString result = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(error).name());
    std::free(name);
    return result;
}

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

TExceptionInfo SaveExceptionInfo(const std::exception &error)
{
    TExceptionInfo info;
    info.className = className(error);
    info.message = QString::fromUtf8(error.what());
    if (const auto *database = dynamic_cast<const EFBError *>(&error)) {
        info.message = database->message();
        info.code = int(database->sqlCode());
        info.ibErrorCode = database->ibErrorCode();
    } else if (const auto *system = dynamic_cast<const std::system_error *>(&error)) {
        info.code = system->code().value();
    }
    return info;
}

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
