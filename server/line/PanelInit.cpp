/*
 * Brings the line's panels into working order. Each active one is put into work mode, asked its
 * type and given the controller's time; an inactive one is tested and, once it answers, goes
 * through the same steps. Both walks change the panel records of the shared tree in place, so a
 * type settled early steers the steps after it. Stopped() is asked between the steps: when a walk
 * meets it, it ends with false, while a panel that merely fails to answer is passed over.
 */
#include "PanelInit.h"

#include "CommonPanels.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "CommonBridge.h"
#include "DM.h"
#include "EventRecorder.h"
#include "DynSQL.h"
#include "LineTime.h"
#include "SiteModel.h"
#include "TableNumbers.h"
#include "PanelSql.h"

#include <cstdlib>

namespace {

constexpr int PanelStateRow = -95;
constexpr qint64 DayMs = 24LL * 3600 * 1000;

QString panelName(const TParentPanel &panel)
{
    return NameOf(panel.Name);
}

// A row about the panel itself (its clock, its answering).
TJournalEvent panelEvent(const TParentPanel &panel, int commentType, const QDateTime &moment,
                         const QVariant &comment)
{
    TJournalEvent event;
    event.event = EVENT_PANEL;
    event.commentType = commentType;
    event.comment = comment;
    event.pObject = panel.ID;
    event.lObject = panelName(panel);
    event.moment = moment;
    return event;
}

QString momentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

// Controller types 0 and 2 to 6 only. For type 1 or 7 the walks make no exchange with a panel, and
// unless the line is stopped they still count as completed.
bool TPanelInit::servesPanels() const
{
    const int type = m_ctx.model.ControllerType();
    return type == 0 || (type >= 2 && type <= 6);
}

// The stored type is kept where it refines what the panel reports: 20 reported with 22 stored
// stays 22, while 20 reported with 24 stored gives 20.
int TPanelInit::ResolvedPanelType(int reported, int stored)
{
    if (reported == 0 && (stored == 0 || stored == 2))
        return stored;
    if (reported == 1 && (stored == 1 || stored == 3))
        return stored;
    if (reported == 20 && ((stored >= 20 && stored <= 23) || stored == 25))
        return stored;
    return reported;
}

// A curPanel of 0 takes every active panel. Skipped panels do not spoil the result; only Stopped
// makes it false.
bool TPanelInit::InitPanels(int curPanel)
{
    bool completed = true;
    m_ctx.model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (!panel.Active || (curPanel != 0 && panel.ID != curPanel))
            return false;
        if (initPanel(panel, index) == Step::Stopped) {
            completed = false;
            return true;
        }
        return false;
    });
    return completed;
}

TPanelInit::Step TPanelInit::initPanel(TParentPanel &panel, int index)
{
    if (m_ctx.Stopped())
        return Step::Stopped;
    if (!servesPanels())
        return Step::Skipped;
    m_ctx.host.Status(GetStr(7904).replace(QLatin1String("%s"), panelName(panel)));
    TDA da{};
    m_ctx.model.Tree.MakeDA(index, 0, da);
    TControllerPort &port = m_ctx.Port();
    // Stopped is asked again after the report, so that a lost line ends the whole walk, while one
    // silent panel on a working line costs only its own turn.
    const auto giveUp = [&] {
        m_ctx.recorder.PanelNoAnswer(index);
        return m_ctx.Stopped() ? Step::Stopped : Step::Skipped;
    };
    if (!port.SetMode(da, TPanelMode::Work))
        return giveUp();
    if (m_ctx.Stopped())
        return Step::Stopped;
    uint8_t reported = 0;
    if (!port.PanelType(da, reported))
        return giveUp();
    // Must come before the clocks: setChildClocks takes the number of guard panels from the type
    // settled here.
    checkPanelType(panel, reported);
    if (m_ctx.Stopped())
        return Step::Stopped;
    m_ctx.host.PostStateRow(PanelStateRow, panel.ID, panel.Active ? 1 : 0, -1);
    setClock(panel, index);
    if (m_ctx.Stopped())
        return Step::Stopped;
    setChildClocks(panel, index);
    m_ctx.host.Status(QString());
    return Step::Done;
}

void TPanelInit::checkPanelType(TParentPanel &panel, int reported)
{
    const int type = ResolvedPanelType(reported, panel.PanelType);
    if (type == panel.PanelType)
        return;
    panel.PanelType = type;
    RunOneOff(&m_ctx.dm.Database, PanelSql::SetPanelType(), {type, panel.ID});
    m_ctx.dm.PutRefreshNumber(TableNumber::Panels, true);
}

// The panel's clock takes the controller's time; a change of a day or more
// is journaled at both moments, a smaller one as the difference.
void TPanelInit::setClock(TParentPanel &panel, int index)
{
    TDA da{};
    m_ctx.model.Tree.MakeDA(index, 0, da);
    TDateTime read = 0;
    // The old time has to be read before it is overwritten, as the journal rows below are built
    // from it; without an answer the clock is left as it is.
    if (!m_ctx.Port().ReadClock(da, read))
        return;
    const QDateTime old = FromTDateTime(read);
    const QDateTime now = m_ctx.host.ControllerTime();
    panel.GoodDT = ToTDateTime(now);
    if (!m_ctx.Port().SetClock(da, panel.GoodDT))
        return;
    const qint64 diff = old.msecsTo(now);
    if (std::llabs(diff) >= DayMs) {
        journalClock(panel, COMMENT_CLOCK_OLD, old, momentText(old));
        journalClock(panel, COMMENT_CLOCK_SET, now, momentText(now));
    } else if (CmpDateTime(old, now, 9000) != 0) {
        // The sign tells how the panel's clock stood against the controller's: 90 seconds behind
        // gives a diff of 90000, journaled as "-" with a duration of 90 seconds.
        const QString sign = diff > 0 ? QStringLiteral("-") : QStringLiteral("+");
        journalClock(panel, COMMENT_CLOCK_SET, now,
                     sign + GetDurationI(int(std::llabs(diff) / 1000), QStringLiteral("99:99:99")));
    }
}

void TPanelInit::journalClock(const TParentPanel &panel, int commentType, const QDateTime &moment,
                              const QString &comment)
{
    m_ctx.recorder.RecordEvent(panelEvent(panel, commentType, moment, comment));
}

// Guard panels with keypads keep a clock of their own.
void TPanelInit::setChildClocks(TParentPanel &panel, int index)
{
    // The count the type allows and the length of the list can differ; the smaller one keeps the
    // index within the list.
    const int guards = std::min<int>(GetN_GUARD(CommonLibID(), panel.PanelType), panel.PanelGuards.size());
    for (int c = 0; c < guards; ++c) {
        const TChildPanel &child = panel.PanelGuards[c];
        bool keypads = false;
        for (int d = 0; d < child.Pyronixes.size(); ++d)
            keypads = keypads || child.Pyronixes[d].ID != 0;
        if (!keypads)
            continue;
        TDA da{};
        m_ctx.model.Tree.MakeDA(index, c, da);
        // The time is asked anew for each guard panel, so the exchanges before it do not make its
        // clock late.
        m_ctx.Port().SetClock(da, ToTDateTime(m_ctx.host.ControllerTime()));
    }
}

bool TPanelInit::RefreshPanels(int panelId)
{
    bool completed = true;
    m_ctx.model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (panel.Active || (panelId != 0 && panel.ID != panelId))
            return false;
        if (m_ctx.Stopped()) {
            completed = false;
            return true;
        }
        if (!servesPanels())
            return false;
        m_ctx.host.Status(GetStr(7903).replace(QLatin1String("%s"), panelName(panel)));
        TDA da{};
        m_ctx.model.Tree.MakeDA(index, 0, da);
        if (m_ctx.Port().Test(da)) {
            // Has to be set before InitPanels is called below, since that walk passes over
            // inactive panels.
            panel.Active = 1;
            panel.LastEvent[0] = 0; // events are read again from the controller's current one
            m_ctx.recorder.RecordEvent(
                panelEvent(panel, COMMENT_PANEL_BACK, m_ctx.host.ControllerTime(), QVariant()));
            m_ctx.host.PostStateRow(PanelStateRow, panel.ID, 1, -1);
            InitPanels(panel.ID);
            PanelInitDone(panel.ID);
        }
        m_ctx.host.Status(QString());
        return false;
    });
    return completed;
}

bool TPanelInit::PanelInitDone(int)
{
    return true;
}
