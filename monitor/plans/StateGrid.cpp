/*
 * Shows the members of one object group as a row of coloured labels. ShowGroup reads the group
 * from the database, matches its rows to plan objects, and then fills, colours and places the
 * panels. RStateObjects and RStatePanels are paired by index, and the panel list may be the longer
 * one because panels are kept for later groups. Clicks come back through the event filter, which
 * uses the same index to find the object.
 */
#include "StateGrid.h"

#include "Dialogs.h"
#include "MonitorPlans.h"
#include "ReferenceLists.h"
#include "RowColour.h"
#include "StartUp.h"
#include "TMImage.h"

#include "FBStatement.h"

#include <QLabel>
#include <QMouseEvent>

using namespace PlanKindSets;

namespace {

constexpr int DeviceMember = 1;
const QSize PanelSize(110, 28);
constexpr int PanelGap = 2;

} // namespace

TStateGrid::TStateGrid(TMonitorPlans &plans, FBDatabase &database, QWidget *parent)
    : QWidget(parent), m_plans(plans), m_database(database)
{
    setObjectName(QStringLiteral("PanelRStateObjects"));
}

// Creates panels up to the index on first use and reuses them afterwards. The event filter set
// here is what brings a panel's clicks to the grid.
QLabel *TStateGrid::panelOf(int index)
{
    while (RStatePanels.size() <= index) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("PanelRObject%1").arg(RStatePanels.size()));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAlignment(Qt::AlignCenter);
        panel->setAutoFillBackground(true);
        panel->resize(PanelSize);
        panel->installEventFilter(this);
        RStatePanels << panel;
    }
    return RStatePanels[index];
}

// Takes the first plan object found for each row and skips rows with none, or with one already
// listed. The flag and caption are written into the plan objects themselves, so HasVisibleMember
// refreshes them too.
QList<TMImage *> TStateGrid::GroupMembers(int groupId) const
{
    QList<TMImage *> members;
    ReadRows(m_database, QStringLiteral("SELECT POBJECT, OBJECTTYPE, NEWLINE, PRINTNAME FROM OGOBJS WHERE POGROUP=? ORDER BY N"),
             {groupId}, [&](FBStatement &row) {
                 const int kind = row.asInt(1);
                 // A member of kind 1 may be drawn as any of the device pictures, so it is
                 // searched among all of them; another kind matches only itself.
                 const QList<TMImage *> found
                     = m_plans.FindObjects(row.asInt(0), kind == DeviceMember ? DevicePictures : Of({kind}));
                 if (found.isEmpty() || members.contains(found.first()))
                     return;
                 TMImage *object = found.first();
                 object->Params[0] = row.asString(2) == QLatin1String("T");
                 const QString caption = row.asString(3).trimmed();
                 object->Params[2] = caption.isEmpty() ? object->toolTip() : caption;
                 members << object;
             });
    return members;
}

namespace {

void reportNoMember(const QString &groupName)
{
    ShowMessageDlg(QStringLiteral("Ни один объект из группы %1 недоступен.").arg(groupName), QMessageBox::Information,
                   QMessageBox::Ok);
}

} // namespace

bool TStateGrid::HasVisibleMember(int groupId, const QString &groupName) const
{
    if (!GroupMembers(groupId).isEmpty())
        return true;
    reportNoMember(groupName);
    return false;
}

bool TStateGrid::ShowGroup(int groupId, const QString &groupName, bool report)
{
    const QList<TMImage *> members = GroupMembers(groupId);
    // An empty group leaves the grid as it was, with the previous group still shown.
    if (members.isEmpty()) {
        if (report)
            reportNoMember(groupName);
        return false;
    }
    m_group = groupId;
    // Must be set before the loop below, since UpdateObject finds the panel by the object's place
    // in this list.
    RStateObjects = members;
    // Hides what a larger group left behind: with 5 panels and 3 members, panels 3 and 4
    // disappear.
    for (int i = 0; i < RStatePanels.size(); ++i)
        RStatePanels[i]->setVisible(i < members.size());
    for (int i = 0; i < members.size(); ++i) {
        panelOf(i)->show();
        UpdateObject(members[i]);
    }
    ArrangeStatePanels();
    return true;
}

void TStateGrid::UpdateObject(TMImage *object)
{
    const int index = int(RStateObjects.indexOf(object));
    if (index < 0)
        return;
    QLabel *panel = panelOf(index);
    panel->setToolTip(object->toolTip());
    panel->setText(object->Params[2].toString());
    const QVariantList state = object->State.toList();
    const QColor colour = state.isEmpty() ? QColor() : GetJournalRowColor(state.value(0).toInt(), state.value(1).toInt());
    // Starting from the grid's own palette clears the colour of an earlier state when the new one
    // has none.
    QPalette palette = this->palette();
    if (IsOwnRowColour(colour, palette))
        palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
}

// Panels stand in a row; a member marked "new line" starts the next row.
void TStateGrid::ArrangeStatePanels()
{
    QPoint at(0, 0);
    for (int i = 0; i < RStateObjects.size(); ++i) {
        QLabel *panel = RStatePanels[i];
        if (i > 0 && RStateObjects[i]->Params[0].toBool())
            at = QPoint(0, at.y() + PanelSize.height() + PanelGap);
        panel->move(at);
        at.rx() += PanelSize.width() + PanelGap;
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: two rows need 58
    // pixels.
    const int rows = RStateObjects.isEmpty() ? 0 : RStatePanels[RStateObjects.size() - 1]->geometry().bottom() + 1;
    setMinimumHeight(rows);
}

bool TStateGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && panelClicked) {
        const int index = int(RStatePanels.indexOf(static_cast<QLabel *>(watched)));
        // Panels beyond the current members have no object, so their events go to the base class.
        if (index >= 0 && index < RStateObjects.size()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            panelClicked(RStateObjects[index], mouse->button(), mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
