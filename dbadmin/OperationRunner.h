#pragma once
#include <QString>

#include "DataPumpRun.h"
#include "RestoreComparison.h"
#include "ServerOperations.h"

#include <array>
#include <functional>
#include <optional>
#include <set>

class TDM;
class TStatusList;

// The operations on a database, in the fixed order in which a run executes them.
enum class TOperation
{
    Migration,
    RecalcEvents,
    Validation,
    Optimization,
    OptimizationServer,
    Backup,
    Restore,
};

struct TOperationInfo
{
    TOperation operation;
    const char *caption;   // the check box's caption
    const char *rightName; // the right that enables it (server optimisation follows optimisation)
    bool exclusive;        // needs every other program gone
};

// The options of the validation dialog.
struct TValidationOptions
{
    bool structure = true;   // the server's structural check
    bool references = false; // the repair of references
};

// The options of the server optimisation dialog.
struct TServerOptions
{
    bool forcedWrites = false; // caching ticked means forced writes off
    bool configure = true;     // tune the server's firebird.conf
};

const std::array<TOperationInfo, 7> &Operations();
const TOperationInfo &OperationInfo(TOperation operation);

// What only a window can do. A run without messages has none.
class TBasmarUi
{
public:
    virtual ~TBasmarUi() = default;
    // The login dialog over the connected data module; true when a user logged in.
    virtual bool Login(TDM &dm) = 0;
    // The question about the operations the user has no right to (their captions).
    virtual bool ConfirmDeniedOperations(const QString &captions) = 0;
    // Other programs use the database: the close-programs dialog; true when
    // it posted the request.
    virtual bool ConfirmCloseApps(TDM &dm) = 0;
    // The option dialogs; false when cancelled (the run ends).
    virtual bool AskValidationOptions(TValidationOptions &options) = 0;
    virtual bool AskServerOptions(TServerOptions &options) = 0;
    // A restore replaces an existing database: the question with what the
    // archive holds beside what it replaces; false keeps the database.
    virtual bool ConfirmRestore(const TRestoreComparison &comparison) = 0;
    // The data transfer's source and its confirmation with the options; false
    // when either is cancelled (nothing is transferred and the run ends).
    virtual bool AskDataPump(const QString &currentPath, TDataPumpRequest &request)
    {
        (void)currentPath;
        (void)request;
        return false;
    }
    virtual void ShowNoAccess() = 0;
    // The error box: our words for the failure (empty: none known) and the
    // engine's own text behind "Подробнее" (empty for our own errors).
    virtual void ShowRunError(const QString &reason, const QString &details) = 0;
    virtual void ShowRunSuccess() = 0;
    // The run went through, but a check found damage: what it found.
    virtual void ShowRunFindings(const QString &findings) = 0;
};

// The run of the ticked operations (the handler of the execute buttons):
// connect, log in, check the rights, clear the database of other users for
// the exclusive operations, run the operations in their fixed order, keep
// the run log. No operation runs without a login and the program's right,
// except a restore into a database file that does not exist yet.
class TBasmarRunner
{
public:
    TBasmarRunner(TDM &dm, TStatusList &status);

    QString DatabasePath;
    // The login without dialog: a user id (0: none) or name, and the password
    // handed over apart from the command line.
    int CommandUserId = 0;
    QString curUserName;
    QString curPassword;
    bool doMsg = true;
    bool isError = false;
    // The last run got through all its operations (no early end, no error)
    // and its checks found the database sound.
    bool Completed = false;
    std::set<TOperation> Ticked;
    // Set when the run was started from a data-transfer menu item: its source kind.
    std::optional<TPumpKind> PumpKind;
    // The logged-in user may transfer data (set by the rights at each run).
    bool PumpEnabled = false;
    // Operations the logged-in user may run (set by the rights at each run).
    std::set<TOperation> Enabled;
    // How long the exclusive operations wait for the other programs to leave.
    int WaitLimitMs = 30000;
    // The archive of the backup and the restore: a path on the database server's machine.
    QString ArchivePath;
    // The firebird.conf that the server optimisation tunes; empty: the fixed
    // file of the engine that serves the database path.
    QString ConfigurationPath;

    void RunOperations(TBasmarUi *ui);
    // Forgets the logged-in user: the next run logs in again.
    void ForgetUser();
    // Where the run log goes: "basmar.log" in the folder of the database alias.
    static QString RunLogPath();

private:
    // A local path whose folder exists but whose file does not (a restore may create it).
    bool IsNewDatabaseFile() const;
    // True when connected; false when the file does not exist yet.
    bool ConnectDatabase();
    void DisconnectDatabase();
    bool Login(TBasmarUi *ui);
    bool LoginWithoutDialog();
    void ApplyRights();
    void AskOptions(TBasmarUi *ui);
    // The restore question of a run that makes its archive first.
    void ConfirmRestoreAfterBackup(TBasmarUi *ui);
    void ClearOfOtherUsers(TBasmarUi *ui);
    // No other program registered and no other attachment to the database.
    bool NobodyElseAttached();
    // Waits until nobody else is attached; false when cancelled or timed out.
    bool WaitForOtherUsers();
    // After a timed-out wait: raises the refusal naming the attachments left (none: returns).
    void RefuseOverAttachments();
    void RunOne(TOperation operation);
    void RunOneWithOutcome(const TOperationInfo &info);
    // The transfer of the menu item; ends the run when it was refused or cancelled.
    void RunDataPump(TBasmarUi *ui);
    // Runs work on the connected database and disconnects, also on error.
    void WithConnection(const std::function<void()> &work);
    // Connects, asks the server how it names the database, disconnects.
    TServiceTarget AddressService();
    // As above; a database file that does not exist yet is restored by this
    // machine's engine under its own path with the stored or default login.
    TServiceTarget AddressRestore();
    void RequireArchive() const;
    void SaveRunLog();
    bool Will(TOperation operation) const;

    TDM &m_dm;
    TStatusList &m_status;
    int m_loggedInUserId = 0;
    TValidationOptions m_validation;
    TServerOptions m_serverOptions;
    // What the run's checks found wrong with the database, for its last box.
    QStringList m_findings;
};
