#pragma once
// The main window's menus of the site's objects, built from the tables:
// objects to manage, objects whose state is shown, object groups, and the
// reactions with their hot keys.
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class FBDatabase;
class QAction;
class QMenu;
class QWidget;
class TDMTables;
class TMImage;

// What a menu item stands for: the object, its kind (0 panel, 1 device, 3
// access zone, 4 access group, 6 guard zone, 7 guard group, 253 and 254
// object groups) and its hint.
struct TMenuObject
{
    int id = 0;
    int kind = 0;
    QString hint;
};

class TObjectMenus : public QObject
{
    Q_OBJECT
public:
    // isRight: (object id, right type) -> granted. The reactions' hot keys
    // are the window's, and work in every window of the program.
    TObjectMenus(FBDatabase &database, TDMTables &tables, std::function<bool(int id, int rightType)> isRight,
                 QWidget *window);

    QMenu *PopupMenuManageObject, *PopupMenuStateObject;
    QMenu *PopupMenuStateObjects, *PopupMenuRStateObjects;
    QMenu *PopupMenuRunAction;

    // Rebuilds the manage and state menus: panels with their devices (only
    // those with commands in the manage menu), then access zones, access
    // groups, guard zones and guard groups; only what the operator may view.
    void ObjectMenusAfterRefresh();
    // Rebuilds both menus of object groups.
    void GroupMenusAfterRefresh();
    // Rebuilds the reactions' menu, each reaction with its hot key.
    void ReactionsAfterRefresh();

    // An item of the manage menu, of the state menu, of a group menu (the
    // kind tells which), or a reaction chosen (its id and caption).
    std::function<void(const TMenuObject &object)> manageObject, stateObject, groupChosen;
    std::function<void(int reactionId, const QString &caption)> runReaction;

    // The list a left click on the plans offers: one item per object under
    // the click; the chosen one's state is shown. The caller owns the menu.
    static QMenu *StateList(const QList<TMImage *> &objects, QWidget *parent,
                            const std::function<void(TMImage *object)> &chosen);

private:
    using THandler = std::function<void(const TMenuObject &)> TObjectMenus::*;
    QAction *addItem(QMenu *menu, const TMenuObject &object, int image, THandler handler);
    void addObjects(int kind, const QString &captionAction, const char *sql, int viewRight);

    FBDatabase &m_database;
    TDMTables &m_tables;
    std::function<bool(int, int)> m_isRight;
    QWidget *m_window;
};
