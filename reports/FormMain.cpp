/*
 * Builds and runs the window that browses an event journal: a grid over QueryEvents beside a panel
 * of tick trees, owner and key grids and two chosen lists. The constructor creates the widgets,
 * hooks the tables and opens a first set of them; AfterLogin opens the rest, fills the trees,
 * restores settings and finally sets m_started, which the tree and grid handlers test before they
 * act. Owner filters become the filter of TableCards at once, while GetCurrentFilter gathers all
 * the filters into a condition when ActionRunExecute builds the journal query. FilterStr then
 * keeps that run's condition so that the event count matches the rows shown.
 */
#include "FormMain.h"

#include "AppState.h"
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "CommonValues.h"
#include "CreateAddFields.h"
#include "DM.h"
#include "Dialogs.h"
#include "FilterSwitchRows.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DynSQL.h"
#include "EditMasks.h"
#include "ExtraFieldOwners.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "ImageList.h"
#include "InitApplication.h"
#include "JournalGridLook.h"
#include "TPanelFFind.h"
#include "ObjectIcons.h"
#include "ReportTrees.h"
#include "Restart.h"
#include "Reg.h"
#include "StatusBarPanels.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TMaskEdit.h"
#include "TFRT.h"
#include "TTT.h"
#include "TTreeCols.h"
#include "TreeData.h"
#include "ValueInput.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int textMenuFile = 4000, textMenuTable = 4001, textMenuHelp = 4002, textMenuFileHosted = 4009;
constexpr int textSettingFilter = 9008;
const QString And = QStringLiteral("and");
const QString Or = QStringLiteral("or");
// The count action doubles as the count's display: ActionEventCountExecute replaces its text with
// the number, and a new run or a clean-up puts this caption back so that no stale number stays in
// the toolbar.
const QString EventCountCaption = QStringLiteral("Всего событий");

// The parent owns the action, so nothing here deletes it, and createMenus can find it again
// through findChildren when it assigns the pictures.
QAction *makeAction(QObject *parent, const QString &name, const QString &caption, const QString &shortcut = {})
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

// The check mark is the filter's whole state; no separate flag is kept. The four group actions
// share one caption, so they need a hint of their own to be told apart; without a hint the caption
// serves as the tool tip.
QAction *makeFilter(QObject *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    QAction *action = makeAction(parent, name, caption);
    action->setCheckable(true);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    return action;
}

// The tree starts without a parent and is owned once createFilterPanel puts it into a tab,
// splitter or layout. Its ticks are read back elsewhere through GetNodeState rather than through
// the item's own check state.
QTreeWidget *checkTree(const QString &name, const QString &hint = {})
{
    auto *tree = new QTreeWidget;
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setToolTip(hint);
    SetCheckImages(tree, true);
    return tree;
}

// The grid's columns in their order, shown at first or not, with their
// titles (empty: the field's own label).
struct JournalColumn
{
    const char *field;
    bool shown;
    const char *title;
};
// Field names are decoded as Latin-1 and titles as UTF-8, so a field name must stay plain ASCII.
// AfterLogin removes LAZONEIN, LAZONEOUT, LALEVEL and LGLEVEL by these names when their tables are
// switched off, so a rename here must be made there too.
const JournalColumn journalColumns[] = {
    {"CDATE", true, ""},          {"CTIME", true, ""},            {"CDATETIME", false, ""},
    {"LUSER", false, "Пользователь"}, {"LCOMPUTER", false, "Компьютер"}, {"CAPPLICATION", false, ""},
    {"CEVENT", true, ""},         {"CEVENTTYPE", false, ""},      {"CCOMMENT", true, ""},
    {"LOBJECT", true, "Объект"},  {"LKEY", false, "№ карты"},     {"LKEYNAME", true, "Карта/пропуск"},
    {"LCARDTYPE", false, "Тип карты"}, {"DFROM", false, "Действует с"}, {"DTO", false, "Действует по"},
    {"LALEVEL", false, "Уровень доступа"}, {"LGLEVEL", false, "Уровень ОПС"}, {"LMAKET", false, "Макет"},
    {"PHOTO", true, "Фото"},      {"LTABN", false, "Таб. №"},     {"LNAME1", false, "Фамилия"},
    {"LNAME2", false, "Имя"},     {"LNAME3", false, "Отчество"},  {"CFIO", true, "Владелец"},
    {"LGROUP", false, "Группа"},  {"LFIRM", false, "Фирма"},      {"LDEPARTMENT", false, "Подразделение"},
    {"LPOST", false, "Должность"}, {"DCREATE", false, "Создан"},  {"DMODIFY", false, "Изменён"},
    {"DPHOTO", false, "Дата фото"}, {"DDIVORCE", false, "Уволен"}, {"LAZONEIN", true, "Вход в зону"},
    {"LAZONEOUT", true, "Выход из зоны"},
};

} // namespace

// The order of the steps matters. createMenus puts actions of TT into the menus, so TT and
// createActions come first; createFilterPanel places the grids of the chosen lists, so
// createChosenLists comes before it. adaptDataModule has to run before the tables are picked
// below, because it changes the tags that decide which ones open.
TFormMain::TFormMain(TDM &dm, QWidget *statusControl)
    : StartProgram(StartWatchedSiblingProgram), m_dm(dm), m_tables(new TDMTables(dm, this)), m_rights(&dm.Database)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(AppTitle);
    TT = new TTT(this);
    TFRT::SetReportSelection(this);
    createActions();
    createChosenLists();
    createMenus();
    StatusBar = new StatusBarPanels(5, this);
    setStatusBar(StatusBar);

    DBGridEvents = new TDBGridEh;
    DBGridEvents->setObjectName(QStringLiteral("DBGridEvents"));
    DBGridEvents->setDataSource(m_tables->QueryEvents);
    for (const JournalColumn &c : journalColumns) {
        TColumnEh *column = DBGridEvents->addColumn(QString::fromLatin1(c.field));
        column->setVisible(c.shown);
        if (*c.title)
            column->setTitleCaption(QString::fromUtf8(c.title));
    }
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(createPeriodPanel());
    leftLayout->addWidget(DBGridEvents);
    auto *split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("SplitterFilter"));
    split->addWidget(left);
    split->addWidget(createFilterPanel());
    split->setStretchFactor(0, 1);
    split->setSizes({800, 380});
    setCentralWidget(split);
    adaptDataModule();

    const TDMTables &t = *m_tables;
    // A table's tag is the number handed to InitApplication, and its sign is the switch: a table
    // whose tag is zero or negative is passed over. TableActions and TableActionSteps are in the
    // list, but adaptDataModule has just made their tags negative, so they drop out here.
    QList<int> first;
    for (TFTable *table : {t.TableRightTypes, t.TableUsers, t.TableComputers, t.TableEvents, t.TableEventOut,
                           t.TableSystems, t.TableApplications, t.TableActiveUsers, t.TableActions, t.TableActionSteps})
        if (table->tag() > 0)
            first << table->tag();
    if (!InitApplication(&m_dm, first, statusControl))
        TerminateApp();
}

// The report engine lets go of this form before anything is taken apart. TT is deleted in the
// body, hence before the form's own members and its base class are destroyed.
TFormMain::~TFormMain()
{
    TFRT::SetReportSelection(nullptr);
    delete TT;
}

void TFormMain::createActions()
{
    ActionRun = makeAction(this, QStringLiteral("ActionRun"), QStringLiteral("Получить события"), QStringLiteral("F9"));
    ActionEventCount = makeAction(this, QStringLiteral("ActionEventCount"), EventCountCaption, QStringLiteral("Ctrl+F2"));
    ActionEventCount->setWhatsThis(EventCountCaption);
    ActionEventEmpty = makeAction(this, QStringLiteral("ActionEventEmpty"), QStringLiteral("Очистить журнал событий"));
    ActionEventEmpty->setToolTip(QStringLiteral("Очистить журнал событий"));
    ActionExit = makeAction(this, QStringLiteral("ActionExit"), QStringLiteral("Вы&ход"));
    ActionHelp = makeAction(this, QStringLiteral("ActionHelp"), QStringLiteral("&Документация..."), QStringLiteral("Shift+F1"));
    ActionAbout = makeAction(this, QStringLiteral("ActionAbout"), QStringLiteral("&О программе..."));

    ActionFilter = makeFilter(this, QStringLiteral("ActionFilter"), QStringLiteral("Фильтр"),
                              QStringLiteral("Фильтр по событиям/объектам/картам"));
    ActionFilterEvent = makeFilter(this, QStringLiteral("ActionFilterEvent"), QStringLiteral("Событиям"));
    ActionFilterObject = makeFilter(this, QStringLiteral("ActionFilterObject"), QStringLiteral("Объектам"));
    ActionFilterCardType = makeFilter(this, QStringLiteral("ActionFilterCardType"), QStringLiteral("Типу карты"));
    ActionFilterAccessLevel = makeFilter(this, QStringLiteral("ActionFilterAccessLevel"), QStringLiteral("Уровню доступа"));
    ActionFilterGuardLevel = makeFilter(this, QStringLiteral("ActionFilterGuardLevel"), QStringLiteral("Уровню ОПС"));
    ActionFilterKey = makeFilter(this, QStringLiteral("ActionFilterKey"), QStringLiteral("Карте/ключу"));
    ActionFilterSKeys = makeFilter(this, QStringLiteral("ActionFilterSKeys"), QStringLiteral("Картам/ключам"));
    ActionFilterCards = makeFilter(this, QStringLiteral("ActionFilterCards"), QStringLiteral("Фильтр"),
                                   QStringLiteral("Фильтр по владельцам карт"));
    ActionFilterCard = makeFilter(this, QStringLiteral("ActionFilterCard"), QStringLiteral("Владельцу"));
    ActionFilterCard_ = makeFilter(this, QStringLiteral("ActionFilterCard_"), QStringLiteral("Персоналу"));
    ActionFilterSCards = makeFilter(this, QStringLiteral("ActionFilterSCards"), QStringLiteral("Владельцам"));
    ActionFilterGroup = makeFilter(this, QStringLiteral("ActionFilterGroup"), QStringLiteral("Группе"));
    ActionFilterFirm = makeFilter(this, QStringLiteral("ActionFilterFirm"), QStringLiteral("Фирме"));
    ActionFilterDepartment = makeFilter(this, QStringLiteral("ActionFilterDepartment"), QStringLiteral("Подразделению"));
    ActionFilterPost = makeFilter(this, QStringLiteral("ActionFilterPost"), QStringLiteral("Должности"));
    ActionFilterFields = makeFilter(this, QStringLiteral("ActionFilterFields"), QStringLiteral("Прочим данным"));
    ActionFilterAZones = makeFilter(this, QStringLiteral("ActionFilterAZones"), QStringLiteral("Фильтр"),
                                    QStringLiteral("Фильтр по зонам доступа"));
    ActionFilterAZone = makeFilter(this, QStringLiteral("ActionFilterAZone"), QStringLiteral("Состоянию зон доступа"));
    ActionFilterAZoneIn = makeFilter(this, QStringLiteral("ActionFilterAZoneIn"), QStringLiteral("Входам в зоны доступа"));
    ActionFilterAZoneOut = makeFilter(this, QStringLiteral("ActionFilterAZoneOut"), QStringLiteral("Выходам из зон доступа"));
    ActionFilterSystem = makeFilter(this, QStringLiteral("ActionFilterSystem"), QStringLiteral("Фильтр"),
                                    QStringLiteral("Фильтр по пользователям/компьютерам"));
    ActionFilterUser = makeFilter(this, QStringLiteral("ActionFilterUser"), QStringLiteral("Пользователю"));
    ActionFilterComputer = makeFilter(this, QStringLiteral("ActionFilterComputer"), QStringLiteral("Компьютеру"));
    ActionFilterApplication = makeFilter(this, QStringLiteral("ActionFilterApplication"), QStringLiteral("Приложению"));
    // Stays hidden until applyHostedLook shows it in place of ActionFilterCard. Both stand for the
    // current row of TableCards: GetCurrentFilter gives them the same id.
    ActionFilterCard_->setVisible(false);
    ActionAddCard = makeAction(this, QStringLiteral("ActionAddCard"), QStringLiteral("Добавить"));
    ActionAddCard->setToolTip(QStringLiteral("Добавить выбранного владельца"));
    ActionAddCards = makeAction(this, QStringLiteral("ActionAddCards"), QStringLiteral("Добавить всех"));
    ActionAddCards->setToolTip(QStringLiteral("Добавить всех выбранных владельцев"));
    ActionAddKey = makeAction(this, QStringLiteral("ActionAddKey"), QStringLiteral("Добавить"));
    ActionAddKey->setToolTip(QStringLiteral("Добавить выбранную карту"));
    ActionAddKeys = makeAction(this, QStringLiteral("ActionAddKeys"), QStringLiteral("Добавить все"));
    ActionAddKeys->setToolTip(QStringLiteral("Добавить все выбранные карты"));
    connect(ActionAddCard, &QAction::triggered, this, &TFormMain::ActionAddCardExecute);
    connect(ActionAddCards, &QAction::triggered, this, &TFormMain::ActionAddCardsExecute);
    connect(ActionAddKey, &QAction::triggered, this, &TFormMain::ActionAddKeyExecute);
    connect(ActionAddKeys, &QAction::triggered, this, &TFormMain::ActionAddKeysExecute);

    // `triggered` comes from a click or trigger(), not from setChecked(). That is why
    // FilterActionExecute can set the checks of related actions without calling itself again, and
    // why code that switches a filter with setChecked(), such as chosenListChanged and
    // FilterTreeClick, has to call FilterActionExecute itself.
    for (QAction *group : {ActionFilter, ActionFilterCards, ActionFilterAZones, ActionFilterSystem})
        for (QAction *action : QList<QAction *>{group} + members(group))
            connect(action, &QAction::triggered, this, [this, action] { FilterActionExecute(action); });
    connect(ActionRun, &QAction::triggered, this, &TFormMain::ActionRunExecute);
    connect(ActionEventCount, &QAction::triggered, this, &TFormMain::ActionEventCountExecute);
    connect(ActionEventEmpty, &QAction::triggered, this, &TFormMain::ActionEventEmptyExecute);
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    connect(ActionHelp, &QAction::triggered, this, [] { OpenProgramManual(); });
    connect(ActionAbout, &QAction::triggered, this, [this] { ShowAboutBox(this); });
}

// Links each list in two directions. A change of its contents drives its filter action through
// chosenListChanged; a change of its current row moves the owners or keys table to the same id.
// That table's afterScroll hook answers with GoTo for the id it landed on, so both sides settle on
// one owner or key. Until m_started is set the tables are left alone.
void TFormMain::createChosenLists()
{
    ChosenCards = new TChosenList(TChosenList::Kind::Owners, QStringLiteral("TableSCards"), this);
    ChosenKeys = new TChosenList(TChosenList::Kind::Keys, QStringLiteral("TableSKeys"), this);
    connect(ChosenCards, &TChosenList::changed, this, [this] { chosenListChanged(ChosenCards, ActionFilterSCards); });
    connect(ChosenKeys, &TChosenList::changed, this, [this] { chosenListChanged(ChosenKeys, ActionFilterSKeys); });
    // The owners and keys grids follow the chosen row.
    connect(ChosenCards, &TChosenList::currentChanged, this, [this](int id) {
        if (m_started)
            LocateRecord(m_tables->TableCards, QStringLiteral("ID"), id);
    });
    connect(ChosenKeys, &TChosenList::currentChanged, this, [this](int id) {
        if (m_started)
            LocateRecord(m_tables->TableKeys, QStringLiteral("ID"), id);
    });
}

// Keeps the filter on exactly while the list has rows, as seen at each change of the list. The
// first row added finds the filter off and HasRows() true, so the filter goes on; a second row
// finds both true and returns. If the operator has switched the filter off by hand, the next
// addition switches it on again.
void TFormMain::chosenListChanged(TChosenList *list, QAction *filter)
{
    if (filter->isChecked() == list->HasRows())
        return;
    // The check is flipped first because FilterActionExecute expects the state after the toggle,
    // just as QAction leaves it after a click.
    filter->setChecked(!filter->isChecked());
    FilterActionExecute(filter);
}

// Called from the afterScroll hook of TableKeys. When the key is not in the chosen list, GoTo
// leaves the list's current row as it is.
void TFormMain::DBEditKeyIDChange()
{
    if (m_started && HasRecords(m_tables->TableKeys))
        ChosenKeys->GoTo(m_tables->TableKeys->fieldByName(QStringLiteral("ID"))->asInteger());
}

void TFormMain::DBEditCardIDChange()
{
    TFTable *cards = m_tables->TableCards;
    if (!m_started || !HasRecords(cards))
        return;
    // This comes before the return below, so the chosen list follows the owner even when the tree
    // selection is left alone.
    ChosenCards->GoTo(cards->fieldByName(QStringLiteral("ID"))->asInteger());
    // While the tree has the focus the operator is working in it, and selecting the owner's nodes
    // would move the selection away. A row being inserted is skipped too, as it is not yet a
    // stored owner with settled links.
    if (IsInserting(cards) || TreeViewCards->hasFocus())
        return;
    const TDMTables &t = *m_tables;
    const auto object = [cards](const char *field) { return cards->fieldByName(QString::fromLatin1(field))->asInteger(); };
    // Pairs each table behind the tree with the id the owner holds in it, so up to four nodes can
    // be selected at once: group, firm, department and post.
    SelectTreeObjects(TreeViewCards, {{t.TableCardGroups, object("PGROUP")},
                                      {t.TableFirms, object("PFIRM")},
                                      {t.TableDeparts, object("PDEPARTMENT")},
                                      {t.TablePosts, object("PPOST")}});
}

void TFormMain::ActionAddCardExecute()
{
    // No test for an empty table is needed, since Add does nothing then. The filter is not
    // switched on here either: that follows from the list's `changed` signal.
    ChosenCards->Add(*m_tables->TableCards);
}

void TFormMain::ActionAddCardsExecute()
{
    ChosenCards->AddAll(m_tables->TableCards);
}

void TFormMain::ActionAddKeyExecute()
{
    ChosenKeys->Add(*m_tables->TableKeys);
}

void TFormMain::ActionAddKeysExecute()
{
    ChosenKeys->AddAll(m_tables->TableKeys);
}

// The one place that says which filters belong to a group. The signal wiring, the menu, the owner
// and system pages and the group's own check all follow from it, and the order given is the order
// shown. A new filter goes in here and also needs a place in pageOf and in GetCurrentFilter or
// TreeViewCardsClick. An action that is no group gives an empty list.
QList<QAction *> TFormMain::members(QAction *group) const
{
    if (group == ActionFilter)
        return {ActionFilterEvent, ActionFilterObject, ActionFilterCardType, ActionFilterAccessLevel,
                ActionFilterGuardLevel, ActionFilterKey, ActionFilterSKeys};
    if (group == ActionFilterCards)
        return {ActionFilterCard, ActionFilterCard_, ActionFilterSCards, ActionFilterGroup, ActionFilterFirm,
                ActionFilterDepartment, ActionFilterPost, ActionFilterFields};
    if (group == ActionFilterAZones)
        return {ActionFilterAZone, ActionFilterAZoneIn, ActionFilterAZoneOut};
    if (group == ActionFilterSystem)
        return {ActionFilterUser, ActionFilterComputer, ActionFilterApplication};
    return {};
}

// A group is its own group. Anything that is not a filter gives nullptr, and FilterActionExecute
// uses the result unchecked, so that method must be called with filter actions only.
QAction *TFormMain::groupOf(QAction *member) const
{
    for (QAction *group : {ActionFilter, ActionFilterCards, ActionFilterAZones, ActionFilterSystem})
        if (group == member || members(group).contains(member))
            return group;
    return nullptr;
}

void TFormMain::createMenus()
{
    ActionMenuItemFile = menuBar()->addMenu(GetStrW(textMenuFile));
    ActionFilterView = ActionMenuItemFile->addMenu(QStringLiteral("Авто&фильтр по"));
    // The menu gets the members but not the group actions, which all carry the same caption and
    // would be indistinguishable there.
    for (QAction *group : {ActionFilter, ActionFilterCards, ActionFilterAZones, ActionFilterSystem}) {
        ActionFilterView->addActions(members(group));
        ActionFilterView->addSeparator();
    }
    ActionMenuItemFile->addAction(ActionRun);
    ActionMenuItemFile->addActions({TT->ActionTablePrint, TT->ActionExportToExcel, ActionEventEmpty, TT->ActionReports});
    ActionMenuItemFile->addSeparator();
    ActionMenuItemFile->addAction(ActionExit);
    TT->ActionTablePrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    TT->ActionReports->setShortcut(QKeySequence(QStringLiteral("F12")));

    ActionMenuItemTable = menuBar()->addMenu(GetStrW(textMenuTable));
    ActionMenuItemTable->addActions({TT->ActionNewRec, TT->ActionEditRec, TT->ActionCopyRec, TT->ActionDelRec});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addActions({TT->ActionCopy, TT->ActionSortBy, TT->ActionMoveRec, TT->ActionTableProperty});
    ActionMenuItemTable->addSeparator();
    ActionMenuItemTable->addAction(TT->ActionRefresh);
    ActionMenuItemHelp = menuBar()->addMenu(GetStrW(textMenuHelp));
    ActionMenuItemHelp->addActions({ActionHelp, ActionAbout});
    // findChildren searches the whole tree below the form, so this one call covers the actions
    // made so far. An action created after this point gets no picture from it.
    SetActionImages(findChildren<QAction *>());

    ActionToolBar = addToolBar(QStringLiteral("ActionToolBar"));
    ActionToolBar->setObjectName(QStringLiteral("ActionToolBar"));
    ActionToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBar->addActions({ActionRun, TT->ActionTablePrint, TT->ActionExportToExcel, ActionEventCount});
}

QWidget *TFormMain::createPeriodPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelPeriod"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    // Both edits share one Enter handler, which rereads the two bounds together; the condition
    // text it returns is not needed there.
    const auto edit = [this](const QString &name) {
        auto *e = new TMaskEdit;
        e->setObjectName(name);
        e->setEditMask(DateTimeMask);
        e->setMaximumWidth(160);
        // Enter writes both bounds back in the program's form.
        connect(e, &QLineEdit::returnPressed, this, [this] { GetCorrectRangeEvent(); });
        return e;
    };
    const auto button = [](const QString &name) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(QStringLiteral("..."));
        connect(b, &QToolButton::clicked, b, [b] { InputDateTime(b); });
        return b;
    };
    // The tool tips of these two edits are working storage: acceptedPeriod keeps the last accepted
    // bound in them, and TitleQuestion, askCleanUp and tellReversedPeriod read it from there.
    // Setting another tool tip on them would break the restoring of a mistyped bound.
    MaskEditDFrom = edit(QStringLiteral("MaskEditDFrom"));
    MaskEditDTo = edit(QStringLiteral("MaskEditDTo"));
    ButtonDFrom = button(QStringLiteral("ButtonDFrom"));
    ButtonDTo = button(QStringLiteral("ButtonDTo"));
    ComboBoxOrderBy = new QComboBox;
    ComboBoxOrderBy->setObjectName(QStringLiteral("ComboBoxOrderBy"));
    // The index is the value: it is passed to JournalQuery as the sort order and stored as
    // OrderBy, with 0 for descending and 1 for ascending. Reordering the items would change the
    // meaning of stored settings.
    ComboBoxOrderBy->addItems({QStringLiteral("По убыванию"), QStringLiteral("По возрастанию")});
    ComboBoxOrderBy->setToolTip(QStringLiteral("Сортировать события"));
    layout->addWidget(new QLabel(QStringLiteral("Период с")));
    layout->addWidget(MaskEditDFrom);
    layout->addWidget(ButtonDFrom);
    layout->addWidget(new QLabel(QStringLiteral("по")));
    layout->addWidget(MaskEditDTo);
    layout->addWidget(ButtonDTo);
    layout->addWidget(ComboBoxOrderBy);
    layout->addStretch();
    return panel;
}

// The switch row keeps its natural height and the widgets share the rest through their stretch of
// 1. The layout makes the page their parent, and returning the page lets createFilterPanel nest
// the calls.
QWidget *TFormMain::treePage(QWidget *page, QWidget *bar, const QList<QWidget *> &widgets)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 1);
    return page;
}

QWidget *TFormMain::createFilterPanel()
{
    const TDMTables &t = *m_tables;
    // The same group action is placed on several pages. Since these are views of one QAction,
    // switching the group on one page shows on the others without further code.
    const auto bar = [](QAction *group, const QList<QAction *> &actions) {
        return FilterSwitchRows(QList<QAction *>{group} + actions);
    };
    TreeViewEvents = checkTree(QStringLiteral("TreeViewEvents"), QStringLiteral("События"));
    TreeViewAllObjects = checkTree(QStringLiteral("TreeViewAllObjects"));
    TreeViewObjects = checkTree(QStringLiteral("TreeViewObjects"));
    TreeViewCardKeys = checkTree(QStringLiteral("TreeViewCardKeys"));
    TreeViewCards = checkTree(QStringLiteral("TreeViewCards"));
    // Several nodes must be selectable at once because DBEditCardIDChange marks the owner's group,
    // firm, department and post together.
    TreeViewCards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeViewAZones = checkTree(QStringLiteral("TreeViewAZones"), QStringLiteral("Состояние зон доступа"));
    TreeViewAZonesIn = checkTree(QStringLiteral("TreeViewAZonesIn"), QStringLiteral("Вход в зоны доступа"));
    TreeViewAZonesOut = checkTree(QStringLiteral("TreeViewAZonesOut"), QStringLiteral("Выход из зон доступа"));
    TreeViewSystems = checkTree(QStringLiteral("TreeViewSystems"));
    // itemChanged also fires for changes made by code, not just by the operator, which is why
    // FilterTreeClick returns until m_started is set. TreeViewCards is wired apart: its ticks do
    // not switch filter actions on or off, they only lead to a new owner condition.
    for (QTreeWidget *tree : {TreeViewEvents, TreeViewAllObjects, TreeViewObjects, TreeViewCardKeys, TreeViewAZones,
                              TreeViewAZonesIn, TreeViewAZonesOut, TreeViewSystems})
        connect(tree, &QTreeWidget::itemChanged, this, [this, tree] { FilterTreeClick(tree); });
    connect(TreeViewCards, &QTreeWidget::itemChanged, this, [this] { TreeViewCardsClick(); });

    DBGridKeys = new TDBGridEh;
    DBGridKeys->setObjectName(QStringLiteral("DBGridKeys"));
    DBGridKeys->setDataSource(t.TableKeys);
    for (const char *field : {"K", "NAME"})
        DBGridKeys->addColumn(QString::fromLatin1(field));
    DBGridKeys->onGetCellParams = [](TDBGridEh &, TCellParams &params) { KeysGridCellParams(params); };
    DBGridCards = new TDBGridEh;
    DBGridCards->setObjectName(QStringLiteral("DBGridCards"));
    DBGridCards->setDataSource(t.TableCards);
    for (const char *field : {"N", "NAME1", "NAME2", "NAME3"})
        DBGridCards->addColumn(QString::fromLatin1(field));
    DBGridCards->onGetCellParams = [](TDBGridEh &, TCellParams &params) { DismissedOwnerCellParams(params); };

    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControlObjects = new QTabWidget;
    PageControlObjects->setObjectName(QStringLiteral("PageControlObjects"));
    // The tab positions are relied on elsewhere: GetCurrentFilter takes TreeViewAllObjects when
    // the index is 0 and TreeViewObjects otherwise, and AfterLogin hides tab 1 when the plans
    // table is not open.
    PageControlObjects->addTab(TreeViewAllObjects, QStringLiteral("Все"));
    PageControlObjects->addTab(TreeViewObjects, QStringLiteral("План"));
    connect(PageControlObjects, &QTabWidget::currentChanged, this, [this] { TreeViewCardsClick(); });

    // The same five actions are listed in pageOf, which sends them to this page. Keep the two
    // lists in step, or switching a filter on would open a page without its switch.
    const QList<QAction *> keyFilters{ActionFilterCardType, ActionFilterAccessLevel, ActionFilterGuardLevel,
                                      ActionFilterKey, ActionFilterSKeys};
    // Wraps the list's grid and its switches in one panel, so that applyHostedLook can hide both
    // by hiding the grid's parent widget.
    const auto chosen = [](TChosenList *list, QAction *filter, QAction *add, QAction *addAll) {
        QWidget *b = FilterSwitchRows({filter, add, addAll}, QStringLiteral("Фильтр по "));
        auto *w = new QWidget;
        w->setObjectName(list->Grid->objectName() + QStringLiteral("Panel"));
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(b);
        layout->addWidget(list->Grid, 1);
        return w;
    };
    auto *keys = new QSplitter(Qt::Vertical);
    keys->addWidget(TreeViewCardKeys);
    keys->addWidget(DBGridKeys);
    keys->addWidget(chosen(ChosenKeys, ActionFilterSKeys, ActionAddKey, ActionAddKeys));
    auto *owners = new QSplitter(Qt::Vertical);
    owners->addWidget(TreeViewCards);
    owners->addWidget(DBGridCards);
    owners->addWidget(chosen(ChosenCards, ActionFilterSCards, ActionAddCard, ActionAddCards));
    auto *zonePaths = new QSplitter(Qt::Vertical);
    zonePaths->addWidget(TreeViewAZonesIn);
    zonePaths->addWidget(TreeViewAZonesOut);
    const auto page = [](const char *name) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    TabSheetEvents = treePage(page("TabSheetEvents"), bar(ActionFilter, {ActionFilterEvent}), {TreeViewEvents});
    TabSheetObjects = treePage(page("TabSheetObjects"), bar(ActionFilter, {ActionFilterObject}), {PageControlObjects});
    TabSheetKeys = treePage(page("TabSheetKeys"), bar(ActionFilter, keyFilters), {keys});
    TabSheetCards = treePage(page("TabSheetCards"), bar(ActionFilterCards, members(ActionFilterCards)), {owners});
    TabSheetAZState = treePage(page("TabSheetAZState"), bar(ActionFilterAZones, {ActionFilterAZone}), {TreeViewAZones});
    TabSheetAZPath = treePage(page("TabSheetAZPath"), bar(ActionFilterAZones, {ActionFilterAZoneIn, ActionFilterAZoneOut}),
                              {zonePaths});
    TabSheetSystem = treePage(page("TabSheetSystem"), bar(ActionFilterSystem, members(ActionFilterSystem)),
                              {TreeViewSystems});
    // The tab index is stored as FilterPageIndex, so inserting or reordering pages changes which
    // page a stored index brings back.
    PageControl->addTab(TabSheetEvents, QStringLiteral("События"));
    PageControl->addTab(TabSheetObjects, QStringLiteral("Объекты"));
    PageControl->addTab(TabSheetKeys, QStringLiteral("Карты"));
    PageControl->addTab(TabSheetCards, QStringLiteral("Владельцы карт"));
    PageControl->addTab(TabSheetAZState, QStringLiteral("Состояние"));
    PageControl->addTab(TabSheetAZPath, QStringLiteral("Маршрут"));
    PageControl->addTab(TabSheetSystem, QStringLiteral("Система"));

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelFilter"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Панель фильтра")));
    layout->addWidget(PageControl);
    return panel;
}

// What the report generator changes in the shared data module before any table opens.
void TFormMain::adaptDataModule()
{
    const TDMTables &t = *m_tables;
    // The sign of a tag switches a table on or off, and qAbs makes the setting independent of the
    // sign it had. With a tag of 12 the lines below give -12, and a tag already at -12 stays -12,
    // where a plain negation would switch it back on.
    t.TableComputers->setTag(qAbs(t.TableComputers->tag()));
    for (TFTable *table : {t.TableActions, t.TableActionSteps, t.TableTZIntervals, t.TableHolidays, t.TableCardKeys})
        table->setTag(-qAbs(table->tag()));
    // Here the tag becomes a plain -1, so the table's number is gone for the rest of the run.
    // AfterLogin tests these negative tags to take away the zone pages and the level and zone
    // columns.
    if (IsKandrelOn()) {
        for (TFTable *table : {t.TableApplications, t.TableAccessLevels, t.TableGuardLevels, t.TableAccessZones,
                               t.TableGuardZones})
            table->setTag(-1);
        FilterTable(t.TableEventNames, QStringLiteral("ID<10 or ID=16 or ID=19 or ID=91"));
    }
    // Without a master the detail tables offer the rows of every master record, not just those of
    // the current one. The trees need this, and so does restrictOwners, which walks the
    // departments of all firms in a single pass.
    for (TFTable *table : {t.TableDeparts, t.TableVFields, t.TablePanels, t.TablePanelDevices, t.TablePlanObjects,
                           t.TableTZIntervals, t.TableActionSteps})
        table->setMasterSource(nullptr);
    FilterTable(t.TablePanelDevices, QStringLiteral("Par1=0"));
    t.TableEventOut->setAutoCalcFields(false);

    // A table has a single afterRefresh slot, so assigning to it would drop the handler already
    // there. The old handler is copied into the new one and runs first. Hooking a table twice
    // therefore works: both hooks run in the order they were added.
    const auto afterRefresh = [](TFTable *table, std::function<void(DataSet &)> hook) {
        DataSet::Event previous = table->afterRefresh;
        table->afterRefresh = [previous, hook](DataSet &d) {
            if (previous)
                previous(d);
            hook(d);
        };
    };
    for (TFTable *table : {t.TableSystems, t.TablePlans, t.TablePlanObjects, t.TableControllers, t.TablePanels,
                           t.TablePanelDevices, t.TableAccessZones, t.TableGuardZones})
        afterRefresh(table, [this](DataSet &d) {
            // Tables also refresh while they are being opened, before the others they are shown
            // with are ready. Those refreshes are ignored because AfterLogin builds all the trees
            // once at the end.
            if (!m_started)
                return;
            BuildPlanTree(TreeViewObjects, *m_tables);
            BuildAllObjectsTree(TreeViewAllObjects, *m_tables);
            // The zone trees show nothing from the plans, controllers or panels, so they are
            // rebuilt just for a refresh of the access zones; the other tables leave them and
            // their ticks untouched.
            if (&d == m_tables->TableAccessZones)
                for (QTreeWidget *tree : {TreeViewAZones, TreeViewAZonesIn, TreeViewAZonesOut})
                    BuildZoneTree(tree, *m_tables);
        });
    for (TFTable *table : {t.TableUsers, t.TableComputers})
        afterRefresh(table, [this](DataSet &) {
            if (m_started)
                BuildSystemTree(TreeViewSystems, *m_tables);
        });
    for (TFTable *table : {t.TableCardTypes, t.TableAccessLevels, t.TableGuardLevels})
        afterRefresh(table, [this](DataSet &d) {
            if (m_started)
                RebuildCardKeyTree(TreeViewCardKeys, cardKeyTreeSources(), &d);
        });
    for (TFTable *table : {t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts, t.TableVFields})
        afterRefresh(table, [this](DataSet &d) {
            if (m_started)
                RebuildOwnerTree(TreeViewCards, ownerTreeTables(), &d);
        });
    afterRefresh(t.TableFields, [this](DataSet &d) {
        // The extra columns are renewed even before the start, since they belong to the query and
        // grid and not to the trees; the owner tree waits for m_started.
        CreateAddFields(m_tables->QueryEvents, DBGridEvents, m_tables->TableFields);
        if (m_started)
            RebuildOwnerTree(TreeViewCards, ownerTreeTables(), &d);
    });
    // The chosen lists and the owner tree follow the owners and keys grids.
    for (TFTable *table : {t.TableCards, t.TableKeys}) {
        DataSet::Event previous = table->afterScroll;
        table->afterScroll = [this, previous](DataSet &d) {
            if (previous)
                previous(d);
            &d == m_tables->TableCards ? DBEditCardIDChange() : DBEditKeyIDChange();
        };
    }
    // A refresh can bring a new group, firm or post for the current owner without any scroll, so
    // the tree selection is brought up to date from here as well.
    afterRefresh(t.TableCards, [this](DataSet &) { DBEditCardIDChange(); });
    afterRefresh(t.TableEventNames, [this](DataSet &) {
        if (m_started)
            BuildEventTree(TreeViewEvents, *m_tables, IsKandrelOn());
    });
}

// Runs once the user is known, as the title, the rights and the per-user settings need
// CurrentUserID. Tables open first, unused columns go before the grid is configured and its
// settings are loaded, and owners are restricted before the trees are built, so that hidden groups
// and firms do not appear in them. m_started is set near the end, when the handlers have
// everything they use.
void TFormMain::AfterLogin()
{
    const TDMTables &t = *m_tables;
    const QString system = t.TableSystems->fieldByName(QStringLiteral("NAME"))->asString();
    const QString user = LookupValue(t.TableUsers, QStringLiteral("ID"), CurrentUserID, QStringLiteral("NAME")).toString();
    setWindowTitle(MakeAppTitle(&m_dm.Database, system, user, StatusBar));
    ActionEventEmpty->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_REPORT_EMPTY"), false));
    openTables();
    // A failed opening has already asked the program to end. Returning here leaves
    // m_settingsLoaded false, so closing the window does not write untouched defaults over the
    // stored settings.
    if (IsTerminating())
        return;
    // A negative tag means the table was not opened, so the pages and columns fed by it would stay
    // empty. The pages are hidden, not removed, which keeps the other page indexes valid for
    // loadSettings.
    if (t.TableAccessZones->tag() < 0) {
        PageControl->setTabVisible(PageControl->indexOf(TabSheetAZPath), false);
        PageControl->setTabVisible(PageControl->indexOf(TabSheetAZState), false);
        for (const char *field : {"LAZONEIN", "LAZONEOUT"})
            DBGridEvents->removeColumn(DBGridEvents->columnByField(QString::fromLatin1(field)));
    }
    if (t.TableAccessLevels->tag() < 0)
        DBGridEvents->removeColumn(DBGridEvents->columnByField(QStringLiteral("LALEVEL")));
    if (t.TableGuardLevels->tag() < 0)
        DBGridEvents->removeColumn(DBGridEvents->columnByField(QStringLiteral("LGLEVEL")));
    ConfigureJournalGrid(DBGridEvents);
    LoadFormSettings(this, AppRegKey);
    // From here on the window holds the user's own layout, and FormCloseQuery may save it.
    m_settingsLoaded = true;
    TT->ActionReports->setEnabled(TT->ActionReports->isVisible()
                                  && m_rights.isRight(QStringLiteral("RIGHT_REPORTS_REP"), true));
    TT->ActionDesignReports->setEnabled(TT->ActionDesignReports->isVisible()
                                        && m_rights.isRight(QStringLiteral("RIGHT_REPORTS_REP_EDIT"), true));
    TT->CreateTableTools(this);
    // The two modes exclude each other: group and firm visibility is applied only outside the
    // hosted mode, where CGroupFilter and CFirmFilter are left without a value from
    // restrictOwners.
    if (IsKandrelOn())
        applyHostedLook();
    else
        restrictOwners();
    BuildTrees();
    loadSettings();
    PageControlObjects->setTabVisible(1, t.TablePlans->isActive());
    // Equal lower and upper bounds narrow the parameters to the rows of this application.
    if (t.TableWParams->isActive())
        SetRange(t.TableWParams, {AppIndex}, {AppIndex}, QStringLiteral("APPLICATION"));
    setPeriod();
    // The journal is browsed through the query: the data module's journal
    // table keeps an empty range and stays out of the periodic refresh.
    TFTable *events = t.TableEvents;
    events->setTag(-qAbs(events->tag()));
    events->setAutoCalcFields(true);
    ResetRecordCount(events);
    // Must come before the next call: TreeViewCardsClick returns at once while the flag is false,
    // and the first owner condition, with the group and firm restrictions in it, would not be
    // applied.
    m_started = true;
    TreeViewCardsClick();
    if (events->isActive())
        SetRange(events, {0}, {0}, QStringLiteral("D"));
}

// Opens the remaining tables in two steps. The definitions of the extra fields come first because
// CreateAddFields reads them to extend the query and the grid; the bulk of the tables follows.
void TFormMain::openTables()
{
    const TDMTables &t = *m_tables;
    if (!InitApplication(&m_dm, {t.TableFields->tag(), t.TableVFields->tag()}, StatusBar)) {
        TerminateApp();
        return;
    }
    CFieldFilter.clear();
    CreateAddFields(t.QueryEvents, DBGridEvents, t.TableFields);
    QList<int> third;
    // The list names candidates, not what will open. TableTZIntervals and TableHolidays, for
    // instance, are skipped because adaptDataModule made their tags negative, and so are the level
    // and zone tables in the hosted mode.
    for (TFTable *table :
         {t.TableFirms, t.TableDeparts, t.TablePosts, t.TableCardGroups, t.TableCards, t.TableFCards, t.TableKeys,
          t.TableFCardKeys, t.TableMakets, t.TablePanels, t.TablePanelDevices, t.TablePlans, t.TablePlanObjects,
          t.TableHolidays, t.TableTZIntervals, t.TableAccessLevels, t.TableAccessZones, t.TableEventNames,
          t.TableAccessGroups, t.TableCardTypes, t.TableControllers, t.TableEventInfo, t.TableWParams, t.TableFWParams,
          t.TableGuardLevels, t.TableGuardZones, t.TableEventVideo})
        if (table->tag() > 0)
            third << table->tag();
    // The caller finds out through IsTerminating(), since this method returns nothing.
    if (!InitApplication(&m_dm, third, StatusBar))
        TerminateApp();
}

// The owners the operator may not see, by group and by firm or department,
// unless the system shows every group or every firm to everyone.
void TFormMain::restrictOwners()
{
    const TDMTables &t = *m_tables;
    const auto par = [&t](const char *name) { return t.TableSystems->fieldByName(QString::fromLatin1(name))->asInteger(); };
    // Walks a table and calls `add` for each row the user has no right to see. The kind tells
    // isRight which sort of object the id belongs to: -5 for groups, -6 for firms and -7 for
    // departments. Rows with an id of 0 or below are not tested and so stay visible.
    const auto hidden = [this](TFTable *table, int kind, const std::function<void(DataSet &)> &add) {
        ForEachRecord(table, [&](DataSet &d) {
            const int id = d.fieldByName(QStringLiteral("ID"))->asInteger();
            if (id > 0 && !m_rights.isRight(id, kind, true))
                add(d);
        });
    };
    // Turns hidden ids into a condition that leaves them out: 3 and 8 become (ID=3) and (ID=8),
    // joined by "or" inside one not(...). An empty list gives an empty text, because not() around
    // nothing would be no valid condition.
    const auto ids = [](const QList<int> &list) {
        QString text;
        for (const int id : list)
            text = AddListItem(text, QStringLiteral("(ID=%1)").arg(id), Or, false);
        return text.isEmpty() ? text : QStringLiteral("not(%1)").arg(text);
    };
    if (t.TableCardGroups->isActive() && par("PAR14") == 0) {
        QList<int> groups;
        hidden(t.TableCardGroups, -5, [&](DataSet &d) { groups << d.fieldByName(QStringLiteral("ID"))->asInteger(); });
        // Two conditions come from the same ids: CGroupFilter later restricts the owners in
        // TreeViewCardsClick, while the filter on the table itself keeps the hidden groups out of
        // the tree.
        CGroupFilter = GroupVisibilityFilter(groups);
        FilterTable(t.TableCardGroups, ids(groups));
    }
    if (t.TableFirms->isActive() && par("PAR15") == 0) {
        QList<int> firms, departmentIds;
        QList<QPair<int, int>> departments;
        hidden(t.TableFirms, -6, [&](DataSet &d) { firms << d.fieldByName(QStringLiteral("ID"))->asInteger(); });
        // Both walks finish before any filter is set, so they see the full tables. A department is
        // kept with its firm for the owners' condition, while its bare id is enough to filter the
        // departments table.
        hidden(t.TableDeparts, -7, [&](DataSet &d) {
            departments.append({d.fieldByName(QStringLiteral("PFIRM"))->asInteger(),
                                d.fieldByName(QStringLiteral("ID"))->asInteger()});
            departmentIds << departments.last().second;
        });
        CFirmFilter = FirmVisibilityFilter(firms, departments);
        FilterTable(t.TableFirms, ids(firms));
        FilterTable(t.TableDeparts, ids(departmentIds));
    }
}

void TFormMain::applyHostedLook()
{
    ApplyHostedFrame({this, ActionMenuItemFile, GetStrW(textMenuFileHosted), ActionMenuItemHelp, ActionHelp, ActionAbout,
                      ActionExit, StatusBar});
    ActionFilterCard_->setVisible(true);
    for (QAction *hiddenHere : {ActionFilterCard, ActionFilterSKeys, ActionFilterSCards, ActionFilterAccessLevel,
                                ActionFilterGuardLevel, ActionFilterApplication})
        hiddenHere->setVisible(false);
    // Hiding these actions also changes what OpenRowQuestion does: it tests their visibility and
    // then reports the row as not handled.
    for (QAction *hiddenHere : {ActionAddCard, ActionAddCards, ActionAddKey, ActionAddKeys})
        hiddenHere->setVisible(false);
    // The parent widget is the panel made in createFilterPanel, so the list's switches disappear
    // together with its grid.
    for (TChosenList *list : {ChosenCards, ChosenKeys})
        list->Grid->parentWidget()->hide();
}

// Filled by position, so the order must match the struct; the fifth place is left null here.
// RebuildOwnerTree and TreeViewCardsClick both take the tables from this method, which lets the
// filter recognise a node by the table it was built from.
TOwnerTreeTables TFormMain::ownerTreeTables() const
{
    const TDMTables &t = *m_tables;
    return {{t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts, nullptr, t.TableVFields}, t.TableFields};
}

// Level tables that are not open are passed as nullptr, so the tree is not asked to read a closed
// table. The check is made at each call, not once at the start.
TCardKeyTreeSources TFormMain::cardKeyTreeSources() const
{
    const TDMTables &t = *m_tables;
    return {t.TableCardTypes, t.TableAccessLevels->isActive() ? t.TableAccessLevels : nullptr, nullptr,
            t.TableGuardLevels->isActive() ? t.TableGuardLevels : nullptr};
}

void TFormMain::BuildTrees()
{
    // The old value is put back instead of true, because AfterLogin calls this before the start
    // and the flag has to stay false until that method is done.
    const bool started = m_started;
    m_started = false; // a rebuild's tick changes are no clicks
    BuildSystemTree(TreeViewSystems, *m_tables);
    BuildAllObjectsTree(TreeViewAllObjects, *m_tables);
    BuildPlanTree(TreeViewObjects, *m_tables);
    for (QTreeWidget *tree : {TreeViewAZones, TreeViewAZonesIn, TreeViewAZonesOut})
        BuildZoneTree(tree, *m_tables);
    RebuildOwnerTree(TreeViewCards, ownerTreeTables(), nullptr);
    RebuildCardKeyTree(TreeViewCardKeys, cardKeyTreeSources(), nullptr);
    BuildEventTree(TreeViewEvents, *m_tables, IsKandrelOn());
    m_started = started;
}

// The user's own key wins if it holds FilterPageIndex; otherwise the common key is read, and if
// there is none the defaults stay. The choice is made for the key as a whole: an own key without
// OrderBy gives 0, not the common key's value.
void TFormMain::loadSettings()
{
    TReg reg;
    const QString perUser = MakePath(AppRegKey, objectName(), QString(), true, CurrentUserID);
    const QString common = MakePath(AppRegKey, objectName(), QString(), false, 0);
    const bool own = reg.OpenKeyReadOnly(perUser) && reg.ValueExists(QStringLiteral("FilterPageIndex"));
    if (!own && !reg.OpenKeyReadOnly(common))
        return;
    const int page = reg.ValueExists(QStringLiteral("FilterPageIndex")) ? reg.ReadInteger(QStringLiteral("FilterPageIndex")) : 0;
    // A stored index may not fit the pages there are now. With seven pages, 6 is accepted, while 7
    // or -1 falls back to the first page; the sort order is checked in the same way.
    PageControl->setCurrentIndex(page >= 0 && page < PageControl->count() ? page : 0);
    const int order = reg.ValueExists(QStringLiteral("OrderBy")) ? reg.ReadInteger(QStringLiteral("OrderBy")) : 0;
    ComboBoxOrderBy->setCurrentIndex(order >= 0 && order < ComboBoxOrderBy->count() ? order : 0);
}

// Writes to the user's own key alone. Once FilterPageIndex is there, loadSettings no longer looks
// at the common key for this user.
void TFormMain::saveSettings()
{
    TReg reg;
    if (!reg.OpenKey(MakePath(AppRegKey, objectName(), QString(), true, CurrentUserID), true))
        return;
    reg.WriteInteger(QStringLiteral("FilterPageIndex"), PageControl->currentIndex());
    reg.WriteInteger(QStringLiteral("OrderBy"), ComboBoxOrderBy->currentIndex());
}

// The current month: from its first day to its last, both at midnight.
void TFormMain::setPeriod()
{
    // The last day is found by going to the first of the next month and one day back, which needs
    // no table of month lengths: from 1 February to 1 March and back to the 28th or 29th, or from
    // 1 December to 1 January and back to the 31st.
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    MaskEditDFrom->setText(MomentText(first.startOfDay()));
    MaskEditDTo->setText(MomentText(first.addMonths(1).addDays(-1).startOfDay()));
}

// The bounds typed in the period edits; a text that does not read gives
// back the edit's last accepted bound. An end typed without a time is its
// whole day; the edits and the accepted texts keep it as the date alone.
std::pair<QDateTime, QDateTime> TFormMain::acceptedPeriod()
{
    using Reader = std::optional<QDateTime> (*)(const QString &);
    using Writer = QString (*)(const QDateTime &);
    // The reader has three answers. No value at all means the bound is left open; an invalid
    // moment means the text could not be read, and the last accepted text is put back and read
    // again; a valid moment is accepted. So calling this can change what the edits show, even when
    // the caller just wants the dates.
    const auto accepted = [](QLineEdit *edit, Reader read, Writer write) {
        std::optional<QDateTime> typed = read(edit->text());
        if (typed && !typed->isValid()) {
            edit->setText(edit->toolTip());
            typed = read(edit->toolTip());
        }
        const QDateTime moment = typed && typed->isValid() ? *typed : QDateTime();
        // The tool tip is renewed in every case, so clearing an edit also clears the remembered
        // bound. The edit itself is rewritten just for a valid moment.
        edit->setToolTip(write(moment));
        if (moment.isValid())
            edit->setText(write(moment));
        return moment;
    };
    const QDateTime from = accepted(MaskEditDFrom, &TypedMoment, &MomentText);
    // The end has its own reader and writer pair: the reader widens a bare date to its whole day,
    // and the writer turns that back into the bare date. Mixing in MomentText here would show a
    // time the operator did not type.
    const QDateTime to = accepted(MaskEditDTo, &TypedPeriodEnd, &PeriodEndText);
    return {from, to};
}

QString TFormMain::GetCorrectRangeEvent()
{
    const auto [from, to] = acceptedPeriod();
    return PeriodCondition(from, to);
}

QDate TFormMain::ReportDFrom()
{
    // An open bound gives an invalid QDate, since the moment behind it is invalid too.
    return acceptedPeriod().first.date();
}

QDate TFormMain::ReportDTo()
{
    return acceptedPeriod().second.date();
}

QString TFormMain::ReportFilter()
{
    // GetCurrentFilter overwrites FilterStr, which countEvents uses for the rows on screen. The
    // rollback restores it on return, so asking for a report's filter does not change what the
    // count action counts.
    const QScopedValueRollback keepCount(FilterStr);
    return GetCurrentFilter();
}

// Gathers the switches, trees, current rows and chosen lists into one input and lets JournalFilter
// make the condition. The period is not part of the result; callers join it themselves. It also
// sets FilterStr, so a caller that must keep the count's condition has to save it, as ReportFilter
// does.
QString TFormMain::GetCurrentFilter()
{
    const TDMTables &t = *m_tables;
    TJournalFilterInput in;
    // A closed or empty table has no current row, and an empty optional says so without borrowing
    // an id such as 0 for it.
    const auto current = [](TFTable *table) -> std::optional<int> {
        if (!table->isActive() || !HasRecords(table))
            return std::nullopt;
        return table->fieldByName(QStringLiteral("ID"))->asInteger();
    };
    in.byKey = on(ActionFilterKey);
    in.currentKey = current(t.TableKeys);
    in.byCard = on(ActionFilterCard);
    in.byStaff = on(ActionFilterCard_);
    in.currentCard = in.currentStaff = current(t.TableCards);
    in.systems = TreeViewSystems;
    in.byUser = on(ActionFilterUser);
    in.byComputer = on(ActionFilterComputer);
    in.byApplication = on(ActionFilterApplication);
    in.events = TreeViewEvents;
    in.byEvent = on(ActionFilterEvent);
    in.objects = PageControlObjects->currentIndex() == 0 ? TreeViewAllObjects : TreeViewObjects;
    in.byObject = on(ActionFilterObject);
    in.zonesIn = TreeViewAZonesIn;
    in.zonesOut = TreeViewAZonesOut;
    in.zoneState = TreeViewAZones;
    in.byZoneIn = on(ActionFilterAZoneIn);
    in.byZoneOut = on(ActionFilterAZoneOut);
    in.byZoneState = on(ActionFilterAZone);
    // Only the zone state filter needs the period inside its own condition, so the edits are read
    // for it alone.
    if (in.byZoneState)
        in.period = GetCorrectRangeEvent();
    in.cardKeys = TreeViewCardKeys;
    in.cardTypes = t.TableCardTypes;
    in.accessLevels = t.TableAccessLevels;
    in.guardLevels = t.TableGuardLevels;
    in.byCardType = on(ActionFilterCardType);
    in.byAccessLevel = on(ActionFilterAccessLevel);
    in.byGuardLevel = on(ActionFilterGuardLevel);
    // A chosen list switched on while empty selects nothing.
    in.byChosenKeys = on(ActionFilterSKeys);
    in.byChosenCards = on(ActionFilterSCards);
    in.chosenKeys = ChosenKeys->Ids();
    in.chosenCards = ChosenCards->Ids();
    if (!CFieldFilter.isEmpty()) {
        // The owners of the whole owner condition, the extra fields included.
        QList<int> owners;
        // The filter of TableCards already contains CFieldFilter, the groups and the hidden
        // owners, so this query returns the final set of ids. With a filter of PGROUP=4 it reads
        // WHERE ID>0 AND (PGROUP=4); the brackets keep an "or" inside the filter from escaping the
        // ID test.
        const QString condition = t.TableCards->filter();
        RunOneOff(&m_dm.Database,
                  QStringLiteral("SELECT ID FROM VCARDS WHERE ID>0") + (condition.isEmpty() ? QString() : " AND (" + condition + ')')
                      + QStringLiteral(" ORDER BY ID"),
                  {}, [&owners](FBStatement &s) { owners << s.asInt(0); });
        in.fieldOwners = owners;
    } else {
        // Without extra fields the condition is passed on as text and no query is run; of
        // fieldOwners and ownerCondition just one is filled.
        in.ownerCondition = t.TableCards->filter();
    }
    const TJournalFilter filter = JournalFilter(in);
    FilterStr = filter.filterStr;
    return filter.text;
}

// Returns true after telling the operator. acceptedPeriod has to come first: it renews the tool
// tips from which the message takes the two bounds. ActionRunExecute ignores the answer and goes
// on to an empty result, while the clean-up stops.
bool TFormMain::tellReversedPeriod()
{
    const auto [from, to] = acceptedPeriod();
    if (!IsReversedPeriod(from, to))
        return false;
    ShowMessageDlg(QStringLiteral("Конец периода (%1) раньше его начала (%2): в таком периоде нет событий.\n"
                                  "Исправьте даты периода.")
                       .arg(MaskEditDTo->toolTip(), MaskEditDFrom->toolTip()),
                   QMessageBox::Warning, QMessageBox::Ok);
    return true;
}

void TFormMain::ActionRunExecute()
{
    // A reversed period selects no event: the grid shows none, rather than
    // keeping the rows of the period before.
    tellReversedPeriod();
    TFDataSet *query = m_tables->QueryEvents;
    const QString period = GetCorrectRangeEvent();
    // The wait cursor and the disabled controls are undone in two places, after a success and in
    // the handler that rethrows. A step added to one ending belongs in the other as well, or a
    // failed query would leave the grid frozen.
    BeginWait();
    query->disableControls();
    try {
        // The period and the filter are joined with "and"; if both are empty, no WHERE is added
        // and the whole journal is selected.
        QString where = AddListItem(period, GetCurrentFilter(), And, false);
        if (!where.isEmpty())
            where = QStringLiteral(" WHERE ") + where;
        query->close();
        const TJournalQuery text = JournalQuery(where, ComboBoxOrderBy->currentIndex());
        query->setPlanForAsc(text.planForAsc);
        query->setPlanForDesc(text.planForDesc);
        query->setSelectSQL(text.sql);
        bool opened = false;
        // The plans name indexes, and a database that lacks one refuses the statement. Any failure
        // here leads to a second try without plans; that one stands outside the inner try, so its
        // error reaches the outer handler and the caller.
        try {
            query->open();
            opened = true;
        } catch (const std::exception &) {
            // A database whose indexes have other names: the optimiser chooses.
            query->setPlanForAsc({});
            query->setPlanForDesc({});
        }
        if (!opened)
            query->open();
        // Set after a successful opening and over the value GetCurrentFilter left, because
        // countEvents needs the complete condition of the rows on screen, period included.
        FilterStr = where;
        query->first();
        // The count of the period before goes: the status bar tells this run's rows.
        ResetRecordCount(query);
        if (DBGridEvents->isVisible())
            DBGridEvents->setFocus();
    } catch (...) {
        TT->EnableTableButtons();
        ActionEventCount->setText(EventCountCaption);
        query->enableControls();
        EndWait();
        throw;
    }
    TT->EnableTableButtons();
    ActionEventCount->setText(EventCountCaption);
    query->enableControls();
    EndWait();
}

// Tries the sources in turn and returns the first count obtained. An error is swallowed because it
// is the expected sign that the condition names a column the bare table lacks. A count of 0 is
// still a value, so it ends the search too; no value is returned when both sources fail.
std::optional<qint64> TFormMain::countEvents()
{
    std::optional<qint64> count;
    // The bare table first (cheaper); the view when the condition names its columns.
    for (const char *source : {"Events", "VEvents"}) {
        try {
            RunOneOff(&m_dm.Database, JournalCountSQL(QLatin1String(source), FilterStr),
                      {}, [&count](FBStatement &s) { count = s.value(0).toLongLong(); });
        } catch (const std::exception &) {
        }
        if (count)
            break;
    }
    return count;
}

void TFormMain::ActionEventCountExecute()
{
    // Without an open query there are no rows to which the kept condition would belong.
    if (!m_tables->QueryEvents->isActive())
        return;
    BeginWait();
    const std::optional<qint64> count = countEvents();
    // A dash tells a failed count from a real zero.
    ActionEventCount->setText(count ? QString::number(*count) : QStringLiteral("-"));
    EndWait();
}

// Checks the period, asks what to delete, deletes, and then either reports at once or starts the
// compaction and reports when it ends. The operator gets one message covering both steps. A
// reversed period stops it before the question.
void TFormMain::ActionEventEmptyExecute()
{
    if (tellReversedPeriod())
        return;
    const QString period = GetCorrectRangeEvent();
    TCleanUpChoice choice;
    if (!askCleanUp(choice))
        return;
    std::optional<TCleanUpOutcome> outcome;
    // If compaction alone was ticked, the outcome stays empty. The text about deleted events is
    // then empty as well, and just the compaction is reported.
    if (choice.events || choice.video)
        outcome = cleanUp(period, choice);
    const QString deleted = outcome ? CleanUpOutcomeText(*outcome, choice) : QString();
    const auto tell = [](const QString &text, bool trouble) {
        ShowMessageDlg(text, trouble ? QMessageBox::Warning : QMessageBox::Information, QMessageBox::Ok);
    };
    if (!choice.compress) {
        if (outcome)
            tell(deleted, !outcome->failures.isEmpty());
        return;
    }
    // The compaction runs apart; the account waits for its end.
    const bool refused = outcome && !outcome->failures.isEmpty();
    // The file system's clock may keep whole seconds only.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    // Runs after this method has returned, hence the captures by value. The start time is one
    // second early so that a log stamped in whole seconds still counts as new: started at 05.7 s,
    // a log stamped 05 would look older than the start, but not older than 04.7 s.
    const auto ended = [deleted, refused, tell, started](bool succeeded) {
        const QString reason = succeeded ? QString() : RunLogTail(GetBasmarLogPath(), started);
        const QString compaction = CompactionOutcomeText(succeeded, reason);
        tell(AddListItem(deleted, compaction, QStringLiteral("\n"), false), refused || !succeeded);
    };
    // The first command-line argument is this program's own name, so mid(1) leaves it out. If the
    // other program cannot be started, the result of the deletion is told here, so that it is not
    // lost.
    if (!StartProgram(QStringLiteral("Basmar"), BasmarCompactArguments(QCoreApplication::arguments().mid(1), CurrentUserID),
                      this, ended))
        tell(AddListItem(deleted, QStringLiteral("Не удалось запустить менеджер базы данных для сжатия базы данных."),
                         QStringLiteral("\n"), false),
             true);
}

bool TFormMain::askCleanUp(TCleanUpChoice &choice)
{
    BeginGray();
    // Covers both ways out, the refusal and the acceptance. The dialog is declared later and so is
    // destroyed first, before the graying ends.
    const auto ungray = qScopeGuard([] { EndGray(); });
    const auto box = CreateAppMessageDialog(QStringLiteral("Удалить события из журнала ?"), QMessageBox::Question,
                                            QMessageBox::Ok | QMessageBox::Cancel);
    box->setObjectName(QStringLiteral("FormEventEmpty"));
    box->setWindowTitle(ActionEventEmpty->toolTip());
    auto *group = new QGroupBox;
    group->setFlat(true);
    auto *layout = new QVBoxLayout(group);
    // The label takes the accepted bounds from the tool tips, which the caller has just renewed,
    // so it names the same period that will be deleted.
    layout->addWidget(new QLabel(CleanUpPeriodLabel(MaskEditDFrom->toolTip(), MaskEditDTo->toolTip())));
    const auto box_ = [layout](const char *name, const char *text, bool on) {
        auto *check = new QCheckBox(QString::fromUtf8(text));
        check->setObjectName(QString::fromLatin1(name));
        check->setChecked(on);
        layout->addWidget(check);
        return check;
    };
    QCheckBox *events = box_("CheckBoxEvents", "События", true);
    // In the hosted mode this box is unticked and disabled, so choice.video cannot become true
    // there.
    QCheckBox *video = box_("CheckBoxVideo", "Видео-события", !IsKandrelOn());
    video->setEnabled(!IsKandrelOn());
    QCheckBox *withFilter = box_("CheckBoxFilter", "С учетом основного фильтра", true);
    QCheckBox *compress = box_("CheckBoxCompress", "Сжать базу данных после удаления", true);
    PlaceUnderPrompt(*box, group);
    if (ShowFormModal(box.get(), 0) != QMessageBox::Ok)
        return false;
    // Filled by position: events, video, filter, compaction. On a cancel the caller's choice is
    // left as it was.
    choice = {events->isChecked(), video->isChecked(), withFilter->isChecked(), compress->isChecked()};
    return true;
}

TCleanUpOutcome TFormMain::cleanUp(const QString &period, const TCleanUpChoice &choice)
{
    TFDataSet *query = m_tables->QueryEvents;
    // Built before the controls are disabled, so an error in here leaves nothing to undo.
    // GetCurrentFilter changes FilterStr on the way, but the query is closed below, and the count
    // action does nothing until a new run sets FilterStr again.
    const TCleanUpStatements statements =
        CleanUpStatements(period, choice.withFilter ? GetCurrentFilter() : QString(), choice);
    BeginWait();
    SetStatusText(StatusBar, QStringLiteral("Идет очистка журнала событий..."));
    query->disableControls();
    TCleanUpOutcome outcome;
    try {
        outcome = RunCleanUp(&m_dm.Database, statements);
    } catch (const std::exception &error) {
        // A database error becomes an entry in the account instead of leaving the method, so the
        // wait cursor, the status text and the controls below are restored and the operator is
        // told about it later.
        outcome.failures << QString::fromUtf8(error.what());
    }
    // The rows on screen may be gone from the database. The grid stays empty until the operator
    // fetches events again.
    query->close();
    m_dm.PutRefresh(m_tables->TableEvents, true);
    ActionEventCount->setText(EventCountCaption);
    TT->EnableTableButtons();
    query->enableControls();
    SetStatusText(StatusBar, QString());
    EndWait();
    return outcome;
}

// The order of the tests matters. The object and key filters also belong to ActionFilter, so they
// are picked out before the group test that sends the rest to the events page; likewise the zone
// entry and exit filters come before their group. The group actions themselves land on the events,
// owners, state or system page.
QWidget *TFormMain::pageOf(QAction *action) const
{
    if (action == ActionFilterObject)
        return TabSheetObjects;
    if (QList<QAction *>{ActionFilterCardType, ActionFilterAccessLevel, ActionFilterGuardLevel, ActionFilterKey,
                         ActionFilterSKeys}.contains(action))
        return TabSheetKeys;
    if (groupOf(action) == ActionFilter)
        return TabSheetEvents;
    if (groupOf(action) == ActionFilterCards)
        return TabSheetCards;
    if (action == ActionFilterAZoneIn || action == ActionFilterAZoneOut)
        return TabSheetAZPath;
    if (groupOf(action) == ActionFilterAZones)
        return TabSheetAZState;
    return TabSheetSystem;
}

// QAction toggles its check before the handler runs: a dataset that cannot
// post its edits takes the toggle back.
void TFormMain::FilterActionExecute(QAction *action)
{
    // The table whose edits must be posted depends on the group: owner filters are about to
    // refilter TableCards, the others concern the journal query. After a refusal the method
    // carries on with the old check, which brings the related checks back in line with it.
    QAction *group = groupOf(action);
    DataSet *dataSet = group == ActionFilterCards ? static_cast<DataSet *>(m_tables->TableCards)
                                                  : static_cast<DataSet *>(m_tables->QueryEvents);
    if (dataSet->isActive() && !PostTable(dataSet))
        action->setChecked(!action->isChecked());
    if (action->isChecked())
        PageControl->setCurrentWidget(pageOf(action));
    const QList<QAction *> subs = members(group);
    // A group passes its state to all its members; a member lets the group show whether at least
    // one of them is on. With two members on, switching one off keeps the group on, and switching
    // off the second turns it off.
    if (action == group)
        for (QAction *sub : subs)
            sub->setChecked(group->isChecked());
    else
        group->setChecked(std::any_of(subs.begin(), subs.end(), [](QAction *sub) { return sub->isChecked(); }));
    // Called for every filter, not just the owner ones: it compares the new condition with the
    // current one and leaves the table alone when nothing has changed.
    TreeViewCardsClick();
}

// Gives nullptr for TreeViewCardKeys and TreeViewSystems, whose roots stand for different filters;
// FilterTreeClick chooses by the root there.
QAction *TFormMain::treeAction(QTreeWidget *tree) const
{
    if (tree == TreeViewEvents)
        return ActionFilterEvent;
    if (tree == TreeViewAllObjects || tree == TreeViewObjects)
        return ActionFilterObject;
    if (tree == TreeViewAZones)
        return ActionFilterAZone;
    if (tree == TreeViewAZonesIn)
        return ActionFilterAZoneIn;
    if (tree == TreeViewAZonesOut)
        return ActionFilterAZoneOut;
    return nullptr;
}

void TFormMain::FilterTreeClick(QTreeWidget *tree)
{
    if (!m_started)
        return;
    // Ticks set by code may come while no item is current; the first root stands in for it then,
    // and an empty tree ends the matter.
    QTreeWidgetItem *selected = tree->currentItem() ? tree->currentItem() : tree->topLevelItem(0);
    if (!selected)
        return;
    QTreeWidgetItem *root = GetRootNode(selected);
    QAction *action = treeAction(tree);
    const TTreeData data = GetTreeData(root);
    // These two trees hold several roots, each with its own filter, so the action follows from
    // what the clicked node's root was built from.
    if (tree == TreeViewCardKeys)
        action = data.DataSource == m_tables->TableCardTypes      ? ActionFilterCardType
                 : data.DataSource == m_tables->TableAccessLevels ? ActionFilterAccessLevel
                                                                   : ActionFilterGuardLevel;
    else if (tree == TreeViewSystems)
        action = data.ObjectType == rkProgram ? ActionFilterApplication
                 : data.ObjectType == rkComputer ? ActionFilterComputer
                                                 : ActionFilterUser;
    if (!action)
        return;
    // A fully ticked root excludes nothing, so its filter should be off; any other state should
    // have it on. Equal values therefore mean a mismatch: a partly ticked root with the filter off
    // gives false and false, and the filter goes on; a full root with the filter on gives true and
    // true, and it goes off.
    const bool wholeRoot = GetNodeState(root) == csChecked;
    if (wholeRoot == action->isChecked()) {
        action->setChecked(!action->isChecked());
        FilterActionExecute(action);
    }
}

// Builds the owner condition from the ticked nodes of the filters that are on and from the hidden
// groups and firms, then applies it to TableCards. GetCurrentFilter later reads this table filter
// and CFieldFilter, so the journal follows the owners through them.
void TFormMain::TreeViewCardsClick()
{
    if (!m_started)
        return;
    TFTable *cards = m_tables->TableCards;
    TOwnerFilterChoice choice;
    choice.byGroup = on(ActionFilterGroup);
    choice.byFirm = on(ActionFilterFirm);
    choice.byDepartment = on(ActionFilterDepartment);
    choice.byPost = on(ActionFilterPost);
    const TOwnerTreeTables tables = ownerTreeTables();
    QString condition =
        OwnerFilter(TreeViewCards, tables.sources, choice, AddListItem(CGroupFilter, CFirmFilter, And, false)).text;
    // Ticked extra-field values select owners by a bound lookup, never by text in the condition.
    CFieldFilter.clear();
    FieldOwners.reset();
    if (on(ActionFilterFields)) {
        // Collects the ticked values by field: several values of one field go into one entry, and
        // another field starts its own. A value node carries its field in ObjectType and its value
        // as the node's text.
        QList<TFieldValues> wanted;
        for (QTreeWidgetItemIterator it(TreeViewCards); *it; ++it) {
            const TTreeData data = GetTreeData(*it);
            // Value nodes keep the value's id; their sub-header keeps 0.
            if (data.DataSource != tables.sources.fieldValues || data.PObject <= 0 || GetNodeState(*it) != csChecked)
                continue;
            auto field = std::find_if(wanted.begin(), wanted.end(), [&](auto &f) { return f.field == data.ObjectType; });
            if (field == wanted.end())
                field = wanted.insert(wanted.end(), {data.ObjectType, {}});
            field->values << (*it)->text(0);
        }
        // With the filter on but no value ticked, the extra fields put no restriction on the
        // owners.
        if (!wanted.isEmpty()) {
            FieldOwners = ExtraFieldOwners(&m_dm.Database, wanted);
            CFieldFilter = OwnerIdsCondition(*FieldOwners);
            condition = AddListItem(condition, QLatin1Char('(') + CFieldFilter + QLatin1Char(')'), And, false);
        }
    }
    // One click can bring several change signals, and many filter switches do not concern the
    // owners at all. Leaving here spares a new query and keeps the current owner where it is.
    if (SameFilter(cards, condition))
        return;
    // Noted before the filter changes the position. An owner list that stood at its end goes to
    // the new end and one at its start to the new start; an empty table counts as both and goes to
    // the start. From the middle no move is made here.
    const bool atStart = cards->isActive() && cards->bof(), atEnd = cards->isActive() && cards->eof();
    RunOwnerFilterChange(cards, StatusBar, condition.isEmpty() ? QString() : GetStrW(textSettingFilter), [&] {
        if (FilterTable(cards, condition) && cards->isActive()) {
            if (atEnd && !atStart)
                cards->last();
            else if (atStart)
                cards->first();
        }
        TT->EnableTableButtons();
    });
}

// Adds the opened row to the chosen list and returns true; false says that the row was not handled
// here. Going through the action's trigger() keeps this the same as pressing its button.
bool TFormMain::OpenRowQuestion(DataSet *dataSource)
{
    if (dataSource == m_tables->TableCards && ActionAddCard->isVisible())
        ActionAddCard->trigger();
    else if (dataSource == m_tables->TableKeys && ActionAddKey->isVisible())
        ActionAddKey->trigger();
    else
        return false;
    return true;
}

// Puts the columns of extra fields under a group node of their own in the column dialog; other
// columns and grids are declined with false. The first such column creates the group, and later
// ones find it by its picture.
bool TFormMain::TreeColsQuestion(TTreeCols &question)
{
    if (question.DBGrid != DBGridEvents || !question.Field
        || !IsAddField(question.Field->dataSet(), question.Field->fieldName()))
        return false;
    // The group node carries the extra fields' picture negated, so that the
    // dialog never takes it for a column.
    const int groupImage = -ObjectActionImage(QStringLiteral("ActionFields"));
    QTreeWidgetItem *group = nullptr;
    for (QTreeWidgetItemIterator it(question.TreeView); *it && !group; ++it)
        if (GetNodeImage(*it) == groupImage)
            group = *it;
    if (!group) {
        QTreeWidgetItem *parent = question.NewNode ? question.NewNode : question.TreeView->topLevelItem(0);
        group = AddTreeNode(question.TreeView, parent, ObjectActionCaption(QStringLiteral("ActionFields"), m_tables), {},
                            nullptr, 0, 0, groupImage);
    }
    // The group is searched for and created first so that the column's node can go under it;
    // NewNode then hands that node back to the dialog.
    question.NewNode = new QTreeWidgetItem(group);
    return true;
}

// A quick search in an extra field is sent through FIELDS; for anything else false is returned and
// the search is not handled here.
bool TFormMain::FastSearchQuestion(TPanelFFind &panel, bool)
{
    if (panel.curDBGrid != DBGridEvents || !panel.curField
        || !IsAddField(panel.curField->dataSet(), panel.curField->fieldName()))
        return false;
    return panel.locateThrough(QStringLiteral("FIELDS"));
}

bool TFormMain::TitleQuestion(TTitle &title)
{
    if (title.Control != DBGridEvents)
        return false;
    QString text = title.Title;
    // The tool tip holds the accepted bound, whereas the edit may contain a half-typed one. An
    // open bound adds nothing, so a period with just a start gives the title followed by "с" and
    // that date.
    if (!MaskEditDFrom->toolTip().isEmpty())
        text = AddListItem(text, QStringLiteral("с ") + MaskEditDFrom->toolTip(), QStringLiteral(" "), false);
    if (!MaskEditDTo->toolTip().isEmpty())
        text = AddListItem(text, QStringLiteral("по ") + MaskEditDTo->toolTip(), QStringLiteral(" "), false);
    title.Title = text;
    return true;
}

void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    canClose = ClientCloseQuery(*this, sender, [this] {
        EndClientProgram(m_dm, StatusBar, [this] {
            // A window closed before AfterLogin got as far as loading the settings would otherwise
            // save its initial look over the user's stored one.
            if (!m_settingsLoaded)
                return;
            SaveFormSettings(this, AppRegKey);
            saveSettings();
        });
    });
}
