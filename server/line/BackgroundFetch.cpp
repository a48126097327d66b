/*
 * Hands one fetch at a time to a kept worker thread through a stage that goes from Idle to Asked
 * to Done, and back to Idle once waited for. The mutex guards the stage and the request. The
 * results are written outside it, so read them only after Wait, or WaitFor returning true.
 */
#include "BackgroundFetch.h"

#include <chrono>
#include <cstring>

TBackgroundFetch::TBackgroundFetch() : m_thread([this] { run(); }) {}

TBackgroundFetch::~TBackgroundFetch()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TBackgroundFetch::Start(TControllerPort &port, const TDA &da, TEventFetch which, std::function<bool()> first,
                             std::function<void()> done)
{
    Wait();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_port = &port;
        m_da = da;
        m_which = which;
        m_first = std::move(first);
        m_done = std::move(done);
        m_stage = Stage::Asked;
    }
    m_changed.notify_all();
}

void TBackgroundFetch::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_stage != Stage::Asked; });
    m_stage = Stage::Idle;
}

bool TBackgroundFetch::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stage != Stage::Asked; }))
        return false;
    m_stage = Stage::Idle;
    return true;
}

void TBackgroundFetch::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || m_stage == Stage::Asked; });
        // Ending wins over a request not yet picked up, which is dropped; a running fetch finishes
        // before the join returns.
        if (m_ending)
            return;
        // Unlocked so that WaitFor can time out during the exchange; Start cannot overwrite the
        // request meanwhile, as it first waits out Asked.
        lock.unlock();
        std::memset(m_frame, 0, sizeof m_frame);
        m_fetched = !m_first || m_first();
        m_answered = m_fetched && m_port->FetchEvent(m_da, m_which, m_frame);
        // The stage is still Asked here, so done must not call Wait or Start: they would block
        // this thread forever.
        if (m_fetched && m_done)
            m_done();
        lock.lock();
        m_stage = Stage::Done;
        m_changed.notify_all();
    }
}
