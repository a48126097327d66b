/*
 * Runs the hardware tab: a tree of controllers, panels and devices beside a stack of pages that
 * edit the row of the selected node. The constructor builds the actions and pages, and AfterOpen,
 * which needs open tables, binds the controls and fills the tree. A selection goes through
 * NodeChosen, which saves the row being left, to TreeViewHardChange, which moves the tables and
 * adapts the page. Adding and moving go through write, which refreshes the tables and rebuilds the
 * tree. m_nodes points into m_roots, so the two are replaced together, and m_pending names the row
 * the next rebuild should select.
 */
#include "HardPage.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "ColumnDisplay.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DeviceLayout.h"
#include "Dialogs.h"
#include "EAbort.h"
#include "EInputError.h"
#include "ExceptionHandler.h"
#include "HardPageLayouts.h"
#include "HardwareKinds.h"
#include "HardwareLists.h"
#include "HardTreeDelegate.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "ReaderIdentityField.h"
#include "FormSelectObject.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TDBText.h"
#include "TTT.h"
#include "TUpDown.h"
#include "TableHandlers.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each control that shows a column carries the column's name in this property. bindFields walks
// the pages and binds by it, so a control without it stays unbound.
const char *const fieldProperty = "hardField";
// The menu's move actions (ActionMoveHard1 ..).
constexpr int moveActionCount = 16;
// A node of a row with a sound (the tree draws the sound picture beside it).
constexpr int soundRole = Qt::UserRole + 20;
// Object kinds of the picker: access zones and guard zones.
constexpr int accessZoneKind = 3, guardZoneKind = 6;

// A device kind's add action and caption.
struct TDeviceAction
{
    int dtype;
    // Object name of the action and its key in AddActions; enableActions compares it to get back
    // from an action to the device kind.
    const char *name;
    const char *caption;
};
const TDeviceAction deviceActions[] = {
    {dkReader, "ActionReader", "Считыватель"}, {dkIn, "ActionIn", "Вход"},
    {dkOut, "ActionOut", "Выход"},             {dkButton, "ActionButton", "Кнопка выхода"},
    {dkShleif, "ActionShleif", "Шлейф"},       {dkPyronix, "ActionPyronix", "Клавиатура"},
    {dkVideoCam, "ActionVideoCam", "Видеокамера"}, {dkWeight, "ActionWeight", "Весы"},
};

// The groups of the add menu: a caption and its actions by name (empty: a separator).
struct TAddGroup
{
    const char *name;
    const char *caption;
    // createActions looks up each non-empty name in AddActions, so it must match the object name
    // of an action made there; an unknown name would yield a null action.
    QList<const char *> actions;
};
const QList<TAddGroup> &addGroups()
{
    // Built on the first call and shared afterwards. ActionVideoCam stands in two groups, and both
    // menus get the same QAction, so enabling or hiding it acts on both places.
    static const QList<TAddGroup> groups = {
        {"ActionController", "Контроллер сети", {"ActionControllerGX5", "ActionControllerNC", "ActionControllerEthernet",
                             "ActionControllerGSM", "", "ActionControllerVT", "", "ActionControllerLT"}},
        {"ActionPanel", "Панель доступа", {"ActionPanelQ5", "ActionPanelQ5X", "ActionPanelQ5T", "ActionPanelQ5TX", "ActionPanelQ5XX",
                            "ActionPanelQ3_T", "", "ActionPanelK04", "ActionPanelK02", "", "ActionPanelVM3100NET", "",
                            "ActionPanelGX5", "", "ActionPanelL11"}},
        {"ActionPanelGuard", "Панель ОПС", {"ActionPanelN12", "ActionPanelN16", "ActionPanelGSMN12"}},
        {"ActionKR", "Устройства Korvanel", {"ActionControllerKR", "", "ActionKorvanel"}},
        {"ActionBarcode", "Устройства Barcode", {"ActionControllerBarcode", "", "ActionScanerBarcode"}},
        {"ActionITV", "Устройства ITV", {"ActionControllerITV", "", "ActionVideoITV", "ActionVideoCam"}},
        {"ActionVideo", "Видеоустройства", {"ActionControllerVideo", "", "ActionVideoIP", "ActionVideoWeb", "ActionVideoCam"}},
        {"ActionMass", "Весовые приборы ", {"ActionControllerWeight", "", "ActionPanelWeight", "ActionWeight"}},
        {"ActionDevices", "Элементы", {"ActionReader", "ActionIn", "ActionOut", "ActionButton", "ActionShleif", "ActionPyronix"}},
    };
    return groups;
}

QString panelActionCaption(int ptype)
{
    return GetPanelTypeName(CommonLibID(), ptype);
}

// Makes the widget for one form row and puts the column name on the control that is to be bound.
// Where the row is only a wrapper, as for an identity or a number, the name goes on the inner
// controls and the function returns early, so that the common code at the end does not mark the
// wrapper.
QWidget *fieldControl(const THardField &spec)
{
    QWidget *control;
    if (spec.kind == TFieldKind::ReaderIdentity) {
        // Its text and its edit show the same field; the row itself is no control.
        auto *identity = new TReaderIdentityField;
        for (QWidget *part : {static_cast<QWidget *>(identity->DBTextKRID), static_cast<QWidget *>(identity->DBEditKRID)})
            part->setProperty(fieldProperty, QString::fromLatin1(spec.field));
        return identity;
    }
    // In a label the ampersand marks the shortcut key, while the caption is plain text: "&Port"
    // becomes "Port".
    const QString caption = QString(spec.label).remove(u'&');
    const auto edit = [&spec, &caption] {
        auto *edit = new TDBEdit;
        edit->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(spec.field));
        edit->setCaption(caption);
        edit->setProperty(fieldProperty, QString::fromLatin1(spec.field));
        return edit;
    };
    if (spec.kind == TFieldKind::Edit) {
        control = edit();
    } else if (spec.kind == TFieldKind::Number) {
        // The edit with its arrows beside it: the table tools make them step
        // the edit before them, by one.
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto *arrows = new TUpDown;
        arrows->setObjectName(QStringLiteral("UpDown") + QString::fromLatin1(spec.field));
        arrows->setProperty("tag", 1);
        TDBEdit *number = edit();
        line->addWidget(number, 1);
        line->addWidget(arrows);
        // The label's shortcut key goes to the edit.
        row->setFocusProxy(number);
        return row;
    } else if (spec.kind == TFieldKind::List || spec.kind == TFieldKind::Choice) {
        auto *list = new TDBComboBox;
        list->setCaption(caption);
        // setList finds a box by this object name, so a list without one cannot be filled later.
        if (spec.list)
            list->setObjectName(QLatin1String(spec.list));
        QList<TDBComboBox::TValueItem> items;
        for (const THardChoice &choice : spec.choices)
            items.append({choice.text, choice.value});
        // Only a Choice pairs its texts with values of its own; the texts of a List arrive later
        // through setList, when the controller and panel are known.
        if (spec.kind == TFieldKind::Choice)
            list->setValueItems(items);
        control = list;
    } else {
        auto *box = new TDBCheckBox;
        box->setText(spec.label);
        // Anything but Check takes the inverted pair: a column holding 0 then shows as ticked, and
        // ticking the box stores 0.
        box->setValueChecked(spec.kind == TFieldKind::Check ? QStringLiteral("1") : QStringLiteral("0"));
        box->setValueUnchecked(spec.kind == TFieldKind::Check ? QStringLiteral("0") : QStringLiteral("1"));
        control = box;
    }
    control->setProperty(fieldProperty, QString::fromLatin1(spec.field));
    return control;
}

// The part's name becomes the widget's object name, by which layoutDevicePage and formOf find it
// again. Its layout must stay a QFormLayout, because formOf casts to that type.
QWidget *partWidget(const THardPart &part)
{
    auto *widget = new QWidget;
    // The page's main part (unnamed, not on a tab) takes the rows added in code.
    widget->setObjectName(part.name.isEmpty() && part.tab.isEmpty() ? QStringLiteral("PanelMain") : part.name);
    auto *form = new QFormLayout(widget);
    form->setContentsMargins(0, 0, 0, 0);
    for (const THardField &field : part.fields) {
        QWidget *control = fieldControl(field);
        // A check box carries its own text and takes the whole row. Other fields get a label with
        // the unit behind it, so the label "Delay" with the unit "s" reads "Delay, s".
        if (field.kind != TFieldKind::Check && field.kind != TFieldKind::InvertedCheck)
            form->addRow(field.unit.isEmpty() ? field.label : field.label + QStringLiteral(", ") + field.unit, control);
        else
            form->addRow(control);
    }
    return widget;
}

// A page: its title, the row's name, its parts on the body and on tabs.
QWidget *buildPage(const THardPageLayout &layout, bool nameEditable, const QHash<QString, QString> &tabNames)
{
    // Parts keep the order of the layout. Those without a tab stack up in the page's column, and
    // the others are gathered under their tab titles inside one tab widget, which is made only
    // when the first of them turns up.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(layout.title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    // A layout without a title gets no name row either, though the empty title label is still
    // added.
    if (!layout.title.isEmpty()) {
        auto *nameRow = new QFormLayout;
        // Device pages ask for the read-only text here; controller, port and panel pages get an
        // edit. Both kinds carry the NAME property, so bindFields treats them alike.
        QWidget *name = nameEditable ? static_cast<QWidget *>(new TDBEdit) : new TDBText;
        name->setObjectName(QStringLiteral("DBEditNAME"));
        name->setProperty(fieldProperty, QStringLiteral("NAME"));
        nameRow->addRow(QStringLiteral("Название"), name);
        column->addLayout(nameRow);
    }
    QTabWidget *tabs = nullptr;
    QHash<QString, QVBoxLayout *> tabColumns;
    for (const THardPart &part : layout.parts) {
        if (part.tab.isEmpty()) {
            column->addWidget(partWidget(part));
            continue;
        }
        if (!tabs) {
            tabs = new QTabWidget;
            column->addWidget(tabs, 1);
        }
        // Parts with the same tab title share one tab and stack in its column. The first part to
        // name a title also fixes the tab's position.
        if (!tabColumns.contains(part.tab)) {
            auto *tab = new QWidget;
            // The title is only the visible text; the object name comes from tabNames and is what
            // layoutDevicePage looks for. A title missing from the map leaves the tab unnamed, and
            // it then cannot be hidden by name.
            tab->setObjectName(tabNames.value(part.tab));
            auto *tabColumn = new QVBoxLayout(tab);
            tabColumns.insert(part.tab, tabColumn);
            tabs->addTab(tab, part.tab);
        }
        tabColumns.value(part.tab)->addWidget(partWidget(part));
    }
    // Without tabs a stretch takes the spare height and keeps the parts at the top; with tabs the
    // tab widget itself takes it.
    if (!tabs)
        column->addStretch(1);
    return page;
}

TDBGridEh *linkGrid(TFTable *table, const QString &name)
{
    auto *grid = new TDBGridEh;
    grid->setObjectName(name);
    grid->setDataSource(table);
    return grid;
}

} // namespace

THardPage::THardPage(TDM &dm, TDMTables &tables, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_tables(tables), m_writer(dm, tables)
{
    setObjectName(QStringLiteral("TabSheetHard"));
    // The actions, the toolbar and the move menu must exist first, since the lines below put them
    // into the layout and the tree's context menu.
    createActions();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ToolBarHard);
    auto *split = new QSplitter(Qt::Horizontal);
    TreeViewHard = new QTreeWidget;
    TreeViewHard->setObjectName(QStringLiteral("TreeViewHard"));
    TreeViewHard->setHeaderHidden(true);
    TreeViewHard->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With the ActionsContextMenu policy the tree's pop-up is made of exactly these actions, so
    // the full move menu goes in as the action of PopupMenuItemMoveHard.
    TreeViewHard->addActions({ActionAddHard, PopupMenuItemMoveHard->menuAction(), ActionDeleteHard});
    PageControlHard = new QStackedWidget;
    PageControlHard->setObjectName(QStringLiteral("PageControlHard"));
    split->addWidget(TreeViewHard);
    split->addWidget(PageControlHard);
    split->setStretchFactor(1, 1);
    split->setSizes({320, 700});
    column->addWidget(split, 1);
    // The lookup field is added before createPages attaches the link grids to the same tables.
    nameLinkedDevices();
    createPages();
    // Looks for a widget on the KR controller's page, so it can run only after createPages.
    ShowDevelopment(false);
    // The tables may go first (they belong to the main window): the fields are let go before.
    connect(&m_tables, &QObject::destroyed, this, [this] { bindFields(false); });
    // When this signal arrives the tree already stands on the new item, so the item left has to be
    // passed on. Qt calls slots in the order they were connected, which lets this one run ahead of
    // handlers attached to the tree later.
    connect(TreeViewHard, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *, QTreeWidgetItem *previous) { NodeChosen(previous); });
}

// Another node is chosen: the row shown is saved first, with what is still
// typed in an edit that kept its focus. A value refused (no number, a name
// too long for its column...) is told, and the tree goes back to that row
// with the operator's text kept, to correct or cancel.
void THardPage::NodeChosen(QTreeWidgetItem *previous)
{
    const auto stayOn = [this, previous] {
        // Going back is itself a change of the current item; without the blocker it would enter
        // NodeChosen again.
        const QSignalBlocker blocker(TreeViewHard);
        TreeViewHard->setCurrentItem(previous);
        // The table tools' handler of the same change runs next: it must not
        // move the table to the node refused. A click selects its node after
        // the change: the selection comes back to the node kept.
        TreeViewHard->setProperty("Tag", 1);
        // Queued, so that it runs once the handlers of the present change are done. The tree is
        // the context object, so the call is dropped if the tree is destroyed first.
        QMetaObject::invokeMethod(
            TreeViewHard,
            [tree = TreeViewHard] {
                tree->setProperty("Tag", 0);
                const QSignalBlocker blocker(tree);
                // Setting the current item to itself changes no row but selects it again, undoing
                // the selection a click has left on the refused node.
                tree->setCurrentItem(tree->currentItem());
            },
            Qt::QueuedConnection);
    };
    // The typed text has to reach the fields before the tables are posted below; otherwise the
    // post would save the row without the last edit. The page shown is still that of the row being
    // left, because TreeViewHardChange switches it only at the end.
    if (!RunGuarded([this] { writeTypedText(); })) {
        stayOn();
        return;
    }
    // Masters are posted before details. The loop stops at the first table that fails, leaving the
    // later ones in their edit state.
    for (TFTable *table : {m_tables.TableControllers, m_tables.TablePanels, m_tables.TablePanelDevices}) {
        // A false result from PostTable is turned into an exception, so that RunGuarded reports a
        // quiet refusal in the same way as a thrown error.
        const auto post = [table] {
            if (!PostTable(table))
                throw EAbort();
        };
        if (table && table->isActive() && IsEditing(table) && !RunGuarded(post, table)) {
            stayOn();
            return;
        }
    }
    // Reached only when nothing is left unsaved: this call moves the three tables to the new
    // node's rows, which must not happen in the middle of an edit.
    RunGuarded([this] { TreeViewHardChange(); });
}

// Makes each bound control of the shown page write its text to its field, including an edit that
// has not lost the focus. A control may throw on a value it cannot take, so the caller runs this
// under RunGuarded.
void THardPage::writeTypedText()
{
    if (QWidget *shown = PageControlHard->currentWidget())
        for (QWidget *control : shown->findChildren<QWidget *>())
            if (auto *bound = dynamic_cast<TDBControl *>(control))
                bound->updateRecord();
}

// Makes the actions and enters them by object name in AddActions and GroupActions. The other
// methods reach an action by that name alone, so a renamed action has to be renamed in addGroups,
// ShowKinds and the kind and model records too.
void THardPage::createActions()
{
    ToolBarHard = new QToolBar;
    ToolBarHard->setObjectName(QStringLiteral("ToolBarHard"));
    ToolBarHard->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MenuAddHard = new QMenu(this);
    ActionAddHard = new QAction(QStringLiteral("&Добавить"), this);
    ActionAddHard->setObjectName(QStringLiteral("ActionAddHard"));
    ActionAddHard->setMenu(MenuAddHard);

    // The record of each kind listed here is used without a check, so a kind may be listed only if
    // ControllerKind knows it.
    for (const TControllerKindInfo *kind : QList<const TControllerKindInfo *>{
             ControllerKind(ckGX5), ControllerKind(ckNC), ControllerKind(ckEthernet), ControllerKind(ckGSM),
             ControllerKind(ckVT), ControllerKind(ckLT), ControllerKind(ckKR), ControllerKind(ckBarcode),
             ControllerKind(ckITV), ControllerKind(ckVideo), ControllerKind(ckWeight)}) {
        auto *action = new QAction(kind->caption, this);
        action->setObjectName(QLatin1String(kind->action));
        // Copied into a local so that the handler holds the number itself, not the loop's pointer.
        const int ctype = kind->ctype;
        connect(action, &QAction::triggered, this, [this, ctype] { ActionControllerExecute(ctype); });
        AddActions.insert(action->objectName(), action);
    }
    // This order has no effect on the menus, whose order comes from addGroups. Each model listed
    // needs a record in PanelModel, as its pointer is used unchecked.
    for (int ptype : {0, 1, 2, 3, 5, 4, 20, 24, 30, 10, 6, 8, 9, 14, 7, 11, 16, 17, 18, 19}) {
        const TPanelModelInfo *model = PanelModel(ptype);
        // The record's own name serves as the caption only for models outside the listed cases; an
        // access model, models 6, 8, 9 and 14, and a record without a name take the library's
        // caption instead.
        auto *action = new QAction(model->name.isEmpty() || IsAccessModel(ptype) || ptype == 8 || ptype == 9
                                           || ptype == 14 || ptype == 6
                                       ? panelActionCaption(ptype)
                                       : model->name,
                                   this);
        action->setObjectName(QLatin1String(model->action));
        connect(action, &QAction::triggered, this, [this, ptype] { ActionPanelExecute(ptype); });
        AddActions.insert(action->objectName(), action);
    }
    for (const TDeviceAction &device : deviceActions) {
        auto *action = new QAction(QString::fromUtf8(device.caption), this);
        action->setObjectName(QLatin1String(device.name));
        const int dtype = device.dtype;
        connect(action, &QAction::triggered, this, [this, dtype] { ActionDeviceExecute(dtype); });
        AddActions.insert(action->objectName(), action);
    }
    // The actions must all be in AddActions by now, since the menus are put together by looking
    // them up.
    for (const TAddGroup &group : addGroups()) {
        QMenu *menu = MenuAddHard->addMenu(QString::fromUtf8(group.caption));
        for (const char *name : group.actions)
            if (*name)
                menu->addAction(AddActions.value(QLatin1String(name)));
            else
                menu->addSeparator();
        // A submenu is shown, hidden and enabled through its own menu action, so that action gets
        // the group's name and goes into GroupActions.
        menu->menuAction()->setObjectName(QLatin1String(group.name));
        GroupActions.insert(menu->menuAction()->objectName(), menu->menuAction());
    }

    // The menu's move targets: a fixed set of actions, the first targets in
    // tree order; the tree's pop-up lists every target.
    ActionDevices = GroupActions.value(QStringLiteral("ActionDevices"));

    MenuMoveHard = new QMenu(this);
    ActionMoveHard = new QAction(QStringLiteral("Переместить к"), this);
    ActionMoveHard->setObjectName(QStringLiteral("ActionMoveHard"));
    ActionMoveHard->setMenu(MenuMoveHard);
    // Names count from 1 and the list from 0, so ActionMoveHard1 is ActionMoveHardN[0] and the
    // last one, ActionMoveHard16, is ActionMoveHardN[15]. They start hidden, and fillMoveTargets
    // shows as many as it has targets.
    for (int n = 1; n <= moveActionCount; ++n) {
        auto *target = new QAction(this);
        target->setObjectName(QStringLiteral("ActionMoveHard%1").arg(n));
        target->setCheckable(true);
        target->setVisible(false);
        // One handler serves every target: the controller to move to is read from the action's
        // data, which fillMoveTargets sets.
        connect(target, &QAction::triggered, this, [this, target] { ActionMoveHardExecute(target); });
        MenuMoveHard->addAction(target);
        ActionMoveHardN.append(target);
    }
    PopupMenuItemMoveHard = new QMenu(this);
    PopupMenuItemMoveHard->setObjectName(QStringLiteral("PopupMenuItemMoveHard"));
    PopupMenuItemMoveHard->setTitle(ActionMoveHard->text());
    // Carries the enabled state over to the pop-up's entry. The signal comes only on a change, so
    // fillMoveTargets also sets the entry directly.
    connect(ActionMoveHard, &QAction::enabledChanged, PopupMenuItemMoveHard->menuAction(), &QAction::setEnabled);
    ActionDeleteHard = new QAction(QStringLiteral("Удалить"), this);
    ActionDeleteHard->setObjectName(QStringLiteral("ActionDeleteHard"));
    connect(ActionDeleteHard, &QAction::triggered, this, [this] { ActionDeleteHardExecute(); });
    // InstantPopup opens the menu on a plain click for the actions that have one; without it a
    // click would only trigger an action that does nothing by itself.
    for (QAction *action : {ActionAddHard, ActionMoveHard, ActionDeleteHard}) {
        ToolBarHard->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(ToolBarHard->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
}

// Decides which kinds the add menu offers at all, as opposed to enableActions, which greys them
// out for the current node. The order matters: controller actions are settled first, then the
// panels that depend on them, then the guard group, and last the device kinds that read the
// result.
void THardPage::ShowKinds(bool hosted)
{
    // An empty caption hides the action, so the library or the caption source switches a kind off
    // by giving it no name.
    const auto show = [this](const char *name, const QString &caption) {
        QAction *action = AddActions.value(QLatin1String(name));
        action->setText(caption);
        action->setVisible(!caption.isEmpty());
    };
    const auto shown = [this](const char *name) { return AddActions.value(QLatin1String(name))->isVisible(); };
    const auto group = [this](const char *name) { return GroupActions.value(QLatin1String(name)); };
    // In this mode eight of the nine groups go, leaving ActionKR as the only one that may show.
    if (hosted) {
        for (const char *name : {"ActionController", "ActionPanel", "ActionPanelGuard", "ActionDevices", "ActionBarcode",
                                 "ActionITV", "ActionVideo", "ActionMass"})
            group(name)->setVisible(false);
    } else {
        // Names are trimmed before use, so one made of blanks counts as empty and hides its
        // action.
        for (int ctype : {ckNC, ckEthernet, ckGSM, ckLT, ckVT, ckGX5})
            show(ControllerKind(ctype)->action, GetContTypeName(CommonLibID(), ctype).trimmed());
        show("ActionPanelVM3100NET", GetPanelTypeName(CommonLibID(), 30).trimmed());
        // Each of these groups depends on a single panel model: if the library gives model 16 no
        // name, for instance, the whole ActionBarcode group is hidden.
        const QList<std::pair<const char *, int>> groupModels = {
            {"ActionBarcode", 16}, {"ActionITV", 7}, {"ActionVideo", 17}, {"ActionMass", 19}};
        for (const auto &[name, model] : groupModels)
            group(name)->setVisible(!GetPanelTypeName(CommonLibID(), model).trimmed().isEmpty());
    }
    show("ActionControllerKR", ObjectActionCaption(QStringLiteral("ActionControllerKR")));
    show("ActionKorvanel", ObjectActionCaption(QStringLiteral("ActionKorvanel")));
    // The group is kept only if its panel action shows. The test includes the group's present
    // state, so this line can hide it but never bring it back.
    group("ActionKR")->setVisible(group("ActionKR")->isVisible() && shown("ActionKorvanel"));
    // Each panel model is offered with the controller kind that takes it.
    const QList<std::pair<const char *, const char *>> panelsOf = {
        {"ActionPanelQ5", "ActionControllerNC"},       {"ActionPanelQ5X", "ActionControllerNC"},
        {"ActionPanelQ5T", "ActionControllerNC"},      {"ActionPanelQ5TX", "ActionControllerNC"},
        {"ActionPanelQ5XX", "ActionControllerNC"},     {"ActionPanelQ3_T", "ActionControllerNC"},
        {"ActionPanelN12", "ActionControllerNC"},      {"ActionPanelN16", "ActionControllerNC"},
        {"ActionPanelL11", "ActionControllerNC"},      {"ActionPanelGSMN12", "ActionControllerGSM"},
        {"ActionPanelK04", "ActionControllerLT"},      {"ActionPanelK02", "ActionControllerLT"},
        {"ActionPanelGX5", "ActionControllerGX5"}};
    // Relies on the controller actions having been shown or hidden above. Hiding
    // ActionControllerLT, for example, takes ActionPanelK04 and ActionPanelK02 with it.
    for (const auto &[panel, controller] : panelsOf)
        AddActions.value(QLatin1String(panel))->setVisible(shown(controller));
    // Two conditions meet here: the panel must have a name of its own, tested further up through
    // its visibility, and its controller kind must be on offer.
    AddActions.value(QStringLiteral("ActionPanelVM3100NET"))->setVisible(shown("ActionPanelVM3100NET")
                                                                          && shown("ActionControllerVT"));
    // One visible controller kind of the three is enough to keep the guard panels and, below, the
    // exit button.
    const bool guardLines = shown("ActionControllerNC") || shown("ActionControllerEthernet") || shown("ActionControllerGSM");
    group("ActionPanelGuard")->setVisible(group("ActionPanelGuard")->isVisible() && guardLines);
    // Reads the group's visibility just after it was settled, so these lines must stay below it.
    for (const char *name : {"ActionShleif", "ActionPyronix"})
        AddActions.value(QLatin1String(name))->setVisible(group("ActionPanelGuard")->isVisible());
    AddActions.value(QStringLiteral("ActionButton"))
        ->setVisible(guardLines || shown("ActionControllerVT") || shown("ActionControllerGX5"));
}

// Makes one widget for each page number, in order, because a node's page number is used directly
// as the index in the stack. Skipping a number would shift the pages behind it.
void THardPage::createPages()
{
    for (int page = 0; page < hpCount; ++page) {
        QWidget *widget;
        // A controller's page stands at hpController plus its kind and a device's at
        // hpUnknownDevice plus its kind, so subtracting the base gives the kind back.
        // ShowDevelopment uses the same sum the other way round.
        if (page >= hpController && page < hpControllerPort1)
            widget = controllerPage(page - hpController);
        else if (page >= hpControllerPort1 && page <= hpControllerPort3)
            widget = buildPage(PortPageLayout(page - hpControllerPort1), true, {});
        else if (page >= hpPanel && page <= hpPanelWeight)
            widget = panelPage(page);
        else if (page > hpUnknownDevice)
            widget = devicePage(page - hpUnknownDevice);
        else
            widget = new QWidget;
        // The null page and hpUnknownDevice reach this as blank widgets, which keep the numbering
        // whole and give nodes without a layout something to show.
        PageControlHard->addWidget(widget);
    }
    // The names stand in the order of the page numbers. A name too many would not compile, but a
    // missing one would leave a null at the end and shift the names after the gap, so a new page
    // number needs its name at the same place.
    const char *names[hpCount] = {
        "TabSheetNull", "TabSheetController", "TabSheetControllerOrion", "TabSheetControllerEthernet",
        "TabSheetControllerGSM", "TabSheetControllerLorvant", "TabSheetControllerVM3100", "TabSheetControllerGX5",
        "TabSheetControllerKR", "TabSheetController8", "TabSheetController9", "TabSheetControllerITV",
        "TabSheetControllerBarcode", "TabSheetControllerVideo", "TabSheetControllerWeight",
        "TabSheetControllerPort1", "TabSheetControllerPort2", "TabSheetControllerPort3", "TabSheetPanel",
        "TabSheetPanelOuts", "TabSheetPanelGuard", "TabSheetPanelGuardGSM", "TabSheetKorvanel",
        "TabSheetScanerBarcode", "TabSheetVideoITV", "TabSheetVideoIP", "TabSheetVideoWeb", "TabSheetPanelWeight",
        "TabSheetUnknownDevice", "TabSheetReader", "TabSheetIn", "TabSheetOut", "TabSheetButton", "TabSheetShleif",
        "TabSheetPyronix", "TabSheetVideoCam", "TabSheetWeight"};
    for (int page = 0; page < hpCount; ++page)
        PageControlHard->widget(page)->setObjectName(QLatin1String(names[page]));
}

QWidget *THardPage::controllerPage(int ctype)
{
    return buildPage(ControllerPageLayout(ctype), true, {});
}

QWidget *THardPage::panelPage(int page)
{
    return buildPage(PanelPageLayout(page), true, {});
}

namespace {

// A zone box never opens its own list: its drop-down opens the object
// picker instead (onDropDown).
class TZoneBox : public QComboBox
{
public:
    std::function<void()> onDropDown;
    // Qt calls this virtual whenever the list should open, by mouse or by keyboard. The base
    // method is deliberately not called, and without an onDropDown nothing happens.
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
    }
};

// A zone box with its clear button, as a row of a part.
QComboBox *zoneRow(QFormLayout *form, const QString &label, const QString &name, QPushButton **clear)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Handed back as a plain QComboBox, but hookZone casts it to TZoneBox without a check; a box
    // passed to hookZone must therefore come from this function.
    auto *box = new TZoneBox;
    box->setObjectName(name);
    *clear = new QPushButton(QStringLiteral("X"));
    (*clear)->setToolTip(QStringLiteral("Очистить"));
    (*clear)->setFixedWidth(28);
    line->addWidget(box, 1);
    line->addWidget(*clear);
    form->addRow(label, row);
    return box;
}

// Finds the form of a named part so that rows can be added in code. It gives null when the part is
// absent or laid out otherwise, and devicePage uses the result unchecked, so the part names there
// must match the device layouts.
QFormLayout *formOf(QWidget *page, const QString &part)
{
    QWidget *widget = page->findChild<QWidget *>(part);
    return widget ? qobject_cast<QFormLayout *>(widget->layout()) : nullptr;
}

} // namespace

// Builds a device's page in two steps: the layout's own fields through buildPage, then the rows
// that need code, namely zone boxes and link grids. The members ComboAZInR, ComboAZOutR, ComboGZIn
// and ComboGZS are set here, so fillZoneLists and showZones depend on the pages of the three kinds
// concerned having been made.
QWidget *THardPage::devicePage(int dtype)
{
    // The keys must equal the tab titles used in the device layouts letter for letter, because
    // buildPage looks up the object name by the title.
    const QHash<QString, QString> tabs =
        dtype == dkReader ? QHash<QString, QString>{{"Доступ", "TabReaderAccess"}, {"ОПС", "TabReaderOPS"},
                                                    {"Охрана", "TabReaderGuard"}}
                          : QHash<QString, QString>{{"Доступ", "TabInAccess"}, {"Охрана", "TabInGuard"}};
    THardPageLayout layout = DevicePageLayout(dtype);
    // The two parts added here have no fields; they only reserve a named form for the zone row and
    // the link grid put in below.
    if (dtype == dkIn)
        layout.parts.append({QStringLiteral("PanelGuardIn"), QStringLiteral("Охрана"), {}});
    // Inserted second, since tabs appear in the order their titles first occur: this brings the
    // access tab ahead of the guard part appended above. The layout must already hold at least one
    // part for this position to exist.
    if (dtype == dkIn)
        layout.parts.insert(1, {QStringLiteral("PanelAccessIn"), QStringLiteral("Доступ"), {}});
    QWidget *page = buildPage(layout, false, tabs);
    const TDMTables &t = m_tables;
    // Filled anew by each zoneRow call, so it has to go to hookZone before the next row is made.
    QPushButton *clear = nullptr;
    using W = THardwareWriter;
    // Box and link are captured by value, as the handlers outlive this method; the device is
    // looked up only when a handler runs, so they act on whatever device is current then.
    const auto hookZone = [this](QComboBox *box, QPushButton *button, W::TZoneLink link) {
        static_cast<TZoneBox *>(box)->onDropDown = [this, box, link] { zoneDropDown(link, box); };
        connect(button, &QPushButton::clicked, this, [this, box, link] { zoneCleared(link, box); });
    };
    // A link grid whose modes follow the linked device (a fixed kind for cameras and scales).
    const auto links = [this](QFormLayout *form, TFTable *table, const QString &name, TModeGrid::Source source,
                              int linkedKind = 0) {
        // Besides adding the row, this enters the grid in m_modeGrids, from which hookModeLists
        // later keeps its mode list up to date. The confirmation grids are added without it and so
        // get no mode list.
        TDBGridEh *grid = linkGrid(table, name);
        form->addRow(grid);
        m_modeGrids.append({grid, source, linkedKind});
    };
    using M = TModeGrid;
    switch (dtype) {
    case dkReader: {
        QFormLayout *form = formOf(page, QStringLiteral("PanelAPBReader"));
        ComboAZInR = zoneRow(form, QStringLiteral("Вход в зону доступа"), QStringLiteral("DBLookupComboBoxAZInR"), &clear);
        hookZone(ComboAZInR, clear, W::AccessIn);
        ComboAZOutR = zoneRow(form, QStringLiteral("Выход из зоны доступа"), QStringLiteral("DBLookupComboBoxAZOutR"),
                              &clear);
        hookZone(ComboAZOutR, clear, W::AccessOut);
        // The grid goes into the column of the tab itself, below its parts. The cast holds because
        // buildPage gives each tab a QVBoxLayout.
        auto *access = new QFormLayout;
        qobject_cast<QVBoxLayout *>(page->findChild<QWidget *>(QStringLiteral("TabReaderAccess"))->layout())
            ->addLayout(access);
        links(access, t.TablePanelConnectDevices, QStringLiteral("DBGridPanelConnectDevices"), M::LinkedDevice);
        formOf(page, QStringLiteral("PanelConfirmReader"))
            ->addRow(linkGrid(t.TablePanelConfirmDevices, QStringLiteral("DBGridPanelConfirmDevices")));
        QFormLayout *ops = formOf(page, QStringLiteral("PanelAccessAfterGuard"));
        // The grids are named after their tables: mid(5) drops "Table", so an object name
        // TablePanelConnectDevicesGuard gives DBGridPanelConnectDevicesGuard.
        for (TFTable *table :
             {t.TablePanelConnectDevicesGuard, t.TablePanelConnectDevicesUnGuard, t.TablePanelConnectDevicesAlarm})
            links(ops, table, QStringLiteral("DBGrid") + table->objectName().mid(5), M::LinkedDevice);
        break;
    }
    case dkIn:
        ComboGZIn = zoneRow(formOf(page, QStringLiteral("PanelGuardIn")), QStringLiteral("Принадлежит разделу"),
                            QStringLiteral("DBLookupComboBoxGZIn"), &clear);
        hookZone(ComboGZIn, clear, W::Guard);
        // This grid stands on the same table as the reader page's access grid. The two pages are
        // not shown together, but both grids hook the table's scrolling in hookModeLists.
        links(formOf(page, QStringLiteral("PanelAccessIn")), t.TablePanelConnectDevices,
              QStringLiteral("DBGridPanelConnectDevicesIn"), M::LinkedDevice);
        formOf(page, QStringLiteral("PanelCheckDoorIn"))
            ->addRow(linkGrid(t.TablePanelConfirmDevices, QStringLiteral("DBGridPanelConfirmDevicesIn")));
        break;
    case dkShleif:
        ComboGZS = zoneRow(formOf(page, QStringLiteral("PanelMain")), QStringLiteral("Принадлежит разделу"),
                           QStringLiteral("DBLookupComboBoxGZS"), &clear);
        hookZone(ComboGZS, clear, W::Guard);
        break;
    case dkPyronix:
        // Here mid(24) drops the whole of "TablePanelConnectDevices", so a table named
        // TablePanelConnectDevicesAlarm leaves "Alarm" and the grid becomes
        // DBGridPanelConnectDevicesPyronixAlarm.
        for (TFTable *table :
             {t.TablePanelConnectDevicesGuard, t.TablePanelConnectDevicesUnGuard, t.TablePanelConnectDevicesAlarm})
            links(formOf(page, QStringLiteral("PanelMain")), table,
                  QStringLiteral("DBGridPanelConnectDevicesPyronix") + table->objectName().mid(24), M::Keypad);
        break;
    case dkVideoCam:
        // The linked kind is fixed, so fillModeList need not look up the kind of the linked
        // device; the suffix "Video" also makes arrangeLinkColumns show the time column.
        links(formOf(page, QStringLiteral("PanelMain")), t.TablePanelConnectDevicesVideo,
              QStringLiteral("DBGridPanelConnectDevicesVideo"), M::FixedKind, dkVideoCam);
        break;
    case dkWeight:
        links(formOf(page, QStringLiteral("PanelMain")), t.TablePanelConnectDevicesWeight,
              QStringLiteral("DBGridPanelConnectDevicesWeight"), M::FixedKind, dkWeight);
        break;
    default: break;
    }
    // A mode, type or check chosen changes which parts the page shows.
    for (TDBComboBox *box : page->findChildren<TDBComboBox *>())
        connect(box, &QComboBox::activated, this, [this, box] {
            // The signal comes only from the operator's own choice, not from a list filled by
            // code. The value goes to the field first because layoutDevicePage reads the table,
            // and a value that was refused leaves the page as it is.
            if (box->updateRecordReported())
                layoutDevicePage();
        });
    // Queued, so that it runs after the other handlers of the same click; layoutDevicePage reads
    // the field and not the box.
    for (TDBCheckBox *box : page->findChildren<TDBCheckBox *>())
        connect(box, &QCheckBox::clicked, this, [this] { layoutDevicePage(); }, Qt::QueuedConnection);
    return page;
}

// The link grids name the linked device (the rows hold its ID); added
// before the tables open.
// Links of kinds 0-3 take their devices from the linked lookup list;
// confirmations, cameras' and scales' links from the confirming one (the page
// narrows both, below).
void THardPage::nameLinkedDevices()
{
    const TDMTables &t = m_tables;
    // The linked device is captioned by the kind of the link.
    const QHash<const TFTable *, QString> captions = {
        {t.TablePanelConnectDevicesGuard, QStringLiteral("Взятие под охрану")},
        {t.TablePanelConnectDevicesUnGuard, QStringLiteral("Снятие с охраны")},
        {t.TablePanelConnectDevicesAlarm, QStringLiteral("Тревога/пожар")},
        {t.TablePanelConfirmDevices, QStringLiteral("Подтверждение прохода от")}};
    for (TFTable *table : linkTables()) {
        // An open table is left alone, as is one that already has the field, so a second call adds
        // nothing twice.
        if (table->isActive() || table->findField(QStringLiteral("LDEVICE")))
            continue;
        // The choice of lookup must agree with DeviceLinkSources: its linked source narrows
        // TableLPanelDevices and its confirming source TableLFPanelDevices. A link table put on
        // the wrong side would offer the devices meant for the other.
        const bool confirming = table == t.TablePanelConfirmDevices || table == t.TablePanelConnectDevicesVideo
                                || table == t.TablePanelConnectDevicesWeight;
        AddLookupField(table, QStringLiteral("LDEVICE"), QStringLiteral("PCDEVICE"),
                       confirming ? t.TableLFPanelDevices : t.TableLPanelDevices,
                       captions.value(table, QStringLiteral("Связан с")));
    }
}

QList<TFTable *> THardPage::linkTables() const
{
    const TDMTables &t = m_tables;
    return {t.TablePanelConnectDevices,      t.TablePanelConnectDevicesGuard, t.TablePanelConnectDevicesUnGuard,
            t.TablePanelConnectDevicesAlarm, t.TablePanelConnectDevicesVideo, t.TablePanelConnectDevicesWeight,
            t.TablePanelConfirmDevices};
}

// The link grids offer only the devices the current device may take; their
// rows are read again so that they name their devices from the new lists.
void THardPage::narrowLinkSources(const TLinkSources &sources)
{
    bool changed = false;
    // An unset source means that the page shows no such grid; the lookup then keeps its former
    // range and filter.
    if (sources.linked)
        changed |= narrowLinkSource(m_tables.TableLPanelDevices, *sources.linked);
    if (sources.confirming)
        changed |= narrowLinkSource(m_tables.TableLFPanelDevices, *sources.confirming);
    // Most changes of node or mode leave both lists as they were, and the link tables are then
    // spared a needless read.
    if (!changed)
        return;
    // A table in the middle of an edit is passed over, because a refresh would disturb the row
    // being entered.
    for (TFTable *table : linkTables())
        if (table->isActive() && !IsEditing(table))
            RefreshDataSet(table);
}

// True when the list changed.
bool THardPage::narrowLinkSource(TFTable *table, const TLinkSource &source)
{
    if (!table->isActive())
        return false;
    using P = TLinkSource::Panel;
    // For a parent source the panel comes from PAR3 of the current panel, not from its ID. With no
    // current panel either way gives 0.
    const int panel = source.panel == P::Parent ? currentInt(m_tables.TablePanels, "PAR3")
                                                : currentId(m_tables.TablePanels);
    // One text stands for the whole state of a list: panel 12 with the filter (Par1=0) gives
    // "12|(Par1=0)", and a source over all panels leaves the part before the bar empty.
    const QString shown = (source.panel == P::Any ? QString() : QString::number(panel)) + u'|' + source.filter;
    // The remembered text alone is not enough, since the filter on the table may have been changed
    // elsewhere; the table's real filter is compared as well.
    if (m_linkSourcesShown.value(table) == shown && SameFilter(table, source.filter))
        return false;
    // Equal lower and upper bounds on PPANEL leave the rows of a single panel. For Any the range
    // has to be cancelled explicitly, or the one set for an earlier device would still hold.
    if (source.panel == P::Any)
        CancelRange(table);
    else
        SetRange(table, {panel}, {panel}, QStringLiteral("PPANEL"));
    FilterTable(table, source.filter);
    // Stored only after the range and filter have been applied, so an exception on the way leaves
    // the old text and the next call tries again.
    m_linkSourcesShown.insert(table, shown);
    return true;
}

// A link grid shows the linked device, its port and how it is driven (and
// the time of a camera's or scales' link, the confirmation's time).
void THardPage::arrangeLinkColumns(TDBGridEh *grid)
{
    const QStringList shown = {QStringLiteral("LDEVICE"), QStringLiteral("LADDR"), QStringLiteral("MODE"),
                               QStringLiteral("T")};
    // The kind of grid is told by the end of its object name, so the names given in devicePage
    // matter here: DBGridPanelConnectDevicesWeight shows PAR1, DBGridPanelConnectDevices does not.
    const bool timed = grid->objectName().endsWith(QLatin1String("Video")) || grid->objectName().endsWith(QLatin1String("Weight"));
    for (TColumnEh *column : grid->columns())
        column->setVisible(shown.contains(column->fieldName(), Qt::CaseInsensitive)
                           || (timed && column->fieldName().compare(QLatin1String("PAR1"), Qt::CaseInsensitive) == 0));
    // The input's confirmations confirm that the door has closed.
    if (TColumnEh *device = grid->columnByField(QStringLiteral("LDEVICE"));
        device && grid->objectName() == QLatin1String("DBGridPanelConfirmDevicesIn"))
        device->setTitleCaption(QStringLiteral("Подтверждение закрытия от"));
    // Moves on only for columns the grid really has, so the positions stay without gaps: if LADDR
    // is missing, MODE takes 1 and T takes 2.
    int position = 0;
    for (const QString &field : shown)
        if (TColumnEh *column = grid->columnByField(field))
            column->setIndex(position++);
}

// The mode lists follow the link row shown and the cell the operator goes to
// (the linked device may just have been chosen in the same row).
void THardPage::hookModeLists()
{
    // All the link grids get their columns arranged, the confirmation grids included, while only
    // those in m_modeGrids get a mode list.
    for (TDBGridEh *grid : PageControlHard->findChildren<TDBGridEh *>())
        arrangeLinkColumns(grid);
    for (const TModeGrid &links : std::as_const(m_modeGrids)) {
        DataSet *table = links.grid->dataSource();
        // Some tables serve two grids, as TablePanelConnectDevices does on the reader's and the
        // input's page. Keeping the former handler and calling it first lets both grids follow the
        // scroll; replacing it would cut off the first. Each call of this method adds another link
        // to the chain, so it is meant to run once.
        DataSet::Event before = table->afterScroll;
        table->afterScroll = [this, before, links](DataSet &dataSet) {
            if (before)
                before(dataSet);
            fillModeList(links);
        };
        // Needed besides the scroll: choosing another linked device in the same row moves no
        // record, but going on to the mode cell does change the current cell.
        connect(links.grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, links] { fillModeList(links); });
        // Fills the list once at the start, without waiting for the first scroll.
        fillModeList(links);
    }
}

// Offers in the MODE column only the modes that fit the linked device. It may also change the
// row's mode, but only when that row is already being edited; rows that are merely scrolled past
// keep what they hold.
void THardPage::fillModeList(const TModeGrid &links)
{
    TColumnEh *column = links.grid->columnByField(QStringLiteral("MODE"));
    DataSet *table = links.grid->dataSource();
    if (!column || !table || !table->isActive())
        return;
    // A keypad's links have the same four codes whatever device is linked, so neither the device
    // nor the panel is looked at.
    if (links.source == TModeGrid::Keypad) {
        column->setPickList(OutModeNames({0, 1, 2, 3}));
        return;
    }
    const Field *linked = table->findField(QStringLiteral("PCDEVICE"));
    // A row without a linked device says nothing about the modes, so the list keeps its former
    // content.
    if (!linked || linked->isNull())
        return;
    // Holds the fixed kind of a camera's or scales' grid; for LinkedDevice it is replaced by the
    // DTYPE read from the database. If no such device is found, the default values along the chain
    // give 0.
    int kind = links.linkedKind;
    if (links.source == TModeGrid::LinkedDevice)
        kind = FBQueryRows(&m_dm.Database, QStringLiteral("SELECT DTYPE FROM PDEVICES WHERE ID = ?"),
                           {linked->asInteger()})
                   .rows.value(0)
                   .value(0)
                   .toInt();
    // An empty mode is passed on as nullopt, to keep it apart from code 0, which is a mode of its
    // own.
    Field *mode = table->fieldByName(QStringLiteral("MODE"));
    const TLinkModes modes = LinkModes(kind, currentInt(m_tables.TablePanels, "PTYPE"),
                                       mode->isNull() ? std::nullopt : std::optional<int>(mode->asInteger()));
    column->setPickList(OutModeNames(modes.codes));
    // The value is set only if it differs, so that coming back to a correct row does not touch the
    // field again. Outside Edit and Insert nothing is written, since this also runs on every
    // scroll.
    const bool editing = table->state() == DataSetState::Edit || table->state() == DataSetState::Insert;
    if (editing && modes.setMode && (mode->isNull() || mode->asInteger() != *modes.setMode))
        mode->setValue(*modes.setMode);
}

// To be called once, when the tables are open. Each call wraps the tables' event handlers anew,
// and without it RebuildHardTree returns at once because m_opened is false.
void THardPage::AfterOpen()
{
    m_opened = true;
    // The former handler is kept and runs second, so a refused address throws before it has done
    // anything.
    DataSet::Event posting = m_tables.TablePanels->beforePost;
    m_tables.TablePanels->beforePost = [this, posting](DataSet &panels) {
        refuseTakenAddress(panels);
        if (posting)
            posting(panels);
    };
    // Binding comes before the zone lists, the mode lists and the tree, because filling the tree
    // already selects a node and lays out its page.
    bindFields(true);
    fillZoneLists();
    hookModeLists();
    // After this a refresh of either table rebuilds the tree, whoever asked for it. The handler
    // that was there before runs first.
    for (TFTable *table : {m_tables.TableControllers, m_tables.TablePanels}) {
        DataSet::Event before = table->afterRefresh;
        table->afterRefresh = [this, before](DataSet &dataSet) {
            if (before)
                before(dataSet);
            RebuildHardTree();
        };
    }
    RebuildHardTree();
}

// Two panels at one address of a line would both answer the controller's
// requests: a panel's address taken by another of its line is refused.
void THardPage::refuseTakenAddress(DataSet &panels) const
{
    // A panel without an address cannot clash with another, so it passes.
    Field *address = panels.fieldByName(QStringLiteral("ADDR"));
    if (address->isNull())
        return;
    // The line is told by the controller together with PAR3, and the panel's own ID is handed over
    // as the last argument. An empty name in return means that the address is free.
    const QString other = m_writer.PanelAtAddress(panels.fieldByName(QStringLiteral("PCONTROLLER"))->asInteger(),
                                                  panels.fieldByName(QStringLiteral("PAR3"))->asInteger(),
                                                  address->asInteger(), panels.fieldByName(QStringLiteral("ID"))->asInteger());
    if (other.isEmpty())
        return;
    EInputError taken(QStringLiteral("«%1» — этот адрес на линии уже у панели «%2».\nВыберите другой адрес.")
                          .arg(address->displayText(), other));
    // The field's caption goes along with the error so that the message can be tied to the address
    // field.
    taken.setFieldName(CaptionAsLine(address->displayLabel()).trimmed());
    throw taken;
}

// Ties the controls to the fields of the table their page edits, or unties them all when bind is
// false. The page's number decides the table: panels and devices are tested first, and what is
// left above hpNull belongs to the controllers, the port pages included.
void THardPage::bindFields(bool bind)
{
    for (int page = 0; page < hpCount; ++page) {
        // Unbinding never looks at the tables: it also runs while they go.
        TFTable *table = !bind                                      ? nullptr
                         : page >= hpPanel && page <= hpPanelWeight ? m_tables.TablePanels
                         : page > hpUnknownDevice                   ? m_tables.TablePanelDevices
                         : page > hpNull                            ? m_tables.TableControllers
                                                                    : nullptr;
        // A closed table has nothing to bind to, so its pages keep their present state. When
        // untying, this test is passed over and each page is visited.
        if (bind && (!table || !table->isActive()))
            continue;
        for (QWidget *control : PageControlHard->widget(page)->findChildren<QWidget *>()) {
            const QString name = control->property(fieldProperty).toString();
            if (name.isEmpty())
                continue;
            // A column the table lacks gives null as well, and the control is then left without a
            // field.
            Field *field = bind ? table->findField(name) : nullptr;
            if (auto *edit = qobject_cast<TDBEdit *>(control))
                edit->setField(field);
            else if (auto *box = qobject_cast<TDBCheckBox *>(control))
                box->setField(field);
            else if (auto *text = qobject_cast<TDBText *>(control))
                text->setField(field);
            else if (auto *list = qobject_cast<TDBComboBox *>(control))
                list->setField(field);
        }
    }
}

// Reloads the four zone boxes from the database. This leaves them without a choice, so a caller
// that has a device on show must call showZones afterwards.
void THardPage::fillZoneLists()
{
    // The zone's ID is stored as the item's data, where showZones finds it again. The table name
    // goes into the text of the query because SQL takes no parameter there; it comes from the
    // constants below.
    const auto fill = [this](QComboBox *box, const QString &table) {
        box->clear();
        for (const QVariantList &row :
             FBQueryRows(&m_dm.Database, QStringLiteral("SELECT ID, NAME FROM %1 WHERE ID > 0 ORDER BY NAME").arg(table))
                 .rows)
            box->addItem(row[1].toString(), row[0]);
        // QComboBox makes the first item added to an empty list current by itself; without this
        // line the boxes would show a zone the device does not have.
        box->setCurrentIndex(-1);
    };
    fill(ComboAZInR, QStringLiteral("AZONES"));
    fill(ComboAZOutR, QStringLiteral("AZONES"));
    fill(ComboGZIn, QStringLiteral("GZONES"));
    fill(ComboGZS, QStringLiteral("GZONES"));
}

// Reads the hardware rows again and builds the tree anew, keeping the open branches and the
// selection. Items and nodes are all replaced, so a pointer to either that was taken before the
// call is no longer valid after it.
void THardPage::RebuildHardTree()
{
    if (!m_opened || m_deleting)
        return;
    // A row waiting in m_pending, for instance one just added, wins over the node selected so far.
    std::optional<std::pair<THardSource, int>> keep = m_pending;
    // The node shown before is shown again as it stands: its page's edits
    // are the operator's to save, not the rebuild's.
    const bool same = !keep;
    // The node is remembered as source and ID, because the node itself goes away with the old
    // tree.
    if (!keep)
        if (const THardNode *node = CurrentNode())
            keep = std::make_pair(node->source, node->pObject);
    // Used up here, so that the next rebuild does not jump back to the same row.
    m_pending.reset();
    // Open branches are kept as texts, since the items are about to be destroyed: source 1, ID 12
    // and type 3 give "1/12/3". The type is needed because folders and port nodes may share a
    // source with the real row.
    QSet<QString> expanded;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (it.key()->isExpanded())
            expanded.insert(QStringLiteral("%1/%2/%3").arg(int(it.value()->source)).arg(it.value()->pObject)
                                .arg(it.value()->objectType));
    const bool first = m_nodes.isEmpty();

    // Clearing the tree changes its current item. With the signals on, NodeChosen would run with
    // items that are being destroyed and would try to save the row.
    TreeViewHard->blockSignals(true);
    TreeViewHard->clear();
    // Must go before m_roots is replaced below, as its values point into the old nodes.
    m_nodes.clear();
    THardRows rows = ReadHardRows(&m_dm.Database);
    if (OnlyControllerKind)
        rows.controllers.removeIf([this](const THardController &c) { return c.ctype != *OnlyControllerKind; });
    // m_roots owns the nodes whose addresses fillItems stores, so it may be changed only together
    // with m_nodes.
    m_roots = BuildHardTree(rows);
    fillItems(nullptr, m_roots);
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        const QString key = QStringLiteral("%1/%2/%3").arg(int(it.value()->source)).arg(it.value()->pObject)
                                .arg(it.value()->objectType);
        // On the first build there are no remembered branches, and just the top level is opened.
        if (first ? it.key()->parent() == nullptr : expanded.contains(key))
            it.key()->setExpanded(true);
    }
    // The same row is selected while the signals are still off, so NodeChosen does not run and an
    // unfinished edit is not posted. Emptying keep then sends the last step to TreeViewHardChange.
    if (same && keep)
        if (QTreeWidgetItem *node = findNode(keep->first, keep->second)) {
            TreeViewHard->setCurrentItem(node);
            keep.reset();
        }
    TreeViewHard->blockSignals(false);
    // Three cases meet here: with keep empty the page is refreshed directly; a pending row that is
    // found goes through SelectNode; one that is not found falls back to showing whatever is
    // current.
    if (!keep || !SelectNode(keep->first, keep->second))
        TreeViewHardChange();
}

// Makes the items for a list of nodes and calls itself for their children, with a null parent
// meaning the top level.
void THardPage::fillItems(QTreeWidgetItem *parent, const std::vector<THardNode> &nodes)
{
    for (const THardNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewHard);
        item->setText(0, node.caption);
        // The table in DataSource lets the table tools tell which row the item stands for; a node
        // of another source leaves it null.
        TTreeData data{node.pObject, node.objectType, nullptr, node.types};
        switch (node.source) {
        case THardSource::Controllers: data.DataSource = m_tables.TableControllers; break;
        case THardSource::Panels: data.DataSource = m_tables.TablePanels; break;
        case THardSource::Devices: data.DataSource = m_tables.TablePanelDevices; break;
        default: break;
        }
        SetTreeData(item, data);
        if (node.types.testFlag(TNodeType::ntInactive))
            item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        // A negative index means that the node has no picture.
        if (const int image = GetDeviceImageIndex(node.imageKind, node.imageSub); image >= 0)
            item->setIcon(0, QIcon(ImageListApp().image(image)));
        item->setData(0, soundRole, node.types.testFlag(TNodeType::ntSound));
        // A rebuild makes new items, so the bold mark has to be set again on each.
        markWorkingOn(item, node);
        // Stores the address of the element itself, which is why the loop takes the nodes by
        // reference; the address of a copy would be dead after the step.
        m_nodes.insert(item, &node);
        fillItems(item, node.children);
    }
}

void THardPage::WrapTreeDrawing()
{
    // The delegate in place at this moment is kept inside the new one, so this has to be called
    // after anything else that sets a delegate on the tree.
    QAbstractItemDelegate *base = TreeViewHard->itemDelegate();
    auto *drawing = new THardTreeDelegate(base, TreeViewHard);
    drawing->hasSound = [](const QModelIndex &index) { return index.data(soundRole).toBool(); };
    TreeViewHard->setItemDelegate(drawing);
}

// The controller and the panel the service reported working on show in bold.
void THardPage::SetWorkingOn(int controllerId, int panelId)
{
    // The IDs are kept besides being applied, so that items made by a later rebuild get their mark
    // from fillItems.
    m_workingController = controllerId;
    m_workingPanel = panelId;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        markWorkingOn(it.key(), *it.value());
}

void THardPage::SetReaderIdentity(const QString &identity)
{
    for (auto *field : PageControlHard->findChildren<TReaderIdentityField *>())
        field->SetConnectedIdentity(identity);
}

void THardPage::markWorkingOn(QTreeWidgetItem *item, const THardNode &node) const
{
    // Folders carry minus an ID and port nodes the controller's: neither is marked.
    const bool controller = node.source == THardSource::Controllers && node.objectType > -15 && m_workingController > 0
                            && node.pObject == m_workingController;
    // An ID of 0 or less stands for no work going on and marks nothing, even if a node should
    // carry the same number.
    const bool panel = node.source == THardSource::Panels && m_workingPanel > 0 && node.pObject == m_workingPanel;
    // Starts from the tree's own font each time, so a node no longer worked on loses its bold
    // again.
    QFont font = TreeViewHard->font();
    font.setBold(controller || panel);
    item->setFont(0, font);
}

const THardNode *THardPage::CurrentNode() const
{
    // An item that is not in the map, or no current item at all, gives null. The pointer holds
    // only until the next rebuild.
    return m_nodes.value(TreeViewHard->currentItem(), nullptr);
}

// Finds the node of a real row. Folders and port nodes are passed over because their numbers may
// match: a port node carries its controller's ID and could otherwise be taken for the controller.
QTreeWidgetItem *THardPage::findNode(THardSource source, int id) const
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (it.value()->source == source && it.value()->pObject == id
            && !it.value()->types.testFlag(TNodeType::ntGroup) && it.value()->objectType > -15)
            return it.key();
    return nullptr;
}

// Selects the row's node and opens the branches above it. The result says only that the node
// exists; NodeChosen may still go back to the former row if that one cannot be saved.
bool THardPage::SelectNode(THardSource source, int id)
{
    QTreeWidgetItem *node = findNode(source, id);
    if (!node)
        return false;
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    // Setting the item that is already current sends no signal, so the page is brought up to date
    // by a direct call.
    if (TreeViewHard->currentItem() == node)
        TreeViewHardChange();
    else
        TreeViewHard->setCurrentItem(node);
    return true;
}

// The tree follows the service: the node it works on is selected and
// brought into view. Not while the operator renames a node, nor while a
// row of the tree is edited (moving would post the half-done edit).
void THardPage::ShowWorkingNode()
{
    // The panel is the closer answer: the controller is looked for only when no panel is reported.
    const bool panel = m_workingPanel > 0;
    QTreeWidgetItem *node = panel ? findNode(THardSource::Panels, m_workingPanel)
                                  : findNode(THardSource::Controllers, m_workingController);
    // An open name editor is a widget lying on the current index; without one indexWidget gives
    // null.
    const bool renaming = TreeViewHard->indexWidget(TreeViewHard->currentIndex()) != nullptr;
    const bool editing = IsEditing(m_tables.TableControllers) || IsEditing(m_tables.TablePanels)
                         || IsEditing(m_tables.TablePanelDevices);
    // Even when the selection must stay, the view is repainted so that marks already set come into
    // sight.
    if (!node || renaming || editing) {
        TreeViewHard->viewport()->update();
        return;
    }
    if (TreeViewHard->currentItem() != node) {
        for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
            up->setExpanded(true);
        TreeViewHard->setProperty("Tag", 1); // the table tools leave a move of the program's own alone
        // The guard puts the property back even if the change of node throws; left at 1, it would
        // have the table tools ignore the operator's own moves as well.
        const auto back = qScopeGuard([this] { TreeViewHard->setProperty("Tag", 0); });
        TreeViewHard->setCurrentItem(node);
    }
    TreeViewHard->scrollToItem(node);
    RepaintTreeNode(node);
}

void THardPage::locateRows(const THardNode &node)
{
    // Masters first: the controller of a panel, the panel of a device.
    std::vector<const THardNode *> chain;
    // Walks from the current item up to the root and inserts each node at the front, so a device
    // gives the chain controller, panel, device. Folders are left out, as their numbers are not
    // IDs of rows. A port node stays in and merely locates its controller a second time.
    for (QTreeWidgetItem *item = TreeViewHard->currentItem(); item; item = item->parent())
        if (const THardNode *n = m_nodes.value(item, nullptr); n && !n->types.testFlag(TNodeType::ntGroup))
            chain.insert(chain.begin(), n);
    // The detail tables hold the rows of their current master, so a device can be found only once
    // its panel is current.
    for (const THardNode *n : chain) {
        switch (n->source) {
        case THardSource::Controllers: LocateRecord(m_tables.TableControllers, QStringLiteral("ID"), n->pObject); break;
        case THardSource::Panels: LocateRecord(m_tables.TablePanels, QStringLiteral("ID"), n->pObject); break;
        case THardSource::Devices: LocateRecord(m_tables.TablePanelDevices, QStringLiteral("ID"), n->pObject); break;
        default: break;
        }
    }
    Q_UNUSED(node);
}

// Brings everything beside the tree in line with the current node. The tables are moved first
// because all later steps read them. NodeChosen calls it after saving, and the rebuild and
// SelectNode call it directly when no change signal will come.
void THardPage::TreeViewHardChange()
{
    // Another row: the identity is shown as text until it is clicked again.
    for (auto *field : PageControlHard->findChildren<TReaderIdentityField *>())
        field->CloseEdit();
    const THardNode *node = CurrentNode();
    if (node)
        locateRows(*node);
    // The page must be switched before layoutDevicePage, which works on whatever page the stack
    // shows. Without a node, or with a negative page number, the null page comes up.
    PageControlHard->setCurrentIndex(node && node->page >= 0 ? node->page : hpNull);
    fillLists();
    if (node && node->source == THardSource::Devices)
        layoutDevicePage();
    if (node && node->page == hpPanel)
        layoutPanelPage();
    showZones();
    // Runs before fillMoveTargets, which can only take away from the state of ActionMoveHard set
    // here.
    enableActions();
    fillMoveTargets();
}

int THardPage::currentId(TFTable *table) const
{
    return currentInt(table, "ID");
}

// Gives 0 for a closed or empty table, a missing field and an empty value alike. Since 0 is also a
// valid panel model, a caller that must know whether there is a row asks currentId first.
int THardPage::currentInt(TFTable *table, const char *field) const
{
    if (!table || !table->isActive() || !HasRecords(table))
        return 0;
    Field *f = table->findField(QLatin1String(field));
    return f ? f->value().toInt() : 0;
}

// The pages' lists follow the current controller's kind and the current panel's model.
void THardPage::fillLists()
{
    const auto modelNames = [](const QList<int> &models) {
        QStringList names;
        for (int model : models)
            names << GetPanelTypeName(CommonLibID(), model);
        return names;
    };
    const int ctype = currentInt(m_tables.TableControllers, "CTYPE");
    // Only the access models whose add actions are visible are offered as types, so what ShowKinds
    // has hidden does not come back through the type list.
    QSet<int> accessShown;
    for (int model : {0, 1, 2, 3, 4, 5})
        if (const QAction *action = AddActions.value(QLatin1String(PanelModel(model)->action)); action && action->isVisible())
            accessShown.insert(model);
    // Without a result the type list stays as it was; an empty list, by contrast, would clear it.
    if (const std::optional<QList<int>> models = PanelTypeChoices(ctype, accessShown))
        setList(QStringLiteral("DBComboBoxPanelType"), modelNames(*models));
    if (ctype == ckBarcode)
        setList(QStringLiteral("DBComboBoxAddrScanerBarcode"), {QStringLiteral("01")});
    setList(QStringLiteral("DBComboBoxControllerTZ"), ControllerTimeZoneNames());
    // Under a portable reader's base the panel may go autonomous at once.
    if (Field *interval = m_tables.TablePanels->isActive() ? m_tables.TablePanels->findField(QStringLiteral("PAR2")) : nullptr;
        interval && interval->valueRange)
        interval->valueRange->min = ctype == ckKR ? 0 : ColumnRange(QStringLiteral("PANELS"), QStringLiteral("PAR2"))->min;
    setList(QStringLiteral("DBComboBoxPanelOutsType"), modelNames({6}));
    setList(QStringLiteral("DBComboBoxPanelGuardType"), modelNames({8, 9}));
    setList(QStringLiteral("DBComboBoxPanelGuardGSMType"), modelNames({14, 15}));
    // The device lists below depend on the panel's model, and with no panel the 0 read for it
    // would pass for a real model.
    if (currentId(m_tables.TablePanels) <= 0)
        return;
    const int ptype = currentInt(m_tables.TablePanels, "PTYPE");
    // The keys are object names of the boxes, the same names that fieldControl took from the
    // field's list entry.
    const QHash<QString, QStringList> lists = DevicePageLists(ptype);
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        setList(it.key(), it.value());
    // The scanner's and VM3100NET's readers take no PIN.
    for (QWidget *control : PageControlHard->widget(hpReader)->findChildren<TDBCheckBox *>())
        if (control->property(fieldProperty).toString() == QLatin1String("PAR6"))
            control->setEnabled(ptype != 16 && ptype != 30);
}

void THardPage::setList(const QString &name, const QStringList &texts)
{
    // Searches all pages, shown or not, so that a list is ready before its page comes up. Several
    // boxes of one name all get the texts, and a name without a box does nothing.
    for (TDBComboBox *box : PageControlHard->findChildren<TDBComboBox *>(name))
        SetDBComboBoxItems(box, texts);
}

// Fits the page to the current device: reads its columns, works out the parts to show, and narrows
// the link lists. It reads the table's present values, edits not yet posted included, so a mode
// just chosen acts at once.
void THardPage::layoutDevicePage()
{
    TFTable *d = m_tables.TablePanelDevices;
    TDeviceState state;
    state.dtype = currentInt(d, "DTYPE");
    state.ptype = currentInt(m_tables.TablePanels, "PTYPE");
    state.addr = currentInt(d, "ADDR");
    state.readerMode = currentInt(d, "PAR2");
    state.apbMode = currentInt(d, "PAR4");
    state.confirmMode = currentInt(d, "PAR13");
    state.inputType = currentInt(d, "PAR20");
    state.checkDoor = currentInt(d, "PAR8") != 0;
    state.loopType = currentInt(d, "PAR35");
    state.loopLogic = currentInt(d, "PAR36");
    state.loopTactic = currentInt(d, "PAR38");
    const QSet<QString> shown = DeviceParts(state);
    // Takes the set worked out just above, since which lists need narrowing depends on the tabs
    // that show.
    narrowLinkSources(DeviceLinkSources(state, shown));
    QWidget *page = PageControlHard->currentWidget();
    // The list covers the parts of all device kinds, so most names are simply not found on the
    // page shown.
    for (const QString &part : OptionalDeviceParts()) {
        QWidget *widget = page->findChild<QWidget *>(part);
        if (!widget)
            continue;
        // A QTabWidget keeps its pages in an inner stack, so from a tab's page the tab widget is
        // the parent's parent. A tab has to be hidden through it; hiding the page alone would
        // leave its title in the bar.
        if (auto *tabs = qobject_cast<QTabWidget *>(widget->parentWidget() ? widget->parentWidget()->parentWidget()
                                                                            : nullptr))
            tabs->setTabVisible(tabs->indexOf(widget), shown.contains(part));
        else
            widget->setVisible(shown.contains(part));
    }
}

// The network part for GX-V only; the reader, beeper and programming parts for VM3100NET only.
void THardPage::layoutPanelPage()
{
    const int ptype = currentInt(m_tables.TablePanels, "PTYPE");
    // The page is taken by its number, not from the stack's current page, and the four parts named
    // below must exist in its layout because they are used without a check.
    QWidget *page = PageControlHard->widget(hpPanel);
    page->findChild<QWidget *>(QStringLiteral("PanelIPPanel"))->setVisible(ptype == 10);
    for (const char *part : {"PanelReaderPanel", "PanelBeeperPanel", "PanelPRGPanel"})
        page->findChild<QWidget *>(QLatin1String(part))->setVisible(ptype == 30);
}

void THardPage::showZones()
{
    const int device = currentId(m_tables.TablePanelDevices);
    using W = THardwareWriter;
    // The boxes hold only IDs above 0, so 0, for no device, is not found and gives index -1, which
    // empties the box. The same happens with a zone that is not in the list.
    const auto show = [this, device](QComboBox *box, W::TZoneLink link) {
        box->setCurrentIndex(box->findData(device ? m_writer.ZoneOf(link, device) : 0));
    };
    const THardNode *node = CurrentNode();
    if (!node || node->source != THardSource::Devices)
        return;
    show(ComboAZInR, W::AccessIn);
    show(ComboAZOutR, W::AccessOut);
    // An input and a loop share the guard link, so both boxes show the same value, of which the
    // page on display uses one.
    show(ComboGZIn, W::Guard);
    show(ComboGZS, W::Guard);
}

void THardPage::ShowDevelopment(bool on)
{
    // The page's index is the base plus the kind, as in createPages. The panel must exist in that
    // layout, because it is used unchecked.
    PageControlHard->widget(int(hpController) + ckKR)->findChild<QWidget *>(QStringLiteral("PanelControllerKRDevelopment"))
        ->setVisible(on);
}

void THardPage::SetRights(bool canEdit, bool canAdd, bool canDelete)
{
    // Kept for zoneDropDown, which checks the right again before it opens the picker.
    m_canEdit = canEdit;
    // Starts at 1 to pass over the empty null page.
    for (int page = 1; page < hpCount; ++page)
        PageControlHard->widget(page)->setEnabled(canEdit);
    ActionAddHard->setEnabled(canAdd);
    // Only stored here: enableActions combines it with the node selected when it next runs.
    m_canDelete = canDelete;
}

// Greys out what cannot be added, moved or deleted at the current node. Whether a kind is offered
// at all was settled in ShowKinds.
void THardPage::enableActions()
{
    const THardNode *node = CurrentNode();
    const int ctype = currentInt(m_tables.TableControllers, "CTYPE");
    const bool hasController = currentId(m_tables.TableControllers) > 0;
    const bool deviceSelected = node && node->source == THardSource::Devices;
    // On a controller, or with no node, -1 stands for no panel; otherwise a panel row left current
    // in the table would decide about the device kinds.
    const int ptype = node && node->source != THardSource::Controllers ? currentInt(m_tables.TablePanels, "PTYPE")
                                                                       : -1;
    for (auto it = AddActions.cbegin(); it != AddActions.cend(); ++it) {
        const QString &name = it.key();
        bool enabled = true;
        // The kinds are told apart by action name: controllers by their prefix, then panels by
        // their model record, and the rest by the table of devices.
        if (name.startsWith(QLatin1String("ActionController")))
            enabled = true;
        else if (const TPanelModelInfo *model = PanelModelByAction(name))
            enabled = hasController && !deviceSelected && PanelActionEnabled(name, ctype)
                      && (model->ptype != 6 || PanelActionEnabled(QStringLiteral("ActionPanelOuts"), ctype));
        else
            for (const TDeviceAction &device : deviceActions)
                if (name == QLatin1String(device.name))
                    enabled = ptype >= 0 && DeviceKindAllowed(device.dtype, ptype);
        it.value()->setEnabled(enabled);
    }
    ActionDevices->setEnabled(deviceSelected);
    ActionMoveHard->setEnabled(node && node->source == THardSource::Panels);
    // Folders and port nodes, whose types go from -15 down, stand for no row of their own and so
    // cannot be deleted.
    ActionDeleteHard->setEnabled(m_canDelete && node && !node->types.testFlag(TNodeType::ntGroup)
                                 && node->objectType > -15);
}

// Fills two menus from one list of targets: the fixed actions, as far as they go, and the pop-up
// with all of them.
void THardPage::fillMoveTargets()
{
    // The entries were made by the menu itself and belong to it, so clear destroys them along with
    // their connections.
    PopupMenuItemMoveHard->clear();
    for (QAction *action : std::as_const(ActionMoveHardN))
        action->setVisible(false);
    const THardNode *node = CurrentNode();
    if (!node || node->source != THardSource::Panels)
        return;
    const int current = currentId(m_tables.TableControllers);
    const QList<TMoveTarget> targets = MoveTargets(m_roots, currentInt(m_tables.TableControllers, "CTYPE"));
    // A panel with no other line to go to has nowhere to move.
    const bool elsewhere = std::any_of(targets.cbegin(), targets.cend(),
                                       [current](const TMoveTarget &target) { return target.controllerId != current; });
    // Only takes away: an action that enableActions has switched off stays off even if there is
    // another line to go to.
    ActionMoveHard->setEnabled(ActionMoveHard->isEnabled() && elsewhere);
    PopupMenuItemMoveHard->menuAction()->setEnabled(elsewhere);
    for (qsizetype n = 0; n < targets.size(); ++n) {
        const TMoveTarget &target = targets[n];
        const QIcon icon = findTargetIcon(target.controllerId);
        // Shared by both menus so that they cannot differ. The controller's ID in the data and the
        // caption in the tool tip are what ActionMoveHardExecute reads back.
        const auto describe = [&](QAction *action) {
            action->setText(target.caption);
            action->setToolTip(target.caption);
            action->setIcon(icon);
            action->setData(target.controllerId);
            action->setCheckable(true);
            action->setChecked(target.controllerId == current);
        };
        // With 20 targets the first 16 use the fixed actions, and the pop-up lists all 20.
        if (n < ActionMoveHardN.size()) {
            describe(ActionMoveHardN[n]);
            ActionMoveHardN[n]->setVisible(true);
        }
        QAction *item = PopupMenuItemMoveHard->addAction(target.caption);
        describe(item);
        connect(item, &QAction::triggered, this, [this, item] { ActionMoveHardExecute(item); });
    }
}

QIcon THardPage::findTargetIcon(int controllerId) const
{
    // Types from -14 to -1 are the controllers' own nodes: this leaves out port nodes, which carry
    // the same ID from -15 down. If none matches, the icon is empty.
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (it.value()->source == THardSource::Controllers && it.value()->pObject == controllerId
            && it.value()->objectType < 0 && it.value()->objectType > -15)
            return it.key()->icon(0);
    return {};
}

// Runs a change of the database under the wait cursor and refreshes everything afterwards. An
// error is shown here and not passed on, so callers learn of it only by their result variables
// keeping their initial values.
void THardPage::write(const std::function<void()> &action)
{
    BeginWait();
    try {
        action();
    } catch (const std::exception &error) {
        // The wait ends before the message, so that the operator does not answer it under a wait
        // cursor.
        EndWait();
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        // A failed action may have written something before it threw, so the tables are read again
        // in this case too.
        refreshAfterWrite();
        return;
    }
    EndWait();
    refreshAfterWrite();
}

void THardPage::refreshAfterWrite()
{
    // Masters are refreshed before their details, and the tree is built last, from the rows as
    // they then are.
    for (TFTable *table : {m_tables.TableControllers, m_tables.TablePanels, m_tables.TablePanelDevices})
        RefreshDataSet(table);
    RebuildHardTree();
}

void THardPage::ActionControllerExecute(int ctype)
{
    write([this, ctype] {
        // m_pending is set inside the action, before write refreshes, so the rebuild finds it and
        // selects the new controller. Without an ID the selection stays as it is.
        if (const std::optional<int> id = m_writer.AddController(ctype))
            m_pending = std::make_pair(THardSource::Controllers, *id);
    });
}

// Adds a panel to the current controller. All that depends on the node is read before write,
// because the rebuild inside it destroys the node.
void THardPage::ActionPanelExecute(int ptype)
{
    const THardNode *node = CurrentNode();
    // Port nodes have the types -15, -16 and -17, which give the ports 0, 1 and 2: for -17, 17 -
    // 15 = 2. Anything else counts as port 0.
    const int port = node && node->objectType <= -15 && node->objectType >= -17 ? -node->objectType - 15 : 0;
    THardwareWriter::TCurrentPanel current;
    // Only with a panel or device selected is the current panel passed along; otherwise the empty
    // value says that there is none.
    if (node && node->source != THardSource::Controllers) {
        current = {currentId(m_tables.TablePanels), currentInt(m_tables.TablePanels, "PTYPE"),
                   currentInt(m_tables.TablePanels, "PAR3")};
    }
    const int controller = currentId(m_tables.TableControllers);
    THardwareWriter::TAdded added;
    write([&] { added = m_writer.AddPanel(ptype, controller, port, current); });
    // A refusal is a regular answer and not an exception, so write does not show it. It is told
    // here, after the wait has ended.
    if (!added.refusal.isEmpty()) {
        ShowMessageDlg(added.refusal, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (added.id > 0)
        SelectNode(THardSource::Panels, added.id);
}

void THardPage::ActionDeviceExecute(int dtype)
{
    const int panel = currentId(m_tables.TablePanels);
    if (panel <= 0)
        return;
    // Stays 0 if the write throws, and the test below then leaves the selection alone.
    int id = 0;
    write([&] { id = m_writer.AddDevice(panel, dtype); });
    if (id > 0)
        SelectNode(THardSource::Devices, id);
}

void THardPage::ActionMoveHardExecute(const QAction *sender)
{
    // Data and tool tip are read first, since the rebuild after the move clears the pop-up and its
    // entries.
    const int controllerId = sender->data().toInt();
    const QString caption = sender->toolTip();
    const int panel = currentId(m_tables.TablePanels);
    // An action without data gives 0 and is ignored, as is the line the panel already stands on,
    // which the menu also lists.
    if (controllerId <= 0 || panel <= 0 || controllerId == currentInt(m_tables.TablePanels, "PCONTROLLER"))
        return;
    const QString name = m_tables.TablePanels->fieldByName(QStringLiteral("NAME"))->asString();
    if (ShowMessageDlg(QStringLiteral("Переместить %1 к %2 ?").arg(name, caption), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Set only after the operator has agreed, so that the rebuild selects the panel under its new
    // controller.
    m_pending = std::make_pair(THardSource::Panels, panel);
    write([&] { m_writer.MovePanel(panel, controllerId); });
}

// The table tools delete the row of the selected node, with their question
// and their checks, and take its node out of the tree; the tree is not
// rebuilt under them meanwhile, and is built again afterwards.
void THardPage::ActionDeleteHardExecute()
{
    QTreeWidgetItem *item = TreeViewHard->currentItem();
    if (!CurrentNode() || !Tools)
        return;
    // Makes this tree the one the table tools act on. The test after it makes sure that they took
    // it over and allow deletion now, since otherwise the trigger could fall on another tree.
    Tools->treeEnter(TreeViewHard);
    if (Tools->curTreeView() != TreeViewHard || !Tools->ActionDelRec->isEnabled())
        return;
    {
        // While this is true RebuildHardTree returns at once, even when a table refresh calls for
        // it. The flag goes back to its former value on an exception too.
        const QScopedValueRollback deleting(m_deleting, true);
        Tools->ActionDelRec->trigger();
    }
    // The item may already be destroyed, so its address is only compared with those of the items
    // still in the tree and never followed.
    bool kept = false;
    for (QTreeWidgetItemIterator it(TreeViewHard); *it && !kept; ++it)
        kept = *it == item;
    if (!kept)
        m_nodes.remove(item); // gone with its row
    refreshAfterWrite();
}

// The zone boxes pick through the object picker over the configuration
// tree; the box's own list never opens.
void THardPage::zoneDropDown(THardwareWriter::TZoneLink link, QComboBox *box)
{
    const int device = currentId(m_tables.TablePanelDevices);
    if (!m_canEdit || device <= 0 || !window()->isActiveWindow())
        return;
    // An empty box has no data, which reads as 0.
    const int current = box->currentData().toInt();
    const TTreeData picked = TFormSelectObject::SelectObject(
        box, current, ConfigTree, link == THardwareWriter::Guard ? guardZoneKind : accessZoneKind, 0, false);
    // A choice of nothing, or of the zone already set, writes nothing.
    if (picked.PObject <= 0 || picked.PObject == current)
        return;
    zoneChosen(link, device, picked.PObject);
    // The picker may have named or added zones: the lists are read again.
    fillZoneLists();
    // fillZoneLists has left the boxes empty. This reads the links from the database, so each box
    // shows what was really stored, even when the new choice could not be written.
    showZones();
}

void THardPage::zoneChosen(THardwareWriter::TZoneLink link, int device, int zone)
{
    // Tries at most three times and leaves at the first success; each failure refreshes the table
    // of the link concerned before the next attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            m_writer.SetZone(link, device, zone);
            return;
        } catch (const std::exception &) {
            // Another program may have changed the link meanwhile: read it again and retry.
            RefreshDataSet(link == THardwareWriter::Guard ? m_tables.TableGZDevices
                           : link == THardwareWriter::AccessIn ? m_tables.TableAZInDevices
                                                                : m_tables.TableAZOutDevices);
        }
    }
    // A lasting failure keeps the previous link, which the box shows again.
}

void THardPage::zoneCleared(THardwareWriter::TZoneLink link, QComboBox *box)
{
    const int device = currentId(m_tables.TablePanelDevices);
    // Without a device there is no link to remove, and only the box is emptied.
    if (device > 0)
        m_writer.ClearZone(link, device);
    box->setCurrentIndex(-1);
}
