/*
 * Fills the object, group and reaction menus from database tables and reports a click through
 * callbacks held in TObjectMenus. The constructor makes the menus empty, and the three
 * AfterRefresh methods fill them, each its own set. Object and group items go through addItem,
 * which keeps a copy of the object for the click. View rights are tested while the menus are
 * filled, so a changed right shows after the next refresh. StateList stands apart: it makes a new
 * menu for the images it is given.
 */
#include "ObjectMenus.h"

#include "DMTables.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "ReferenceLists.h"
#include "TMImage.h"

#include "CommonShortcuts.h"
#include "FBStatement.h"

#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QWidget>

namespace {

constexpr int PanelKind = 0, DeviceKind = 1, ReactionKind = 23, StateGroupKind = 253, GridGroupKind = 254;
// Icons of the group menus: an object group, and one shown as a grid.
constexpr int StateGroupImageKind = -3, GridGroupImageKind = -2;
// View rights: right type -(100 + kind); reactions have their own.
constexpr int ViewRights = -100, ReactionViewRight = -500;
// Device types that take commands: inputs, outputs, loops.
bool takesCommands(int devType)
{
    return devType == 2 || devType == 3 || devType == 5;
}

QIcon iconOf(int image)
{
    // A negative index stands for no picture; the item then gets an empty icon.
    return image < 0 ? QIcon() : QIcon(ImageListApp().image(image));
}

QMenu *newMenu(const char *name, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// Empties a menu with its sub-menus, which clear() alone would keep.
void emptyMenu(QMenu *menu)
{
    menu->clear();
    // Direct children are enough: a deleted sub-menu takes its own children with it.
    qDeleteAll(menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
}

} // namespace

// The window is the parent of this object and of the five menus, and must not be null:
// ReactionsAfterRefresh adds hot-key actions to it.
TObjectMenus::TObjectMenus(FBDatabase &database, TDMTables &tables, std::function<bool(int, int)> isRight,
                           QWidget *window)
    : QObject(window), m_database(database), m_tables(tables), m_isRight(std::move(isRight)), m_window(window)
{
    PopupMenuManageObject = newMenu("PopupMenuManageObject", window);
    PopupMenuStateObject = newMenu("PopupMenuStateObject", window);
    PopupMenuStateObjects = newMenu("PopupMenuStateObjects", window);
    PopupMenuRStateObjects = newMenu("PopupMenuRStateObjects", window);
    PopupMenuRunAction = newMenu("PopupMenuRunAction", window);
}

QAction *TObjectMenus::addItem(QMenu *menu, const TMenuObject &object, int image, THandler handler)
{
    QAction *item = menu->addAction(iconOf(image), object.hint);
    item->setStatusTip(object.hint);
    item->setProperty("objectId", object.id);
    item->setProperty("objectKind", object.kind);
    // The handler points to a member that holds the callback, and that member is read at click
    // time: a callback set after the menus are filled still works, and an unset one makes the
    // click do nothing. The object is captured by value, so it outlives the database row.
    connect(item, &QAction::triggered, this, [this, object, handler] {
        if (this->*handler)
            (this->*handler)(object);
    });
    return item;
}

void TObjectMenus::ObjectMenusAfterRefresh()
{
    emptyMenu(PopupMenuManageObject);
    emptyMenu(PopupMenuStateObject);
    // Each panel's sub-menu holds the panel itself first, then its devices.
    QHash<int, std::pair<QMenu *, QMenu *>> panelMenus;
    // Panels come first, because the devices below are hung into the sub-menus made here.
    ReadRows(m_database, QStringLiteral("SELECT ID, NAME, PTYPE FROM PANELS WHERE ID > 0 ORDER BY NAME, ID"), {},
             [&](FBStatement &row) {
                 const TMenuObject panel{row.asInt(0), PanelKind, row.asString(1)};
                 // A panel without the view right gets no entry in panelMenus, and that hides its
                 // devices too, whatever their own rights.
                 if (!m_isRight(panel.id, ViewRights - PanelKind))
                     return;
                 const int image = GetDeviceImageIndex(PanelKind, row.asInt(2));
                 QMenu *manage = PopupMenuManageObject->addMenu(iconOf(image), panel.hint);
                 QMenu *state = PopupMenuStateObject->addMenu(iconOf(image), panel.hint);
                 addItem(manage, panel, image, &TObjectMenus::manageObject);
                 addItem(state, panel, image, &TObjectMenus::stateObject);
                 panelMenus.insert(panel.id, {manage, state});
             });
    ReadRows(m_database, QStringLiteral("SELECT ID, NAME, DTYPE, PPANEL FROM PDEVICES WHERE ID > 0 ORDER BY NAME, ID"),
             {}, [&](FBStatement &row) {
                 const TMenuObject device{row.asInt(0), DeviceKind, row.asString(1)};
                 const auto panel = panelMenus.constFind(row.asInt(3));
                 // Two conditions to be listed: the panel was added above, and the device itself
                 // has view right -101.
                 if (panel == panelMenus.cend() || !m_isRight(device.id, ViewRights - DeviceKind))
                     return;
                 const int devType = row.asInt(2);
                 const int image = GetDeviceImageIndex(DeviceKind, devType);
                 addItem(panel->second, device, image, &TObjectMenus::stateObject);
                 // A device of another type, 1 for example, stays in the state menu alone.
                 if (takesCommands(devType))
                     addItem(panel->first, device, image, &TObjectMenus::manageObject);
             });
    addObjects(3, QStringLiteral("ActionAccessZones"), "SELECT ID, NAME FROM AZONES WHERE ID > 0 ORDER BY NAME, ID",
               ViewRights - 3);
    // Zero skips the per-object right check, so these groups are listed in full.
    addObjects(4, QStringLiteral("ActionAccessGroups"), "SELECT ID, NAME FROM AGROUPS WHERE ID > 0 ORDER BY NAME, ID", 0);
    addObjects(6, QStringLiteral("ActionGuardZones"), "SELECT ID, NAME FROM GZONES WHERE ID > 0 ORDER BY NAME, ID",
               ViewRights - 6);
    addObjects(7, QStringLiteral("ActionGuardGroups"), "SELECT ID, NAME FROM GGROUPS WHERE ID > 0 ORDER BY NAME, ID", 0);
}

// One sub-menu of the objects of a kind in both menus, captioned and
// pictured like the table tools' action of that table; viewRight 0: all.
void TObjectMenus::addObjects(int kind, const QString &captionAction, const char *sql, int viewRight)
{
    const QString caption = ObjectActionCaption(captionAction, &m_tables);
    const QIcon icon = iconOf(ObjectActionImage(captionAction));
    // Both sub-menus are added before the rows are read, so a kind with no visible object still
    // leaves an empty sub-menu.
    QMenu *manage = PopupMenuManageObject->addMenu(icon, caption);
    QMenu *state = PopupMenuStateObject->addMenu(icon, caption);
    const int image = GetDeviceImageIndex(kind, 0);
    ReadRows(m_database, QString::fromLatin1(sql), {}, [&](FBStatement &row) {
        const TMenuObject object{row.asInt(0), kind, row.asString(1)};
        if (viewRight != 0 && !m_isRight(object.id, viewRight))
            return;
        addItem(manage, object, image, &TObjectMenus::manageObject);
        addItem(state, object, image, &TObjectMenus::stateObject);
    });
}

void TObjectMenus::GroupMenusAfterRefresh()
{
    // Plain clear() is enough: addItem puts no sub-menus into these two.
    PopupMenuStateObjects->clear();
    PopupMenuRStateObjects->clear();
    ReadRows(m_database, QStringLiteral("SELECT ID, NAME FROM OGROUPS WHERE ID > 0 ORDER BY NAME, ID"), {},
             [this](FBStatement &row) {
                 const int id = row.asInt(0);
                 const QString name = row.asString(1);
                 // The same group goes into both menus under different kinds, 253 here and 254
                 // below; groupChosen serves both and can tell them apart by the object's kind.
                 addItem(PopupMenuStateObjects, {id, StateGroupKind, name}, GetDeviceImageIndex(StateGroupImageKind, 0),
                         &TObjectMenus::groupChosen);
                 addItem(PopupMenuRStateObjects, {id, GridGroupKind, name}, GetDeviceImageIndex(GridGroupImageKind, 0),
                         &TObjectMenus::groupChosen);
             });
}

void TObjectMenus::ReactionsAfterRefresh()
{
    PopupMenuRunAction->clear();
    ReadRows(m_database, QStringLiteral("SELECT ID, NAME, PAR5 FROM ACTIONS WHERE ID > 0 ORDER BY NAME, ID"), {},
             [this](FBStatement &row) {
                 const int id = row.asInt(0);
                 if (!m_isRight(id, ReactionViewRight))
                     return;
                 const QString name = row.asString(1);
                 QAction *item = PopupMenuRunAction->addAction(iconOf(GetDeviceImageIndex(ReactionKind, 0)), name);
                 item->setProperty("objectId", id);
                 // A null or zero PAR5 means no hot key. The cast keeps the low 16 bits for
                 // ShortcutKey.
                 if (!row.isNull(2) && row.asInt(2) != 0) {
                     item->setShortcut(QKeySequence(ShortcutKey(quint16(row.asInt(2)))));
                     // The hot key works wherever the program has the focus.
                     item->setShortcutContext(Qt::ApplicationShortcut);
                     m_window->addAction(item);
                 }
                 // ID and name are copied into the handler, as the row is gone by the time of a
                 // click; runReaction is read at the click, so it may be set later.
                 connect(item, &QAction::triggered, this, [this, id, name] {
                     if (runReaction)
                         runReaction(id, name);
                 });
             });
}

QMenu *TObjectMenus::StateList(const QList<TMImage *> &objects, QWidget *parent,
                               const std::function<void(TMImage *)> &chosen)
{
    // The list is not filtered, and an empty one gives an empty menu rather than null, unlike
    // TObjectCommands::ManageObject.
    QMenu *menu = newMenu("PopupMenuObjects", parent);
    for (TMImage *object : objects) {
        QAction *item = menu->addAction(iconOf(GetDeviceImageIndex(object->ObjectType, object->DevType)),
                                        object->toolTip());
        item->setObjectName(QStringLiteral("ActionShowStateObject"));
        // The image pointer is kept as it is, so the images must live as long as the menu can be
        // clicked. With the menu as context, the connection ends together with it.
        connect(item, &QAction::triggered, menu, [object, chosen] { chosen(object); });
    }
    return menu;
}
