#pragma once
#include "ReportLimits.h"
#include "ReportStop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

// Watches a script engine from a thread of its own while it evaluates, and
// interrupts it when the evaluation runs past its time budget, the process
// grows past its memory allowance or the run's stop is asked. A script holds
// the thread it runs on, so nothing on that thread could stop it.
class ScriptWatchdog
{
public:
    enum class Breach { None, Time, Memory, Stop };

    ScriptWatchdog(QJSEngine &engine, const ReportLimits &limits, const ReportStop *stop = nullptr);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Around one evaluation; finish() answers what, if anything, stopped it
    // and readies the engine for the next evaluation.
    void start();
    Breach finish();

    // The process's resident memory in bytes (0 when it cannot be read).
    static qint64 residentBytes();

private:
    void watch();

    QJSEngine &m_engine;
    const ReportLimits m_limits;
    const ReportStop *const m_stop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_quit = false;
    Breach m_breach = Breach::None;
    std::chrono::steady_clock::time_point m_deadline;
    quint64 m_evaluation = 0; // counts the evaluations started
    std::thread m_thread;
};
