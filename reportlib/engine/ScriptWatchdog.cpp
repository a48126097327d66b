#include "ScriptWatchdog.h"

#include <QJSEngine>

#include <fstream>
#include <unistd.h>

namespace {

// How often the evaluation under way is looked at.
constexpr std::chrono::milliseconds pollInterval{20};

} // namespace

ScriptWatchdog::ScriptWatchdog(QJSEngine &engine, const ReportLimits &limits, const ReportStop *stop)
    : m_engine(engine), m_limits(limits), m_stop(stop), m_thread([this] { watch(); })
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

// Cheap, as it runs for every script evaluation: the watching thread looks
// on its own at the evaluation under way.
void ScriptWatchdog::start()
{
    const std::lock_guard lock(m_mutex);
    m_armed = true;
    m_breach = Breach::None;
    m_deadline = std::chrono::steady_clock::now() + m_limits.scriptBudget;
    ++m_evaluation;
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

// Every poll interval while the watchdog lives: an evaluation under a stop
// request, past its deadline, or grown past its allowance since it was
// first seen, is interrupted. Evaluations shorter than the interval are
// never measured.
void ScriptWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    quint64 measured = 0;
    qint64 baseline = 0;
    while (!m_quit) {
        m_wake.wait_for(lock, pollInterval);
        if (m_quit || !m_armed || m_breach != Breach::None)
            continue;
        if (m_stop && m_stop->requested()) {
            m_breach = Breach::Stop;
        } else if (std::chrono::steady_clock::now() >= m_deadline) {
            m_breach = Breach::Time;
        } else if (measured != m_evaluation) {
            measured = m_evaluation;
            baseline = residentBytes();
        } else if (baseline > 0 && residentBytes() - baseline > m_limits.scriptMemoryBytes) {
            m_breach = Breach::Memory;
        }
        if (m_breach != Breach::None)
            m_engine.setInterrupted(true);
    }
}
