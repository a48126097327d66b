#include "PollCycle.h"

#include "CommandQueue.h"
#include "DM.h"
#include "CommonTime.h"
#include "EventRecorder.h"
#include "FBStatement.h"
#include "DeviceConstants.h"
#include "LineReports.h"
#include "ReferenceLists.h"
#include "SiteModel.h"
#include "JournalSql.h"

#include <climits>
#include <cstring>

namespace {

constexpr int QueueCheckEvery = 100;
constexpr int MaxTries = 3;
constexpr uint8_t PanelFrameKind = gardix::device::LongFrame;
// How often the program's events run while the line's thread waits for the
// next record asked for in the background.
constexpr int AskedWaitSliceMs = 10;

// Holds a busy count for the life of a scope.
struct TBusy
{
    explicit TBusy(int &count) : m_count(count) { ++m_count; }
    ~TBusy() { --m_count; }
    int &m_count;
};

} // namespace

TPollCycle::TPollCycle(TLineContext &context) : m_ctx(context), m_init(context), m_processor(context, m_init)
{
    m_ctx.dm.BeforeJournalCommit = [this](const TJournalEvent &row, const QDateTime &moment) {
        beforeJournalCommit(row, moment);
    };
    m_ctx.line.SetBackgroundWait([this] { awaitAsked(); });
}

TPollCycle::~TPollCycle()
{
    awaitAsked();
    m_ctx.dm.BeforeJournalCommit = nullptr;
    m_ctx.line.SetBackgroundWait(nullptr);
}

void TPollCycle::StopCOM()
{
    if (m_hold == 0)
        m_noted = false;
    ++m_hold;
}

void TPollCycle::StartCOM(bool runNoted)
{
    if (m_hold > 0)
        --m_hold;
    if (m_hold != 0)
        return;
    const bool noted = m_noted;
    m_noted = false;
    if (m_released)
        m_released();
    if (noted && runNoted)
        Tick(0, false);
}

void TPollCycle::Tick(qint64 elapsedMs, bool fromTimer)
{
    if (m_ctx.host.IsPaused())
        return;
    doGetSN -= elapsedMs;
    doRefreshPanels -= elapsedMs;
    doRefreshActiveKey += elapsedMs;
    if (m_hold != 0 && fromTimer) {
        m_noted = true;
        return;
    }
    m_ctx.host.SendToParent(0, ReportStartMoment);
    TBusy running(m_running);
    StopCOM();
    try {
        runCycle();
    } catch (...) {
        StartCOM(false);
        throw;
    }
    StartCOM(false);
}

void TPollCycle::runCycle()
{
    if (m_ctx.host.IsPaused())
        return;
    const int type = m_ctx.model.ControllerType();
    if (m_ctx.line.NoLink(false) && !m_ctx.line.ConnectCOM()) {
        // No reader stands on a base that does not answer: the reader's
        // commands are carried out now and find it absent.
        if (type == PortableReaderLine)
            ExecuteOutEvents();
        else
            dropStale([](const TQueuedCommand &) { return true; });
        return;
    }
    if (doGetSN <= 0) {
        if (!m_init.InitPanels(0))
            return;
        doGetSN = InitPeriodMs;
    }
    if (doRefreshPanels <= 0) {
        if (!m_init.RefreshPanels(0))
            return;
        doRefreshPanels = m_ctx.model.ControllerPar(3);
    }
    if (!ExecuteOutEvents())
        return;
    if (m_keyCheck && doRefreshActiveKey > m_ctx.model.ControllerPar(5)) {
        if (!m_keyCheck(m_ctx.host.ControllerTime()))
            return;
        doRefreshActiveKey = 0;
    }
    if (type == 1 || type == PortableReaderLine)
        PollPanel(0, -1);
    else
        pollPanels();
}

// The active panels in index order, the queue run after each.
bool TPollCycle::pollPanels()
{
    bool completed = true;
    m_ctx.model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (!panel.Active)
            return false;
        if (m_ctx.Stopped()) {
            completed = false;
            return true;
        }
        const bool polled = PollPanel(index, panel.Params[4]) && ExecuteOutEvents();
        completed = polled;
        return !polled;
    });
    return completed;
}

bool TPollCycle::ExecuteOutEvents()
{
    if (m_ctx.host.IsPaused())
        return false;
    std::vector<TQueuedCommand> &commands = m_ctx.queue.Commands();
    if (commands.empty() || m_ctx.dm.RefreshBusy != 0)
        return true;
    // Nothing is carried out late: what waited past its time, and door and
    // output commands to a panel that does not answer, are answered failed.
    dropStale([this](const TQueuedCommand &c) {
        const TParentPanel *panel = m_ctx.model.Tree.PanelAt(c.Panel);
        return panel && !panel->Active;
    });
    TBusy busy(m_ctx.dm.RefreshBusy);
    int pos = 0;
    while (pos < int(commands.size()) && !m_ctx.host.IsPaused()) {
        TQueuedCommand command = commands[size_t(pos)];
        const int at = pos;
        int result = -1; // no executor: the command waits (the age limit gives it up)
        bool endWalk = false;
        if (IsPanelCommand(command.Event)) {
            if (m_ctx.executor)
                result = m_ctx.executor->ExecutePanelCommand(command.Event, command.PObject, command.Info,
                                                             command.Misc, pos);
            endWalk = true;
        } else {
            if (m_ctx.executor)
                result = m_ctx.executor->ExecuteDeviceCommand(command);
            endWalk = command.Event == 32 || command.Event == 33;
        }
        // The command may have moved the queue: book the record only where it still is.
        const bool inPlace = at < int(commands.size()) && commands[size_t(at)].Event == command.Event
                             && commands[size_t(at)].PObject == command.PObject
                             && commands[size_t(at)].QueuedAt == command.QueuedAt;
        if (inPlace) {
            if (result >= 1 && ++commands[size_t(at)].Tries >= MaxTries) {
                result = 0;
                // A command that never got to its panel still owes its client an answer.
                m_ctx.host.CommandGivenUp(command);
            }
            if (result == 0)
                commands.erase(commands.begin() + at);
            else
                pos = at + 1;
        }
        if (endWalk)
            break;
    }
    return !m_ctx.host.IsPaused();
}

void TPollCycle::dropStale(const std::function<bool(const TQueuedCommand &)> &unreachable)
{
    if (m_ctx.dm.RefreshBusy != 0)
        return;
    const auto tell = [this](const TQueuedCommand &command) { m_ctx.host.CommandGivenUp(command); };
    m_ctx.queue.DropExpired(m_ctx.host.Ticks(), tell);
    m_ctx.queue.DropPrompt(unreachable, tell);
}

bool TPollCycle::PollPanel(int panelIndex, int maxEvents)
{
    const int type = m_ctx.model.ControllerType();
    if (panelIndex == 0 && type == PortableReaderLine)
        return m_portableReader ? m_portableReader() : true;
    if (panelIndex == 0 && type == 1)
        return true;
    TControllerTree &tree = m_ctx.model.Tree;
    if (panelIndex < 0 || panelIndex >= int(tree.PanelList.size()))
        return false;
    try {
        const bool polled = pollEvents(panelIndex, maxEvents < 1 ? INT_MAX : maxEvents);
        giveBackAsked();
        return polled;
    } catch (...) {
        giveBackAsked();
        throw;
    }
}

bool TPollCycle::pollEvents(int panelIndex, int budget)
{
    TControllerTree &tree = m_ctx.model.Tree;
    while (budget > 0) {
        if (budget % QueueCheckEvery == 0 && !ExecuteOutEvents())
            return false;
        TParentPanel *panel = tree.PanelAt(panelIndex);
        if (!panel)
            return true;
        if (!panel->Active || m_ctx.Stopped())
            return false;
        if (!fetch(panelIndex, *panel)) {
            m_ctx.recorder.PanelNoAnswer(panelIndex);
            return false;
        }
        if (m_ctx.Stopped()) {
            // The record fetched stays the panel's current one, unconfirmed:
            // it is read again, not asked past, when the work goes on.
            if (m_buffer[0] == PanelFrameKind)
                panel->LastEvent[0] = 0;
            return false;
        }
        if (panel->LastEvent[0] == 0 && m_buffer[0] == PanelFrameKind) {
            if (journaledBefore(panelIndex)) {
                // Journaled before a restart: only the panel's place in its queue is taken.
                std::memcpy(panel->LastEvent, m_buffer, sizeof panel->LastEvent);
                continue;
            }
            // Fetched but never journaled as far as the marks know: the last
            // journaled record is the one to differ from, and a row of this
            // record after that one's would be a mark lost with the disk's
            // last write.
            if (!takeAskedPast(panelIndex, budget) && m_marks.Prime(panelIndex, m_buffer, panel->LastEvent))
                m_processor.CheckJournalAfter(panelIndex, m_marks.RowMoment(panelIndex));
        }
        const TPanelPlace place = budget > 1 ? TPanelPlace::MayAskNext : TPanelPlace::StaysOnIt;
        if (processRecord(panelIndex, budget, place) == TEventProcessor::Outcome::Drained)
            return true;
    }
    return true;
}

// The panel's current record as the marks know it: taken, or pending with
// its first journal row committed.
bool TPollCycle::journaledBefore(int panelIndex)
{
    switch (m_marks.StateOf(panelIndex, m_buffer)) {
    case TEventMarks::State::Taken:
        return true;
    case TEventMarks::State::Pending:
        if (!markedRowCommitted(panelIndex))
            return false;
        m_marks.Taken(panelIndex, m_buffer);
        return true;
    case TEventMarks::State::None:
        break;
    }
    return false;
}

// Whether the journal holds the first row of the panel's marked record.
bool TPollCycle::markedRowCommitted(int panelIndex)
{
    const TEventMarks::Moment moment = m_marks.RowMoment(panelIndex);
    bool found = false;
    ReadRows(m_ctx.dm.Database, JournalSql::EventAtMoment(), {moment.d, moment.t, moment.event, moment.object},
             [&found](FBStatement &) { found = true; });
    return found;
}

// The panel was asked past its pending record (for the next one, while the
// record's row committed) and the row never reached the journal: the process
// ended or the commit failed. The record is processed now from its mark,
// before the one just fetched, which stays in the event buffer. True when
// the marked record was taken so (the fetched one follows it, as it would
// have without the end between them).
bool TPollCycle::takeAskedPast(int panelIndex, int &budget)
{
    uint8_t fetched[EventBufferSize];
    std::memcpy(fetched, m_buffer, sizeof fetched);
    if (!m_marks.AskedPastRecord(panelIndex, fetched, m_buffer))
        return false;
    const auto restore = [&] { std::memcpy(m_buffer, fetched, sizeof m_buffer); };
    if (markedRowCommitted(panelIndex)) {
        restore();
        return false;
    }
    TParentPanel *panel = m_ctx.model.Tree.PanelAt(panelIndex);
    if (m_marks.Prime(panelIndex, m_buffer, panel->LastEvent))
        m_processor.CheckJournalAfter(panelIndex, m_marks.RowMoment(panelIndex));
    m_processor.TakeAgain(panelIndex);
    try {
        // Its mark stays one the panel was asked past, in both files, until
        // its row is in: should this try fail as well, the record is taken
        // back again. The fetched record is the panel's next one.
        processRecord(panelIndex, budget, TPanelPlace::PastIt);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

// A record whose processing fails (the database busy or gone) is read
// again: the panel's current record, and the marks tell whether its journal
// row was committed before the failure; or, when the panel was asked past
// it, the record comes back from its mark (takeAskedPast).
TEventProcessor::Outcome TPollCycle::processRecord(int panelIndex, int &budget, TPanelPlace place)
{
    const bool frame = m_buffer[0] == PanelFrameKind;
    if (frame) {
        m_recording.emplace();
        m_recording->panelIndex = panelIndex;
        m_recording->place = place;
        std::memcpy(m_recording->frame, m_buffer, sizeof m_buffer);
    }
    auto outcome = TEventProcessor::Outcome::Next;
    try {
        outcome = m_processor.Process(panelIndex, m_buffer, m_ctx.host.ControllerTime(), budget);
    } catch (...) {
        m_recording.reset();
        if (TParentPanel *panel = m_ctx.model.Tree.PanelAt(panelIndex); panel && frame) {
            panel->LastEvent[0] = 0;
            // The panel hands the record in again: it came before, but it is
            // no late answer. Taken for one, it would pass as the panel's
            // last record, and with no mark yet to tell otherwise (the
            // panel's first record since the start) it would be skipped.
            m_processor.TakeAgain(panelIndex);
        }
        throw;
    }
    m_recording.reset();
    awaitAsked(); // the marks are the line thread's again
    if (frame && outcome != TEventProcessor::Outcome::Drained)
        m_marks.Taken(panelIndex, m_buffer);
    return outcome;
}

// The first journal row of the record under way is its mark's moment; a
// retry of that row moves the moment with it.
void TPollCycle::beforeJournalCommit(const TJournalEvent &row, const QDateTime &moment)
{
    if (!m_recording)
        return;
    TRecording &r = *m_recording;
    if (r.rowSeen && (row.event != r.rowEvent || row.moment != r.rowRequested))
        return;
    r.rowSeen = true;
    r.rowEvent = row.event;
    r.rowRequested = row.moment;
    // A retry of the row (at a moved moment) finds the next record asked for
    // already, and a record taken back from its mark has the panel past it:
    // both keep their mark in both files, and ask for nothing.
    awaitAsked(); // the marks are the line thread's again
    const bool asked = m_asked && m_asked->panelIndex == r.panelIndex;
    const bool past = asked || r.place == TPanelPlace::PastIt;
    const bool askingAhead = past || asksAhead(r);
    const qint64 started = m_ctx.host.Ticks();
    const bool marked = m_marks.Pending(r.panelIndex, r.frame,
                                        {GetDayNumber(moment.date()), GetMilliseconds(moment.time()), row.event,
                                         row.pObject.toInt()},
                                        askingAhead);
    m_markMs = m_ctx.host.Ticks() - started;
    if (marked && past)
        m_marks.CopyToOtherFile();
    else if (marked && askingAhead)
        askNext(r.panelIndex);
}

bool TPollCycle::asksAhead(const TRecording &r) const
{
    if (r.place != TPanelPlace::MayAskNext || m_ctx.Stopped())
        return false;
    switch (m_askAhead) {
    case TAskAhead::Always: return true;
    case TAskAhead::Never: return false;
    case TAskAhead::WhenItPays: break;
    }
    return m_fetchMs > m_markMs;
}

void TPollCycle::askNext(int panelIndex)
{
    TDA da{};
    m_ctx.model.Tree.MakeDA(panelIndex, 0, da);
    TControllerPort &port = m_ctx.Port(); // before the exchange is under way: it waits for none
    m_asked.emplace().panelIndex = panelIndex;
    // The copy's synced write runs beside the commit as well; the request
    // goes out only once the record is in both files.
    const auto copied = [this] { return m_marks.CopyToOtherFile(); };
    m_fetch.Start(port, da, TEventFetch::Next, copied, [this, started = m_ctx.host.Ticks()] {
        m_fetchMs = m_ctx.host.Ticks() - started;
        if (m_nextAsked)
            m_nextAsked();
    });
}

// Before the line is used again: the exchange asking for the next record is
// over, and its reports are made here.
void TPollCycle::awaitAsked()
{
    if (!m_asked || !m_asked->running)
        return;
    // What an exchange of the line's own thread lets through while it waits
    // (the monitor socket's record of the last event, the command rows and
    // the answers to commands whose time is over) goes on meanwhile: a panel
    // that stopped answering holds the fetch for all its tries.
    do
        m_ctx.host.ProcessEvents();
    while (!m_fetch.WaitFor(AskedWaitSliceMs));
    if (!m_asked)
        return; // waited for and taken by a wait the events ran
    m_asked->running = false;
    m_ctx.line.TakeDeferredReports();
}

// A next record asked for and not processed: the panel may have moved on to
// it, so its current record is read again (and the marks tell where it stands).
void TPollCycle::giveBackAsked()
{
    if (!m_asked)
        return;
    awaitAsked();
    const bool stayed = !m_fetch.Fetched() || (m_fetch.Answered() && m_fetch.Frame()[0] != PanelFrameKind);
    if (TParentPanel *panel = m_ctx.model.Tree.PanelAt(m_asked->panelIndex); panel && !stayed)
        panel->LastEvent[0] = 0;
    m_asked.reset();
}

// The record asked for beside the last commit, else the current record while
// the panel's first one is not taken yet, else the next.
bool TPollCycle::fetch(int panelIndex, TParentPanel &panel)
{
    awaitAsked();
    if (m_asked && m_asked->panelIndex == panelIndex && panel.LastEvent[0] != 0 && m_fetch.Fetched()) {
        std::memcpy(m_buffer, m_fetch.Frame(), sizeof m_buffer);
        m_asked.reset();
        return m_fetch.Answered();
    }
    giveBackAsked();
    TDA da{};
    m_ctx.model.Tree.MakeDA(panelIndex, 0, da);
    std::memset(m_buffer, 0, sizeof m_buffer);
    const qint64 started = m_ctx.host.Ticks();
    const bool answered =
        m_ctx.Port().FetchEvent(da, panel.LastEvent[0] == 0 ? TEventFetch::Current : TEventFetch::Next, m_buffer);
    m_fetchMs = m_ctx.host.Ticks() - started;
    return answered;
}
