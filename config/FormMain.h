#pragma once
#include "AppLifecycle.h"
#include "RightsCheck.h"
#include "TableToolsHost.h"

#include <QAction>

class QTabWidget;
class TDM;
class TDMTables;
class TDBGridEh;
class TFCustomDataSet;

// The configurator's main window: three page groups (configuration,
// hardware, plans) that the operator switches by three actions, each
// enabled by the operator's rights; the answers to the table tools'
// questions (the request dispatcher).
class TFormMain : public MainFormBase, public TableToolsHost
{
    Q_OBJECT
public:
    TFormMain(TDM &dm, QWidget *statusControl);
    ~TFormMain() override;

    // The start after the login: rights of the page groups, second table
    // pass, start page.
    void AfterLogin();

    QAction *ActionConfig, *ActionHard, *ActionPlans;
    QAction *ActionWriteConfig, *ActionReadConfig, *ActionActiveUsers, *ActionExit;
    QTabWidget *PageControl;

    bool RightsQuestion(const TRights &rights) override;
    void FormCloseQuery(QObject *sender, bool &canClose) override;

private:
    void ActionPagesExecute(QAction *action);
    QWidget *gridPage(const QList<std::pair<QString, TFCustomDataSet *>> &grids);
    QString settingsKey() const;

    TDM &m_dm;
    TDMTables *m_tables;
    TRightsCheck m_rights;
};
