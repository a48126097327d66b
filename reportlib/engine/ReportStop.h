#pragma once
#include <atomic>

// A request to stop one report run. It may come from any thread (the host's
// stop, a cancel button answered while the layout works elsewhere); the
// layout looks at it between rows, and the script watchdog while a field's
// script runs, so that even a script that never returns is ended.
class ReportStop
{
public:
    void request() { m_requested.store(true, std::memory_order_relaxed); }
    bool requested() const { return m_requested.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_requested{false};
};

// The report was stopped: not a failure, nothing is shown.
struct ReportCancelled
{
};
