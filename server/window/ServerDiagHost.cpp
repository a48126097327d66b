/*
 * Answers the diagnostics window's requests from three sources: the optional functions of m_line,
 * the optional window functions of m_window, and the core's model and database. Each function is
 * tested before it is called, so a request without one gets a neutral answer such as 0, -1, false
 * or an empty string. SetLineAccess may replace the line's functions at any time; m_holds is
 * counted here regardless, so LineHolds has an answer without them.
 */
#include "ServerDiagHost.h"

#include "DM.h"
#include "FBStatement.h"
#include "ModelLookups.h"
#include "PanelSql.h"
#include "ServerCore.h"

#include <algorithm>

namespace {

constexpr int ControllerNameLength = 50; // CONTROLS.NAME
constexpr int PanelReadEvent = 19;
constexpr int PanelReadComment = 15;
constexpr int GuardPanelType = 11;

} // namespace

TServerDiagHost::TServerDiagHost(TDM &dm, TServerCore &core, WindowState window)
    : m_dm(dm), m_core(core), m_window(std::move(window))
{
}

void TServerDiagHost::StopCOM()
{
    // Counted even when the line does its own counting, so each StopCOM needs one StartCOM.
    ++m_holds;
    if (m_line.stopCOM)
        m_line.stopCOM();
}

void TServerDiagHost::StartCOM(bool refresh)
{
    // A StartCOM without a matching stop leaves the count at zero, yet is still passed on to the
    // line.
    if (m_holds > 0)
        --m_holds;
    if (m_line.startCOM)
        m_line.startCOM(refresh);
}

int TServerDiagHost::LineHolds() const { return m_line.lineHolds ? m_line.lineHolds() : m_holds; }

void TServerDiagHost::RefreshPanelsSoon()
{
    if (m_line.refreshPanels)
        m_line.refreshPanels();
    if (m_window.clearStatus1)
        m_window.clearStatus1(QString());
}

bool TServerDiagHost::InitPanels(int panelId) { return m_line.initPanels && m_line.initPanels(panelId); }

void TServerDiagHost::SetSerialSpeed(int speed)
{
    if (m_line.setSerialSpeed)
        m_line.setSerialSpeed(speed);
}

int TServerDiagHost::SerialSpeed(int child) const
{
    // A negative child means this server's own line. A child number beyond ChildCount answers 0
    // without calling the line; NetSpeed follows the same rule.
    if (child >= 0)
        return m_line.childSerialSpeed && child < ChildCount() ? m_line.childSerialSpeed(child) : 0;
    return m_line.serialSpeed ? m_line.serialSpeed() : 0;
}

int TServerDiagHost::NetSpeed(int child) const
{
    if (child >= 0)
        return m_line.childNetSpeed && child < ChildCount() ? m_line.childNetSpeed(child) : 0;
    return m_line.netSpeed ? m_line.netSpeed() : 0;
}

QString TServerDiagHost::ControllerName(int child) const
{
    if (child >= 0) {
        // A child's name needs two sources: the line tells its controller's ID, and the window's
        // box turns that ID into text.
        if (!m_line.childController || child >= ChildCount() || !m_window.itemText)
            return QString();
        return m_window.itemText(m_line.childController(child));
    }
    const QString text = m_window.controllerText ? m_window.controllerText().left(ControllerNameLength).trimmed()
                                                 : QString();
    return text.isEmpty() ? QString() : text;
}

int TServerDiagHost::ChildCount() const { return m_line.childCount ? m_line.childCount() : 0; }

int TServerDiagHost::MonitorConnections() const
{
    // -1 stands for no listening socket server, which differs from 0, a server with nobody
    // connected.
    return m_line.monitorConnections ? m_line.monitorConnections() : -1;
}

TControllerTree *TServerDiagHost::Tree() { return &m_core.Model().Tree; }

TPanelKeys *TServerDiagHost::PanelKeys() { return &m_core.Model().PanelKeys; }

QString TServerDiagHost::AccessLevelName(int id) const
{
    return GetListItemName(&m_core.Model().Lists.ALevels, id);
}

QString TServerDiagHost::UserName(int id) const
{
    return GetListItemName(&m_core.Model().Lists.Users, id);
}

namespace {

// The index of the line's panel with that ID in the tree; -1 when the tree
// holds none.
int lineIndexOf(const TControllerTree &tree, int id)
{
    // Empty places in the list are skipped but still counted, so the result is a position in
    // PanelList itself.
    for (size_t i = 0; i < tree.PanelList.size(); ++i)
        if (const TParentPanel *panel = tree.PanelList[i].get(); panel && panel->ID == id)
            return int(i);
    return -1;
}

} // namespace

// The PANELS rows of the controller the tree holds no line panel for: a
// panel switched off, one behind a panel of the line (a guard or output
// panel), or one the line cannot reach.
QStringList TServerDiagHost::OtherPanels()
{
    QStringList panels;
    const int controller = m_core.curController();
    if (controller <= 0)
        return panels;
    const TControllerTree &tree = *Tree();
    ReadRows(m_dm.Database, PanelSql::AllControllerPanels(), {controller}, [&](FBStatement &row) {
        const int id = row.asInt(0), address = row.asInt(2), parentId = row.asInt(4);
        const bool switchedOff = row.asInt(3) != 0;
        // A panel with a parent is kept even if the tree should hold its ID, because only
        // parentless panels count as panels of the line.
        if (parentId <= 0 && lineIndexOf(tree, id) >= 0)
            return; // a panel of the line: the tree lists it
        // The position of the parent in the tree; 0 is used both for panels without a parent and
        // when the parent is not in the tree.
        const int parent = parentId > 0 ? std::max(lineIndexOf(tree, parentId), 0) : 0;
        // Being switched off outranks having a parent, so an inactive panel behind another one is
        // shown as inactive.
        const QString state = switchedOff       ? QStringLiteral("неактивна")
                              : parentId > 0    ? QStringLiteral("опрашивается через панель")
                                                : QStringLiteral("не опрашивается");
        // Address 10 behind the panel at index 2 starts with "2;", then the name and "(0Ah)".
        // Upper case is applied to the digits alone, leaving the "h" small.
        panels << QStringLiteral("%1;%2 (%3h): %4")
                      .arg(parent)
                      .arg(row.asString(1).trimmed())
                      .arg(QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper())
                      .arg(state);
    });
    return panels;
}

void TServerDiagHost::JournalPanelRead(int panelAddr)
{
    TJournalEvent row;
    row.event = PanelReadEvent;
    row.commentType = PanelReadComment;
    row.pObject = panelAddr;
    m_dm.AddEvent(row);
}

// A clock set on a panel of the tree is journaled with the new time.
int TServerDiagHost::SetDeviceClock(TDA &da)
{
    if (!m_line.setDeviceClock)
        return 0;
    QDateTime timeSet;
    const int result = m_line.setDeviceClock(da, timeSet);
    // Any result other than 0 counts as success. The panel is looked up by address, and one that
    // is missing from the tree or has no positive ID is not journaled, though the result is
    // returned all the same.
    const TParentPanel *panel = result != 0 ? Tree()->PanelAt(da.DA) : nullptr;
    if (panel && panel->ID > 0) {
        TJournalEvent row;
        row.event = panel->PanelType == GuardPanelType ? EVENT_KORVANEL : EVENT_PANEL;
        row.commentType = COMMENT_CLOCK_SET;
        row.comment = timeSet.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        row.pObject = panel->ID;
        m_dm.AddEvent(row);
    }
    return result;
}
