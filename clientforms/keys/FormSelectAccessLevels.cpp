/*
 * Shows a dialog in which readers are ticked in a hardware tree and given one time zone and a PIN
 * option, and turns the answer into an access level id. SelectAccessLevel drives it: the tree is
 * built from the database or copied from a host tree, the ticks of the current level are put on
 * it, and after OK they are read back and resolved. Each node carries a kind and an id, and the
 * kind tells readers from the nodes above them. The tree must be built before a level is shown or
 * a choice is read, because both use its root.
 */
#include "FormSelectAccessLevels.h"

#include "DataSet.h"

#include "AppState.h"
#include "DynSQL.h"
#include "FormSettings.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

enum TNodeKind : int
{
    nkSite = -5,
    nkGroup = -3,
    nkController = -4,
    nkPanel = 0,
    nkReader = 1
};
// Marks a copied node that is not a reader; as the lowest int it cannot meet the other kinds.
constexpr int nkContainer = int(0x80000000u);
constexpr int roleKind = Qt::UserRole, roleId = Qt::UserRole + 1;

QTreeWidgetItem *node(QTreeWidgetItem *parent, const QString &text, int kind, int id)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    item->setData(0, roleKind, kind);
    item->setData(0, roleId, id);
    // Auto-tristate makes a parent's box follow its children and passes a tick on a parent down to
    // them, so ticking readers is enough to bring the root up to date.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

bool isReaderPanelType(int type)
{
    return (type >= 0 && type <= 5) || (type >= 20 && type <= 25) || type == 30;
}

bool isReaderControllerType(int type)
{
    return type == 0 || type == 2 || type == 4 || type == 5;
}

} // namespace

TFormSelectAccessLevels::TFormSelectAccessLevels(const TAccessLevelTables &tables, QWidget *parent)
    : QDialog(parent),
      m_tables(tables)
{
    setObjectName(QStringLiteral("FormSelectAccessLevels"));
    setWindowTitle(QStringLiteral("Мастер уровня доступа"));
    TreeViewHard = new QTreeWidget;
    TreeViewHard->setHeaderHidden(true);
    DBLookupComboBoxTimeZones = new QComboBox;
    CheckBoxIsPIN = new QCheckBox(QStringLiteral("Использовать ПИН"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Временная зона:"), DBLookupComboBoxTimeZones);
    form->addRow(CheckBoxIsPIN);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeViewHard, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, 520);
    setMinimumSize(320, 360);
    // The id goes in as item data, which findData and currentData work with; the name is only
    // shown.
    RunOneOff(m_tables.db, QStringLiteral("SELECT ID, NAME FROM TZONES WHERE ID>0 ORDER BY ID"), {},
              [this](FBStatement &s) { DBLookupComboBoxTimeZones->addItem(s.asString(1), s.asInt(0)); });
    LoadFormSettings(this, AppRegKey);
    BeginGray();
}

TFormSelectAccessLevels::~TFormSelectAccessLevels()
{
    SaveFormSettings(this, AppRegKey);
    EndGray();
}

QTreeWidgetItem *TFormSelectAccessLevels::root() const
{
    // Null until BuildTree has run, so ShowLevel and Choice may be called only after it.
    return TreeViewHard->topLevelItem(0);
}

void TFormSelectAccessLevels::BuildTree(QTreeWidget *treeViewAssign)
{
    BeginWait();
    const auto endWait = qScopeGuard([] { EndWait(); });
    // Deletes the nodes of an earlier build; pointers got from ReaderNode end here.
    TreeViewHard->clear();
    QString site;
    int siteId = 0;
    RunOneOff(m_tables.db, QStringLiteral("SELECT FIRST 1 ID, NAME FROM SYSTEMS ORDER BY ID"), {}, [&](FBStatement &s) {
        siteId = s.asInt(0);
        site = s.asString(1);
    });
    auto *top = new QTreeWidgetItem(TreeViewHard, {site.isEmpty() ? QStringLiteral("Объект") : site});
    top->setData(0, roleKind, int(nkSite));
    top->setData(0, roleId, siteId);
    top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    top->setCheckState(0, Qt::Unchecked);
    if (treeViewAssign)
        copyHostTree(treeViewAssign);
    else
        buildFromDatabase();
    TreeViewHard->expandAll();
    // Zone 2 is preselected. If it is not in the list, findData gives -1 and no zone is current;
    // Choice then reports 0, which ResolveAccessLevel answers with alNoAccess.
    const int zone = DBLookupComboBoxTimeZones->findData(2);
    DBLookupComboBoxTimeZones->setCurrentIndex(zone);
}

void TFormSelectAccessLevels::buildFromDatabase()
{
    // The queries go from the top down: each one files its nodes by id, so that the next can find
    // its parents.
    QHash<QString, QTreeWidgetItem *> groups;
    QHash<int, QTreeWidgetItem *> controllers, panels;
    RunOneOff(m_tables.db, QStringLiteral("SELECT ID, NAME, CTYPE FROM CONTROLS WHERE ID>0 ORDER BY ID"), {},
              [&](FBStatement &s) {
                  if (!isReaderControllerType(s.asInt(2)))
                      return;
                  const int id = s.asInt(0);
                  QString name = s.asString(1);
                  QTreeWidgetItem *parent = root();
                  // A name such as North|Gate becomes the node Gate under the group North: the bar
                  // is at 5, and left(5) and mid(6) give the parts. A second bar would stay in the
                  // name.
                  if (const int bar = name.indexOf('|'); bar >= 0) {
                      const QString group = name.left(bar);
                      name = name.mid(bar + 1);
                      if (!groups.contains(group))
                          groups[group] = node(root(), group, nkGroup, -id);
                      parent = groups[group];
                  }
                  controllers[id] = node(parent, name, nkController, id);
              });
    RunOneOff(m_tables.db,
              QStringLiteral("SELECT ID, PCONTROLLER, NAME, PTYPE FROM PANELS "
                             "WHERE ID>0 AND PAR3<1 AND PAR1=0 "
                             "ORDER BY PCONTROLLER, ADDR, ID"),
              {}, [&](FBStatement &s) {
                  // Gives null for a controller that was left out; its panels are then skipped,
                  // and so are their readers in the next query.
                  QTreeWidgetItem *controller = controllers.value(s.asInt(1));
                  if (controller && isReaderPanelType(s.asInt(3)))
                      panels[s.asInt(0)] = node(controller, s.asString(2), nkPanel, s.asInt(0));
              });
    RunOneOff(m_tables.db,
              QStringLiteral("SELECT ID, PPANEL, NAME FROM PDEVICES WHERE ID>0 "
                             "AND DTYPE=1 AND PAR1=0 "
                             "ORDER BY PPANEL, ADDR, ID"),
              {}, [&](FBStatement &s) {
                  if (QTreeWidgetItem *panel = panels.value(s.asInt(1)))
                      node(panel, s.asString(2), nkReader, s.asInt(0));
              });
}

// The host's hardware tree (Config's): readers and the nodes above them,
// inactive branches left out.
void TFormSelectAccessLevels::copyHostTree(QTreeWidget *host)
{
    QSet<int> readers;
    RunOneOff(m_tables.db, QStringLiteral("SELECT ID FROM PDEVICES WHERE DTYPE=1"), {},
              [&readers](FBStatement &s) { readers.insert(s.asInt(0)); });
    QHash<const QTreeWidgetItem *, QTreeWidgetItem *> copies;
    // The iterator reaches a parent before its children, so the copies of the nodes above are
    // already in the map.
    for (QTreeWidgetItemIterator it(host); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        const TTreeData data = GetTreeData(item);
        // A device node stands on the devices table; its object type is its
        // panel's id, which says nothing about its kind.
        const bool device = data.DataSource && data.DataSource->objectName() == QLatin1String("TablePanelDevices");
        if (!IsNodeActive(item) || (device && !readers.contains(data.PObject)))
            continue;
        QTreeWidgetItem *parent = root();
        // A node above may have been skipped; the copy then hangs on the nearest one that was
        // copied, or on the root.
        for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            if (copies.contains(up)) {
                parent = copies[up];
                break;
            }
        QTreeWidgetItem *copy = node(parent, item->text(0), device ? nkReader : nkContainer, data.PObject);
        copy->setIcon(0, item->icon(0));
        copies[item] = copy;
    }
}

QTreeWidgetItem *TFormSelectAccessLevels::ReaderNode(int device) const
{
    // The kind is tested along with the id, as ids come from different tables and a panel may have
    // the same number as a reader.
    for (QTreeWidgetItemIterator it(TreeViewHard); *it; ++it)
        if ((*it)->data(0, roleKind).toInt() == nkReader && (*it)->data(0, roleId).toInt() == device)
            return *it;
    return nullptr;
}

void TFormSelectAccessLevels::ShowLevel(int obj)
{
    AccessLevelsList = ReadAccessLevelsList(*m_tables.db);
    // The root passes its state down, so this clears the ticks of a level shown before, or ticks
    // the whole tree for full access.
    root()->setCheckState(0, obj == alFullAccess ? Qt::Checked : Qt::Unchecked);
    // The default levels are described by the root box alone; their device rows are not looked at.
    if (obj <= alFullAccess)
        return;
    const QString content = AccessLevelContent(AccessLevelsList, obj);
    // The wizard writes one zone and PIN option for a whole level, so the first item stands for
    // all: 5/2/1 gives zone 2 and PIN on. A level without rows gives no numbers, and the controls
    // stay as they were.
    const QStringList first = content.split(' ', Qt::SkipEmptyParts).value(0).split('/');
    bool ok = false;
    if (const int zone = first.value(1).toInt(&ok); ok)
        DBLookupComboBoxTimeZones->setCurrentIndex(DBLookupComboBoxTimeZones->findData(zone));
    if (const int pin = first.value(2).toInt(&ok); ok)
        CheckBoxIsPIN->setChecked(pin != 0);
    // The blank before the number keeps reader 5 from being found in 15/2/0.
    for (QTreeWidgetItemIterator it(TreeViewHard); *it; ++it)
        if ((*it)->data(0, roleKind).toInt() == nkReader &&
            content.contains(QStringLiteral(" %1/").arg((*it)->data(0, roleId).toInt())))
            (*it)->setCheckState(0, Qt::Checked);
}

TAccessLevelChoice TFormSelectAccessLevels::Choice() const
{
    TAccessLevelChoice choice;
    // A partly ticked root counts as ticked, but not as all ticked.
    choice.rootTicked = root()->checkState(0) != Qt::Unchecked;
    choice.allTicked = root()->checkState(0) == Qt::Checked;
    // Tree order may differ from the device order of the stored levels; MatchAccessLevel does not
    // depend on it.
    for (QTreeWidgetItemIterator it(TreeViewHard); *it; ++it)
        if ((*it)->data(0, roleKind).toInt() == nkReader && (*it)->checkState(0) == Qt::Checked)
            choice.readers << (*it)->data(0, roleId).toInt();
    choice.timeZone = DBLookupComboBoxTimeZones->currentData().toInt();
    choice.pin = CheckBoxIsPIN->isChecked();
    return choice;
}

int TFormSelectAccessLevels::SelectAccessLevel(int obj, QTreeWidget *treeViewAssign, bool doAppend)
{
    BuildTree(treeViewAssign);
    ShowLevel(obj);
    if (exec() != QDialog::Accepted)
        return 0;
    // This too can give 0, when level obj no longer exists, so for the caller 0 means that there
    // is no level to use.
    return ResolveAccessLevel(m_tables, Choice(), obj, doAppend);
}
