#pragma once
#include <QList>
#include <QWidget>

#include <functional>

class FBDatabase;
class QLabel;
class TMImage;
class TMonitorPlans;

// The object-state grid: a strip of coloured panels, one per member of an
// object group that has a plan object, each in the journal colour of its
// object's last event; a member marked "new line" starts a new row. A right
// click on a panel offers the commands of its object.
class TStateGrid : public QWidget
{
    Q_OBJECT
public:
    TStateGrid(TMonitorPlans &plans, FBDatabase &database, QWidget *parent = nullptr);

    // The group's members that have a plan object, in order; false when
    // none has (with the message naming the group, when asked to report).
    bool ShowGroup(int groupId, const QString &groupName, bool report = true);
    // The group's members that have a plan object, in order, each with its
    // new-line flag (Params[0]) and panel caption (Params[2]).
    QList<TMImage *> GroupMembers(int groupId) const;
    // Whether the group has a member on the plans; when not, says so.
    bool HasVisibleMember(int groupId, const QString &groupName) const;
    int GroupID() const { return m_group; }

    // The objects shown and their panels, in the same order.
    QList<TMImage *> RStateObjects;
    QList<QLabel *> RStatePanels;

    // Repaints the object's panel after its state changed (nothing when not shown).
    void UpdateObject(TMImage *object);
    // A click on a panel: its object, the button and where.
    std::function<void(TMImage *object, Qt::MouseButton button, const QPoint &globalPos)> panelClicked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ArrangeStatePanels();
    QLabel *panelOf(int index);

    TMonitorPlans &m_plans;
    FBDatabase &m_database;
    int m_group = 0;
};
