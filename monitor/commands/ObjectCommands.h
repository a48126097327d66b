#pragma once
// The operator's commands to the site's objects: each goes to Server as a
// row of the command queue EVOUT and leaves a journal row.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QMenu;
class QWidget;
class TDM;
class TMImage;

// One command of an object's menu.
struct TObjectCommand
{
    const char *action;  // the action's name
    const char *caption; // also its hint
    int kind;            // the object kind it acts on (1 device, 3, 4, 6, 7)
    int code;            // EVOUT EVENT and the journal's comment type
    int journalEvent;
    bool confirm;        // asked with the caption and " ?" first
};

// The commands an object of that kind (and device type) offers, in menu order;
// a null entry stands for a separator.
QList<const TObjectCommand *> CommandsFor(int kind, int devType);
// The command a plan command button of kind 9 to 22 gives; none for others.
const TObjectCommand *CommandOfButtonKind(int buttonKind);

class TObjectCommands : public QObject
{
    Q_OBJECT
public:
    // isRight: (object id, right type) -> granted; hasRight: a right of the
    // fixed list by name -> granted.
    TObjectCommands(TDM &dm, std::function<bool(int id, int rightType)> isRight,
                    std::function<bool(const QString &right)> hasRight, QObject *parent = nullptr);

    // The command row (EVENT = hardEvent when not 0, else commentType; INFO
    // the operator) and its journal row.
    void OutEvent(int event, int commentType, const QVariant &pObject, int hardEvent = 0);

    // Whether the operator may give the command to the object: the
    // monitor's command right and the command right on the object itself.
    bool MayRun(const TObjectCommand &command, int objectId) const;
    // Gives the command after its question (when it has one); the caption
    // is the menu item's or the button's text. True when it was sent.
    bool Execute(const TObjectCommand &command, int objectId, const QString &caption);
    // Resets the anti-passback state of everyone: only with the service
    // running, after the question. True when it was sent.
    bool ResetAPB();
    bool MayResetAPB() const;

    // Runs the reaction (from its menu item or its plan button, whose text
    // is the caption) after the question; true when it was queued. Needs
    // the monitor's right to run reactions.
    bool RunReaction(int reactionId, const QString &caption);
    bool MayRunReactions() const;

    // The pop-up of commands for the objects under a click (right button):
    // each enabled object's commands the operator may give, the objects
    // apart by a separator. Empty when there is none; the caller owns it.
    QMenu *ManageObject(const QList<TMImage *> &objects, QWidget *parent);

private:
    int rightKindOf(int kind) const;

    TDM &m_dm;
    std::function<bool(int, int)> m_isRight;
    std::function<bool(const QString &)> m_hasRight;
};
