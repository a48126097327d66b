#include "ScriptWatchdog.h"

#include <QJSEngine>

#include <fstream>
#include <unistd.h>

namespace {

// How often memory is looked at while a script runs.
constexpr std::chrono::milliseconds pollInterval{20};

} // namespace

ScriptWatchdog::ScriptWatchdog(QJSEngine &engine, const ReportLimits &limits)
    : m_engine(engine), m_limits(limits), m_thread([this] { watch(); })
{
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ScriptWatchdog::start()
{
    const qint64 baseline = residentBytes();
    {
        const std::lock_guard lock(m_mutex);
        m_armed = true;
        m_breach = Breach::None;
        m_deadline = std::chrono::steady_clock::now() + m_limits.scriptBudget;
        m_baseline = baseline;
    }
    m_wake.notify_one();
}

ScriptWatchdog::Breach ScriptWatchdog::finish()
{
    const std::lock_guard lock(m_mutex);
    m_armed = false;
    // An interrupt that came as the evaluation ended must not hit the next.
    m_engine.setInterrupted(false);
    return m_breach;
}

qint64 ScriptWatchdog::residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

bool ScriptWatchdog::overdrawn() const
{
    const qint64 resident = residentBytes();
    return m_baseline > 0 && resident - m_baseline > m_limits.scriptMemoryBytes;
}

void ScriptWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_armed || m_breach != Breach::None) {
            m_wake.wait(lock);
            continue;
        }
        m_wake.wait_for(lock, std::min<std::chrono::steady_clock::duration>(pollInterval, m_deadline - std::chrono::steady_clock::now()));
        if (!m_armed || m_quit)
            continue;
        if (std::chrono::steady_clock::now() >= m_deadline)
            m_breach = Breach::Time;
        else if (overdrawn())
            m_breach = Breach::Memory;
        if (m_breach != Breach::None)
            m_engine.setInterrupted(true);
    }
}
