#pragma once
#include "AppLifecycle.h"
#include "ClientMainWindow.h"
#include "ConfigRights.h"
#include "RightsCheck.h"
#include "TableToolsHost.h"

#include <QAction>

class QMenu;
class QTabWidget;
class QToolBar;
class StatusBarPanels;
class THardPage;
class TDM;
class TDMTables;
class TFCustomDataSet;
class TFTable;
class TTT;
class TConfigQueue;
class TKeysPage;
class TActionsPage;
class TConfigTree;
class TEventNamesPage;
class THolidaysPage;
class TRightTypesPage;
class TPlanPage;
class TObjectGroupPages;
class TObjectsPage;
class TDBUsersPage;
class TReplsPage;
class TFormActiveUsers;
class TFormMediaPlay;
class TFrameReps;
class TColumnEh;
class TDeskReaderActions;
class TSoundActions;
struct TSoundChoice;

// The configurator's main window: three page groups (configuration,
// hardware, plans) that the operator switches by three actions, each
// enabled by the operator's rights; the table tools' menus and tool bars;
// and the answers to the table tools' questions (the request dispatcher,
// FormMainRequests.cpp).
class TFormMain : public MainFormBase, public TableToolsHost
{
    Q_OBJECT
public:
    TFormMain(TDM &dm, QWidget *statusControl);
    ~TFormMain() override;

    // The start after the login: caption, rights of the page groups and main
    // actions, second table pass, table tools, start page, start rows.
    void AfterLogin();

    // Page groups; an action's data is its page's index in PageControl.
    QAction *ActionConfig, *ActionHard, *ActionPlans;
    QAction *ActionWriteConfig, *ActionReadConfig, *ActionActiveUsers;
    QAction *ActionExit, *ActionHelp, *ActionAbout;
    QMenu *ActionMenuItemFile, *ActionMenuItemTable, *ActionMenuItemHelp;
    // The hardware's sub-menu of the file menu: enabled while the hardware page shows.
    QMenu *ActionHardView;
    QToolBar *ActionToolBar, *ActionToolBarTable, *ActionToolBarConfig, *ActionToolBarReader;
    // The desk card reader: its actions and window.
    TDeskReaderActions *DeskReader;
    QTabWidget *PageControl;
    // The hardware page group.
    THardPage *PageHard;
    // The plans page group: the plan editor.
    TPlanPage *PagePlans;
    StatusBarPanels *StatusBar;
    // The reports tab at the window's right edge, when there are reports and a window to show.
    TFrameReps *FrameReps = nullptr;
    // The program's sound player.
    TFormMediaPlay *MediaPlayer = nullptr;
    // The program's table tools, attached to this window once it has logged in.
    TTT *TT;
    // The configuration page group and its pages with a life of their own.
    TConfigTree *ConfigTree = nullptr;
    TRightTypesPage *RightTypesPage = nullptr;
    THolidaysPage *HolidaysPage = nullptr;
    TEventNamesPage *EventNamesPage = nullptr;
    TActionsPage *ActionsPage = nullptr;
    TObjectGroupPages *ObjectGroupPages = nullptr;
    TObjectsPage *ObjectsPage = nullptr;
    TDBUsersPage *DBUsersPage = nullptr;
    TReplsPage *ReplsPage = nullptr;
    // The sound actions of the event names page and the hardware pages.
    TSoundActions *SoundActions = nullptr;
    // The active-users window while it is open.
    TFormActiveUsers *FormActiveUsers = nullptr;
    // Shows or closes the active-users window (a check action).
    void ActionActiveUsersExecute(bool byUser);

    TDMTables &Tables() const { return *m_tables; }

    // The request dispatcher.
    bool RightsQuestion(const TRights &rights) override;
    bool RefreshQuestion(QAction *action) override;
    void FormCloseQuery(QObject *sender, bool &canClose) override;
    void MasterQuestion(QAction *action) override;
    bool TitleQuestion(TTitle &title) override;
    bool OpenRowQuestion(DataSet *dataSource) override;
    // The page group showing: the action of the checked page, none before the start page.
    QAction *ShownPage() const;
    bool isRight(const char *right, bool noHolder);

    // Writing and reading the configuration, the servers' answers, key intake
    // (made at the login).
    TConfigQueue *Queue = nullptr;
    // The keys page of the configuration group.
    TKeysPage *KeysPage = nullptr;
    // A key read at a reader (the code as the reader gave it); keyStr gets its text.
    void ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk);

private:
    TPageActions m_pages;
    void createActions();
    void createMenus();
    void createPages();
    // A tab of a page group: a table's grid with its details' grids under it.
    struct TGridTab
    {
        QString caption;
        TFCustomDataSet *table;
        QList<TFCustomDataSet *> details;
    };
    QWidget *gridPage(const QString &name, const QList<TGridTab> &tabs);
    QWidget *createConfigPages(); // FormMainConfig.cpp
    void bindConfigPages();
    TSoundChoice soundChoice(); // FormMainConfig.cpp
    void hookSoundActions();
    // The key picker at the current key; KEYS.ID of the chosen key, else 0.
    int selectKey(QWidget *anchor, int current, bool showFilter);
    void wireDataModule();
    void showKeyOwners();
    void setPageRights();
    void openSecondPass();
    void applyHostedLook();
    void completeEventNames();
    void wirePlans();
    void placeReportsFrame();
    // FormMainLists.cpp.
    void fillNameLists();
    TColumnEh *gridColumn(const char *grid, const char *field) const;
    void ActionPagesExecute(QAction *action);
    void ActionHelpExecute();
    void ActionAboutExecute();

    // The dispatcher's parts (FormMainRequests.cpp).
    TRightsContext rightsContext(const DataSet *table) const;
    void endProgram();
    void selectPath();
    void selectAccessLevel();
    bool refreshPostponed(const QObject &table) const;
    void offerExistingRow(TFTable *table, int id, const QString &question);

    TDM &m_dm;
    TDMTables *m_tables;
    TRightsCheck m_rights;
    // The window's settings were loaded, so saving them keeps what the user set.
    bool m_settingsLoaded = false;
};
