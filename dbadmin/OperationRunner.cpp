#include "OperationRunner.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "Clock.h"
#include "CommonTime.h"
#include "Maintenance.h"
#include "BasmarConnection.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DatabasePath.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "EngineTexts.h"
#include "BasmarLoginData.h"
#include "Migration.h"
#include "PasswordHash.h"
#include "RightsCheck.h"
#include "StatusList.h"
#include "WaitCursor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <stdexcept>

namespace {

// An error that ends the run; its text goes to the status list.
struct RunError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Ends the run early without an error of an operation (refused login, no right...).
struct RunEnded
{
};

} // namespace

const std::array<TOperationInfo, 7> &Operations()
{
    static const std::array<TOperationInfo, 7> operations = {{
        {TOperation::Migration, "Миграция", "RIGHT_DB_MIGRATION", true},
        {TOperation::RecalcEvents, "Пересчет журнала событий", "RIGHT_DB_RECALC", false},
        {TOperation::Validation, "Проверка", "RIGHT_DB_VALIDATION", true},
        {TOperation::Optimization, "Оптимизация", "RIGHT_DB_OPTIMIZATION", false},
        {TOperation::OptimizationServer, "Оптимизация SQL-Сервера", "RIGHT_DB_OPTIMIZATION", true},
        {TOperation::Backup, "Архивирование", "RIGHT_DB_BACKUP", false},
        {TOperation::Restore, "Восстановление из архива", "RIGHT_DB_RESTORE", true},
    }};
    return operations;
}

const TOperationInfo &OperationInfo(TOperation operation)
{
    return Operations()[static_cast<size_t>(operation)];
}

TBasmarRunner::TBasmarRunner(TDM &dm, TStatusList &status) : m_dm(dm), m_status(status) {}

void TBasmarRunner::ForgetUser()
{
    m_loggedInUserId = 0;
    CommandUserId = 0;
    curUserName.clear();
    curPassword.clear();
    CurrentUserID = 0;
}

QString TBasmarRunner::RunLogPath()
{
    return GetBasmarLogPath();
}

bool TBasmarRunner::Will(TOperation operation) const
{
    return Ticked.count(operation) && Enabled.count(operation);
}

bool TBasmarRunner::IsNewDatabaseFile() const
{
    const QFileInfo file(DatabasePath);
    return DatabaseHost(DatabasePath).isEmpty() && file.dir().exists() && !file.exists();
}

bool TBasmarRunner::ConnectDatabase()
{
    if (m_dm.Database.isConnected())
        return true;
    if (IsNewDatabaseFile())
        return false;
    // Only the attachment, without the data module's steps after a connect:
    // the manager registers no computer, moves no change counter and listens
    // to no database events, so that a database too old for those opens too.
    try {
        m_dm.Database.attach(BasmarConnectParams(DatabasePath));
    } catch (const EFBError &error) {
        throw RunError(QStringLiteral("Ошибка при открытии базы данных.\n%1").arg(error.message()).toStdString());
    }
    return true;
}

void TBasmarRunner::DisconnectDatabase()
{
    try {
        // After a stop (the operator's box closed by it) a plain detach can
        // spin in the engine for good: the ending manager leaves it at once.
        if (IsTerminating())
            m_dm.DisconnectAtExit();
        else
            m_dm.Disconnect();
    } catch (const EFBError &) {
    }
}

bool TBasmarRunner::LoginWithoutDialog()
{
    const int wantedId = m_loggedInUserId ? m_loggedInUserId : CommandUserId;
    if (!wantedId && curUserName.isEmpty())
        return false;
    TBasmarLoginData data(m_dm);
    for (const TLoginUser &user : data.Users()) {
        if (user.id <= 0 || (wantedId ? user.id != wantedId : user.name.compare(curUserName, Qt::CaseInsensitive)))
            continue;
        // A user logged in earlier in this program is known; otherwise the
        // handed-over password must match the stored salted hash.
        if (!m_loggedInUserId && (user.password.isEmpty() || !VerifyPassword(user.password, curPassword)))
            return false;
        CurrentUserID = user.id;
        CurrentUserRights = user.rights;
        return true;
    }
    return false;
}

bool TBasmarRunner::Login(TBasmarUi *ui)
{
    if (!LoginWithoutDialog()) {
        if (!doMsg || !ui || !ui->Login(m_dm))
            return false;
    }
    m_loggedInUserId = CurrentUserID;
    return true;
}

void TBasmarRunner::ApplyRights()
{
    TRightsCheck rights(&m_dm.Database);
    Enabled.clear();
    for (const TOperationInfo &info : Operations())
        if (rights.isRight(QString::fromUtf8(info.rightName), false))
            Enabled.insert(info.operation);
    PumpEnabled = rights.isRight(QStringLiteral("RIGHT_DB_PUMP"), false);
}

bool TBasmarRunner::NobodyElseAttached()
{
    return m_dm.GetActiveUsersCount(false, true) == 0 && OtherAttachments(m_dm.Database).isEmpty();
}

bool TBasmarRunner::WaitForOtherUsers()
{
    BusyWait = true;
    const auto notBusy = qScopeGuard([] { BusyWait = false; });
    m_status.ShowStatus(QString());
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        for (int step = 0; step < 10; ++step) {
            m_status.ShowStatus(FormatText(GetStr(9254), {int(elapsed.elapsed() / 1000)}), TStatusMode::Replace);
            Delay(100);
        }
        if (!BusyWait || IsTerminating()) {
            m_status.ShowStatus(GetStr(9201));
            return false;
        }
        if (NobodyElseAttached()) {
            m_status.ShowStatus(QStringLiteral(" OK"), TStatusMode::Append);
            return true;
        }
        if (elapsed.elapsed() > WaitLimitMs) {
            m_status.ShowStatus(GetStr(9255));
            RefuseOverAttachments();
            return false;
        }
    }
}

void TBasmarRunner::RefuseOverAttachments()
{
    const QStringList left = OtherAttachments(m_dm.Database);
    if (left.isEmpty())
        return;
    throw RunError(QStringLiteral("С базой данных ещё работают другие подключения:\n%1\n"
                                  "Закройте эти программы и повторите операцию.")
                       .arg(left.join('\n'))
                       .toStdString());
}

void TBasmarRunner::AskOptions(TBasmarUi *ui)
{
    const bool ask = doMsg && ui;
    m_validation = TValidationOptions{};
    m_serverOptions = TServerOptions{};
    // Without messages the validation does both of its parts.
    if (!ask)
        m_validation.references = true;
    if (ask && Will(TOperation::Validation) && !ui->AskValidationOptions(m_validation))
        throw RunEnded();
    if (ask && Will(TOperation::OptimizationServer) && !ui->AskServerOptions(m_serverOptions))
        throw RunEnded();
    // Only a database that is there is replaced (this runs while connected);
    // without messages the callers' own restores run as they asked. A
    // backup of the same run makes the archive first: it is asked about
    // once it exists (ConfirmRestoreAfterBackup).
    if (ask && Will(TOperation::Restore) && !Will(TOperation::Backup)
        && !ui->ConfirmRestore(CompareRestore(ArchivePath, DatabasePath)))
        throw RunEnded();
}

void TBasmarRunner::ConfirmRestoreAfterBackup(TBasmarUi *ui)
{
    if (doMsg && ui && !ui->ConfirmRestore(CompareRestore(ArchivePath, DatabasePath)))
        throw RunEnded();
}

void TBasmarRunner::ClearOfOtherUsers(TBasmarUi *ui)
{
    bool exclusive = false;
    for (const TOperationInfo &info : Operations())
        exclusive = exclusive || (info.exclusive && Will(info.operation));
    if (!exclusive)
        return;
    // The registrations are renewed first, so that a crashed program's row
    // does not count. A program at its login dialog has not registered, yet
    // holds the database open all the same: it is asked to close too.
    m_dm.GetActiveUsersCount(true, true);
    if (NobodyElseAttached())
        return;
    // Without messages no one is asked: the other programs get the wait to leave.
    if (doMsg && ui && !ui->ConfirmCloseApps(m_dm))
        throw RunEnded();
    if (!WaitForOtherUsers()) {
        isError = true;
        throw RunEnded();
    }
}

void TBasmarRunner::WithConnection(const std::function<void()> &work)
{
    if (!ConnectDatabase())
        throw RunError("Ошибка при открытии базы данных.");
    try {
        work();
    } catch (...) {
        DisconnectDatabase();
        throw;
    }
    DisconnectDatabase();
}

TServiceTarget TBasmarRunner::AddressService()
{
    TServiceTarget target;
    WithConnection([&] { target = ServiceTargetOf(m_dm.Database); });
    return target;
}

TServiceTarget TBasmarRunner::AddressRestore()
{
    if (!IsNewDatabaseFile())
        return AddressService();
    const FBConnectParams params = BasmarConnectParams(DatabasePath);
    TServiceTarget target;
    target.service.user = params.user;
    target.service.password = params.password;
    target.databaseName = DatabasePath;
    return target;
}

void TBasmarRunner::RequireArchive() const
{
    if (ArchivePath.trimmed().isEmpty())
        throw RunError("Не указан файл архива.");
}

// The database tools write many lines of their own: the operation's outcome
// goes above them in words the operator reads first.
void TBasmarRunner::RunOneWithOutcome(const TOperationInfo &info)
{
    const int first = int(m_status.Lines().size());
    const qsizetype findings = m_findings.size();
    const QString caption = QString::fromUtf8(info.caption);
    try {
        RunOne(info.operation);
    } catch (...) {
        m_status.InsertStatus(first, caption + QStringLiteral(": не выполнено, причина ниже."));
        throw;
    }
    m_status.InsertStatus(first, m_findings.size() > findings
                                     ? caption + QStringLiteral(": выполнено, найдены ошибки в базе данных (ниже).")
                                     : caption + QStringLiteral(": выполнено успешно."));
}

void TBasmarRunner::RunOne(TOperation operation)
{
    const int today = GetDayNumber(Now().date());
    switch (operation) {
    case TOperation::Migration:
        WithConnection([&] { MigrateDatabase(m_dm.Database, m_status); });
        break;
    case TOperation::RecalcEvents:
        WithConnection([&] { RecalcEvents(m_dm.Database, m_status); });
        break;
    case TOperation::Validation:
        if (m_validation.structure && ValidateStructure(AddressService(), m_status) > 0)
            m_findings << QStringLiteral("Проверка структуры нашла ошибки в базе данных (подробности в списке). "
                                         "Для исправления базы данных выполните 'Архивирование'+'Восстановление из архива'.");
        if (m_validation.references)
            WithConnection([&] { RepairReferences(m_dm.Database, m_status, today); });
        break;
    case TOperation::Optimization:
        WithConnection([&] { CleanServiceTables(m_dm.Database, m_status, today); });
        SweepDatabase(AddressService(), m_status);
        break;
    case TOperation::OptimizationServer:
        SetDatabaseProperties(AddressService(), m_serverOptions.forcedWrites, m_status);
        if (m_serverOptions.configure) {
            m_status.ShowStatus(QString());
            ConfigureServer(ConfigurationPath.isEmpty() ? ServerConfigurationPath(DatabasePath) : ConfigurationPath,
                            m_status);
        }
        break;
    case TOperation::Backup:
        RequireArchive();
        BackupDatabase(AddressService(), ArchivePath, m_status);
        break;
    case TOperation::Restore:
        RequireArchive();
        RestoreDatabase(AddressRestore(), ArchivePath, m_status);
        break;
    }
}

void TBasmarRunner::RunDataPump(TBasmarUi *ui)
{
    isError = true;
    TDataPumpRequest request;
    request.kind = *PumpKind;
    if (!doMsg || !ui || !ui->AskDataPump(DatabasePath, request))
        throw RunEnded();
    isError = false;
    bool cancelled = false;
    BeginWait();
    try {
        WithConnection([&] {
            m_dm.RegisterComputer();
            request.computerId = m_dm.ComputerID();
            cancelled = RunDataPumpOn(m_dm.Database, m_status, request,
                                      [this](int table) { m_dm.PutRefreshNumber(table, true); });
        });
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
    if (cancelled) {
        isError = true;
        throw RunEnded();
    }
}

void TBasmarRunner::SaveRunLog()
{
    QSaveFile file(RunLogPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write((m_status.LogLines().join('\n') + '\n').toUtf8());
        file.commit();
    }
}

void TBasmarRunner::RunOperations(TBasmarUi *ui)
{
    isError = false;
    Completed = false;
    m_findings.clear();
    m_status.Clear();
    bool completed = false;
    BeginWait();
    try {
        if (ConnectDatabase()) {
            if (!Login(ui))
                throw RunEnded();
            ApplyRights();
            if (!TRightsCheck(&m_dm.Database).isRight(QStringLiteral("RIGHT_BASMAR"), false)) {
                if (doMsg && ui)
                    ui->ShowNoAccess();
                ForgetUser();
                throw RunEnded();
            }
            AskOptions(ui);
            ClearOfOtherUsers(ui);
            DisconnectDatabase();
        } else {
            // A database file that does not exist yet: a restore may create it,
            // and nothing else can run.
            if (Ticked != std::set<TOperation>{TOperation::Restore})
                throw RunError("Ошибка при открытии базы данных.");
            Enabled = {TOperation::Restore};
        }
        QStringList denied;
        for (const TOperationInfo &info : Operations())
            if (Ticked.count(info.operation) && !Enabled.count(info.operation))
                denied << QString::fromUtf8(info.caption);
        if (PumpKind && !PumpEnabled)
            denied << QStringLiteral("Перенос данных");
        if (!denied.isEmpty() && !(doMsg && ui && ui->ConfirmDeniedOperations(denied.join('\n')))) {
            m_status.ShowStatus(FormatText(GetStr(9205), {denied.join('\n')}).section('\n', 0, -2));
            throw RunEnded();
        }
        if (PumpKind && PumpEnabled)
            RunDataPump(ui);
        completed = true;
        const bool restoreAfterBackup = Will(TOperation::Backup) && Will(TOperation::Restore);
        for (const TOperationInfo &info : Operations()) {
            if (!Will(info.operation))
                continue;
            if (info.operation == TOperation::Restore && restoreAfterBackup)
                ConfirmRestoreAfterBackup(ui);
            RunOneWithOutcome(info);
            Ticked.erase(info.operation);
        }
    } catch (const RunEnded &) {
        completed = false;
    } catch (const std::exception &error) {
        completed = false;
        // The engine's words (alone, or inside one of our messages) stay in
        // the list and the log, under ours.
        const QString text = QString::fromUtf8(error.what());
        const QString reason = TranslateEngineText(text);
        const bool engineWords = !reason.isEmpty() || dynamic_cast<const EFBError *>(&error);
        if (!reason.isEmpty())
            m_status.ShowStatus(reason);
        m_status.ShowStatus(text);
        isError = true;
        if (doMsg && ui)
            ui->ShowRunError(engineWords ? reason : text, engineWords ? text : QString());
    }
    DisconnectDatabase();
    SaveRunLog();
    EndWait();
    // A run whose check found damage went through, yet is no success.
    Completed = completed && m_findings.isEmpty();
    if (completed && doMsg && ui) {
        if (m_findings.isEmpty())
            ui->ShowRunSuccess();
        else
            ui->ShowRunFindings(m_findings.join('\n'));
    }
}
