#include "ExceptionHandler.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonTexts.h"
#include "DBLog.h"
#include "Dialogs.h"
#include "EAbort.h"
#include "EFBError.h"
#include "EInputError.h"
#include "FormPWord.h"
#include "FBDatabase.h"
#include "Hosting.h"
#include "Restart.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <optional>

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

// Tag 0: no one table is known to differ, the database as a whole does.
void offerMigration(int tag)
{
    if (IsHosted()) {
        SendToHost(migrationMessage, quint32(std::abs(tag)));
        return;
    }
    const QString manager = GetAppName(CommonLibID(), BasmarAppIndex, 0);
    const QString text = tag != 0 ? FormatStr(9155, {GetTableNameW(tag), manager})
                                  : OtherStructureText() + QStringLiteral("\nЗапустить \"%1\"?").arg(manager);
    if (ShowMessageDlg(text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        StartSiblingProgram(QStringLiteral("Basmar"), QCoreApplication::arguments().mid(1) << QStringLiteral("/M"));
}

// What the operator can do about a mistake in his input, in our words; none
// for any other failure.
std::optional<QString> inputErrorText(const std::exception &error, const TExceptionInfo &info)
{
    if (const auto *input = dynamic_cast<const EInputError *>(&error))
        return input->message();
    if (!dynamic_cast<const EFBError *>(&error))
        return std::nullopt;
    const QString undo = QStringLiteral("\nИсправьте значение или нажмите «Отмена».");
    if (IsKeyViolation(info))
        return QStringLiteral("Такая запись уже есть: значение, которое должно быть единственным, повторяется.") + undo;
    if (IsForeignKeyViolation(info))
        return QStringLiteral("Запись связана с другими данными: она ещё используется или ссылается на "
                              "запись, которой нет.") + undo;
    if (IsBadValue(info))
        return QStringLiteral("Значение не подходит для поля: текст длиннее, чем поле вмещает, или число, "
                              "дата, время введены неверно.") + undo;
    return std::nullopt;
}

QString diskFullText()
{
    return QStringLiteral("На диске нет места для базы данных: изменения не сохранены.\n"
                          "Освободите место на диске, где лежит база данных, и сохраните снова "
                          "или нажмите «Отмена».");
}

// Database texts stay behind "Подробнее"; our own message says what to change.
void showInputError(const QString &text, const std::exception &error)
{
    const QString details = dynamic_cast<const EFBError *>(&error) ? lastInfo.message : QString();
    ShowMessageDlgDetailed(text, details, QMessageBox::Warning);
}

} // namespace

bool IsOperatorInputError(const std::exception &error)
{
    return inputErrorText(error, SaveExceptionInfo(error)).has_value();
}

namespace {

// The handler's own failure (a dialog that cannot show) must not leave the guard either.
void reportGuarded(const std::exception &error, QObject *component)
{
    try {
        HandleException(error, component);
    } catch (...) {
    }
}

} // namespace

bool RunGuarded(const std::function<void()> &work, QObject *component)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        reportGuarded(error, component);
    } catch (...) {
        reportGuarded(std::runtime_error("Unknown failure"), component);
    }
    return false;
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
    // A program without windows can tell no one: the failure is in the log,
    // and the program ends in order, as the windowed Server ends to start
    // again, with a failure's exit code for whoever started it.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCritical("%s: %s (the program ends)", qPrintable(QCoreApplication::applicationName()),
                  qPrintable(lastInfo.message));
        TerminateApp();
        QCoreApplication::exit(1);
        return;
    }
    // The database is there but cannot grow: the program goes on, what the
    // operator typed stays where it was, and the same save works once space is free.
    if (IsDiskFull(lastInfo)) {
        ShowMessageDlgDetailed(diskFullText(), lastInfo.message, QMessageBox::Warning);
        return;
    }
    if (IsDisconnect(lastInfo) || IsUnavailableDatabase(lastInfo)) {
        // The login dialog tells the operator and attaches again on his next OK.
        if (IsLoginWaiting())
            return;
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
    if (const auto text = inputErrorText(error, lastInfo)) {
        showInputError(*text, error);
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
        // Return keeps the program: ending it takes a deliberate "Да".
        if (ShowMessageDlgDef(FormatStr(9151, {lastInfo.message}), QMessageBox::Warning,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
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
    case TProgramFailure::Kind::DatabaseGone:
        qWarning("%s", qPrintable(FailureText(failure)));
        ShowDatabaseGone(failure.subject);
        break;
    case TProgramFailure::Kind::OtherStructure:
        WriteDBLog(QStringLiteral("Exception"), QStringLiteral("OtherStructure"), FailureText(failure));
        qWarning("%s", qPrintable(FailureText(failure)));
        offerMigration(failure.tableTag);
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
