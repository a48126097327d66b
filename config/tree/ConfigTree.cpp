#include "ConfigTree.h"

#include "CommonBridge.h"
#include "ProgramState.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "ObjectIcons.h"
#include "TreeData.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int pageRole = Qt::UserRole + 20;
// Time zones, access and guard levels 1 and 2 are the built-in ones: listed,
// but they open no page.
constexpr int lastBuiltInId = 2;
constexpr int systemImage = 63;

using TableOf = TFTable *TDMTables::*;

} // namespace

struct TConfigTree::Branch
{
    const char *action;         // caption and image of the group node
    TableOf table;              // none: the page keeps its own list (the server's accounts)
    const char *right;
    bool free;                  // granted too while no right type holds it
    bool list;                  // one child per row, else the node shows the whole table
    const char *page;           // the group's page, or each row's page for a list
    bool builtInRows;           // rows 1 and 2 open no page
    QList<TableOf> childTables; // tables whose change rebuilds this branch too
    QList<Branch> children;
    // Only the rows this says yes to (object groups and routes share OGROUPS).
    bool (*rowShown)(DataSet &row) = nullptr;
    // The table whose tag the group node's object type carries when not the branch's own.
    TableOf nodeTypeTable = nullptr;
    // Hosted by the portable-reader client the node itself is left out and
    // its children hang from the parent.
    bool hostedFlat = false;
    bool defaultUserOnly = false; // only while connected under the server's default user
    // Only while the portable reader is offered; the node shows its parent's
    // table again, so its object is minus its image to tell it apart.
    bool portableReaderOnly = false;
};

namespace {

const QList<TConfigTree::Branch> &branches();

} // namespace

TConfigTree::TConfigTree(TDMTables &tables, IsRight isRight, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_tables(tables), m_isRight(std::move(isRight))
{
    setObjectName(QStringLiteral("TabSheetConfig"));
    TreeViewConfig = new QTreeWidget;
    TreeViewConfig->setObjectName(QStringLiteral("TreeViewConfig"));
    TreeViewConfig->setHeaderHidden(true);
    TreeViewConfig->setProperty("readOnly", false);
    auto *right = new QWidget;
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(4, 0, 0, 0);
    LabelTitle = new QLabel;
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont bold = LabelTitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    LabelTitle->setFont(bold);
    PageControlConfig = new QStackedWidget;
    PageControlConfig->setObjectName(QStringLiteral("PageControlConfig"));
    PageControlConfig->addWidget(new QWidget); // the empty page of nodes that open none
    layout->addWidget(LabelTitle);
    layout->addWidget(PageControlConfig, 1);
    addWidget(TreeViewConfig);
    addWidget(right);
    setStretchFactor(1, 1);
    setSizes({260, 740});
    connect(TreeViewConfig, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TreeViewConfigChange(node); });
    // A row named or renamed in place: the title names it too.
    connect(TreeViewConfig, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        if (node == TreeViewConfig->currentItem() && !LabelTitle->text().isEmpty())
            LabelTitle->setText(titleOf(node));
    });
    hookRefreshes();
}

void TConfigTree::AddPage(QWidget *page, Prepare prepare)
{
    PageControlConfig->addWidget(page);
    if (prepare)
        m_prepare.insert(page->objectName(), std::move(prepare));
}

QWidget *TConfigTree::Page(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (int i = 0; i < PageControlConfig->count(); ++i)
        if (PageControlConfig->widget(i)->objectName() == name)
            return PageControlConfig->widget(i);
    return nullptr;
}

QWidget *TConfigTree::ShownPage() const { return PageControlConfig->currentWidget(); }

// A refresh of a table the tree shows rebuilds its branches; the intervals
// of time zones are not shown in the tree.
void TConfigTree::hookRefreshes()
{
    const TDMTables &t = m_tables;
    for (TFTable *table : {t.TableSystems, t.TableUsers, t.TableRightTypes, t.TableTimeZones, t.TableAccessZones,
                           t.TableAccessGroups, t.TableGuardZones, t.TableGuardGroups, t.TableAccessLevels,
                           t.TableGuardLevels, t.TableActions, t.TableObjects, t.TableObjectGroups}) {
        DataSet::Event before = table->afterRefresh;
        table->afterRefresh = [this, before](DataSet &changed) {
            if (before)
                before(changed);
            RebuildConfigTree(&changed);
        };
    }
}

bool TConfigTree::branchAllowed(const Branch &branch) const
{
    TFTable *table = branch.table ? m_tables.*branch.table : nullptr;
    if (branch.portableReaderOnly && !(PortableReaderShown && PortableReaderShown()))
        return false;
    if (branch.defaultUserOnly)
        return IsDefaultUser && IsDefaultUser() && m_isRight(branch.right, branch.free);
    return table && table->isActive() && m_isRight(branch.right, branch.free);
}

void TConfigTree::buildBranch(const Branch &branch, QTreeWidgetItem *parentNode)
{
    TFTable *table = branch.table ? m_tables.*branch.table : nullptr;
    const QString action = QString::fromLatin1(branch.action);
    const TNodeTypes types = branch.list ? TNodeTypes(TNodeType::ntGroupList) : TNodeTypes(TNodeType::ntGroupDataSource);
    const int image = ObjectActionImage(action);
    const int groupObject = branch.portableReaderOnly ? -image : 0;
    QTreeWidgetItem *group = nullptr;
    for (int i = 0; i < parentNode->childCount() && !group; ++i) {
        const TTreeData data = GetTreeData(parentNode->child(i));
        if (data.DataSource == table && data.PObject == groupObject
            && pageOf(parentNode->child(i)) == (branch.list ? QString() : QString::fromLatin1(branch.page)))
            group = parentNode->child(i);
    }
    const QString caption = ObjectActionCaption(action, &m_tables);
    const TFTable *typeTable = branch.nodeTypeTable ? m_tables.*branch.nodeTypeTable : table;
    const int nodeType = typeTable ? -typeTable->tag() : 0;
    if (group) {
        qDeleteAll(group->takeChildren());
        AddTreeNode(group, caption, types, table, nodeType, groupObject, image);
    } else {
        group = AddTreeNode(TreeViewConfig, parentNode, caption, types, table, nodeType, groupObject, image);
    }
    if (!branch.list) {
        group->setData(0, pageRole, QString::fromLatin1(branch.page));
    } else {
        table->disableControls();
        ForEachRecord(table, [&](DataSet &row) {
            if (branch.rowShown && !branch.rowShown(row))
                return;
            const int id = row.fieldByName(QStringLiteral("ID"))->asInteger();
            // Rows share their list's object type, so that a new row is
            // found under the list it was added to (routes stand on OGOBJS).
            QTreeWidgetItem *node = AddTreeNode(TreeViewConfig, group, row.fieldByName(QStringLiteral("NAME"))->asString(),
                                                {}, table, nodeType, id, image);
            if (!(branch.builtInRows && id <= lastBuiltInId))
                node->setData(0, pageRole, QString::fromLatin1(branch.page));
        });
        table->enableControls();
    }
    for (const Branch &child : branch.children)
        if (branchAllowed(child))
            buildBranch(child, group);
}

void TConfigTree::RebuildConfigTree(DataSet *changed)
{
    // Until the start-up builds the whole tree, refreshes have nothing to rebuild.
    if (IsTerminating() || (!m_root && changed))
        return;
    const bool whole = !changed || changed == m_tables.TableSystems;
    BeginTreeRebuild(TreeViewConfig, whole);
    if (whole) {
        TFTable *systems = m_tables.TableSystems;
        const QString name = systems->isActive() ? systems->fieldByName(QStringLiteral("NAME"))->asString() : QString();
        m_root = AddTreeNode(TreeViewConfig, nullptr, name, TNodeType::ntGroup, systems, -systems->tag(), 0, systemImage);
        m_root->setData(0, pageRole, QStringLiteral("TabSheetSystem"));
    }
    for (const Branch &branch : branches()) {
        const bool touched = whole || (branch.table && m_tables.*branch.table == changed)
                             || std::any_of(branch.childTables.begin(), branch.childTables.end(),
                                            [&](TableOf table) { return m_tables.*table == changed; });
        if (!touched || !branchAllowed(branch))
            continue;
        if (branch.hostedFlat && IsKandrelOn()) {
            for (const Branch &child : branch.children)
                if (branchAllowed(child))
                    buildBranch(child, m_root);
        } else {
            buildBranch(branch, m_root);
        }
    }
    EndTreeRebuild(TreeViewConfig, 1, false);
    if (changed == m_tables.TableTimeZones)
        emit timeZonesChanged();
}

QTreeWidgetItem *TConfigTree::FindNode(const DataSet *table, int id) const
{
    for (QTreeWidgetItemIterator it(TreeViewConfig); *it; ++it) {
        const TTreeData data = GetTreeData(*it);
        if (data.DataSource == table && data.PObject == id)
            return *it;
    }
    return nullptr;
}

QString TConfigTree::pageOf(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, pageRole).toString() : QString();
}

// Pages of a whole table show the node's caption; pages of a row show the
// group's caption, the row's name standing beside it.
QString TConfigTree::titleOf(QTreeWidgetItem *node) const
{
    if (!GetTreeData(node).Types && node->parent())
        return node->parent()->text(0) + QStringLiteral(": ") + node->text(0);
    return node->text(0);
}

void TConfigTree::TreeViewConfigChange(QTreeWidgetItem *node)
{
    if (IsTerminating())
        return;
    if (node != TreeViewConfig->currentItem()) {
        TreeViewConfig->setCurrentItem(node);
        return;
    }
    const TTreeData data = node ? GetTreeData(node) : TTreeData();
    if (data.DataSource && data.PObject > 0)
        LocateRecord(data.DataSource, QStringLiteral("ID"), data.PObject);
    QWidget *page = Page(pageOf(node));
    LabelTitle->setText(page && node ? titleOf(node) : QString());
    emit pagePreparing(page);
    if (page && m_prepare.contains(page->objectName()))
        m_prepare.value(page->objectName())(node);
    PageControlConfig->setCurrentIndex(page ? PageControlConfig->indexOf(page) : 0);
}

namespace {

// OGROUPS.RES1: 1 a route, anything else an object group.
bool isRoute(DataSet &row)
{
    return row.fieldByName(QStringLiteral("RES1"))->asInteger() == 1;
}
bool isObjectGroup(DataSet &row)
{
    return !isRoute(row);
}

const QList<TConfigTree::Branch> &branches()
{
    using T = TDMTables;
    static const QList<TConfigTree::Branch> list = {
        {"ActionUsers", &T::TableUsers, "RIGHT_USERS", true, false, "TabSheetUsers", false, {&T::TableRightTypes},
         {{.action = "ActionDBUsers", .table = nullptr, .right = "RIGHT_USERS", .free = true, .list = false,
           .page = "TabSheetDBUsers", .builtInRows = false, .childTables = {}, .children = {}, .defaultUserOnly = true},
          {"ActionRightTypes", &T::TableRightTypes, "RIGHT_RIGHTS", true, true, "TabSheetRightTypes", false, {}, {}}}},
        {"ActionKeys", &T::TableKeys, "RIGHT_KEYS", false, false, "TabSheetKeys", false, {},
         {{.action = "ActionPoints", .table = &T::TableKeys, .right = "RIGHT_KEYS", .free = false, .list = false,
           .page = "TabSheetPoints", .builtInRows = false,
           .childTables = {}, .children = {}, .portableReaderOnly = true},
          {.action = "ActionPrBook", .table = &T::TableKeys, .right = "RIGHT_KEYS", .free = false, .list = false,
           .page = "TabSheetPrBook", .builtInRows = false,
           .childTables = {}, .children = {}, .portableReaderOnly = true}}},
        {"ActionTimeZones", &T::TableTimeZones, "RIGHT_TZONES", false, true, "TabSheetTimeZones", true, {}, {}},
        {"ActionHolidays", &T::TableHolidays, "RIGHT_HOLIDAYS", false, false, "TabSheetHolidays", false, {}, {}},
        {"ActionAccessZones", &T::TableAccessZones, "RIGHT_AZONES", false, true, "TabSheetAccessZones", false,
         {&T::TableAccessGroups},
         {{"ActionAccessGroups", &T::TableAccessGroups, "RIGHT_AGROUPS", false, true, "TabSheetAccessGroups", false,
           {}, {}}}},
        {"ActionAccessLevels", &T::TableAccessLevels, "RIGHT_ALEVELS", false, true, "TabSheetAccessLevels", true, {},
         {}},
        {"ActionGuardZones", &T::TableGuardZones, "RIGHT_GZONES", false, true, "TabSheetGuardZones", false,
         {&T::TableGuardGroups},
         {{"ActionGuardGroups", &T::TableGuardGroups, "RIGHT_GGROUPS", false, true, "TabSheetGuardGroups", false,
           {}, {}}}},
        {"ActionGuardLevels", &T::TableGuardLevels, "RIGHT_GLEVELS", false, true, "TabSheetGuardLevels", true, {},
         {}},
        {"ActionObjectGroups", &T::TableObjectGroups, "RIGHT_OGROUPS", false, true, "TabSheetObjectGroups", false, {},
         {{"ActionPathes", &T::TableObjectGroups, "RIGHT_OGROUPS", false, true, "TabSheetPathes", false, {}, {},
           isRoute, &T::TableOGObjects}},
         isObjectGroup, nullptr, true},
        {"ActionObjectImages", &T::TableObjects, "RIGHT_OBJECTS", false, true, "TabSheetObjects", false, {}, {}},
        {"ActionEventNames", &T::TableEventNames, "RIGHT_EVNAMES", false, false, "TabSheetEventNames", false, {}, {}},
        {"ActionActions", &T::TableActions, "RIGHT_ACTIONS", false, true, "TabSheetActions", false, {}, {}},
        {"ActionRepls", &T::TableRepls, "RIGHT_REPLS", true, false, "TabSheetRepls", false, {}, {}, nullptr, nullptr, false, true},
    };
    return list;
}

} // namespace
