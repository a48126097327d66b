// The configuration page group of the main window: the configuration tree
// with its pages, and the sound actions that act on the row of the event
// names page or of a panel or device page of the hardware view.
#include "FormMain.h"

#include "CommonBridge.h"
#include "ActionsPage.h"
#include "ConfigPages.h"
#include "LinkPages.h"
#include "ConfigTree.h"
#include "DBUserAccounts.h"
#include "DBUsersPage.h"
#include "DM.h"
#include "ReplsPage.h"
#include "DMTables.h"
#include "EventNamesPage.h"
#include "FormSelectKey.h"
#include "FormSelectObject.h"
#include "DeskReaderActions.h"
#include "HardPage.h"
#include "HardwareKinds.h"
#include "HolidaysPage.h"
#include "Hosting.h"
#include "StatusBarPanels.h"
#include "KeysPage.h"
#include "ObjectGroupPages.h"
#include "ObjectIcons.h"
#include "ObjectsPage.h"
#include "ClientDataSet.h"
#include "RightTypesPage.h"
#include "SoundActions.h"
#include "TTT.h"
#include "TreeData.h"

#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

QWidget *TFormMain::createConfigPages()
{
    const TDMTables &t = *m_tables;
    const auto full = [this](const char *right) { return isRight(right, false); };
    ConfigTree = new TConfigTree(*m_tables, [this](const char *right, bool noHolder) { return isRight(right, noHolder); });
    ConfigTree->AddPage(CreateUsersPage(*m_tables));
    RightTypesPage = new TRightTypesPage(*m_tables, IsKandrelOn());
    ConfigTree->AddPage(RightTypesPage, [this](QTreeWidgetItem *) { RightTypesPage->Prepare(); });
    HolidaysPage = new THolidaysPage(*m_tables, full);
    ConfigTree->AddPage(HolidaysPage, [this](QTreeWidgetItem *) {
        if (HolidaysPage->isNeedRefreshHolidays)
            QMetaObject::invokeMethod(HolidaysPage, [this] { HolidaysPage->RebuildHolidayCalendar(); }, Qt::QueuedConnection);
    });
    AddLinkPages(*ConfigTree, t);
    KeysPage = new TKeysPage(m_dm, *m_tables, StatusBar);
    ConfigTree->AddPage(KeysPage);
    ConfigTree->AddPage(KeysPage->PointsPage);
    ConfigTree->AddPage(KeysPage->PrBookPage);
    ConfigTree->PortableReaderShown = [this] {
        const QAction *reader = PageHard ? PageHard->AddActions.value(QStringLiteral("ActionKorvanel")) : nullptr;
        return reader && reader->isVisible();
    };
    connect(ConfigTree, &TConfigTree::pagePreparing, KeysPage,
            [this](QWidget *page) { KeysPage->ShowKeysFor(page ? page->objectName() : QString()); });
    connect(ConfigTree, &TConfigTree::pagePreparing, this,
            [this](QWidget *page) { FilterDeviceLookup(*m_tables, page ? page->objectName() : QString()); });
    ObjectGroupPages = new TObjectGroupPages(m_dm, *m_tables, full, this);
    ConfigTree->AddPage(ObjectGroupPages->GroupsPage());
    ConfigTree->AddPage(ObjectGroupPages->PathesPage());
    // Object groups and routes share OGROUPS: any node of either list, its
    // own node too (where "+" adds a row), sets what a new row becomes.
    connect(ConfigTree->TreeViewConfig, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (!node)
            return;
        const int image = GetNodeImage(node);
        if (image == ObjectActionImage(QStringLiteral("ActionPathes")))
            ObjectGroupPages->PrepareDefaults(true);
        else if (image == ObjectActionImage(QStringLiteral("ActionObjectGroups")))
            ObjectGroupPages->PrepareDefaults(false);
    });
    ObjectsPage = new TObjectsPage(m_dm, *m_tables, full);
    ObjectsPage->PortableReaderOffered = [this] {
        const QAction *controller = PageHard ? PageHard->AddActions.value(QStringLiteral("ActionControllerKR")) : nullptr;
        return controller && controller->isVisible();
    };
    ConfigTree->AddPage(ObjectsPage, [this](QTreeWidgetItem *) { ObjectsPage->DBEditObjectTypeChange(); });
    SoundActions = new TSoundActions(this);
    SoundActions->currentTarget = [this] { return soundChoice(); };
    EventNamesPage = new TEventNamesPage(*m_tables, full, *SoundActions);
    ConfigTree->AddPage(EventNamesPage, [this](QTreeWidgetItem *) { EventNamesPage->DataSourceEventNamesStateChange(); });
    ActionsPage = new TActionsPage(m_dm.Database, *m_tables, full);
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

int TFormMain::selectKey(QWidget *anchor, int current, bool showFilter)
{
    TFormSelectKey picker({m_tables->TableKeys, TT, DeskReader->ActionExtReader}, this);
    return picker.SelectKey(anchor, current, showFilter);
}

// The controls bound to columns, once their tables are open; then the tree.
void TFormMain::bindConfigPages()
{
    ConfigTree->AddPage(CreateSystemPage(*m_tables));
    ActionsPage->CreateControls();
    ActionsPage->selectObject = [this](QWidget *anchor, int current, int kind) {
        return TFormSelectObject::SelectObjectEx(anchor, current, PageHard->TreeViewHard, ConfigTree->TreeViewConfig, kind);
    };
    ActionsPage->selectKey = [this](QWidget *anchor, int current) { return selectKey(anchor, current, true); };
    // Control points are the keys of use 4: the list shows them only, and a
    // key added from the picker becomes one.
    ObjectGroupPages->selectControlPoint = [this](QWidget *anchor, int current) {
        KeysPage->ShowKeysFor(ObjectGroupPages->PathesPage()->objectName());
        return selectKey(anchor, current, false);
    };
    ObjectGroupPages->CreateControls();
    ObjectsPage->CreateControls();
    ObjectsPage->ShowTableProperty = [this](TDBGridEh *grid) { return TT->Editors().ShowTableProperty(grid); };
    hookSoundActions();
    ConfigTree->RebuildConfigTree(nullptr);
}

namespace {

// The hardware pages whose row carries a sound: panels and devices.
TFTable *hardSoundTable(const TDMTables &t, int page)
{
    switch (page) {
    case hpPanel: case hpPanelOuts: case hpPanelGuard: case hpPanelGuardGSM:
        return t.TablePanels;
    case hpReader: case hpIn: case hpOut: case hpButton: case hpShleif: case hpPyronix:
        return t.TablePanelDevices;
    default:
        return nullptr;
    }
}

} // namespace

// The sound actions act on the row of the page shown: the current event
// name on the event names page, the current panel or device on its page of
// the hardware view; on any other page on nothing.
TSoundChoice TFormMain::soundChoice()
{
    QWidget *group = PageControl ? PageControl->currentWidget() : nullptr;
    if (group == ConfigTree && ConfigTree->ShownPage() == EventNamesPage) {
        TSoundChoice choice;
        choice.target.table = m_tables->TableEventNames;
        choice.rights = {isRight("RIGHT_EVSOUND_LOAD", false), isRight("RIGHT_EVSOUND_SAVE", false),
                         isRight("RIGHT_EVSOUND_DEL", false)};
        return choice;
    }
    const THardNode *node = group == PageHard ? PageHard->CurrentNode() : nullptr;
    TFTable *row = node ? hardSoundTable(*m_tables, node->page) : nullptr;
    if (!row)
        return {};
    TSoundChoice choice;
    choice.target.table = row;
    choice.rights = {isRight("RIGHT_HSOUND_LOAD", false), isRight("RIGHT_HSOUND_SAVE", false),
                     isRight("RIGHT_HSOUND_DEL", false)};
    return choice;
}

// "Звук" in the main menu and the hardware tree's menu; the actions follow
// the page group, the node and the row.
void TFormMain::hookSoundActions()
{
    const QList<QAction *> actions = {SoundActions->ActionLoadSound, SoundActions->ActionSaveSound,
                                      SoundActions->ActionDeleteSound, SoundActions->ActionPlaySound};
    auto *menu = new QMenu(QStringLiteral("&Звук"), this);
    menu->menuAction()->setObjectName(QStringLiteral("ActionSoundView"));
    menu->addActions(actions);
    ActionMenuItemFile->insertMenu(DeskReader->ActionExtReader, menu);
    ActionMenuItemFile->insertSeparator(DeskReader->ActionExtReader);
    PageHard->TreeViewHard->addAction(menu->menuAction());
    const auto update = [this] { SoundActions->DataSourceSoundChange(); };
    connect(PageControl, &QTabWidget::currentChanged, SoundActions, update);
    connect(ConfigTree->PageControlConfig, &QStackedWidget::currentChanged, SoundActions, update);
    connect(PageHard->TreeViewHard, &QTreeWidget::currentItemChanged, SoundActions, update);
    for (TFTable *table : {m_tables->TablePanels, m_tables->TablePanelDevices})
        for (DataSet::Event *event : {&table->afterScroll, &table->afterPost, &table->afterCancel, &table->afterEdit,
                                      &table->afterRefresh}) {
            const DataSet::Event earlier = *event;
            *event = [this, earlier](DataSet &d) {
                if (earlier)
                    earlier(d);
                if (PageControl->currentWidget() == PageHard)
                    SoundActions->DataSourceSoundChange();
            };
        }
    // A loaded or cleared sound marks the node at once, before the row is posted.
    SoundActions->soundChanged = [this](bool hasSound) {
        QTreeWidgetItem *item = PageControl->currentWidget() == PageHard ? PageHard->TreeViewHard->currentItem() : nullptr;
        if (!item)
            return;
        TTreeData data = GetTreeData(item);
        data.Types.setFlag(TNodeType::ntSound, hasSound);
        SetTreeData(item, data);
        PageHard->TreeViewHard->viewport()->update();
    };
    update();
}
