// The configuration page group of the main window: the configuration tree
// with its pages.
#include "FormMain.h"

#include "CommonBridge.h"
#include "ActionsPage.h"
#include "ConfigPages.h"
#include "ConfigTree.h"
#include "DBUserAccounts.h"
#include "DBUsersPage.h"
#include "DM.h"
#include "ReplsPage.h"
#include "DMTables.h"
#include "EventNamesPage.h"
#include "HolidaysPage.h"
#include "Hosting.h"
#include "StatusBarPanels.h"
#include "KeysPage.h"
#include "ObjectGroupPages.h"
#include "ObjectsPage.h"
#include "ClientDataSet.h"
#include "RightTypesPage.h"

QWidget *TFormMain::createConfigPages()
{
    const TDMTables &t = *m_tables;
    const auto full = [this](const char *right) { return isRight(right, false); };
    ConfigTree = new TConfigTree(*m_tables, [this](const char *right, bool noHolder) { return isRight(right, noHolder); });
    ConfigTree->AddPage(CreateUsersPage(*m_tables));
    RightTypesPage = new TRightTypesPage(*m_tables, IsKandrelOn());
    ConfigTree->AddPage(RightTypesPage, [this](QTreeWidgetItem *) { RightTypesPage->Prepare(); });
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetTimeZones"),
                                        {{QStringLiteral("Временные интервалы"), t.TableTZIntervals}}));
    HolidaysPage = new THolidaysPage(*m_tables, full);
    ConfigTree->AddPage(HolidaysPage, [this](QTreeWidgetItem *) {
        if (HolidaysPage->isNeedRefreshHolidays)
            QMetaObject::invokeMethod(HolidaysPage, [this] { HolidaysPage->RebuildHolidayCalendar(); }, Qt::QueuedConnection);
    });
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetAccessZones"),
                                        {{QStringLiteral("Входные устройства"), t.TableAZInDevices},
                                         {QStringLiteral("Выходные устройства"), t.TableAZOutDevices},
                                         {QStringLiteral("Лимит владельцев карт в зоне доступа"), t.TableAZLimits}}));
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetAccessGroups"),
                                        {{QStringLiteral("Зоны доступа группы"), t.TableAGZones}}));
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetGuardZones"),
                                        {{QStringLiteral("Устройства зоны охраны"), t.TableGZDevices}}));
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetGuardGroups"),
                                        {{QStringLiteral("Зоны охраны группы"), t.TableGGZones}}));
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetAccessLevels"),
                                        {{QStringLiteral("Устройства уровня доступа"), t.TableALDevices}}));
    ConfigTree->AddPage(CreateGridsPage(QStringLiteral("TabSheetGuardLevels"),
                                        {{QStringLiteral("Устройства уровня охраны"), t.TableGLDevices}}));
    KeysPage = new TKeysPage(m_dm, *m_tables, StatusBar);
    ConfigTree->AddPage(KeysPage);
    ObjectGroupPages = new TObjectGroupPages(m_dm, *m_tables, full, this);
    ConfigTree->AddPage(ObjectGroupPages->GroupsPage(), [this](QTreeWidgetItem *) { ObjectGroupPages->PrepareDefaults(false); });
    ConfigTree->AddPage(ObjectGroupPages->PathesPage(), [this](QTreeWidgetItem *) { ObjectGroupPages->PrepareDefaults(true); });
    ObjectsPage = new TObjectsPage(m_dm, *m_tables, full);
    ConfigTree->AddPage(ObjectsPage, [this](QTreeWidgetItem *) { ObjectsPage->DBEditObjectTypeChange(); });
    EventNamesPage = new TEventNamesPage(*m_tables, full);
    ConfigTree->AddPage(EventNamesPage, [this](QTreeWidgetItem *) { EventNamesPage->DataSourceEventNamesStateChange(); });
    ActionsPage = new TActionsPage(*m_tables, full);
    ConfigTree->AddPage(ActionsPage);
    ConfigTree->IsDefaultUser = [this] { return IsDefaultDBUser(m_dm.Database.params()); };
    const auto asked = [this](const char *right, bool noHolder) { return isRight(right, noHolder); };
    DBUsersPage = new TDBUsersPage(m_dm, asked, ActionActiveUsers);
    ConfigTree->AddPage(DBUsersPage, [this](QTreeWidgetItem *) {
        if (DBUsersPage->TableDBUsers->recordCount() == 0)
            DBUsersPage->FillDBUsers();
    });
    ReplsPage = new TReplsPage(m_dm, *t.TableRepls, asked);
    ReplsPage->ShowStatus = [this](const QString &text) { SetStatusText(StatusBar, text); };
    ConfigTree->AddPage(ReplsPage, [this](QTreeWidgetItem *) { ReplsPage->Enter(); });
    return ConfigTree;
}

// The controls bound to columns, once their tables are open; then the tree.
void TFormMain::bindConfigPages()
{
    ConfigTree->AddPage(CreateSystemPage(*m_tables));
    ActionsPage->CreateControls();
    ObjectGroupPages->CreateControls();
    ObjectsPage->CreateControls();
    ConfigTree->RebuildConfigTree(nullptr);
}
