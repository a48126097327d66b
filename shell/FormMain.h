#pragma once
#include "AppLifecycle.h"
#include "ConfigInfoReader.h"
#include "HostMessages.h"
#include "HostedPrograms.h"
#include "ReaderServers.h"
#include "RightsCheck.h"

#include <QAction>
#include <QTimer>

#include <optional>

class QLabel;
class QTabWidget;
class QToolBar;
class QToolButton;
class StatusBarPanels;
class TDM;
class TDMTables;
class TFormActiveUsers;
class TFrameReps;
class TTT;
struct CopyDataMessage;

// The kinds of copy-data messages that hosted programs and reader servers send.
enum TCopyDataKind : qint64 {
    COPYDATA_STATUS = 1035,
    COPYDATA_SHORTCUT = 1036,
    COPYDATA_MIGRATE = 1037,
    COPYDATA_SHOWN = HostShownCopyData
};

// Kandrel's own numbering of its rights (positions in its list of rights).
enum TKandrelRight : int {
    KANDREL_RIGHT_APP = 0,
    KANDREL_RIGHT_CONFIG = 1,
    KANDREL_RIGHT_WRITE_CONFIG = 7,
    KANDREL_RIGHT_READ_CONFIG = 8,
    KANDREL_RIGHT_DIAG = 9,
    KANDREL_RIGHT_ACTIVE_USERS = 11,
    KANDREL_RIGHT_CARDS = 54,
    KANDREL_RIGHT_VISTOR = 128,
    KANDREL_RIGHT_EVENTS = 129,
    KANDREL_RIGHT_REPORTS = 132,
    KANDREL_RIGHT_REPORTS_EDIT = 134,
    KANDREL_RIGHT_BASMAR = 135,
};

// The colour of the servers' lamp for the text of their status panel.
enum class TServerLamp { Red, Yellow, Green };
TServerLamp ServerLampFor(const QString &statusText);

// One picture of the loading indicator: the starting program's picture with
// a mark that goes round it, one step further on each tick.
QPixmap LoadingPicture(const QPixmap &program, int step);

// Where the shell finds the programs it starts (beside itself) and the
// command line it passes on to them (its own: the same database and switches).
struct TShellPrograms
{
    QString folder;
    QStringList ownArguments;
    QString program(const QString &name) const { return folder + QLatin1Char('/') + name; }
};

// The shell of the portable-reader installations ("Korvanel Коммандер"):
// it shows no data of its own, hosts the configurator, the card file and
// the report generator in its tabs, runs one Server per reader controller,
// queues the reader's configuration commands and shows the servers' answers.
class TFormMain : public MainFormBase, public TConfigInfoHost
{
    Q_OBJECT
public:
    TFormMain(TDM &dm, QWidget *statusControl, TShellPrograms programs);
    ~TFormMain() override;

    // The start after the login: the shell's right, the title, the actions
    // by their rights, the shell's tables and the EVINFO reader.
    void AfterLogin();

    // The copy-data messages of the hosted programs and the servers: -1 for
    // a known sender, 0 (ignored) for any other.
    qint64 WMCopyData(const CopyDataMessage &message);

    // The reader servers follow the reader controllers.
    void StartServers();
    // The hosting watch and a pending migration request.
    void TimerLoadModuleTimer();
    // A forwarded shortcut runs the shell's action that has it.
    void TimerShortCutTimer();
    void ActionPagesExecute(QAction *action);
    void ActionWriteConfigExecute(QAction *sender);
    void ActionReadConfigExecute(QAction *sender);
    void ActionBasmarExecute();
    // The active-users window, opened and closed by its switch.
    void ActionActiveUsersExecute(bool byUser);
    // The current-panel entries follow the current panel and the reader on the base.
    void DBEditPanelIDChange();

    void FormCloseQuery(QObject *sender, bool &canClose) override;

    // TConfigInfoHost
    void ShowProgress(const QString &text) override;
    void ShowResult(const QString &text, bool isError) override;
    void ShowWorkingOn(int pObject) override;
    void KeyRead(const TInfoRow &, QString &) override {}
    void ReaderIdentity(const QString &identity) override;

    const TDMTables &Tables() const { return *m_tables; }
    TReaderServers &Servers() { return m_servers; }
    THostedPrograms &Hosted() { return m_hosted; }
    TConfigInfoReader &InfoReader() { return *m_infoReader; }
    QString LastReaderIdentity() const { return m_readerIdentity; }

    QAction *ActionConfig, *ActionCards, *ActionVistor, *ActionEvents, *ActionBasmar;
    QAction *ActionWriteConfig, *ActionWriteConfigAll, *ActionWriteConfigCurPanel;
    QAction *ActionReadConfig, *ActionReadConfigAll, *ActionReadConfigCurPanel;
    QAction *ActionHelp, *ActionAbout, *ActionExit, *ActionActiveUsers;
    QTabWidget *PageControl;
    QWidget *TabSheetConfig, *TabSheetCards, *TabSheetVistor, *TabSheetEvents;
    QToolBar *ToolBar;
    StatusBarPanels *StatusBar;
    QLabel *ServerLamp;
    // Over the chosen tab while its program starts.
    QWidget *PanelLoading;
    QToolButton *ToolButtonLoading;
    QTimer TimerLoadModule, TimerShortCut;
    TTT *TT;
    TFrameReps *FrameReps = nullptr; // the report list, with the reports right
    TFormActiveUsers *FormActiveUsers = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createPages();
    void adaptDataModule();
    void openTables();
    void enableActions();
    THostedPrograms::TStartLine hostedLine() const;
    TReaderServerLine serverLine() const;
    void queue(bool writing, QAction *sender);
    void offerMigration(int table);
    void setServerStatus(const QString &text);
    void tabReady(THostedTab &tab);
    void showLoading();
    void createTableTools();
    void runReport(const QString &templateFile);

    TDM &m_dm;
    TDMTables *m_tables;
    mutable TRightsCheck m_rights; // reads the rights of all types on first need
    TShellPrograms m_programs;
    THostedPrograms m_hosted;
    TReaderServers m_servers;
    std::unique_ptr<TConfigInfoReader> m_infoReader;
    std::optional<int> m_pendingMigration;
    std::optional<quint16> m_pendingShortcut;
    QString m_readerIdentity;
    bool m_mayWrite = false, m_mayRead = false;
    bool m_started = false;
    bool m_ending = false;
    int m_loadingStep = 0;
};
