#pragma once
#include "AppLifecycle.h"
#include "BasmarCommandLine.h"
#include "OperationRunner.h"
#include "StatusList.h"

#include <QMap>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM;
struct TLoginHandOver;

// The window of the database manager: the database, the operations to run,
// the archive, and the status list of the current run. It connects only
// while a run needs the database.
class TFormMain : public MainFormBase, public TBasmarUi
{
    Q_OBJECT
public:
    // handed: the login a starting program handed over (its password never
    // travels on the command line).
    TFormMain(TDM &dm, const TBasmarOptions &options, const std::optional<TLoginHandOver> &handed);
    ~TFormMain() override;

    // At the first idle moment the ticked operations run (without messages
    // in an unattended start); a start without messages (silent or
    // unattended) then ends the program, with exit code 1 when the run did
    // not get through its operations.
    void StartFirstRun();

    QComboBox *AliasPath() const { return m_aliasPath; }
    QLineEdit *EditArh() const { return m_editArh; }
    QCheckBox *CheckBox(TOperation operation) const { return m_checkBoxes.value(operation); }
    QPushButton *ButtonExecute() const { return m_buttonExecute; }
    QPushButton *ButtonDataPump() const { return m_buttonDataPump; }
    const TBasmarRunner &Runner() const { return m_runner; }

    void FormCloseQuery(QObject *sender, bool &canClose) override;

    // TBasmarUi
    bool Login(TDM &dm) override;
    bool ConfirmDeniedOperations(const QString &captions) override;
    bool ConfirmCloseApps(TDM &dm) override;
    bool AskValidationOptions(TValidationOptions &options) override;
    bool AskServerOptions(TServerOptions &options) override;
    bool ConfirmRestore(const TRestoreComparison &comparison) override;
    bool AskDataPump(const QString &currentPath, TDataPumpRequest &request) override;
    void ShowNoAccess() override;
    void ShowRunError(const QString &reason, const QString &details) override;
    void ShowRunSuccess() override;
    void ShowRunFindings(const QString &findings) override;

private:
    void build();
    void applyDefaults(const TBasmarOptions &options);
    void showHints();
    void updateButtons();
    void runOperations(bool withLogin);
    // A run started from the data-transfer menu: forgets the user, transfers, runs what is ticked.
    void runDataPump(TPumpKind kind);
    void setRunning(bool running);
    void chooseDatabase();
    void chooseArchive();

    TDM &m_dm;
    TStatusList m_status;
    TBasmarRunner m_runner;
    QComboBox *m_aliasPath = nullptr;
    QMap<TOperation, QCheckBox *> m_checkBoxes;
    QGroupBox *m_groupBoxActions = nullptr;
    QGroupBox *m_groupBoxArh = nullptr;
    QLineEdit *m_editArh = nullptr;
    QPushButton *m_buttonSetAlias = nullptr;
    QPushButton *m_buttonExecute = nullptr;
    QPushButton *m_buttonExecuteWithLogin = nullptr;
    QPushButton *m_buttonDataPump = nullptr;
    QPushButton *m_buttonExit = nullptr;
    QPlainTextEdit *m_memoStatus = nullptr;
    bool m_unattended = false;
};
