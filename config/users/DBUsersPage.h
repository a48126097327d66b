#pragma once
#include "ConfigRights.h"

#include <QWidget>

class QAction;
class QLabel;
class QTableView;
class TClientDataSet;
class TDM;

// The page of the database server's accounts: the list read from the
// server, the buttons that open the account editor, and the switch of the
// active-users window.
class TDBUsersPage : public QWidget
{
    Q_OBJECT
public:
    TDBUsersPage(TDM &dm, TIsRight isRight, QAction *activeUsers, QWidget *parent = nullptr);

    // Reads the accounts from the server again; the grid shows only when there is one.
    void FillDBUsers();
    // Opens the editor for a new, the current or (deleting) the current account.
    void EditDBUser(TTableAction action);

    TClientDataSet *TableDBUsers;
    QTableView *DBGridDBUsers;
    QLabel *LabelNoUsers;
    QAction *ActionNew, *ActionEdit, *ActionDelete, *ActionRefresh;

private:
    void enableButtons();
    QString currentName() const;

    TDM &m_dm;
    TIsRight m_isRight;
};
