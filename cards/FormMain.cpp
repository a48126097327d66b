/*
 * Builds the card file's main window over the tables of the shared data module and keeps its
 * trees, tabs, grids and actions in step with them. The constructor makes actions, menus and
 * pages, hooks the table events and opens the tables login needs; AfterLogin applies the rights,
 * opens the rest and sets m_started. Until then the filter and current-row handlers return at
 * once. A check in a tree, tab or filter action becomes a table filter, and a changed current row
 * runs DBEditCardIDChange or DBEditPKeyChange, which narrow the issues to the owner and enable the
 * card actions. m_rebuilding keeps tree rebuilds from being taken for the operator's clicks.
 */
#include "FormMain.h"

#include "AppState.h"
#include "ClientMainWindow.h"
#include "CardHooks.h"
#include "CardKeyScan.h"
#include "DynSQL.h"
#include "CommonBridge.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "FormSelectObject.h"
#include "ImageList.h"
#include "InitApplication.h"
#include "KeyCommands.h"
#include "MaketDesigner.h"
#include "camera/FormVideo.h"
#include "scanify/FormScanify.h"
#include "CreateAddFields.h"
#include "OwnerGridLook.h"
#include "Reg.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "TreeData.h"
#include "WaitCursor.h"
#include "WorkTimePages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A feature the command line switches off by its word, in any case.
bool CommandLineSwitchedOff(const QString &word)
{
    // The arguments are joined and upper-cased, then searched for the word as a substring, so
    // callers must pass the word in capitals. For WEBCAM_OFF both "/webcam_off" and "-WebCam_Off"
    // match.
    return QCoreApplication::arguments().join(u' ').toUpper().contains(word);
}

// Numbers of the texts that GetStrW returns. The hosted file menu has its own number because
// applyHostedLook renames the menu that createMenus has already built.
constexpr int textMenuFile = 1000, textMenuTable = 1001, textMenuHelp = 1002, textMenuFileHosted = 1009;
constexpr int textSettingFilter = 9008;

// The parent owns the action, and being its child is also how createMenus reaches it later through
// findChildren when the images are set. An empty shortcut leaves the action without a key.
QAction *makeAction(QObject *parent, const QString &name, const QString &caption, const QString &shortcut = QString())
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

// The data of a page action is the index of its page in PageControl, which setFilterActions reads
// back. Filter actions leave it at 0, and nothing here reads it from them.
QAction *makeCheckAction(QObject *parent, const QString &name, const QString &caption, int data = 0)
{
    QAction *action = makeAction(parent, name, caption);
    action->setCheckable(true);
    action->setData(data);
    return action;
}

// The bar has no parent yet; the layout it is put into gives it one. Its tabs are added before the
// callers connect currentChanged, so the signal Qt sends for the first tab reaches no handler.
QTabBar *tabBar(const QString &name, const QStringList &tabs)
{
    auto *bar = new QTabBar;
    bar->setObjectName(name);
    for (const QString &tab : tabs)
        bar->addTab(tab);
    bar->setDrawBase(false);
    return bar;
}

// A tab index as stored; one past the tabs selects the first.
void setStoredIndex(QTabBar *bar, int index)
{
    // Negative indexes fall back too: in a bar of three tabs 0 to 2 are kept, while 3 and -1 both
    // select tab 0.
    bar->setCurrentIndex(index >= 0 && index < bar->count() ? index : 0);
}

} // namespace

// The order of the steps matters. Menus need the actions, the work-time page takes the StatusBar
// pointer while it is built, and adaptDataModule changes view names and tags that must be final
// before the first table pass collects its tags.
TFormMain::TFormMain(TDM &dm, QWidget *statusControl)
    : m_dm(dm), m_tables(new TDMTables(dm, this)), m_rights(&dm.Database)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(AppTitle);
    TT = new TTT(this);
    TComReaderHost reader;
    // KeyScan is created further down, and this callback ends in it without a null test, so no key
    // may be delivered before the constructor has got that far.
    reader.scanKey = [this](qint64 key, int keyType, QString &keyStr, bool doAsk) { ScanKey(key, keyType, keyStr, doAsk); };
    // Keys read at a claimed reader are registered by the scan: the same right.
    reader.mayClaimScanReader = [this] { return isRight("RIGHT_CKEYS_NEW", false); };
    DeskReader = new TDeskReaderActions(m_dm, this, TFormComReader::ModeCards, reader);
    createActions();
    createMenus();
    StatusBar = new StatusBarPanels(5, this);
    setStatusBar(StatusBar);
    createPages();
    adaptDataModule();
    const TDMTables &t = *m_tables;
    Commands = new TKeyCommands(m_dm, {t.TableCards, t.TableCardKeys, t.TableKeys}, this);
    Commands->showStatus = [this](const QString &text) { SetStatusText(StatusBar, text); };
    Commands->keyReadAtReader = [this](const TInfoRow &row, QString &text) { keyReadAtReader(row, text); };
    // KeyScan gets no parent, so the destructor deletes it. The right and the open state of
    // KeyPicker are asked at the moment of a scan, which lets the picker be created later or be
    // null.
    KeyScan = new TCardKeyScan(m_dm, {t.TableKeys, t.TableCards, t.TableCardKeys},
                               {[this](const QString &text) { SetStatusText(StatusBar, text); },
                                [this] { return isRight("RIGHT_CKEYS_NEW", false); },
                                [this] { return KeyPicker && KeyPicker->IsOpen(); }});

    // First table pass: what the login and the rights need.
    QList<int> first;
    for (TFTable *table : {t.TableRightTypes, t.TableUsers, t.TableComputers, t.TableSystems, t.TableApplications,
                           t.TableActions, t.TableFActions, t.TableActionSteps})
        first << table->tag();
    // A tag of -1 marks a table that is not to be opened. Other negative tags, such as those
    // adaptDataModule gives the action tables, stay in the list and reach InitApplication as they
    // are.
    first.removeAll(-1);
    if (!InitApplication(&m_dm, first, statusControl))
        TerminateApp();
}

TFormMain::~TFormMain()
{
    // The tables are closed first, while KeyScan, TT and the widgets that the table hooks refer to
    // still exist. Child widgets go later still, in the base class destructor.
    m_tables->CloseAll();
    delete KeyScan;
    delete TT;
}

void TFormMain::ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk)
{
    KeyScan->ScanKey(key, keyType, keyStr, doAsk);
}

// Without a desk reader window the reading counts when this workstation
// announced the reader; with one, only while it scans with that very reader.
// The key is in the scan reader's key format, else the system's.
void TFormMain::keyReadAtReader(const TInfoRow &row, QString &text)
{
    // row.misc holds the ID of the computer the reading belongs to, and readings for other
    // workstations are dropped here before any query is run.
    if (row.misc != m_dm.ComputerID())
        return;
    const TFormComReader *reader = DeskReader->FormComReader();
    if (reader && !reader->IsScan(row.pObject))
        return;
    // The system's format is the fallback: if SYSTEMS has no row the callback does not run and the
    // type stays 0. With PAR5 = 2, a scan reader without a format of its own leaves 2, while one
    // that reports 1 replaces it with 1.
    int keyType = 0;
    RunOneOff(&m_dm.Database, QStringLiteral("SELECT FIRST 1 PAR5 FROM SYSTEMS"), {},
              [&keyType](FBStatement &s) { keyType = s.asInt(0); });
    if (reader)
        keyType = reader->ScanKeyType().value_or(keyType);
    QApplication::beep();
    // The refresh timer's handler is called directly instead of waiting for its next tick, so its
    // work is done before ScanKey looks at the key.
    m_dm.TimerRefreshTablesTimer(&m_dm.TimerRefreshTables);
    // The cast takes the low 32 bits as an unsigned number before they are widened to qint64. A
    // value of -1 in row.info thus becomes key 4294967295 and not a negative key.
    ScanKey(quint32(row.info), keyType, text, true);
}

void TFormMain::createActions()
{
    ActionCards = makeCheckAction(this, QStringLiteral("ActionCards"), QStringLiteral("Владельцы карт"), pageCards);
    ActionCardKeys = makeCheckAction(this, QStringLiteral("ActionCardKeys"), QStringLiteral("Выданные карты"), pageCardKeys);
    ActionMakets = makeCheckAction(this, QStringLiteral("ActionMakets"), QStringLiteral("Макеты карт"), pageMakets);
    ActionWorkTime = makeCheckAction(this, QStringLiteral("ActionWorkTime"), QStringLiteral("Рабочее время"), pageWorkTime);
    ActionPutCard = makeAction(this, QStringLiteral("ActionPutCard"), QStringLiteral("&Выдача карты..."), QStringLiteral("F7"));
    ActionGetCard = makeAction(this, QStringLiteral("ActionGetCard"), QStringLiteral("В&озврат карты..."), QStringLiteral("F8"));
    ActionEditCard = makeAction(this, QStringLiteral("ActionEditCard"), QStringLiteral("Изменение выдачи карты..."));
    ActionPrintMaket = makeAction(this, QStringLiteral("ActionPrintMaket"), QStringLiteral("Печать &макета"));
    // Issue, change and take back follow the current owner and key
    // (DBEditCardIDChange, DBEditPKeyChange), and so does the layout print.
    for (QAction *action : {ActionPutCard, ActionGetCard, ActionEditCard, ActionPrintMaket})
        action->setEnabled(false);
    connect(ActionPutCard, &QAction::triggered, this, &TFormMain::ActionPutCardExecute);
    connect(ActionEditCard, &QAction::triggered, this, &TFormMain::ActionEditCardExecute);
    connect(ActionGetCard, &QAction::triggered, this, &TFormMain::ActionGetCardExecute);
    ActionPrintMaket->setProperty("tag", 1); // the main window's layout action prints
    connect(ActionPrintMaket, &QAction::triggered, this, [this] { ActionPrintMaketExecute(ActionPrintMaket); });
    ActionExit = makeAction(this, QStringLiteral("ActionExit"), QStringLiteral("Вы&ход"));
    ActionHelp = makeAction(this, QStringLiteral("ActionHelp"), QStringLiteral("&Документация..."), QStringLiteral("Shift+F1"));
    ActionAbout = makeAction(this, QStringLiteral("ActionAbout"), QStringLiteral("&О программе..."));

    ActionFilterCards = makeCheckAction(this, QStringLiteral("ActionFilterCards"), QStringLiteral("Фильтр"));
    ActionFilterGroup = makeCheckAction(this, QStringLiteral("ActionFilterGroup"), QStringLiteral("Группе"));
    ActionFilterFirm = makeCheckAction(this, QStringLiteral("ActionFilterFirm"), QStringLiteral("Фирме"));
    ActionFilterDepartment = makeCheckAction(this, QStringLiteral("ActionFilterDepartment"), QStringLiteral("Подразделению"));
    ActionFilterPost = makeCheckAction(this, QStringLiteral("ActionFilterPost"), QStringLiteral("Должности"));
    ActionFilterFields = makeCheckAction(this, QStringLiteral("ActionFilterFields"), QStringLiteral("Прочим данным"));
    ActionFilterCardKeys = makeCheckAction(this, QStringLiteral("ActionFilterCardKeys"), QStringLiteral("Фильтр"));
    ActionFilterCardType = makeCheckAction(this, QStringLiteral("ActionFilterCardType"), QStringLiteral("Типу карты"));
    ActionFilterAccessLevel = makeCheckAction(this, QStringLiteral("ActionFilterAccessLevel"), QStringLiteral("Уровню доступа"));
    ActionFilterAPB = makeCheckAction(this, QStringLiteral("ActionFilterAPB"), QStringLiteral("КПВ"));
    ActionFilterGuardLevel = makeCheckAction(this, QStringLiteral("ActionFilterGuardLevel"), QStringLiteral("Уровню ОПС"));

    // The same four actions are given to m_pages, which decides the switch, and connected to
    // ActionPagesExecute, which does the work around it. A new page has to be added to both lists,
    // to the menus and to createPages.
    m_pages = TPageActions({ActionCards, ActionCardKeys, ActionMakets, ActionWorkTime});
    for (QAction *page : {ActionCards, ActionCardKeys, ActionMakets, ActionWorkTime})
        connect(page, &QAction::triggered, this, [this, page] { ActionPagesExecute(page); });
    const QList<QAction *> ownerSubs{ActionFilterGroup, ActionFilterFirm, ActionFilterDepartment, ActionFilterPost,
                                     ActionFilterFields};
    const QList<QAction *> keySubs{ActionFilterCardType, ActionFilterAccessLevel, ActionFilterAPB, ActionFilterGuardLevel};
    // The lambdas capture by value because ownerSubs and keySubs are locals that end with this
    // function. They are tied to triggered, which Qt sends for the operator's click but not for
    // setChecked, so filterActionTriggered can change check marks without calling itself.
    for (QAction *action : QList<QAction *>{ActionFilterCards} + ownerSubs)
        connect(action, &QAction::triggered, this,
                [=, this] { filterActionTriggered(action, ActionFilterCards, ownerSubs); });
    for (QAction *action : QList<QAction *>{ActionFilterCardKeys} + keySubs)
        connect(action, &QAction::triggered, this,
                [=, this] { filterActionTriggered(action, ActionFilterCardKeys, keySubs); });
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    connect(ActionHelp, &QAction::triggered, this, &TFormMain::ActionHelpExecute);
    connect(ActionAbout, &QAction::triggered, this, &TFormMain::ActionAboutExecute);
}

void TFormMain::createMenus()
{
    ActionMenuItemFile = menuBar()->addMenu(GetStrW(textMenuFile));
    ActionMenuItemFile->addActions({ActionCards, ActionCardKeys, ActionMakets, ActionWorkTime});
    ActionMenuItemFile->addAction(TT->ActionReports);
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addActions({ActionPutCard, ActionEditCard, ActionGetCard, ActionPrintMaket});
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addActions(
        {DeskReader->ActionExtReader, DeskReader->ActionExtReaderStart, DeskReader->ActionExtReaderStop});
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addAction(ActionExit);

    ActionMenuItemTable = menuBar()->addMenu(GetStrW(textMenuTable));
    ActionMenuItemTable->addActions({TT->ActionNewRec, TT->ActionEditRec, TT->ActionCopyRec, TT->ActionDelRec,
                                     TT->ActionPostRec, TT->ActionCancelRec});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionCut, TT->ActionCopy, TT->ActionPaste});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionTableProperty, TT->ActionTablePrint, TT->ActionExportToExcel});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionRefresh, TT->ActionMaster});
    ActionFilterView = ActionMenuItemTable->addMenu(QStringLiteral("Авто&фильтр по"));
    ActionFilterView->addActions({ActionFilterGroup, ActionFilterFirm, ActionFilterDepartment, ActionFilterPost,
                                  ActionFilterFields, ActionFilterCardType, ActionFilterAccessLevel, ActionFilterAPB,
                                  ActionFilterGuardLevel});

    ActionMenuItemHelp = menuBar()->addMenu(GetStrW(textMenuHelp));
    ActionMenuItemHelp->addActions({ActionHelp, ActionAbout});
    // Runs after the actions have been created, since findChildren sees only what exists by now.
    // An action made later has to get its image on its own.
    SetActionImages(findChildren<QAction *>());

    // The bars show the same QAction objects as the menus, so enabling, hiding or checking an
    // action takes effect in both places at once.
    ActionToolBar = addToolBar(QStringLiteral("ActionToolBar"));
    ActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
    ActionToolBar->addActions({ActionCards, ActionCardKeys, ActionMakets, ActionWorkTime});
    ActionToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBarTable = addToolBar(QStringLiteral("ActionToolBarTable"));
    ActionToolBarTable->setObjectName(QStringLiteral("ActionToolBarTable"));
    ActionToolBarTable->addActions({TT->ActionNewRec, TT->ActionEditRec, TT->ActionCopyRec, TT->ActionDelRec,
                                    TT->ActionPostRec, TT->ActionCancelRec});
    ActionToolBarTable->addSeparator();
    ActionToolBarTable->addActions({TT->ActionTablePrint, TT->ActionExportToExcel, TT->ActionRefresh});
    ActionToolBarCards = addToolBar(QStringLiteral("ActionToolBarCards"));
    ActionToolBarCards->setObjectName(QStringLiteral("ActionToolBarCards"));
    ActionToolBarCards->addActions({ActionPutCard, ActionEditCard, ActionGetCard});
    ActionToolBarCards->addSeparator();
    ActionToolBarCards->addActions(
        {DeskReader->ActionExtReader, DeskReader->ActionExtReaderStart, DeskReader->ActionExtReaderStop});
    addToolBarBreak();
    // The title names the bar where the window lists its bars to show or hide.
    ActionToolBarFilter = addToolBar(QStringLiteral("Фильтр владельцев карт"));
    ActionToolBarFilter->setObjectName(QStringLiteral("ActionToolBarFilter"));
    ActionToolBarFilter->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionToolBarFilter->addActions({ActionFilterCards, ActionFilterGroup, ActionFilterFirm, ActionFilterDepartment,
                                     ActionFilterPost, ActionFilterFields, ActionFilterCardKeys, ActionFilterCardType,
                                     ActionFilterAccessLevel, ActionFilterAPB, ActionFilterGuardLevel});
}

// The grid is created without a parent and is owned by the splitter, stack or layout it is added
// to. The object name is more than a label: createMaketsPage finds its grid by it.
TDBGridEh *TFormMain::grid(const QString &name, TFCustomDataSet *table)
{
    auto *g = new TDBGridEh;
    g->setObjectName(name);
    g->setDataSource(table);
    return g;
}

void TFormMain::createPages()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Pages are changed through the page actions, which post pending edits and reset filters
    // first. A visible tab bar would let the operator go round those steps.
    PageControl->tabBar()->hide();
    // The order of the four addTab calls must agree with the page numbers stored in the actions,
    // because setFilterActions passes that number straight to setCurrentIndex.
    PageControl->addTab(createOwnersPage(), ActionCards->text());
    PageControl->addTab(createCardKeysPage(), ActionCardKeys->text());
    PageControl->addTab(createMaketsPage(), ActionMakets->text());
    PageControl->addTab(createWorkTimePage(), ActionWorkTime->text());
    setCentralWidget(PageControl);
}

QWidget *TFormMain::createWorkTimePage()
{
    // The host hands out functions rather than values because the page is built before login: the
    // rights, the visibility filters and the checked page are not known yet and are read at each
    // call.
    TWorkTimeHost host;
    host.isRight = [this](const char *right, bool checkNoRight) { return isRight(right, checkNoRight); };
    host.groupFilter = [this] { return CGroupFilter; };
    host.firmFilter = [this] { return CFirmFilter; };
    host.shown = [this] { return ActionWorkTime->isChecked(); };
    host.filterPersons = [this] { TreeViewCardsClick(); };
    // No active window, as when the operator has switched to another program, also counts as the
    // main window being active. Only another window of this application makes the answer false.
    host.mainWindowActive = [this] { return !QApplication::activeWindow() || QApplication::activeWindow() == this; };
    host.rebuildCardTree = [this](QTreeWidget *tree) { RebuildOwnerTree(tree, ownerTreeTables(), nullptr); };
    host.selectPersonNodes = [this](QTreeWidget *tree) { selectOwnerNodes(tree); };
    host.statusBar = StatusBar;
    WorkTime = new TWorkTimePages(m_dm, *m_tables, TT, host);
    return WorkTime;
}

QWidget *TFormMain::createOwnersPage()
{
    const TDMTables &t = *m_tables;
    TreeViewCards = new QTreeWidget;
    TreeViewCards->setObjectName(QStringLiteral("TreeViewCards"));
    TreeViewCards->setHeaderHidden(true);
    TreeViewCards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetCheckImages(TreeViewCards, true);
    // itemChanged is sent for changes made by code as well as for the operator's checks.
    // TreeViewCardsClick returns while m_rebuilding is set, otherwise filling the tree would run
    // the filter again and again on a half-built tree.
    connect(TreeViewCards, &QTreeWidget::itemChanged, this, [this] { TreeViewCardsClick(); });

    PageControlCards = tabBar(QStringLiteral("PageControlCards"),
                              {QStringLiteral("Все"), QStringLiteral("Действительные"), QStringLiteral("Уволенные")});
    PageControlKeyCards = tabBar(QStringLiteral("PageControlKeyCards"),
                                 {QStringLiteral("С картами и без карт"), QStringLiteral("С картами"),
                                  QStringLiteral("Без карт"), QStringLiteral("Владельцы карт и выданные карты")});
    for (QTabBar *bar : {PageControlCards, PageControlKeyCards})
        connect(bar, &QTabBar::currentChanged, this, [this] { TreeViewCardsClick(); });

    // Both grids show TableCards, but with different columns: one for plain owners, one for owners
    // together with their keys. They share the stack below, and TreeViewCardsClick raises the one
    // that suits the view the table is reading.
    DBGridCards = grid(QStringLiteral("DBGridCards"), t.TableCards);
    DBGridCardsKeys = grid(QStringLiteral("DBGridCardsKeys"), t.TableCards);
    DeclareOwnerColumns(DBGridCards);
    DeclareOwnerKeyColumns(DBGridCardsKeys);
    OwnerGrids = new QStackedWidget;
    OwnerGrids->addWidget(DBGridCards);
    OwnerGrids->addWidget(DBGridCardsKeys);
    LabelFIO = new QLabel(QStringLiteral("Выданные карты/пропуска для: "));
    DBTextFIO = new QLabel;
    DBTextFIO->setObjectName(QStringLiteral("DBTextFIO"));
    QFont bold = DBTextFIO->font();
    bold.setBold(true);
    DBTextFIO->setFont(bold);
    DBGridCurKeys = grid(QStringLiteral("DBGridCurKeys"), t.TableCardKeys);
    DeclareKeyColumns(DBGridCurKeys);

    auto *owners = new QWidget;
    auto *ownersLayout = new QVBoxLayout(owners);
    ownersLayout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(PageControlCards);
    tabs->addWidget(PageControlKeyCards);
    tabs->addStretch();
    ownersLayout->addLayout(tabs);
    ownersLayout->addWidget(OwnerGrids);
    auto *keys = new QWidget;
    keys->setObjectName(QStringLiteral("PanelCurKeys"));
    auto *keysLayout = new QVBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    auto *fio = new QHBoxLayout;
    fio->addWidget(LabelFIO);
    fio->addWidget(DBTextFIO);
    fio->addStretch();
    keysLayout->addLayout(fio);
    keysLayout->addWidget(DBGridCurKeys);
    // The owners never shrink below the keys panel.
    owners->setMinimumHeight(120);

    auto *right = new QSplitter(Qt::Vertical);
    right->addWidget(owners);
    right->addWidget(keys);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    auto *page = new QSplitter(Qt::Horizontal);
    page->setObjectName(QStringLiteral("TabSheetCards"));
    page->addWidget(TreeViewCards);
    page->addWidget(right);
    // The stretch goes to the right-hand part, so when the window is widened the tree keeps its
    // width and the grids gain the space.
    page->setStretchFactor(1, 1);
    page->setSizes({220, 800});
    return page;
}

QWidget *TFormMain::createCardKeysPage()
{
    const TDMTables &t = *m_tables;
    TreeViewCardKeys = new QTreeWidget;
    TreeViewCardKeys->setObjectName(QStringLiteral("TreeViewCardKeys"));
    TreeViewCardKeys->setHeaderHidden(true);
    TreeViewCardKeys->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetCheckImages(TreeViewCardKeys, true);
    connect(TreeViewCardKeys, &QTreeWidget::itemChanged, this, [this] { TreeViewCardKeysClick(); });
    PageControlCardKeys = tabBar(QStringLiteral("PageControlCardKeys"),
                                 {QStringLiteral("Все"), QStringLiteral("Активные"), QStringLiteral("Не активные"),
                                  QStringLiteral("Охранные"), QStringLiteral("Не сданные"), QStringLiteral("Просроченные")});
    // The handler uses PanelDToCardKeys, which is created only on the next line. That works
    // because the tabs are already in the bar and nothing changes the current tab in between.
    connect(PageControlCardKeys, &QTabBar::currentChanged, this, &TFormMain::PageControlCardKeysChange);
    PanelDToCardKeys = new QWidget;
    PanelDToCardKeys->setObjectName(QStringLiteral("PanelDToCardKeys"));
    auto *overdue = new QHBoxLayout(PanelDToCardKeys);
    overdue->setContentsMargins(0, 0, 0, 0);
    MaskEditDToCardKeys = new QLineEdit;
    MaskEditDToCardKeys->setObjectName(QStringLiteral("MaskEditDToCardKeys"));
    MaskEditDToCardKeys->setInputMask(QStringLiteral("99.99.9999 99:99:99;_"));
    overdue->addWidget(new QLabel(QStringLiteral("к")));
    overdue->addWidget(MaskEditDToCardKeys);
    // QLineEdit sends returnPressed only when the mask is completely filled, but the mask checks
    // digits alone, so day 45 of month 99 gets this far. OverdueMomentText then returns an empty
    // text and the filter is left alone. An accepted moment is written back first, because
    // TreeViewCardKeysClick reads it from the field.
    connect(MaskEditDToCardKeys, &QLineEdit::returnPressed, this, [this] {
        const QString moment = OverdueMomentText(MaskEditDToCardKeys->text());
        if (moment.isEmpty())
            return;
        MaskEditDToCardKeys->setText(moment);
        TreeViewCardKeysClick();
    });
    PanelDToCardKeys->hide();
    DBGridCardKeys = grid(QStringLiteral("DBGridCardKeys"), t.TableCardKeys);
    DeclareKeyColumns(DBGridCardKeys);

    auto *right = new QWidget;
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(PageControlCardKeys);
    tabs->addWidget(PanelDToCardKeys);
    tabs->addStretch();
    layout->addLayout(tabs);
    layout->addWidget(DBGridCardKeys);
    auto *page = new QSplitter(Qt::Horizontal);
    page->setObjectName(QStringLiteral("TabSheetCardKeys"));
    page->addWidget(TreeViewCardKeys);
    page->addWidget(right);
    page->setStretchFactor(1, 1);
    page->setSizes({220, 800});
    return page;
}

TFormVideo *TFormMain::WebCamera()
{
    // The camera window is made on first use and kept until FreeWebCamera. This method does not
    // look at m_webCameraRefused, so a call after FreeWebCamera would create the window again; ask
    // WebCameraOffered first.
    if (!m_formVideo)
        m_formVideo = std::make_unique<TFormVideo>(CreateCameraSource(), m_tables->TableCards,
                                                   [this] { return isRight("RIGHT_CPHOTO_LOAD", false); });
    return m_formVideo.get();
}

void TFormMain::FreeWebCamera()
{
    m_formVideo.reset();
    m_webCameraRefused = true;
}

bool TFormMain::WebCameraOffered() const
{
    // Once the window exists it knows whether there is a video device, and its answer counts.
    // Before that the camera is offered unless it was given up in this session or switched off on
    // the command line.
    if (m_formVideo)
        return m_formVideo->isVideoExists();
    return !m_webCameraRefused && !CommandLineSwitchedOff(QStringLiteral("WEBCAM_OFF"));
}

TFormScanify *TFormMain::Scanner()
{
    if (!m_formScanify) {
        TFormScanify::THost host;
        // The folder is read once, when the scanner window is created; a later change of
        // ScanKitFolder does not reach an existing window. When it is empty the program's own
        // folder is used.
        host.kitFolder = ScanKitFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ScanKitFolder;
        host.owners = m_tables->TableCards;
        host.hasRight = [this](const char *right) { return isRight(right, false); };
        // The extra fields are queried at each call and not stored, so a field added during the
        // session is included. Only positive IDs are taken, and fields with equal N follow in
        // order of ID.
        host.extraFields = [this] {
            QList<TFormScanify::TCardField> fields;
            RunOneOff(&m_dm.Database, QStringLiteral("SELECT ID, NAME FROM FIELDS WHERE ID>0 ORDER BY N, ID"), {},
                      [&fields](FBStatement &s) { fields.append({AddFieldName(s.asInt(0)), s.asString(1), true}); });
            return fields;
        };
        m_formScanify = std::make_unique<TFormScanify>(std::move(host));
    }
    return m_formScanify.get();
}

void TFormMain::FreeScanner()
{
    m_formScanify.reset();
    m_scannerRefused = true;
}

bool TFormMain::ScannerOffered() const
{
    // Works like WebCameraOffered: an existing window answers for itself, and without one the
    // refusal flag and the command line decide.
    if (m_formScanify)
        return m_formScanify->isScApiExists;
    return !m_scannerRefused && !CommandLineSwitchedOff(QStringLiteral("SCAN_OFF"));
}

// The layouts as a grid (names and sizes through the table tools) above the designer.
QWidget *TFormMain::createMaketsPage()
{
    const TDMTables &t = *m_tables;
    // gridPage returns its QSplitter as a plain QWidget. The cast depends on that: if gridPage
    // built another kind of widget, page would be null and the next statement would fail.
    auto *page = qobject_cast<QSplitter *>(gridPage({t.TableMakets}));
    // The picture and its placement are edited in the designer below, not as cells.
    auto *makets = page->findChild<TDBGridEh *>(QStringLiteral("DBGridMakets"));
    for (const char *column : {"NAME", "W", "H"})
        makets->addColumn(QString::fromLatin1(column));
    MaketDesigner = new TMaketDesigner({t.TableMakets, t.TableMaketObjects, t.TableCards, t.TableEvents});
    MaketDesigner->mayEdit = [this] { return isRight("RIGHT_MAKETS_EDIT", false); };
    // The layout as designed, without an owner's data.
    MaketDesigner->previewMaket = [this](bool print) {
        PreviewMaket(QStringLiteral("FormRepMaket"),
                     print ? QStringLiteral("Печать макета") : QStringLiteral("Просмотр макета"), print, false);
    };
    page->addWidget(MaketDesigner);
    page->setStretchFactor(1, 4);
    return page;
}

// Each grid is named after its table by cutting the five letters of "Table": TableMakets gives
// DBGridMakets. Tables passed here must therefore have object names with that prefix.
QWidget *TFormMain::gridPage(const QList<TFCustomDataSet *> &tables)
{
    auto *page = new QSplitter(Qt::Vertical);
    for (TFCustomDataSet *table : tables)
        page->addWidget(grid(QStringLiteral("DBGrid") + table->objectName().mid(int(qstrlen("Table"))), table));
    return page;
}

// What the card file changes in the shared data module before any table opens.
void TFormMain::adaptDataModule()
{
    const TDMTables &t = *m_tables;
    // Keys with the owner they are issued to.
    t.TableKeys->setViewName(t.TableKeys->viewName() + QStringLiteral("CARD"));
    // The issues follow the owner by a key range on the owner pages and show
    // all issues on the issued-cards page.
    t.TableCardKeys->setMasterSource(nullptr);
    // The tag is made negative whatever its sign was, so 12 becomes -12 and -12 stays -12. Running
    // this again on the shared data module does no harm.
    for (TFTable *table : {t.TableActions, t.TableActionSteps, t.TableTZIntervals, t.TableHolidays})
        table->setTag(-qAbs(table->tag()));
    // With a tag of -1 these tables drop out of the list openTables builds. The rest follows from
    // that: hiddenKeyColumns tests the sign of the tag, and setFilterActions hides the filters
    // whose tables are not open.
    if (IsKandrelOn())
        // Hosted by the portable-reader client: no access or guard levels,
        // anti-passback or work-time zones.
        for (TFTable *table : {t.TableAccessLevels, t.TableALDevices, t.TableAccessZones, t.TableGuardLevels,
                               t.TableGLDevices, t.TableGuardZones, t.TableWGZones})
            table->setTag(-1);
    InstallCardHooks(*m_tables);
    TFormSelectObject::SetTables(m_tables);

    // Adds a hook behind the one already set instead of replacing it. The earlier handler is
    // copied into the new one, so hooks run in the order they were added, and calling this twice
    // for a table makes both hooks run.
    const auto afterRefresh = [](TFTable *table, std::function<void(DataSet &)> hook) {
        DataSet::Event previous = table->afterRefresh;
        table->afterRefresh = [previous, hook](DataSet &d) {
            if (previous)
                previous(d);
            hook(d);
        };
    };
    // TableFields also gets a hook from the next loop. Since this one is added first, a refresh of
    // the fields renews the extra columns before the owners' tree is rebuilt.
    afterRefresh(t.TableFields, [this](DataSet &d) { FieldsAfterRefresh(&d); });
    for (TFTable *table : {t.TableCards, t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts,
                           t.TableFields, t.TableVFields})
        afterRefresh(table, [this](DataSet &d) { CardTreesAfterRefresh(&d); });
    for (TFTable *table : {t.TableCardKeys, t.TableCardTypes, t.TableAccessLevels, t.TableGuardLevels})
        afterRefresh(table, [this](DataSet &d) { CardKeyTreeAfterRefresh(&d); });
    for (TFTable *table : {t.TableMakets, t.TableMaketObjects})
        afterRefresh(table, [this](DataSet &d) { MaketDesigner->TableAfterRefresh(&d); });
    DataSet::Event cardsScrolled = t.TableCards->afterScroll;
    // Passing true says that the grid's row has moved, which lets the tree select the new owner's
    // nodes. The refresh and save handlers pass false and leave the tree's selection alone.
    t.TableCards->afterScroll = [this, cardsScrolled](DataSet &d) {
        if (cardsScrolled)
            cardsScrolled(d);
        DBEditCardIDChange(true);
    };
    // A new owner has no keys yet: the keys (and the layout of the current
    // one) are no longer the previous owner's once the row is inserted, and
    // follow the owner again once it is saved or dropped.
    for (DataSet::Event DataSet::*event : {&DataSet::afterInsert, &DataSet::afterPost, &DataSet::afterCancel}) {
        // The loop walks over pointers to members, so each pass wraps a different event of
        // TableCards and keeps that event's own earlier handler.
        DataSet::Event before = t.TableCards->*event;
        t.TableCards->*event = [this, before](DataSet &d) {
            if (before)
                before(d);
            DBEditCardIDChange(false);
        };
    }
    DataSet::Event keysScrolled = t.TableCardKeys->afterScroll;
    t.TableCardKeys->afterScroll = [this, keysScrolled](DataSet &d) {
        if (keysScrolled)
            keysScrolled(d);
        DBEditPKeyChange(true);
    };
    DataSet::Event rightTypesRefreshed = t.TableRightTypes->afterRefresh;
    // The rights already looked up are forgotten before the buttons are set, so that the buttons
    // are judged by the refreshed table and not by earlier answers.
    t.TableRightTypes->afterRefresh = [this, rightTypesRefreshed](DataSet &table) {
        if (rightTypesRefreshed)
            rightTypesRefreshed(table);
        m_rights.ForgetAllRights();
        if (TT)
            TT->EnableTableButtons();
    };
    // Another program came or went: this workstation repeats its scan-reader announcement.
    afterRefresh(m_dm.TableObjectUsers, [this](DataSet &) { DeskReader->TableObjectUsersAfterRefresh(); });
}

bool TFormMain::isRight(const char *right, bool checkNoRight)
{
    return m_rights.isRight(QString::fromLatin1(right), checkNoRight);
}

bool TFormMain::IsObjectRight(int id, int kind)
{
    return m_rights.isRight(id, kind, true);
}

void TFormMain::AfterLogin()
{
    const TDMTables &t = *m_tables;
    const QString system = t.TableSystems->fieldByName(QStringLiteral("NAME"))->asString();
    const QString user = LookupValue(t.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    setWindowTitle(MakeAppTitle(&m_dm.Database, system, user, StatusBar));
    setRights();
    openTables();
    // openTables returns normally even when a table pass has failed and TerminateApp was called.
    // The code below reads the opened tables, so it must not go on in that case.
    if (IsTerminating())
        return;
    for (TDBGridEh *owners : {DBGridCards, DBGridCardsKeys})
        ConfigureOwnerGrid(owners);
    for (TDBGridEh *keys : {DBGridCurKeys, DBGridCardKeys})
        ConfigureKeyGrid(keys, hiddenKeyColumns(), IsKandrelOn());
    for (TDBGridEh *other : PageControl->findChildren<TDBGridEh *>())
        other->FitColumnTitles();
    // Comes after the grids have been given their columns and fitted titles, so whatever is
    // restored here has the last word over those defaults.
    LoadFormSettings(this, AppRegKey);
    m_settingsLoaded = true;
    TT->CreateTableTools(this);
    // The visibility filters are built only when the program is not hosted. They have to be ready
    // before the first page is shown below, because the owner and issue filters both join them in.
    if (IsKandrelOn())
        applyHostedLook();
    else
        makeVisibilityFilters();
    // The moment starts as today at midnight, written with two-digit day and month so that it
    // fills the input mask. The same text seeds m_lastOverdue, which is put back when a later
    // entry is rejected.
    MaskEditDToCardKeys->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 00:00:00"));
    m_lastOverdue = OverdueMomentText(MaskEditDToCardKeys->text());
    // A null table means that no particular table was refreshed: neither handler takes its
    // shortcut for a changed row, and both trees are built.
    CardTreesAfterRefresh(nullptr);
    CardKeyTreeAfterRefresh(nullptr);
    WorkTime->Start();
    // Restoring a tab sends currentChanged, but with m_started still false no filter is run for
    // it. The overdue panel is nevertheless shown or hidden, because PageControlCardKeysChange
    // does that before the guarded part.
    loadTabIndexes();
    Commands->StartReading();
    m_started = true;
    // The first page the operator may open is shown, in this order. Without the owners' right the
    // issued cards are disabled too, so the search goes on to the layouts. If no page is allowed
    // nothing is opened, and setRights has already hidden PageControl.
    for (QAction *page : {ActionCards, ActionCardKeys, ActionMakets, ActionWorkTime})
        if (page->isEnabled()) {
            ActionPagesExecute(page);
            break;
        }
    // Showing a page does not run both handlers: the owners' page skips the key handler and the
    // layouts page skips the two of them. Calling both here gives the card actions their right
    // state whichever page came first.
    DBEditCardIDChange(false);
    DBEditPKeyChange(false);
}

void TFormMain::setRights()
{
    ActionCards->setEnabled(isRight("RIGHT_CARDS_OWNERS", false));
    // The issued cards need the owners' right as well as their own. ActionCards must therefore be
    // set first, and the issue, change and return rights below depend on this result in turn.
    ActionCardKeys->setEnabled(ActionCards->isEnabled() && isRight("RIGHT_CARDKEYS", false));
    ActionMakets->setEnabled(isRight("RIGHT_MAKETS", false));
    ActionWorkTime->setEnabled(isRight("RIGHT_WORKTIME", false));
    PageControl->setVisible(ActionCards->isEnabled() || ActionCardKeys->isEnabled() || ActionMakets->isEnabled()
                            || ActionWorkTime->isEnabled());
    TT->ActionReports->setEnabled(TT->ActionReports->isVisible() && isRight("RIGHT_CARDS_REP", true));
    TT->ActionDesignReports->setEnabled(TT->ActionDesignReports->isVisible() && isRight("RIGHT_CARDS_REP_EDIT", true));
    // The actions' rights, kept for the current-row handlers: keys are
    // issued, changed and taken back under the issued keys' right, whichever
    // page they are reached from.
    ActionPutCard->setProperty("right", ActionCardKeys->isEnabled() && isRight("RIGHT_CARDKEYS_NEW", false));
    ActionEditCard->setProperty("right", ActionCardKeys->isEnabled() && isRight("RIGHT_CARDKEYS_EDIT", false));
    ActionGetCard->setProperty("right", ActionCardKeys->isEnabled() && isRight("RIGHT_CARDKEYS_DEL", false));
}

// Without access levels (hosted) the key grids show no level or
// anti-passback columns, without guard levels no guard columns.
QStringList TFormMain::hiddenKeyColumns() const
{
    const TDMTables &t = *m_tables;
    QStringList hidden;
    // The sign of the tag is the mark adaptDataModule leaves on tables that the hosted program
    // does without.
    if (t.TableAccessLevels->tag() < 0)
        hidden << QStringLiteral("LALEVEL") << QStringLiteral("APB");
    if (t.TableGuardLevels->tag() < 0)
        hidden << QStringLiteral("LGLEVEL") << QStringLiteral("CGPIN1") << QStringLiteral("CGPIN2")
               << QStringLiteral("GID");
    return hidden;
}

// Called with null by openTables before the owners are open, when there is no current row to
// follow, and with the table by its refresh hook. The three owner grids share TableCards but have
// columns of their own, so the extra fields are added grid by grid.
void TFormMain::FieldsAfterRefresh(const DataSet *table)
{
    const TDMTables &t = *m_tables;
    BeginWait();
    // The guard ends the wait state also when creating a field throws, which keeps BeginWait and
    // EndWait in balance.
    const auto endWait = qScopeGuard([] { EndWait(); });
    CreateAddFields(t.TableCardKeys, DBGridCardKeys, t.TableFields);
    for (TDBGridEh *grid : {DBGridCards, DBGridCardsKeys, WorkTime->DBGridWTCards})
        CreateAddFields(t.TableCards, grid, t.TableFields);
    // The tables reopened on their rows: the pages follow them again.
    if (table && t.TableCards->isActive()) {
        DBEditCardIDChange(false);
        if (ActionWorkTime->isChecked())
            WorkTime->DBEditWTCardIDChange(true);
    }
}

// Second and third table passes: extra fields first, then the pages' tables.
void TFormMain::openTables()
{
    const TDMTables &t = *m_tables;
    // The definitions of the extra fields have to be loaded before the owners and issues open,
    // since FieldsAfterRefresh adds fields to those tables according to them.
    if (!InitApplication(&m_dm, {t.TableFields->tag(), t.TableVFields->tag()}, StatusBar)) {
        TerminateApp();
        return;
    }
    CFieldFilter.clear();
    FieldsAfterRefresh(nullptr);
    QList<int> third;
    for (TFTable *table :
         {t.TableFirms, t.TableDeparts, t.TablePosts, t.TableCardGroups, t.TableCards, t.TableFCards, t.TableKeys,
          t.TableFKeys, t.TableCardKeys, t.TableFCardKeys, t.TableMakets, t.TableMaketObjects, t.TablePanels,
          t.TablePanelDevices, t.TableHolidays, t.TableTimeZones, t.TableTZIntervals, t.TableAccessLevels,
          t.TableALDevices, t.TableCardTypes, t.TableControllers, t.TableGuardLevels, t.TableAccessZones,
          t.TableWorkGraphics, t.TableWGDates, t.TableWGDays, t.TableWGZones, t.TableWGDeclines,
          t.TableWGroupDeclines, t.TableWDecNames})
        third << table->tag();
    third.removeAll(-1);
    if (!InitApplication(&m_dm, third, StatusBar)) {
        TerminateApp();
        return;
    }
    // The layout pickers copy the layouts tree, also before its page is shown.
    MaketDesigner->RebuildMaketTree();
}

void TFormMain::applyHostedLook()
{
    ApplyHostedFrame({this, ActionMenuItemFile, GetStrW(textMenuFileHosted), ActionMenuItemHelp, ActionHelp, ActionAbout,
                      ActionExit, StatusBar});
    // Deleting the bar does not delete its actions: their parent is the window, so they stay
    // usable from the menu. The pointer is cleared because the window lives on after this.
    delete ActionToolBarCards;
    ActionToolBarCards = nullptr;
    // The actions still exist without the bar, so their keys F7 and F8 have to be released
    // separately.
    ActionPutCard->setShortcut(QKeySequence());
    ActionGetCard->setShortcut(QKeySequence());
}

// The owners the operator may not see, by group and by firm or department,
// unless the system shows every group or every firm to everyone.
void TFormMain::makeVisibilityFilters()
{
    const TDMTables &t = *m_tables;
    // Walks the table and calls add for each record whose right is refused for this kind of
    // object. Records with an ID of 0 or below are passed over and so never end up in a hidden
    // list.
    const auto hidden = [this](DataSet *table, int kind, const std::function<void(DataSet &)> &add) {
        ForEachRecord(table, [&](DataSet &d) {
            const int id = d.fieldByName(QStringLiteral("ID"))->asInteger();
            if (id > 0 && !m_rights.isRight(id, kind, true))
                add(d);
        });
    };
    const auto par = [&t](const char *name) { return t.TableSystems->fieldByName(QString::fromLatin1(name))->asInteger(); };
    // The two settings work independently: a 0 in PAR14 limits the groups, a 0 in PAR15 limits
    // firms and departments. With another value the corresponding filter is left as it was.
    if (par("PAR14") == 0) {
        QList<int> groups;
        hidden(t.TableCardGroups, -10, [&](DataSet &d) { groups << d.fieldByName(QStringLiteral("ID"))->asInteger(); });
        CGroupFilter = GroupVisibilityFilter(groups);
    }
    if (par("PAR15") == 0) {
        QList<int> firms;
        QList<QPair<int, int>> departments;
        hidden(t.TableFirms, -11, [&](DataSet &d) { firms << d.fieldByName(QStringLiteral("ID"))->asInteger(); });
        // A hidden department is passed on together with its firm: department 7 of firm 3 is added
        // as the pair 3, 7. FirmVisibilityFilter thus gets both levels and needs no lookup of its
        // own.
        hidden(t.TableDeparts, -12, [&](DataSet &d) {
            departments.append({d.fieldByName(QStringLiteral("PFIRM"))->asInteger(),
                                d.fieldByName(QStringLiteral("ID"))->asInteger()});
        });
        CFirmFilter = FirmVisibilityFilter(firms, departments);
    }
}

void TFormMain::loadTabIndexes()
{
    TReg reg;
    // The path includes the current user's ID, so operators sharing a workstation each have their
    // own tabs. If the key cannot be opened the bars stay on their present tabs.
    if (!reg.OpenKeyReadOnly(MakePath(AppRegKey, QStringLiteral("FormMain"), QString(), true, CurrentUserID)))
        return;
    const std::pair<const char *, QTabBar *> tabs[] = {{"CardsPageIndex", PageControlCards},
                                                       {"KeyCardsPageIndex", PageControlKeyCards},
                                                       {"CardKeysPageIndex", PageControlCardKeys}};
    // A value that was never stored leaves its bar alone, and setStoredIndex catches one that no
    // longer fits the number of tabs.
    for (const auto &[name, bar] : tabs)
        if (reg.ValueExists(QString::fromLatin1(name)))
            setStoredIndex(bar, reg.ReadInteger(QString::fromLatin1(name)));
}

void TFormMain::saveTabIndexes()
{
    TReg reg;
    if (!reg.OpenKey(MakePath(AppRegKey, QStringLiteral("FormMain"), QString(), true, CurrentUserID), true))
        return;
    // The three names must stay the same as in loadTabIndexes, which reads them back under the
    // same path.
    reg.WriteInteger(QStringLiteral("CardsPageIndex"), PageControlCards->currentIndex());
    reg.WriteInteger(QStringLiteral("KeyCardsPageIndex"), PageControlKeyCards->currentIndex());
    reg.WriteInteger(QStringLiteral("CardKeysPageIndex"), PageControlCardKeys->currentIndex());
}

QAction *TFormMain::ShownPage() const
{
    return m_pages.Shown();
}

void TFormMain::ActionPagesExecute(QAction *action)
{
    const TDMTables &t = *m_tables;
    // Has to be read before Switch, which changes what ShownPage returns.
    const bool fromCardKeys = ShownPage() == ActionCardKeys;
    // The pending edits are posted while the argument is evaluated, before the switch is decided.
    // If the switch is refused, the filters and the range stay untouched.
    if (!m_pages.Switch(action, PostAllTables()))
        return;
    BeginWait();
    try {
        if (action == ActionCards || action == ActionWorkTime) {
            // The owner of the current issue is remembered first, because TreeViewCardsClick can
            // end in DBEditCardIDChange, which narrows the issues to another owner and moves their
            // current row.
            const QVariant owner = t.TableCardKeys->isActive() && HasRecords(t.TableCardKeys)
                                       ? t.TableCardKeys->fieldByName(QStringLiteral("PCARD"))->value()
                                       : QVariant();
            TreeViewCardsClick();
            if (fromCardKeys && !owner.isNull())
                LocateRecord(t.TableCards, QStringLiteral("ID"), owner);
            // On the owner pages the issues are limited by a range on PCARD, set by the next call.
            // A filter left from the issued-cards page would hide some of the owner's cards.
            FilterTable(t.TableCardKeys, QString());
            DBEditCardIDChange(false);
            if (action == ActionWorkTime)
                WorkTime->DBEditWTCardIDChange(true);
        } else if (action == ActionCardKeys) {
            // The way back mirrors the branch above: the current owner is remembered, and one of
            // that owner's issues is looked up after filtering, if the filter lets it through.
            const QVariant owner = t.TableCards->isActive() && HasRecords(t.TableCards)
                                       ? t.TableCards->fieldByName(QStringLiteral("ID"))->value()
                                       : QVariant();
            // The range still holds the issues of a single owner. It must go before the tree's
            // filter is applied, or the page would show that owner's cards alone.
            CancelRange(t.TableCardKeys);
            TreeViewCardKeysClick();
            if (!owner.isNull())
                LocateRecord(t.TableCardKeys, QStringLiteral("PCARD"), owner);
            FilterTable(t.TableCards, QString());
            DBEditPKeyChange(false);
        }
    } catch (...) {
        // Switch has already changed the page by now, so the visible page and filter actions are
        // brought in line with it even on failure. The exception goes on to the caller after the
        // wait has ended.
        setFilterActions();
        EndWait();
        throw;
    }
    setFilterActions();
    EndWait();
}

void TFormMain::setFilterActions()
{
    const TDMTables &t = *m_tables;
    // The stored page number picks the tab; while no page has been chosen the index falls back to
    // 0.
    PageControl->setCurrentIndex(ShownPage() ? ShownPage()->data().toInt() : 0);
    const bool owners = ShownPage() == ActionCards;
    const bool keys = ShownPage() == ActionCardKeys;
    ActionFilterCards->setEnabled(owners);
    for (QAction *sub : {ActionFilterGroup, ActionFilterFirm, ActionFilterDepartment, ActionFilterPost, ActionFilterFields})
        sub->setVisible(owners);
    ActionFilterCardKeys->setEnabled(keys);
    ActionFilterCardType->setVisible(keys);
    // A filter is offered only if the table behind it is open, so these three disappear when the
    // levels or zones were not loaded.
    ActionFilterAccessLevel->setVisible(keys && t.TableAccessLevels->isActive());
    ActionFilterAPB->setVisible(keys && t.TableAccessZones->isActive());
    ActionFilterGuardLevel->setVisible(keys && t.TableGuardLevels->isActive());
    ActionFilterCards->setVisible(owners);
    ActionFilterCardKeys->setVisible(keys);
    ActionFilterView->menuAction()->setEnabled(owners || keys);
}

void TFormMain::filterActionTriggered(QAction *action, QAction *master, const QList<QAction *> &subs)
{
    // The master action tells which half of the filters was clicked, and with it the table whose
    // edit must be saved before a new filter is set.
    TFTable *table = master == ActionFilterCards ? m_tables->TableCards : m_tables->TableCardKeys;
    if (!PostTable(table)) {
        // Qt has already toggled the action when triggered arrives, so flipping it once more
        // restores the earlier state. setChecked does not send triggered and therefore does not
        // lead back here.
        action->setChecked(!action->isChecked()); // the check mark stays as it was
    } else if (action == master) {
        for (QAction *sub : subs)
            sub->setChecked(master->isChecked());
    } else {
        // The master is checked while at least one of its filters is. With group and firm checked,
        // clearing firm leaves it on; clearing group as well turns it off.
        master->setChecked(std::any_of(subs.begin(), subs.end(), [](QAction *sub) { return sub->isChecked(); }));
    }
    if (master == ActionFilterCards)
        TreeViewCardsClick();
    else
        TreeViewCardKeysClick();
}

TOwnerTreeTables TFormMain::ownerTreeTables() const
{
    const TDMTables &t = *m_tables;
    return {{t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts, t.TableWorkGraphics, t.TableVFields},
            t.TableFields};
}

TCardKeyTreeSources TFormMain::cardKeyTreeSources() const
{
    const TDMTables &t = *m_tables;
    return {t.TableCardTypes, t.TableAccessLevels, t.TableAccessZones, t.TableGuardLevels};
}

void TFormMain::TreeViewCardsClick()
{
    // Tree, tabs, filter actions, page switches and the work-time page all come through here. The
    // guard holds them off until login is complete and while a tree is being refilled.
    if (!m_started || m_rebuilding)
        return;
    TFTable *cards = m_tables->TableCards;
    // On the work-time page every checked node of its own tree counts.
    const bool workTime = ShownPage() == ActionWorkTime;
    TOwnerFilterChoice choice;
    choice.byGroup = workTime || ActionFilterGroup->isChecked();
    choice.byFirm = workTime || ActionFilterFirm->isChecked();
    choice.byDepartment = workTime || ActionFilterDepartment->isChecked();
    choice.byPost = workTime || ActionFilterPost->isChecked();
    choice.byGraph = workTime;
    choice.byFields = workTime || ActionFilterFields->isChecked();
    choice.validityTab = PageControlCards->currentIndex();
    choice.keysTab = PageControlKeyCards->currentIndex();
    if (workTime)
        choice.periodStart = GetDateOfDay(WorkTime->curDFrom);
    const TOwnerFilter filter = OwnerFilter(workTime ? WorkTime->TreeViewWorkTimeCards : TreeViewCards,
                                            ownerTreeTables().sources, choice,
                                            AddListItem(CGroupFilter, CFirmFilter, QStringLiteral("and"), false));
    CFieldFilter = filter.fieldFilter;
    // The tabs can change the view the owners are read from, not just the filter. If neither
    // differs from what is in force the method ends here, which spares the database a needless
    // query and the operator a lost position.
    const bool viewChanges = cards->viewName() != filter.viewName;
    if (SameFilter(cards, filter.text) && !viewChanges)
        return;
    // The status bar gets the filter text only when a filter is set; clearing one passes an empty
    // text.
    RunOwnerFilterChange(cards, StatusBar, filter.text.isEmpty() ? QString() : GetStrW(textSettingFilter), [&] {
        if (viewChanges) {
            // A change of view needs the table closed, so the position is saved before that and
            // restored after reopening. The filter is set in between, so the table opens with the
            // right rows at the first attempt.
            SavePosition(cards);
            cards->close();
            cards->setViewName(filter.viewName);
            // PKEY comes last in the order for the view with keys, so rows with the same three
            // names still have a fixed order by key.
            cards->setIndexFieldNames(filter.viewName == QLatin1String("VCARDSKEYS")
                                          ? QStringLiteral("NAME1;NAME2;NAME3;PKEY")
                                          : QStringLiteral("NAME1;NAME2;NAME3"));
        }
        FilterTable(cards, filter.text);
        if (viewChanges) {
            OpenTable(cards);
            RestorePosition(cards);
            OwnerGrids->setCurrentWidget(filter.viewName == QLatin1String("VCARDSKEYS") ? DBGridCardsKeys : DBGridCards);
        }
        TT->EnableTableButtons();
    });
    // The filter may have moved the table to another owner or left it empty, so the name, the
    // issues and the card actions are brought up to date.
    DBEditCardIDChange(false);
}

void TFormMain::PageControlCardKeysChange()
{
    // The moment field belongs to the overdue tab alone. It is shown or hidden before the filter
    // runs, and also when the filter call returns early.
    PanelDToCardKeys->setVisible(PageControlCardKeys->currentIndex() == ckOverdue);
    TreeViewCardKeysClick();
}

void TFormMain::TreeViewCardKeysClick()
{
    // Unlike the owners' filter this one serves a single page. Elsewhere the issues are held by
    // the owner's range, and a filter from this tree would cut into it.
    if (!m_started || m_rebuilding || ShownPage() != ActionCardKeys)
        return;
    TFTable *issues = m_tables->TableCardKeys;
    TCardKeyFilterChoice choice;
    choice.byCardType = ActionFilterCardType->isChecked();
    choice.byAccessLevel = ActionFilterAccessLevel->isChecked();
    choice.byAntiPassback = ActionFilterAPB->isChecked();
    choice.byGuardLevel = ActionFilterGuardLevel->isChecked();
    choice.tab = PageControlCardKeys->currentIndex();
    choice.overdueText = MaskEditDToCardKeys->text();
    const TCardKeyFilter filter = CardKeyFilter(TreeViewCardKeys, cardKeyTreeSources(), choice,
                                                AddListItem(CGroupFilter, CFirmFilter, QStringLiteral("and"), false));
    // A rejected moment is replaced in the field by the last accepted one, so the text does not go
    // on showing a value that was refused. An accepted one becomes the new fallback.
    if (filter.overdueRejected)
        MaskEditDToCardKeys->setText(m_lastOverdue);
    else if (!filter.overdueApplied.isEmpty())
        m_lastOverdue = filter.overdueApplied;
    if (SameFilter(issues, filter.text))
        return;
    // Controls and wait state are switched off together and must be restored on both ways out,
    // which is why the error branch below repeats the same three calls before throwing on.
    issues->disableControls();
    BeginWait();
    if (!filter.text.isEmpty())
        SetStatusText(StatusBar, GetStrW(textSettingFilter));
    try {
        FilterTable(issues, filter.text);
        TT->EnableTableButtons();
    } catch (...) {
        SetStatusText(StatusBar, QString());
        issues->enableControls();
        EndWait();
        throw;
    }
    SetStatusText(StatusBar, QString());
    issues->enableControls();
    EndWait();
}

void TFormMain::CardTreesAfterRefresh(const DataSet *table)
{
    // The tree is not built from TableCards, so its refresh needs no new nodes. Only the current
    // owner may have changed, and the tree keeps its checks and selection.
    if (table == m_tables->TableCards) {
        DBEditCardIDChange(false);
        return;
    }
    // Filling the tree sends itemChanged, and the flag makes the click handlers ignore it. The
    // same flag serves both trees.
    m_rebuilding = true;
    RebuildOwnerTree(TreeViewCards, ownerTreeTables(), table);
    m_rebuilding = false;
}

void TFormMain::CardKeyTreeAfterRefresh(const DataSet *table)
{
    // As with the owners, refreshed issues change the current row and not the tree, which is built
    // from the card types, levels and zones.
    if (table == m_tables->TableCardKeys) {
        DBEditPKeyChange(false);
        return;
    }
    m_rebuilding = true;
    RebuildCardKeyTree(TreeViewCardKeys, cardKeyTreeSources(), table);
    m_rebuilding = false;
}

void TFormMain::DBEditCardIDChange(bool fromGrid)
{
    if (!m_started)
        return;
    const TDMTables &t = *m_tables;
    const bool hasOwner = t.TableCards->isActive() && HasRecords(t.TableCards);
    // The ID can be null although there is a record, as in a row just inserted. Issuing a card is
    // then disabled and the range below falls back to 0.
    const QVariant id = hasOwner ? t.TableCards->fieldByName(QStringLiteral("ID"))->value() : QVariant();
    DBTextFIO->setText(hasOwner ? t.TableCards->fieldByName(QStringLiteral("CFIO"))->asString() : QString());
    ActionPutCard->setEnabled(ActionPutCard->property("right").toBool() && !id.isNull());
    if (ShownPage() == ActionCards || ShownPage() == ActionWorkTime) {
        // The range runs from the owner's ID to the same ID: owner 57 gives 57 to 57. Without an
        // ID it is 0 to 0, so the previous owner's issues do not stay on screen.
        SetRange(t.TableCardKeys, {id.isNull() ? QVariant(0) : id}, {id.isNull() ? QVariant(0) : id},
                 QStringLiteral("PCARD"));
        // PKEY is present only in the view that lists owners with their keys, so findField may
        // return null. When the row has a key, the issues are moved to that key and both grids
        // point at the same card.
        const Field *key = t.TableCards->findField(QStringLiteral("PKEY"));
        if (key && !key->isNull() && key->asInteger() != 0)
            LocateRecord(t.TableCardKeys, QStringLiteral("PKEY"), key->value());
    }
    // The tree follows only a real move in the grid. While the tree has the focus the operator is
    // working in it, and selecting nodes from here would disturb that.
    if (!fromGrid || !hasOwner || IsInserting(t.TableCards) || TreeViewCards->hasFocus())
        return;
    selectOwnerNodes(TreeViewCards);
}

// The nodes of the current owner's group, firm, department, post and work graph.
void TFormMain::selectOwnerNodes(QTreeWidget *tree)
{
    const TDMTables &t = *m_tables;
    // Reads an object ID from the current owner, so the caller must make sure there is one. Each
    // ID is paired with its table because the same number can occur in several of them.
    const auto object = [&t](const char *field) { return t.TableCards->fieldByName(QString::fromLatin1(field))->asInteger(); };
    SelectTreeObjects(tree, {{t.TableCardGroups, object("PGROUP")},
                             {t.TableFirms, object("PFIRM")},
                             {t.TableDeparts, object("PDEPARTMENT")},
                             {t.TablePosts, object("PPOST")},
                             {t.TableWorkGraphics, object("PWGRAPH")}});
}

void TFormMain::DBEditPKeyChange(bool fromGrid)
{
    if (!m_started)
        return;
    const TDMTables &t = *m_tables;
    const bool hasIssue = t.TableCardKeys->isActive() && HasRecords(t.TableCardKeys);
    // Having an issue is not enough: one without a key cannot be changed, taken back or printed,
    // so the three actions below depend on the key.
    const bool hasKey = hasIssue && !t.TableCardKeys->fieldByName(QStringLiteral("PKEY"))->isNull();
    ActionEditCard->setEnabled(ActionEditCard->property("right").toBool() && hasKey);
    ActionGetCard->setEnabled(ActionGetCard->property("right").toBool() && hasKey);
    // Printing has no right of its own here; access to either of the two card pages is sufficient.
    ActionPrintMaket->setEnabled((ActionCards->isEnabled() || ActionCardKeys->isEnabled()) && hasKey);
    if (!fromGrid || !hasIssue || ShownPage() != ActionCardKeys || IsInserting(t.TableCardKeys)
        || TreeViewCardKeys->hasFocus())
        return;
    const auto value = [&t](const char *field) { return t.TableCardKeys->fieldByName(QString::fromLatin1(field)); };
    // Anti-passback is marked among the nodes of the access zones: the value T selects object -1,
    // anything else object 0.
    const int apb = value("APB")->asString() == QLatin1String("T") ? -1 : 0;
    SelectTreeObjects(TreeViewCardKeys, {{t.TableCardTypes, value("CARDTYPE")->asInteger(), true},
                                         {t.TableAccessLevels, value("PALEVEL")->asInteger()},
                                         {t.TableAccessZones, apb, true},
                                         {t.TableGuardLevels, value("PGLEVEL")->asInteger()}});
}

void TFormMain::ActionHelpExecute()
{
    OpenProgramManual();
}

void TFormMain::ActionAboutExecute()
{
    ShowAboutBox(this);
}
