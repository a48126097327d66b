#pragma once
#include "AppLifecycle.h"
#include "EventList.h"
#include "EventQueue.h"
#include "MonitorLink.h"
#include "NewRowsReader.h"
#include "RightsCheck.h"
#include "TableToolsHost.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

#include <memory>

class QLabel;
class QMenu;
class TDBGridEh;
class TDBText;
class TTT;
class StatusBarPanels;
class TDM;
class TDMTables;
class TFormFindCard;
class TFormImages;
class TFormMediaPlay;
class TMonitorPlans;
class TMImage;
class TObjectCommands;
class TObjectMenus;
class TObjectStates;
class TPlanAnimation;
class TSoundSink;
class TStateGrid;

// The monitor's main window: the current event, the journal of live
// events, the status bar with the queue length; the live feed from the
// servers' monitor ports, the EVIN reader for the servers without a live
// connection, and the EVINFO reader of the answers meant for this operator.
class TFormMain : public MainFormBase, public TableToolsHost
{
    Q_OBJECT
public:
    TFormMain(TDM &dm, QWidget *statusControl);
    ~TFormMain() override;

    // The start after the login: the program's right, caption, filters,
    // second table pass, settings, monitoring on.
    void AfterLogin();

    TEventList Events;
    TEventQueue VistorEvents;
    gardix::link::MonitorLink Servers;
    QAction *ActionPause, *ActionExit;
    TDBGridEh *DBGridEvents;
    // The current event's extra card fields, above the grid while
    // "Дополнительные поля" is checked and the site has extra fields.
    TDBText *DBTextFields;
    // The operator's switches (FormMainSwitches.cpp): the parts of the
    // window shown, the plans' animation, the sounds that follow events.
    QAction *ActionShowFields, *ActionShowPlan, *ActionShowVistor, *ActionShowEvent, *ActionShowEvents,
        *ActionShowMenu, *ActionShowStatus;
    QAction *ActionAnim, *ActionAnimAlarm, *ActionAnimError, *ActionAnimInfo;
    // "Анимация на плане", beside the zoom while the plans are shown: off,
    // events still set the objects' pictures but nothing is animated.
    QAction *ActionAnimEvents;
    // "Текущее событие в окне", "Журнал событий в окне": the current event
    // and the journal each in a window of its own, which the operator may
    // put where it is best seen (another screen); closing that window puts
    // the part back.
    QAction *ActionEvent, *ActionEvents;
    QAction *ActionSoundEvent, *ActionSoundObject, *ActionSoundCard;
    QAction *ActionHelp, *ActionAbout;
    QMenu *MenuMonitor, *MenuActions, *MenuHelp;
    TTT *TT;
    StatusBarPanels *StatusBar;
    QTimer TimerVistor, TimerInitObjectUsers;
    // Every second: a registered server that does not answer is told on
    // the status bar, so that a stopped Server does not pass for a quiet site.
    QTimer TimerServersState;
    // The plans with their objects' states, and the commands to objects
    // (FormMainPlans.cpp); made by the start after the login.
    TMonitorPlans *Plans = nullptr;
    TObjectStates *States = nullptr;
    TPlanAnimation *Animation = nullptr;
    TObjectCommands *Commands = nullptr;
    TStateGrid *StateGrid = nullptr;
    TObjectMenus *Menus = nullptr;
    QAction *ActionResetAPB = nullptr;
    // "Поиск человека": opens and closes the find-person dialog (at most one).
    QAction *ActionFindCard = nullptr;
    TFormFindCard *FindCard = nullptr;

    // Monitoring on and off (ActionPause checked: off).
    void ActionPauseExecute();
    void ActionFindCardExecute(bool checked);
    // The state of an object chosen by a click on the plans or from a menu.
    void ShowStateObject(TMImage *object);
    // The object group the state grid shows at start (the settings' OGRStateID).
    void ShowStartStates();
    bool isMonitoring() const { return !ActionPause->isChecked(); }
    // An event from any feed: queued when the operator may see it and it
    // is not queued already.
    void QueueEvent(const gardix::link::TEventData &record);
    // Moves the queued events into the list.
    void TimerVistorTimer();
    // Reads the server list and announces the observed objects.
    void TimerInitObjectUsersTimer();
    // Reads the new EVIN rows (the live feed of the servers without a connection).
    void ReadEvIn();
    void ReadEvInfo();
    void ShowServersState();

    void FormCloseQuery(QObject *sender, bool &canClose) override;
    // The table tools' refresh with the journal grid focused empties the
    // list after the operator's yes; elsewhere the focused table is read again.
    bool RefreshQuestion(QAction *action) override;
    void ActionShowFieldsExecute();
    void ApplyShowActions();
    void ApplyEventOptions();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // An event was written into the list (the row is current).
    void eventShown(const gardix::link::TEventData &record);

private:
    void createWindow();
    void wireDataModule();
    void buildFilters();
    void showCurrentEvent();
    void showStatistics();
    void tellFailure(const QString &unit, const QString &text);
    QString unitName(int pObject, const QString &table) const;
    void closeSequence();
    void announceObjects();
    void createSwitches();
    void createMenus();
    QList<std::pair<QAction *, QString>> switches() const;
    void readSwitches();
    void writeSwitches();
    int savedPlanPage() const;
    // A part of the monitoring panel that may live in a window of its own.
    struct TWindowedPart
    {
        QAction *windowed = nullptr; // "… в окне"
        QAction *shown = nullptr;    // the part's show switch
        QWidget *part = nullptr;
        const char *windowName = nullptr;
        int index = 0, stretch = 0; // its place in the monitoring panel (-1: last)
        QPointer<QWidget> window;
    };
    void applyWindowed(TWindowedPart &p, bool vistor);
    void putBack(TWindowedPart &p);
    static QString formKey();
    void buildPlans();
    void buildStateGridMenu();
    void buildObjectMenus();
    void showPerson(TMImage *object);
    void showEventOnPlans(const gardix::link::TEventData &record);

    TDM &m_dm;
    TDMTables *m_tables;
    TRightsCheck m_rights;
    TNewRowsReader m_evIn{QStringLiteral("EVIN")};
    TNewRowsReader m_evInfo{QStringLiteral("EVINFO")};
    bool m_started = false;
    bool m_closed = false;
    bool m_serversDown = false;
    std::unique_ptr<TFormImages> m_images;
    TFormMediaPlay *m_mediaPlay = nullptr;
    std::unique_ptr<TSoundSink> m_sounds;
    TWindowedPart m_eventWindow, m_eventsWindow;
    QLabel *m_eventTime, *m_eventName, *m_eventObject, *m_eventPerson, *m_eventComment, *m_eventPhoto;
};
