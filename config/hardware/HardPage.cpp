#include "HardPage.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DeviceLayout.h"
#include "Dialogs.h"
#include "ExceptionHandler.h"
#include "HardPageLayouts.h"
#include "HardwareKinds.h"
#include "TDBCheckBox.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"
#include "TDBText.h"
#include "TableHandlers.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char *const fieldProperty = "hardField";

// A device kind's add action and caption.
struct TDeviceAction
{
    int dtype;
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
    const char *caption;
    QList<const char *> actions;
};
const QList<TAddGroup> &addGroups()
{
    static const QList<TAddGroup> groups = {
        {"Контроллер сети", {"ActionControllerGX5", "ActionControllerNC", "ActionControllerEthernet",
                             "ActionControllerGSM", "", "ActionControllerVT", "", "ActionControllerLT"}},
        {"Панель доступа", {"ActionPanelQ5", "ActionPanelQ5X", "ActionPanelQ5T", "ActionPanelQ5TX", "ActionPanelQ5XX",
                            "ActionPanelQ3_T", "", "ActionPanelK04", "ActionPanelK02", "", "ActionPanelVM3100NET", "",
                            "ActionPanelGX5", "", "ActionPanelL11"}},
        {"Панель ОПС", {"ActionPanelN12", "ActionPanelN16", "ActionPanelGSMN12"}},
        {"Устройства Korvanel", {"ActionControllerKR", "", "ActionKorvanel"}},
        {"Устройства Barcode", {"ActionControllerBarcode", "", "ActionScanerBarcode"}},
        {"Устройства ITV", {"ActionControllerITV", "", "ActionVideoITV", "ActionVideoCam"}},
        {"Видеоустройства", {"ActionControllerVideo", "", "ActionVideoIP", "ActionVideoWeb", "ActionVideoCam"}},
        {"Весовые приборы ", {"ActionControllerWeight", "", "ActionPanelWeight", "ActionWeight"}},
        {"Элементы", {"ActionReader", "ActionIn", "ActionOut", "ActionButton", "ActionShleif", "ActionPyronix"}},
    };
    return groups;
}

QString panelActionCaption(int ptype)
{
    return GetPanelTypeName(CommonLibID(), ptype);
}

QWidget *fieldControl(const THardField &spec)
{
    QWidget *control;
    if (spec.kind == TFieldKind::Edit) {
        control = new TDBEdit;
    } else {
        auto *box = new TDBCheckBox;
        box->setText(spec.label);
        box->setValueChecked(spec.kind == TFieldKind::Check ? QStringLiteral("1") : QStringLiteral("0"));
        box->setValueUnchecked(spec.kind == TFieldKind::Check ? QStringLiteral("0") : QStringLiteral("1"));
        control = box;
    }
    control->setProperty(fieldProperty, QString::fromLatin1(spec.field));
    return control;
}

QWidget *partWidget(const THardPart &part)
{
    auto *widget = new QWidget;
    // The page's main part (unnamed, not on a tab) takes the rows added in code.
    widget->setObjectName(part.name.isEmpty() && part.tab.isEmpty() ? QStringLiteral("PanelMain") : part.name);
    auto *form = new QFormLayout(widget);
    form->setContentsMargins(0, 0, 0, 0);
    for (const THardField &field : part.fields) {
        QWidget *control = fieldControl(field);
        if (field.kind == TFieldKind::Edit)
            form->addRow(field.label, control);
        else
            form->addRow(control);
    }
    return widget;
}

// A page: its title, the row's name, its parts on the body and on tabs.
QWidget *buildPage(const THardPageLayout &layout, bool nameEditable, const QHash<QString, QString> &tabNames)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(layout.title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    if (!layout.title.isEmpty()) {
        auto *nameRow = new QFormLayout;
        QWidget *name = nameEditable ? static_cast<QWidget *>(new TDBEdit) : new TDBText;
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
        if (!tabColumns.contains(part.tab)) {
            auto *tab = new QWidget;
            tab->setObjectName(tabNames.value(part.tab));
            auto *tabColumn = new QVBoxLayout(tab);
            tabColumns.insert(part.tab, tabColumn);
            tabs->addTab(tab, part.tab);
        }
        tabColumns.value(part.tab)->addWidget(partWidget(part));
    }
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
    createActions();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ToolBarHard);
    auto *split = new QSplitter(Qt::Horizontal);
    TreeViewHard = new QTreeWidget;
    TreeViewHard->setObjectName(QStringLiteral("TreeViewHard"));
    TreeViewHard->setHeaderHidden(true);
    TreeViewHard->setContextMenuPolicy(Qt::ActionsContextMenu);
    TreeViewHard->addActions({ActionAddHard, ActionMoveHard, ActionDeleteHard});
    PageControlHard = new QStackedWidget;
    PageControlHard->setObjectName(QStringLiteral("PageControlHard"));
    split->addWidget(TreeViewHard);
    split->addWidget(PageControlHard);
    split->setStretchFactor(1, 1);
    split->setSizes({320, 700});
    column->addWidget(split, 1);
    createPages();
    // The tables may go first (they belong to the main window): the fields are let go before.
    connect(&m_tables, &QObject::destroyed, this, [this] { bindFields(false); });
    connect(TreeViewHard, &QTreeWidget::currentItemChanged, this, [this] { TreeViewHardChange(); });
}

void THardPage::createActions()
{
    ToolBarHard = new QToolBar;
    ToolBarHard->setObjectName(QStringLiteral("ToolBarHard"));
    ToolBarHard->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MenuAddHard = new QMenu(this);
    ActionAddHard = new QAction(QStringLiteral("&Добавить"), this);
    ActionAddHard->setObjectName(QStringLiteral("ActionAddHard"));
    ActionAddHard->setMenu(MenuAddHard);

    for (const TControllerKindInfo *kind : QList<const TControllerKindInfo *>{
             ControllerKind(ckGX5), ControllerKind(ckNC), ControllerKind(ckEthernet), ControllerKind(ckGSM),
             ControllerKind(ckVT), ControllerKind(ckLT), ControllerKind(ckKR), ControllerKind(ckBarcode),
             ControllerKind(ckITV), ControllerKind(ckVideo), ControllerKind(ckWeight)}) {
        auto *action = new QAction(kind->caption, this);
        action->setObjectName(QLatin1String(kind->action));
        const int ctype = kind->ctype;
        connect(action, &QAction::triggered, this, [this, ctype] { ActionControllerExecute(ctype); });
        AddActions.insert(action->objectName(), action);
    }
    for (int ptype : {0, 1, 2, 3, 5, 4, 20, 24, 30, 10, 6, 8, 9, 14, 7, 11, 16, 17, 18, 19}) {
        const TPanelModelInfo *model = PanelModel(ptype);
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
    for (const TAddGroup &group : addGroups()) {
        QMenu *menu = MenuAddHard->addMenu(QString::fromUtf8(group.caption));
        for (const char *name : group.actions)
            if (*name)
                menu->addAction(AddActions.value(QLatin1String(name)));
            else
                menu->addSeparator();
        if (QLatin1String(group.caption) == QLatin1String("Элементы")) {
            ActionDevices = menu->menuAction();
            ActionDevices->setObjectName(QStringLiteral("ActionDevices"));
        }
    }

    MenuMoveHard = new QMenu(this);
    ActionMoveHard = new QAction(QStringLiteral("Переместить"), this);
    ActionMoveHard->setObjectName(QStringLiteral("ActionMoveHard"));
    ActionMoveHard->setMenu(MenuMoveHard);
    ActionDeleteHard = new QAction(QStringLiteral("Удалить"), this);
    ActionDeleteHard->setObjectName(QStringLiteral("ActionDeleteHard"));
    connect(ActionDeleteHard, &QAction::triggered, this, [this] { ActionDeleteHardExecute(); });
    for (QAction *action : {ActionAddHard, ActionMoveHard, ActionDeleteHard}) {
        ToolBarHard->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(ToolBarHard->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
}

void THardPage::createPages()
{
    for (int page = 0; page < hpCount; ++page) {
        QWidget *widget;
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
        PageControlHard->addWidget(widget);
    }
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

// A zone box with its clear button, as a row of a part.
QComboBox *zoneRow(QFormLayout *form, const QString &label, const QString &name, QPushButton **clear)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *box = new QComboBox;
    box->setObjectName(name);
    *clear = new QPushButton(QStringLiteral("X"));
    (*clear)->setToolTip(QStringLiteral("Очистить"));
    (*clear)->setFixedWidth(28);
    line->addWidget(box, 1);
    line->addWidget(*clear);
    form->addRow(label, row);
    return box;
}

QFormLayout *formOf(QWidget *page, const QString &part)
{
    QWidget *widget = page->findChild<QWidget *>(part);
    return widget ? qobject_cast<QFormLayout *>(widget->layout()) : nullptr;
}

} // namespace

QWidget *THardPage::devicePage(int dtype)
{
    const QHash<QString, QString> tabs =
        dtype == dkReader ? QHash<QString, QString>{{"Доступ", "TabReaderAccess"}, {"ОПС", "TabReaderOPS"},
                                                    {"Охрана", "TabReaderGuard"}}
                          : QHash<QString, QString>{{"Доступ", "TabInAccess"}, {"Охрана", "TabInGuard"}};
    THardPageLayout layout = DevicePageLayout(dtype);
    if (dtype == dkIn)
        layout.parts.append({QStringLiteral("PanelGuardIn"), QStringLiteral("Охрана"), {}});
    if (dtype == dkIn)
        layout.parts.insert(1, {QStringLiteral("PanelAccessIn"), QStringLiteral("Доступ"), {}});
    QWidget *page = buildPage(layout, false, tabs);
    const TDMTables &t = m_tables;
    QPushButton *clear = nullptr;
    using W = THardwareWriter;
    const auto hookZone = [this](QComboBox *box, QPushButton *button, W::TZoneLink link) {
        connect(box, &QComboBox::activated, this, [this, box, link] { zoneChosen(link, box); });
        connect(button, &QPushButton::clicked, this, [this, box, link] { zoneCleared(link, box); });
    };
    switch (dtype) {
    case dkReader: {
        QFormLayout *form = formOf(page, QStringLiteral("PanelAPBReader"));
        ComboAZInR = zoneRow(form, QStringLiteral("Вход в зону доступа"), QStringLiteral("DBLookupComboBoxAZInR"), &clear);
        hookZone(ComboAZInR, clear, W::AccessIn);
        ComboAZOutR = zoneRow(form, QStringLiteral("Выход из зоны доступа"), QStringLiteral("DBLookupComboBoxAZOutR"),
                              &clear);
        hookZone(ComboAZOutR, clear, W::AccessOut);
        page->findChild<QWidget *>(QStringLiteral("TabReaderAccess"))->layout()->addWidget(
            linkGrid(t.TablePanelConnectDevices, QStringLiteral("DBGridPanelConnectDevices")));
        formOf(page, QStringLiteral("PanelConfirmReader"))->addRow(linkGrid(t.TablePanelConfirmDevices,
                                                                            QStringLiteral("DBGridPanelConfirmDevices")));
        break;
    }
    case dkIn:
        ComboGZIn = zoneRow(formOf(page, QStringLiteral("PanelGuardIn")), QStringLiteral("Принадлежит разделу"),
                            QStringLiteral("DBLookupComboBoxGZIn"), &clear);
        hookZone(ComboGZIn, clear, W::Guard);
        formOf(page, QStringLiteral("PanelAccessIn"))->addRow(linkGrid(t.TablePanelConnectDevices,
                                                                       QStringLiteral("DBGridPanelConnectDevicesIn")));
        break;
    case dkShleif:
        ComboGZS = zoneRow(formOf(page, QStringLiteral("PanelMain")), QStringLiteral("Принадлежит разделу"),
                           QStringLiteral("DBLookupComboBoxGZS"), &clear);
        hookZone(ComboGZS, clear, W::Guard);
        break;
    case dkPyronix:
        for (TFTable *table :
             {t.TablePanelConnectDevicesGuard, t.TablePanelConnectDevicesUnGuard, t.TablePanelConnectDevicesAlarm})
            formOf(page, QStringLiteral("PanelMain"))->addRow(linkGrid(table, QStringLiteral("DBGrid") + table->objectName().mid(5)));
        break;
    case dkVideoCam:
        formOf(page, QStringLiteral("PanelMain"))->addRow(linkGrid(t.TablePanelConnectDevicesVideo,
                                                 QStringLiteral("DBGridPanelConnectDevicesVideo")));
        break;
    case dkWeight:
        formOf(page, QStringLiteral("PanelMain"))->addRow(linkGrid(t.TablePanelConnectDevicesWeight,
                                                 QStringLiteral("DBGridPanelConnectDevicesWeight")));
        break;
    default: break;
    }
    return page;
}

void THardPage::AfterOpen()
{
    m_opened = true;
    bindFields(true);
    fillZoneLists();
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

void THardPage::bindFields(bool bind)
{
    for (int page = 0; page < hpCount; ++page) {
        TFTable *table = page >= hpPanel && page <= hpPanelWeight ? m_tables.TablePanels
                         : page > hpUnknownDevice                 ? m_tables.TablePanelDevices
                         : page > hpNull                          ? m_tables.TableControllers
                                                                  : nullptr;
        if (!table || (bind && !table->isActive()))
            continue;
        for (QWidget *control : PageControlHard->widget(page)->findChildren<QWidget *>()) {
            const QString name = control->property(fieldProperty).toString();
            if (name.isEmpty())
                continue;
            Field *field = bind ? table->findField(name) : nullptr;
            if (auto *edit = qobject_cast<TDBEdit *>(control))
                edit->setField(field);
            else if (auto *box = qobject_cast<TDBCheckBox *>(control))
                box->setField(field);
            else if (auto *text = qobject_cast<TDBText *>(control))
                text->setField(field);
        }
    }
}

void THardPage::fillZoneLists()
{
    const auto fill = [this](QComboBox *box, const QString &table) {
        box->clear();
        for (const QVariantList &row :
             FBQueryRows(&m_dm.Database, QStringLiteral("SELECT ID, NAME FROM %1 WHERE ID > 0 ORDER BY NAME").arg(table))
                 .rows)
            box->addItem(row[1].toString(), row[0]);
        box->setCurrentIndex(-1);
    };
    fill(ComboAZInR, QStringLiteral("AZONES"));
    fill(ComboAZOutR, QStringLiteral("AZONES"));
    fill(ComboGZIn, QStringLiteral("GZONES"));
    fill(ComboGZS, QStringLiteral("GZONES"));
}

void THardPage::RebuildHardTree()
{
    if (!m_opened)
        return;
    std::optional<std::pair<THardSource, int>> keep = m_pending;
    if (!keep)
        if (const THardNode *node = CurrentNode())
            keep = std::make_pair(node->source, node->pObject);
    m_pending.reset();
    QSet<QString> expanded;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (it.key()->isExpanded())
            expanded.insert(QStringLiteral("%1/%2/%3").arg(int(it.value()->source)).arg(it.value()->pObject)
                                .arg(it.value()->objectType));
    const bool first = m_nodes.isEmpty();

    TreeViewHard->blockSignals(true);
    TreeViewHard->clear();
    m_nodes.clear();
    m_roots = BuildHardTree(ReadHardRows(&m_dm.Database));
    fillItems(nullptr, m_roots);
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        const QString key = QStringLiteral("%1/%2/%3").arg(int(it.value()->source)).arg(it.value()->pObject)
                                .arg(it.value()->objectType);
        if (first ? it.key()->parent() == nullptr : expanded.contains(key))
            it.key()->setExpanded(true);
    }
    TreeViewHard->blockSignals(false);
    if (!keep || !SelectNode(keep->first, keep->second))
        TreeViewHardChange();
}

void THardPage::fillItems(QTreeWidgetItem *parent, const std::vector<THardNode> &nodes)
{
    for (const THardNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewHard);
        item->setText(0, node.caption);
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
        m_nodes.insert(item, &node);
        fillItems(item, node.children);
    }
}

const THardNode *THardPage::CurrentNode() const
{
    return m_nodes.value(TreeViewHard->currentItem(), nullptr);
}

bool THardPage::SelectNode(THardSource source, int id)
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (it.value()->source == source && it.value()->pObject == id
            && !it.value()->types.testFlag(TNodeType::ntGroup) && it.value()->objectType > -15) {
            for (QTreeWidgetItem *up = it.key()->parent(); up; up = up->parent())
                up->setExpanded(true);
            if (TreeViewHard->currentItem() == it.key())
                TreeViewHardChange();
            else
                TreeViewHard->setCurrentItem(it.key());
            return true;
        }
    return false;
}

void THardPage::locateRows(const THardNode &node)
{
    // Masters first: the controller of a panel, the panel of a device.
    std::vector<const THardNode *> chain;
    for (QTreeWidgetItem *item = TreeViewHard->currentItem(); item; item = item->parent())
        if (const THardNode *n = m_nodes.value(item, nullptr); n && !n->types.testFlag(TNodeType::ntGroup))
            chain.insert(chain.begin(), n);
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

void THardPage::TreeViewHardChange()
{
    const THardNode *node = CurrentNode();
    if (node)
        locateRows(*node);
    PageControlHard->setCurrentIndex(node && node->page >= 0 ? node->page : hpNull);
    if (node && node->source == THardSource::Devices)
        layoutDevicePage();
    if (node && node->page == hpPanel)
        layoutPanelPage();
    showZones();
    enableActions();
    fillMoveTargets();
}

int THardPage::currentId(TFTable *table) const
{
    return currentInt(table, "ID");
}

int THardPage::currentInt(TFTable *table, const char *field) const
{
    if (!table || !table->isActive() || !HasRecords(table))
        return 0;
    Field *f = table->findField(QLatin1String(field));
    return f ? f->value().toInt() : 0;
}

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
    QWidget *page = PageControlHard->currentWidget();
    for (const QString &part : OptionalDeviceParts()) {
        QWidget *widget = page->findChild<QWidget *>(part);
        if (!widget)
            continue;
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
    QWidget *page = PageControlHard->widget(hpPanel);
    page->findChild<QWidget *>(QStringLiteral("PanelIPPanel"))->setVisible(ptype == 10);
    for (const char *part : {"PanelReaderPanel", "PanelBeeperPanel", "PanelPRGPanel"})
        page->findChild<QWidget *>(QLatin1String(part))->setVisible(ptype == 30);
}

void THardPage::showZones()
{
    const int device = currentId(m_tables.TablePanelDevices);
    using W = THardwareWriter;
    const auto show = [this, device](QComboBox *box, W::TZoneLink link) {
        box->setCurrentIndex(box->findData(device ? m_writer.ZoneOf(link, device) : 0));
    };
    const THardNode *node = CurrentNode();
    if (!node || node->source != THardSource::Devices)
        return;
    show(ComboAZInR, W::AccessIn);
    show(ComboAZOutR, W::AccessOut);
    show(ComboGZIn, W::Guard);
    show(ComboGZS, W::Guard);
}

void THardPage::SetRights(bool canEdit, bool canAdd, bool canDelete)
{
    m_canEdit = canEdit;
    for (int page = 1; page < hpCount; ++page)
        PageControlHard->widget(page)->setEnabled(canEdit);
    ActionAddHard->setEnabled(canAdd);
    m_canDelete = canDelete;
}

void THardPage::enableActions()
{
    const THardNode *node = CurrentNode();
    const int ctype = currentInt(m_tables.TableControllers, "CTYPE");
    const bool hasController = currentId(m_tables.TableControllers) > 0;
    const bool deviceSelected = node && node->source == THardSource::Devices;
    const int ptype = node && node->source != THardSource::Controllers ? currentInt(m_tables.TablePanels, "PTYPE")
                                                                       : -1;
    for (auto it = AddActions.cbegin(); it != AddActions.cend(); ++it) {
        const QString &name = it.key();
        bool enabled = true;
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
    ActionDeleteHard->setEnabled(m_canDelete && node && !node->types.testFlag(TNodeType::ntGroup)
                                 && node->objectType > -15);
}

void THardPage::fillMoveTargets()
{
    MenuMoveHard->clear();
    const THardNode *node = CurrentNode();
    if (!node || node->source != THardSource::Panels)
        return;
    const int current = currentId(m_tables.TableControllers);
    for (const TMoveTarget &target : MoveTargets(m_roots, currentInt(m_tables.TableControllers, "CTYPE"))) {
        QAction *action = MenuMoveHard->addAction(target.caption);
        action->setCheckable(true);
        action->setChecked(target.controllerId == current);
        const int id = target.controllerId;
        const QString caption = target.caption;
        connect(action, &QAction::triggered, this, [this, id, caption] { ActionMoveHardExecute(id, caption); });
    }
}

void THardPage::write(const std::function<void()> &action)
{
    BeginWait();
    try {
        action();
    } catch (const std::exception &error) {
        EndWait();
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        refreshAfterWrite();
        return;
    }
    EndWait();
    refreshAfterWrite();
}

void THardPage::refreshAfterWrite()
{
    for (TFTable *table : {m_tables.TableControllers, m_tables.TablePanels, m_tables.TablePanelDevices})
        RefreshDataSet(table);
    RebuildHardTree();
}

void THardPage::ActionControllerExecute(int ctype)
{
    write([this, ctype] {
        if (const std::optional<int> id = m_writer.AddController(ctype))
            m_pending = std::make_pair(THardSource::Controllers, *id);
    });
}

void THardPage::ActionPanelExecute(int ptype)
{
    const THardNode *node = CurrentNode();
    const int port = node && node->objectType <= -15 && node->objectType >= -17 ? -node->objectType - 15 : 0;
    THardwareWriter::TCurrentPanel current;
    if (node && node->source != THardSource::Controllers) {
        current = {currentId(m_tables.TablePanels), currentInt(m_tables.TablePanels, "PTYPE"),
                   currentInt(m_tables.TablePanels, "PAR3")};
    }
    const int controller = currentId(m_tables.TableControllers);
    THardwareWriter::TAdded added;
    write([&] { added = m_writer.AddPanel(ptype, controller, port, current); });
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
    int id = 0;
    write([&] { id = m_writer.AddDevice(panel, dtype); });
    if (id > 0)
        SelectNode(THardSource::Devices, id);
}

void THardPage::ActionMoveHardExecute(int controllerId, const QString &caption)
{
    const int panel = currentId(m_tables.TablePanels);
    if (controllerId <= 0 || panel <= 0 || controllerId == currentInt(m_tables.TablePanels, "PCONTROLLER"))
        return;
    const QString name = m_tables.TablePanels->fieldByName(QStringLiteral("NAME"))->asString();
    if (ShowMessageDlg(QStringLiteral("Переместить %1 к %2 ?").arg(name, caption), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_pending = std::make_pair(THardSource::Panels, panel);
    write([&] { m_writer.MovePanel(panel, controllerId); });
}

void THardPage::ActionDeleteHardExecute()
{
    const THardNode *node = CurrentNode();
    if (!node)
        return;
    TFTable *table = node->source == THardSource::Controllers ? m_tables.TableControllers
                     : node->source == THardSource::Panels    ? m_tables.TablePanels
                                                              : m_tables.TablePanelDevices;
    if (ShowMessageDlg(QStringLiteral("Удалить «%1»?").arg(node->caption), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    write([&] { m_tables.handlers().Remove(*table); });
}

void THardPage::zoneChosen(THardwareWriter::TZoneLink link, QComboBox *box)
{
    const int device = currentId(m_tables.TablePanelDevices);
    const int zone = box->currentData().toInt();
    if (device <= 0 || zone <= 0)
        return;
    try {
        m_writer.SetZone(link, device, zone);
    } catch (const std::exception &) {
        // A lasting failure keeps the previous link, shown again below.
    }
    showZones();
}

void THardPage::zoneCleared(THardwareWriter::TZoneLink link, QComboBox *box)
{
    const int device = currentId(m_tables.TablePanelDevices);
    if (device > 0)
        m_writer.ClearZone(link, device);
    box->setCurrentIndex(-1);
}
