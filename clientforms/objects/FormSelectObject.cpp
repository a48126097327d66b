/*
 * Shows a modal tree from which the user picks one object, and returns the data of the chosen
 * node. SelectObject makes the dialog, CreateObjects fills its tree for the object type, and
 * ActionOkExecute decides whether the current node may be accepted. The nodes come from tables,
 * from a combo box, or from a host's tree that copyHostTree filters through ruleFor. Nodes kept
 * only to show the structure carry ntDisable and cannot be accepted. The tables and the node
 * question are shared by all pickers and have to be set before one opens.
 */
#include "FormSelectObject.h"

#include "AppState.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormLook.h"
#include "FormSettings.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// Set by SetTables and not owned here. While it is null no kind has a table, so ruleFor copies
// nothing for the kinds that rest on a table alone.
TDMTables *pickerTables = nullptr;
// Optional extra filter on the host's nodes: when set, a node is copied only if it answers true.
TFormSelectObject::NodeQuestion nodeQuestion;

bool among(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// These are the kinds for which ruleFor also keeps the site nodes above the kind's own ones. The
// list repeats kinds that tableOfKind knows, so a new zone or group kind has to be entered in both
// places.
bool isZoneOrGroupKind(int kind)
{
    return among(kind, {3, 9, 10, 11, 4, 12, 13, 14, 6, 15, 16, 17, 18, 7, 19, 20, 21, 22, 23, 27, 28, -3});
}

// The table whose nodes a kind picks from a configuration tree.
DataSet *tableOfKind(int kind)
{
    if (!pickerTables)
        return nullptr;
    const TDMTables &t = *pickerTables;
    if (among(kind, {3, 9, 10, 11})) return t.TableAccessZones;
    if (among(kind, {4, 12, 13, 14})) return t.TableAccessGroups;
    if (among(kind, {6, 15, 16, 17, 18})) return t.TableGuardZones;
    if (among(kind, {7, 19, 20, 21, 22})) return t.TableGuardGroups;
    if (kind == 23) return t.TableActions;
    if (among(kind, {27, 28, -3})) return t.TableObjectGroups;
    switch (kind) {
    case -24: return t.TableTimeZones;
    case -22: return t.TableGuardLevels;
    case -21: return t.TableAccessLevels;
    case -20: return t.TableCardGroups;
    case -19: return t.TableFirms;
    case -17: return t.TablePosts;
    case -16: return t.TableWorkGraphics;
    case -15: return t.TableMakets;
    default: return nullptr;
    }
}

// The device image a kind picks (readers, outputs, inputs, buttons, loops, cameras).
int deviceImageOfKind(int kind)
{
    // Kinds 5 and -10 share sub type 1. A kind that is not listed gives -1.
    static const QHash<int, int> subTypes = {{5, 1}, {8, 5}, {25, 7}, {-10, 1}, {-11, 3}, {-12, 2}, {-13, 4}};
    return subTypes.contains(kind) ? GetDeviceImageIndex(1, subTypes[kind]) : -1;
}

// The kinds whose copied nodes keep their DataSource, and so hand it to the caller with the
// result; for the other kinds copyHostTree stores null.
bool keepsDataSource(int kind)
{
    return among(kind, {3, 9, 10, 11, 6, 15, 16, 17, 18, -16, -17, -18, -19, -20});
}

bool isDevice(const TTreeData &data)
{
    return among(data.ObjectType, {1, 24, 25});
}

// What ruleFor decides about one node. A node with copy but not choosable is shown with ntDisable
// as a step on the way to others; without copy, choosable has no effect.
struct CopyRule
{
    bool copy = false;
    bool choosable = false;
};

// Whether a node of the host's tree is copied for the kind, and can be chosen.
CopyRule ruleFor(int kind, QTreeWidgetItem *node)
{
    // The first branch that knows the kind decides, so a kind named in an earlier one does not
    // reach the general rule at the end.
    const TTreeData data = GetTreeData(node);
    const bool device = isDevice(data);
    if (kind == 0)
        return {!device, pickerTables && data.DataSource == pickerTables->TablePanels};
    // The whole tree is kept here, but only devices can be chosen from it.
    if (among(kind, {1, 24, 26}))
        return {true, device};
    if (kind == -4)
        return {!device, data.ObjectType == -4};
    if (isZoneOrGroupKind(kind)) {
        // The null test matters: tableOfKind may return null, and a node without a data source
        // would otherwise match it.
        const bool own = data.DataSource && data.DataSource == tableOfKind(kind);
        const bool site = pickerTables && data.DataSource == pickerTables->TableSystems;
        return {own || site, own};
    }
    if (among(kind, {5, 8, 25, -10, -11, -12, -13})) {
        const bool image = GetNodeImage(node) == deviceImageOfKind(kind);
        const bool childless = node->childCount() == 0;
        // Nodes that are not devices stay as structure. A device with another image goes for kinds
        // 5, 8, 25 and -10; for -11, -12 and -13 it goes only when it has no children, since a
        // wanted device may hang below it.
        const bool dropped = device && !image && (among(kind, {5, 8, 25, -10}) || childless);
        return {!dropped, device && image};
    }
    if (kind == -18) {
        const bool departments = pickerTables && data.DataSource == pickerTables->TableDeparts;
        const bool firms = pickerTables && data.DataSource == pickerTables->TableFirms;
        return {departments || firms, departments};
    }
    // The remaining kinds take just the nodes of their own table, all of them choosable.
    const bool own = data.DataSource && data.DataSource == tableOfKind(kind);
    return {own, own};
}

// Walks a dataset from its first row, keeping its row. A master's controls
// stay on, so that its details follow it through the walk.
int intOf(const DataSet &table, const char *field)
{
    return table.fieldValue(QLatin1String(field)).toInt();
}

// A picker placed under a control (or under the mouse), moved into the screen.
QPoint pickerPosition(QWidget *curObject, QSize size)
{
    // Under a control the picker starts at its left bottom corner; without one it is centred below
    // the mouse, one pixel lower.
    QPoint at = curObject ? curObject->mapToGlobal(QPoint(0, curObject->height()))
                          : QCursor::pos() + QPoint(-size.width() / 2, 1);
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside the area, hence the + 1: on an area from 0 to 1919 a picker
    // 240 wide starts at 1680 at most. qMax comes last, so a picker larger than the screen keeps
    // its left top corner visible.
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - size.width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - size.height())));
    return at;
}

} // namespace

void TFormSelectObject::SetTables(TDMTables *tables)
{
    pickerTables = tables;
}

void TFormSelectObject::SetNodeQuestion(NodeQuestion question)
{
    nodeQuestion = std::move(question);
}

QString TFormSelectObject::SettingsKey(int objectType)
{
    return AppRegKey + QStringLiteral("\\FormSelectObject\\") + QString::number(objectType);
}

TFormSelectObject::TFormSelectObject(QWidget *parent) : QDialog(parent), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FormSelectObject"));
    setWindowTitle(QStringLiteral("Выбор объекта"));
    setWindowFlag(Qt::Tool);
    // Over an active window that stays on top, a picker without the same flag could open behind
    // it.
    if (QWidget *active = QApplication::activeWindow(); active && (active->windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint);
    m_tree->setObjectName(QStringLiteral("TreeViewObjects"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees Enter and Escape before the tree can use them itself.
    m_tree->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    auto *ok = new QAction(this);
    ok->setObjectName(QStringLiteral("ActionOk"));
    ok->setToolTip(QStringLiteral("OK"));
    connect(ok, &QAction::triggered, this, &TFormSelectObject::ActionOkExecute);
    auto *cancel = new QAction(this);
    cancel->setObjectName(QStringLiteral("ActionCancel"));
    cancel->setToolTip(QStringLiteral("Отмена"));
    connect(cancel, &QAction::triggered, this, &TFormSelectObject::ActionCancelExecute);
    addActions({ok, cancel});
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TFormSelectObject::ActionOkExecute);
    resize(240, 280); // the picker's own size, which it never goes below
    setMinimumSize(size());
    LoadFormSettings(this, AppRegKey);
    // Stays in force until the destructor calls EndGray.
    BeginGray();
}

TFormSelectObject::~TFormSelectObject()
{
    SaveFormSettings(this, AppRegKey);
    EndGray();
    // The kind's own key is written besides the general one, so m_kind must still hold the type
    // the picker was opened for.
    SaveFormSettings(this, SettingsKey(m_kind));
}

void TFormSelectObject::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ApplyFormLook(this);
}

bool TFormSelectObject::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ActionOkExecute();
            return true;
        }
        if (key == Qt::Key_Escape) {
            ActionCancelExecute();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSelectObject::ActionOkExecute()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node || m_tree->isPersistentEditorOpen(node))
        return;
    const TTreeData data = GetTreeData(node);
    // An id of 0 names no object, so such a node is refused even without ntDisable. Inactive nodes
    // are not refused.
    if (data.Types.testFlag(TNodeType::ntDisable) || data.PObject == 0)
        return;
    accept();
}

void TFormSelectObject::ActionCancelExecute()
{
    reject();
}

QTreeWidgetItem *TFormSelectObject::addNode(QTreeWidgetItem *parent, const QString &text, TNodeTypes types,
                                            DataSet *dataSource, int objectType, int pObject, int image)
{
    return AddTreeNode(m_tree, parent, text, types, dataSource, objectType, pObject, image);
}

// The first node that can be chosen and names the object becomes the selection.
void TFormSelectObject::offerSelection(QTreeWidgetItem *node, int pObj)
{
    const TTreeData data = GetTreeData(node);
    // The first match wins. A pObj of 0 means that nothing is to be preselected.
    if (!m_selection && pObj != 0 && data.PObject == pObj && !data.Types.testFlag(TNodeType::ntDisable))
        m_selection = node;
}

void TFormSelectObject::CreateObjects(int pObj, QWidget *objectAssign, int objectType, int expandLevel)
{
    // Set before the filling, because ruleFor's caller and fillKeys read the kind from here. The
    // old selection points to a node of the previous fill and must not survive it.
    m_kind = objectType;
    m_selection = nullptr;
    BeginTreeRebuild(m_tree, true);
    // The order of the tests counts: type -23 needs a label whose buddy is a combo box, and type
    // -10 reads the tables only when no host tree is given. If nothing fits, the tree stays empty.
    auto *label = qobject_cast<QLabel *>(objectAssign);
    if (objectType == 30 || objectType == -26)
        fillKeys(pObj);
    else if (objectType == -25)
        fillCards(pObj);
    else if (objectType == -23 && label && qobject_cast<QComboBox *>(label->buddy()))
        fillFieldValues(pObj, label);
    else if (auto *source = qobject_cast<QTreeWidget *>(objectAssign))
        copyHostTree(source, pObj);
    else if (objectType == -10)
        fillHardware(pObj);
    EndTreeRebuild(m_tree, expandLevel, false);
    // Done after EndTreeRebuild, so that the selected node ends up expanded whatever expandLevel
    // asks for.
    if (m_selection) {
        m_tree->setCurrentItem(m_selection);
        m_selection->setExpanded(true);
        m_tree->scrollToItem(m_selection);
    }
}

void TFormSelectObject::copyHostTree(QTreeWidget *source, int pObj)
{
    // Maps each copied host node to its copy. The iterator visits a parent before its children, so
    // the copies of the ancestors already exist when a child looks for them.
    QHash<QTreeWidgetItem *, QTreeWidgetItem *> copies;
    const bool withDataSource = keepsDataSource(m_kind);
    for (QTreeWidgetItemIterator it(source); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // Only this node is left out; its children are still visited and judged by themselves.
        if (!IsNodeActive(node) || (nodeQuestion && !nodeQuestion(node)))
            continue;
        const CopyRule rule = ruleFor(m_kind, node);
        if (!rule.copy)
            continue;
        QTreeWidgetItem *parent = nullptr;
        // Climbs to the nearest ancestor that was copied. With A > B > C and B left out, C's copy
        // goes under A's; with no copied ancestor it becomes a top node.
        for (QTreeWidgetItem *up = node->parent(); up && !parent; up = up->parent())
            parent = copies.value(up);
        TTreeData data = GetTreeData(node);
        if (!rule.choosable)
            data.Types |= TNodeType::ntDisable;
        QTreeWidgetItem *copy = addNode(parent, node->text(0), data.Types, withDataSource ? data.DataSource : nullptr,
                                        data.ObjectType, data.PObject, GetNodeImage(node));
        copies.insert(node, copy);
        offerSelection(copy, pObj);
        // For this kind a negative pObj names a firm: -7 selects the firm with id 7. The firm is
        // only preselected, as its copy is disabled and cannot be accepted.
        if (m_kind == -18 && !m_selection && pickerTables && data.DataSource == pickerTables->TableFirms &&
            data.PObject == -pObj)
            m_selection = copy;
    }
    if (among(m_kind, {-21, -22, -24}))
        gatherUnderFirst();
    if (m_kind == -15)
        gatherUnderRoot(ObjectActionCaption(QStringLiteral("ActionMakets"), pickerTables));
}

void TFormSelectObject::gatherUnderFirst()
{
    QTreeWidgetItem *first = m_tree->topLevelItem(0);
    // Index 1 is taken each time because the remaining nodes move up. An empty tree has no first
    // node and is left as it is.
    while (first && m_tree->topLevelItemCount() > 1)
        first->addChild(m_tree->takeTopLevelItem(1));
}

void TFormSelectObject::gatherUnderRoot(const QString &text)
{
    // The top nodes are taken out before the root is made, or the loop would take the root as
    // well. They are moved, not copied, so m_selection stays valid.
    QList<QTreeWidgetItem *> layouts;
    while (m_tree->topLevelItemCount() > 0)
        layouts << m_tree->takeTopLevelItem(0);
    QTreeWidgetItem *root = addNode(nullptr, text, TNodeType::ntGroupList | TNodeType::ntDisable, nullptr, -15, 0,
                                    GetDeviceImageIndex(-15, 0));
    for (QTreeWidgetItem *layout : layouts) {
        TTreeData data = GetTreeData(layout);
        // Below the new root a layout no longer counts as a group itself.
        data.Types &= ~TNodeTypes(TNodeType::ntGroup);
        SetTreeData(layout, data);
        root->addChild(layout);
    }
}

void TFormSelectObject::fillKeys(int pObj)
{
    if (!pickerTables || !pickerTables->TableKeys->isActive())
        return;
    TFTable *keys = pickerTables->TableKeys;
    QTreeWidgetItem *root = addNode(nullptr, ObjectActionCaption(QStringLiteral("ActionPoints")),
                                    TNodeType::ntGroupList | TNodeType::ntDisable, nullptr, -std::abs(keys->tag()), 0,
                                    ObjectActionImage(QStringLiteral("ActionPoints")));
    // Both kinds read the same table: 30 lists the rows with USE = 4, and -26 lists all the
    // others.
    const bool points = m_kind == 30;
    ForEachRecord(keys, [&](DataSet &key) {
        if ((intOf(key, "USE") == 4) != points)
            return;
        const bool stopped = key.fieldValue(QStringLiteral("STOPCARD")).toString() == QLatin1String("T");
        QTreeWidgetItem *node = addNode(root, key.fieldValue(QStringLiteral("NAME")).toString(),
                                        stopped ? TNodeTypes(TNodeType::ntInactive) : TNodeTypes(), nullptr, m_kind,
                                        intOf(key, "ID"), GetDeviceImageIndex(m_kind, 0));
        offerSelection(node, pObj);
    });
}

void TFormSelectObject::fillCards(int pObj)
{
    if (!pickerTables || !pickerTables->TableCards->isActive())
        return;
    QTreeWidgetItem *root = addNode(nullptr, ObjectActionCaption(QStringLiteral("ActionCards"), pickerTables),
                                    TNodeType::ntGroupList | TNodeType::ntDisable, nullptr,
                                    -std::abs(pickerTables->TableCards->tag()), 0, GetDeviceImageIndex(-25, 0));
    ForEachRecord(pickerTables->TableCards, [&](DataSet &card) {
        const Field *fullName = card.findField(QStringLiteral("CFIO"));
        // simplified drops the double space that an empty middle part leaves: "A", "" and "B" give
        // "A B".
        QString text = fullName ? fullName->displayText()
                                : QStringList({card.fieldValue(QStringLiteral("NAME1")).toString(),
                                               card.fieldValue(QStringLiteral("NAME2")).toString(),
                                               card.fieldValue(QStringLiteral("NAME3")).toString()})
                                      .join(QLatin1Char(' '))
                                      .simplified();
        if (const Field *number = card.findField(QStringLiteral("N")); number && !number->displayText().isEmpty())
            text += QStringLiteral(", %1 %2").arg(number->displayLabel(), number->displayText());
        // A card with a date here is marked inactive but can still be chosen.
        const bool dismissed = !card.fieldValue(QStringLiteral("DDIVORCE")).isNull();
        QTreeWidgetItem *node = addNode(root, text, dismissed ? TNodeTypes(TNodeType::ntInactive) : TNodeTypes(),
                                        nullptr, -25, intOf(card, "ID"), GetDeviceImageIndex(-25, 0));
        offerSelection(node, pObj);
    });
}

void TFormSelectObject::fillFieldValues(int pObj, QLabel *label)
{
    auto *values = qobject_cast<QComboBox *>(label->buddy());
    const int fieldsTable = pickerTables ? std::abs(pickerTables->TableFields->tag()) : 0;
    const int valuesTable = pickerTables ? std::abs(pickerTables->TableVFields->tag()) : 0;
    QTreeWidgetItem *root = addNode(nullptr, label->text(), TNodeType::ntGroupList | TNodeType::ntDisable,
                                    pickerTables ? pickerTables->TableFields : nullptr, -fieldsTable, 0,
                                    GetDeviceImageIndex(29, 0));
    // The values are numbered from 1, since an id of 0 could not be accepted: pObj 3 selects the
    // item at index 2.
    for (int i = 0; i < values->count(); ++i)
        offerSelection(addNode(root, values->itemText(i), {}, nullptr, -valuesTable, i + 1, GetDeviceImageIndex(29, 0)),
                       pObj);
    // Without a match the root becomes current. It is disabled, so OK does nothing until a value
    // is picked.
    if (!m_selection)
        m_selection = root;
}

// The site, its controllers (grouped by the part of the name before "|"),
// their panels and the panels' readers.
void TFormSelectObject::fillHardware(int pObj)
{
    if (!pickerTables)
        return;
    TDMTables &t = *pickerTables;
    QTreeWidgetItem *site = nullptr;
    ForEachRecord(t.TableSystems, [&](DataSet &system) {
        // Only the first row makes the site node. If the table has no rows, site stays null and
        // the controllers become top nodes.
        if (!site)
            site = addNode(nullptr, system.fieldValue(QStringLiteral("NAME")).toString(), {}, nullptr, -5,
                           intOf(system, "ID"), GetDeviceImageIndex(-5, 0));
    });
    QHash<QString, QTreeWidgetItem *> groups;
    ForEachRecord(t.TableControllers, [&](DataSet &controller) {
        const int id = intOf(controller, "ID"), type = intOf(controller, "CTYPE");
        QString name = controller.fieldValue(QStringLiteral("NAME")).toString();
        QTreeWidgetItem *parent = site;
        // "North|C1" becomes node "C1" under group "North". The group node is made with its first
        // controller and takes that controller's negated id, which keeps it apart from the ids of
        // real controllers.
        if (const int bar = int(name.indexOf(QLatin1Char('|'))); bar >= 0) {
            const QString group = name.left(bar);
            if (!groups.contains(group))
                groups.insert(group, addNode(site, group, TNodeType::ntDisable, nullptr, -3, -id,
                                             GetDeviceImageIndex(-3, 0)));
            parent = groups[group];
            name = name.mid(bar + 1);
        }
        // Controllers of other types are left out together with their panels.
        if (among(type, {0, 2, 4, 5, 6, 11}))
            addPanels(addNode(parent, name, TNodeType::ntDisable, nullptr, -4, id, GetDeviceImageIndex(-4, type)),
                      id, pObj);
    }, true);
}

// The controller's own panels (no parent panel, in use) of the kinds that
// carry readers, each with its readers.
void TFormSelectObject::addPanels(QTreeWidgetItem *controller, int controllerId, int pObj)
{
    TDMTables &t = *pickerTables;
    ForEachRecord(t.TablePanels, [&](DataSet &panel) {
        const int type = intOf(panel, "PTYPE");
        // The controller is compared here, so the walk gives the right panels whether or not the
        // table is already narrowed to one controller.
        if (intOf(panel, "PCONTROLLER") != controllerId || intOf(panel, "PAR3") >= 1 || intOf(panel, "PAR1") != 0 ||
            !(among(type, {0, 1, 2, 3, 4, 5, 10, 16, 30}) || (type >= 20 && type <= 25)))
            return;
        const int panelId = intOf(panel, "ID");
        // The panel is disabled because it only leads to its readers, which are added as choosable
        // nodes of type 1.
        QTreeWidgetItem *node = addNode(controller, panel.fieldValue(QStringLiteral("NAME")).toString(),
                                        TNodeType::ntDisable, nullptr, 0, panelId, GetDeviceImageIndex(0, type));
        ForEachRecord(t.TablePanelDevices, [&](DataSet &device) {
            if (intOf(device, "PPANEL") != panelId || intOf(device, "PAR1") != 0 || intOf(device, "DTYPE") != 1)
                return;
            offerSelection(addNode(node, device.fieldValue(QStringLiteral("NAME")).toString(), {}, nullptr, 1,
                                   intOf(device, "ID"), GetDeviceImageIndex(1, 1)),
                           pObj);
        });
    }, true);
}

TTreeData TFormSelectObject::SelectObject(QWidget *curObject, int pObj, QWidget *objectAssign, int objectType,
                                          int expandLevel, bool readOnly)
{
    // Returned as constructed when the picker is cancelled.
    TTreeData result;
    TFormSelectObject form(QApplication::activeWindow());
    form.m_kind = objectType;
    // The kind's settings are loaded over the general ones from the constructor. They come before
    // the move, because the position depends on the final size.
    LoadFormSettings(&form, SettingsKey(objectType));
    form.move(pickerPosition(curObject, form.size()));
    form.m_tree->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed);
    form.CreateObjects(pObj, objectAssign, objectType, expandLevel);
    // The node's data is copied out here, since the form and its tree are destroyed when the
    // function returns.
    if (ShowFormModal(&form, 0) == QDialog::Accepted && form.m_tree->currentItem())
        result = GetTreeData(form.m_tree->currentItem());
    if (curObject && curObject->isEnabled() && curObject->isVisible())
        curObject->setFocus();
    return result;
}

// Fills a picker that is on the screen again while its modal loop runs. Only the first visible one
// of the type is refilled, and since pObj is 0 the object selected before is not looked up again.
void TFormSelectObject::RefillOpen(int objectType, QWidget *objectAssign)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *picker = qobject_cast<TFormSelectObject *>(window);
            picker && picker->isVisible() && picker->kind() == objectType) {
            picker->CreateObjects(0, objectAssign, objectType, -1);
            return;
        }
}

TTreeData TFormSelectObject::SelectObjectEx(QWidget *curObject, int pObj, QWidget *objectAssignHard,
                                            QWidget *objectAssignConfig, int objectType)
{
    TTreeData result;
    // Hardware kinds use the hardware tree, opened to level 2. The second group uses the
    // configuration tree and is the only one whose nodes may be edited; the other types use the
    // same tree read-only.
    if (among(objectType, {0, 1, 5, 8, 24, 25, 26, -10, -11, -12, -13, -4}))
        result = SelectObject(curObject, pObj, objectAssignHard, objectType, 2, true);
    else if (among(objectType, {3, 6, 9, 10, 11, 15, 16, 17, 18, -24}))
        result = SelectObject(curObject, pObj, objectAssignConfig, objectType, 0, false);
    else
        result = SelectObject(curObject, pObj, objectAssignConfig, objectType, -1, true);
    // Picking the present object again counts as no change: with pObj 12, choosing 12 returns 0
    // and choosing 15 returns 15. The other members of the result keep the node's data.
    if (result.PObject == pObj)
        result.PObject = 0;
    return result;
}
