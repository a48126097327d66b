#pragma once
#include <QMainWindow>
#include <QTimer>

#include <functional>

class QAction;
class QLabel;
class QTableView;
class TClientDataSet;
class TDBGridEh;
class TDM;
class TFTable;
struct TCellParams;

// The program's picture beside its name in an active user's row.
void ApplicationCellParams(TCellParams &params);

// Who runs which program of the system on which computer (the running
// programs' registrations, object type -6), and below it the connections
// open on the database server. From here the operator refreshes the list,
// sends a message to the users' computers or asks every program to close.
// At most one exists; it frees itself when closed.
class TFormActiveUsers : public QMainWindow
{
    Q_OBJECT
public:
    // computers: COMPS, for the message's recipients.
    TFormActiveUsers(TDM &dm, TFTable &activeUsers, TFTable &computers, QWidget *parent = nullptr);
    ~TFormActiveUsers() override;

    // A main window's switch (a check action) run by the user: checked, the
    // window opens under a wait cursor; unchecked, it closes. The window
    // clears the holder when it goes and unchecks the switch, unless the
    // program is ending.
    static void Toggle(QAction *action, TFormActiveUsers *&window, TDM &dm, TFTable &activeUsers, TFTable &computers,
                       QWidget *parent);
    // Frees the window as its main window goes, leaving the switch alone.
    static void Free(TFormActiveUsers *&window);

    // Clears the registrations: every running program registers again, so
    // that only live programs come back.
    void RefreshActiveUsers();
    // Reads the database server's connections again.
    void ShowActiveConnections();
    // The registrations changed: the connections are polled every second
    // until their number changes or ten polls have passed.
    void FollowConnections();

    // Called once when the window goes, unless the program is ending.
    std::function<void()> OnClosed;

    QAction *ActionRefresh, *ActionSendMsg, *ActionCloseApps, *ActionClose;
    TDBGridEh *DBGridActiveUsers;
    QTableView *DBGridActiveConnections;
    QLabel *LabelConnections, *LabelNoServer;
    TClientDataSet *TableActiveConnections;
    QTimer TimerRefreshActiveConnections;
    int PollCount = 0; // the timer's Tag: 0 idle

    // One tick of the connections' timer.
    void TimerRefreshActiveConnectionsTimer();

private:
    void createActions();

    TDM &m_dm;
    TFTable &m_activeUsers;
    TFTable &m_computers;
    std::function<void(class DataSet &)> m_refreshed;
};
