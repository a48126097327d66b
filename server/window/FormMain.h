#pragma once
#include "AppLifecycle.h"
#include "LineReports.h"
#include "PortableReaderWindow.h"
#include "ServerCommandLine.h"
#include "ServerDiagHost.h"

#include <QIcon>
#include <QTimer>

#include <functional>
#include <memory>

class ExchangeLight;
class QAction;
class QComboBox;
class QLabel;
class QSystemTrayIcon;
class StatusBarPanels;
class TDM;
class TFormHardInfo;
class TServerCore;
class TServerMaster;
class TServerRights;

// The Server's window over its headless core: the choice of the controller
// (or a group setting) and of the serial port, the start and stop of work,
// autorun and the service state, the diagnostics window, the tray and the
// status bar. The window keeps the choice; the core is told through
// controllerChosen and portChosen and paused or resumed with the work.
// While the diagnostics window exists it hears the line's exchange times and
// the recording times of events; a portable reader is shown in it.
class TFormMain : public MainFormBase, public TPortableReaderWindow
{
    Q_OBJECT
public:
    // The object of the settings item in the controller box.
    static constexpr int GroupSettingsTag = int(0x80000000u);

    TFormMain(TDM &dm, TServerCore &core, const TServerCommandLine &line, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Test and wiring points.
    using RightCheck = std::function<bool(const QString &rightName)>;
    void SetRightCheck(RightCheck check) { m_rightCheck = std::move(check); }
    // Where the diagnostics library lies (the program's folder by default).
    void SetDiagFolder(const QString &folder) { m_diagFolder = folder; }
    // The installed service: whether it runs with these arguments, and its
    // (un)installation with arguments ending in -INSTALL or -UNINSTALL -SILENT.
    struct ServiceAccess
    {
        std::function<bool(const QString &arguments)> installed;
        std::function<bool(const QString &arguments, QString *error)> run; // error: the reason of a failure
        std::function<bool(int port)> onPort; // the installed service serves this port
    };
    void SetServiceAccess(ServiceAccess access);
    void SetLineAccess(TServerLineAccess access) { m_diagHost.SetLineAccess(std::move(access)); }

    // The rest of the start: ports, settings, controllers and the choices
    // applied; with KANDREL_ON the diagnostics bridge. Then the first
    // activation starts the work.
    void Prepare();

    QComboBox *ComboBoxController() const { return m_comboController; }
    QComboBox *ComboBoxCOM() const { return m_comboCOM; }
    StatusBarPanels *StatusBar() const { return m_statusBar; }
    QAction *ActionPause() const { return m_actionPause; }
    QAction *ActionHardInfo() const { return m_actionHardInfo; }
    QAction *ActionAutoconnect() const { return m_actionAutoconnect; }
    QAction *ActionAutorun() const { return m_actionAutorun; }
    QAction *ActionRunAsService() const { return m_actionRunAsService; }
    QAction *ActionExit() const { return m_actionExit; }
    TFormHardInfo *HardInfo() const { return m_hardInfo.get(); }

    int ControllerTag() const { return m_tag; }
    int ComPort() const { return m_port; }
    bool IsWorking() const;

    // The operations of the window; user = an operator's action, which needs its right.
    void LoadControllers();
    void FillComList();
    void ComboBoxCOMClick(bool user);
    void ComboBoxControllerClick(bool user);
    void ActionPauseExecute(bool user);
    void ActionAutorunExecute(bool user);
    void ActionAutoconnectExecute(bool user);
    void ActionRunAsServiceExecute(bool user);
    void ActionHardInfoExecute();
    void ActionExitExecute();

    // Status panels: 0 messages, 1 line state, 2 answers, 3 exchange mark, 4 events.
    void SetStatus(const QString &text, int panel = 0);
    // This process's line reports (the kinds a child sends its master): the
    // devices' answers go to the diagnostics window, recorded events are counted.
    void LineReport(int value, int kind);
    // A master's children: their answers and line speeds go to the
    // diagnostics window, their exchange marks and events to the status bar.
    void WatchMaster(TServerMaster &master);

    void FormCloseQuery(QObject *sender, bool &canClose) override;

    // The portable reader's view of the diagnostics window.
    bool Hosted() const override { return m_line.kandrelOn; }
    bool DiagExists() const override;
    void ShowDiag() override;
    void RefreshDiag() override { updateHardInfo(); }
    void CloseDiag() override;
    void DiagStatus(const QString &text, int value) override;

signals:
    // The choice the core must serve: a controller (> 0), a group (< 0) or none (0).
    void controllerChosen(int tag);
    void portChosen(int port);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyAutoconnect();
    void buildActions();
    void buildWindow();
    void buildTray();
    void watchDevices();
    QAction *action(const QString &text, const QKeySequence &key = QKeySequence(), bool checkable = false);
    bool checkRight(const char *rightName);
    void selectTag(int tag);
    void selectPort(int port);
    void chooseGroupSetting();
    void tellController(int tag);
    void startWork();
    void stopWork();
    void restartWork();
    void readSettings();
    void writeSettings();
    void readAutorun();
    void writeAutorun();
    QString serviceArguments() const;
    void ensureHardInfo();
    void dropHardInfo();
    void listenForTimes(bool on);
    void updateHardInfo();
    void addHardInfo(int address, int good, int bad, const QString &devName = QString());
    void watchMonitors();
    void countEvent();
    void showExchangeMark(TExchangeMark mark);
    void restoreFromTray();
    void alternateIcon();

    TDM &m_dm;
    TServerCore &m_core;
    TServerCommandLine m_line;
    TServerDiagHost m_diagHost;
    std::unique_ptr<TServerRights> m_rights;
    RightCheck m_rightCheck;
    ServiceAccess m_service;
    QString m_diagFolder;
    std::unique_ptr<TFormHardInfo> m_hardInfo;
    bool m_diagShown = false;
    int m_tag = 0;
    int m_toldTag = 0; // the controller last told to the core
    int m_port = 0;
    int m_eventCount = 0; // events recorded since the start, status panel 4
    bool m_activated = false;
    bool m_working = false;
    bool m_serviceInstalled = false;
    bool m_closing = false;
    QComboBox *m_comboController = nullptr;
    QComboBox *m_comboCOM = nullptr;
    QLabel *m_labelCOM = nullptr;
    StatusBarPanels *m_statusBar = nullptr;
    ExchangeLight *m_light = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QIcon m_icons[2];
    int m_iconPhase = 0;
    QTimer m_iconTimer;
    // Devices come and go: the port list is built again a second after the last change.
    QTimer m_timerRefreshDevice;
    QAction *m_actionPause = nullptr;
    QAction *m_actionHardInfo = nullptr;
    QAction *m_actionAutoconnect = nullptr;
    QAction *m_actionAutorun = nullptr;
    QAction *m_actionRunAsService = nullptr;
    QAction *m_actionExit = nullptr;
    QAction *m_actionHelp = nullptr;
    QAction *m_actionAbout = nullptr;
    QAction *m_actionStart = nullptr;
    QAction *m_actionRestore = nullptr;
};
