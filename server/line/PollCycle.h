#pragma once
// The work of one scheduler tick on a single controller: the line opened
// when it is down, the panels initialised and re-tested when due, the
// queued commands carried out and the panels' events fetched and processed.
#include "BackgroundFetch.h"
#include "EventMarks.h"
#include "EventProcessor.h"
#include "LineContext.h"
#include "PanelInit.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>

struct TQueuedCommand;

class TPollCycle
{
public:
    static constexpr qint64 InitPeriodMs = 3600 * 1000;
    static constexpr int EventBufferSize = TBackgroundFetch::FrameBytes;

    explicit TPollCycle(TLineContext &context);
    ~TPollCycle();

    // One tick. elapsedMs: time since the previous tick on the monotonic
    // clock; fromTimer: a tick that finds the line held is noted and run
    // when the line is given back.
    void Tick(qint64 elapsedMs, bool fromTimer);
    // Takes the line (nested holds count) and gives it back; a tick noted
    // meanwhile runs at once when runNoted.
    void StopCOM();
    void StartCOM(bool runNoted);
    bool IsHeld() const { return m_hold > 0; }
    // Whether a tick is under way (its exchanges let the event loop run).
    bool IsRunning() const { return m_running > 0; }
    // Runs when the line is given back (the core's deferred work).
    void SetReleasedHook(std::function<void()> hook) { m_released = std::move(hook); }

    // The queued commands; false when the work stopped.
    bool ExecuteOutEvents();
    // Fetches and processes the events of the panel at panelIndex, at most
    // maxEvents (below 1: no limit). True when drained, the budget spent or
    // the panel gone; false when the poll had to stop.
    bool PollPanel(int panelIndex, int maxEvents);

    // The portable reader's handling, which PollPanel runs for index 0 on a
    // type-7 line: true while a reader answers; none: nothing is done.
    void SetPortableReader(std::function<bool()> handling) { m_portableReader = std::move(handling); }
    // The key activity check; none: not run.
    void SetKeyActivityCheck(std::function<bool(const QDateTime &)> check) { m_keyCheck = std::move(check); }
    // Where the journaled-event marks are kept; without, restarts rely on
    // the journal check, and no panel is asked for its next record before
    // the last one is committed.
    void OpenEventMarks(const QString &folder, int controllerId) { m_marks.Open(folder, controllerId); }
    // When a panel is asked for its next record while the last one's row
    // commits: when that pays (the last fetch took longer than the pending
    // mark's synced write, which asking ahead doubles: on slow lines),
    // always, or never.
    enum class TAskAhead { WhenItPays, Always, Never };
    void SetAskAhead(TAskAhead mode) { m_askAhead = mode; }
    // Runs in the background exchange once the next record has been asked
    // for while the last one commits (the kill tests end the process there).
    void SetNextAskedHook(std::function<void()> hook) { m_nextAsked = std::move(hook); }

    // The scheduler's countdowns (ms): panel initialisation due at 0 or
    // less, re-test of silent panels at 0 or less; key activity grows.
    qint64 doGetSN = 0;
    qint64 doRefreshPanels = 0;
    qint64 doRefreshActiveKey = 0;

    TPanelInit &PanelInit() { return m_init; }
    TEventProcessor &Processor() { return m_processor; }
    uint8_t *EventBuffer() { return m_buffer; }

private:
    // Where the panel stands against the record under way.
    enum class TPanelPlace {
        MayAskNext, // the poll goes on after it: its next record may be asked for early
        StaysOnIt,  // the poll ends with it
        PastIt,     // asked past it before: a record taken back from its mark
    };
    // The record being processed, and the first journal row it wrote.
    struct TRecording
    {
        int panelIndex = 0;
        uint8_t frame[EventBufferSize] = {};
        TPanelPlace place = TPanelPlace::StaysOnIt;
        bool rowSeen = false;
        int rowEvent = 0;
        QDateTime rowRequested;
    };
    // The panel's next record, asked for from the commit of the last one's
    // first row on, while the rest of that record is processed (the exchange
    // waits for nothing of it; every other use of the line waits for the
    // exchange). The request moves the panel past the last record, which the
    // pending mark, in both files before the request goes out, holds until
    // its row is in.
    struct TAskedNext
    {
        int panelIndex = 0;
        bool running = true; // the exchange not waited for yet
    };

    void runCycle();
    // Gives up the commands that waited past their time and the door and
    // output commands that cannot be carried out now (not while a command
    // walk runs: it holds places in the queue).
    void dropStale(const std::function<bool(const TQueuedCommand &)> &unreachable);
    bool pollPanels();
    bool pollEvents(int panelIndex, int budget);
    bool fetch(int panelIndex, TParentPanel &panel);
    bool journaledBefore(int panelIndex);
    bool markedRowCommitted(int panelIndex);
    bool takeAskedPast(int panelIndex, int &budget);
    TEventProcessor::Outcome processRecord(int panelIndex, int &budget, TPanelPlace place);
    void beforeJournalCommit(const TJournalEvent &row, const QDateTime &moment);
    void askNext(int panelIndex);
    void awaitAsked();
    void giveBackAsked();

    TLineContext &m_ctx;
    TPanelInit m_init;
    TEventProcessor m_processor;
    TEventMarks m_marks;
    std::optional<TRecording> m_recording;
    bool asksAhead(const TRecording &r) const;

    std::optional<TAskedNext> m_asked;
    TBackgroundFetch m_fetch;
    TAskAhead m_askAhead = TAskAhead::WhenItPays;
    qint64 m_fetchMs = 0; // the last event fetch (written in the background while one runs)
    qint64 m_markMs = 0;  // the last pending mark's synced write
    std::function<void()> m_nextAsked;
    uint8_t m_buffer[EventBufferSize] = {};
    int m_hold = 0;
    int m_running = 0;
    bool m_noted = false;
    std::function<void()> m_released;
    std::function<bool(const QDateTime &)> m_keyCheck;
    std::function<bool()> m_portableReader;
};
