#pragma once
// One event fetch at a time, run off the line's own thread while that
// thread does other work (a journal commit), on one thread kept for the
// life of the owner: a thread made per fetch would cost about as much as
// the exchange over a fast line.
#include "ControllerPort.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class TBackgroundFetch
{
public:
    static constexpr int FrameBytes = 271;

    TBackgroundFetch();
    ~TBackgroundFetch();
    TBackgroundFetch(const TBackgroundFetch &) = delete;
    TBackgroundFetch &operator=(const TBackgroundFetch &) = delete;

    // Starts the fetch once first has said yes (none: at once); done runs in
    // the background right after the fetch.
    void Start(TControllerPort &port, const TDA &da, TEventFetch which, std::function<bool()> first,
               std::function<void()> done);
    // Waits for the fetch started last (none: returns at once).
    void Wait();
    // The same for at most ms: false while the fetch still runs.
    bool WaitFor(int ms);
    // What the last fetch brought: whether it was made at all, whether it
    // was answered, and its frame.
    bool Fetched() const { return m_fetched; }
    bool Answered() const { return m_answered; }
    const uint8_t *Frame() const { return m_frame; }

private:
    enum class Stage { Idle, Asked, Done };
    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Idle;
    bool m_ending = false;
    TControllerPort *m_port = nullptr;
    TDA m_da{};
    TEventFetch m_which = TEventFetch::Next;
    std::function<bool()> m_first;
    std::function<void()> m_done;
    bool m_fetched = false;
    bool m_answered = false;
    uint8_t m_frame[FrameBytes] = {};
    std::thread m_thread; // last: started once everything it uses exists
};
