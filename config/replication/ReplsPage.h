#pragma once
#include "ConfigRights.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QSpinBox;
class TDBGridEh;
class TDM;
class TFTable;
class TFormMasterRepls;

// The replicator page: the replicas (REPLS) with their settings, the
// replicator's commands, the preparation of a database for replication,
// its object number, and a replica made from the current database.
class TReplsPage : public QWidget
{
    Q_OBJECT
public:
    TReplsPage(TDM &dm, TFTable &repls, TIsRight isRight, QWidget *parent = nullptr);

    // Entering the page: REPLS opened or refreshed, change_repls listened for.
    void Enter();
    // Leaving it: change_repls no longer listened for.
    void Leave();

    // Replicator commands (266 stop .. 272 configuration).
    void ButtonStartReplsClick(int part);
    void ActionReplRefreshExecute();
    void ActionReplPauseExecute();
    // Before a replica's settings are edited while the replicator runs.
    void ReplsBeforeEdit();
    void ActionMigrationReplExecute(bool current);
    void ActionCreateReplDBExecute();
    // The object number of the current replica's database, read again.
    void DBEditReplsIDChange();
    void SetObjectNumber();

    // The main window's status line: the operation under way, cleared after it.
    std::function<void(const QString &)> ShowStatus = [](const QString &) {};
    // Each operation's worker before it runs (tests answer its questions there).
    std::function<void(TFormMasterRepls &)> PrepareMaster = [](TFormMasterRepls &) {};

    QAction *ActionStartRepls[4];
    QAction *ActionReplRefresh, *ActionReplPause, *ActionMigrationReplCur, *ActionMigrationReplObject,
        *ActionCreateReplDB;
    TDBGridEh *DBGridRepls;
    // The settings of the current replica, made once REPLS is open.
    QWidget *PanelRepls = nullptr;
    QSpinBox *MaskEditNObject;
    QLabel *LabelNObject, *LabelHint;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void sendCommand(int command);
    QString currentPath() const;
    void enableActions();
    void createPanel();
    void showLastMoments();

    TDM &m_dm;
    TFTable &m_repls;
    TIsRight m_isRight;
    int m_numberRow = 0;
    class QVBoxLayout *m_layout = nullptr;
    QList<QLabel *> m_lastMoments; // per part: received, transferred
};
