/*
 * Records the SIGINT and SIGTERM actions when the guard is built and reinstalls the program's own
 * ones when it goes. The refusal call-back is registered once per process and outlasts the guard.
 */
#include "FBSignals.h"

#include <ibase.h>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

bool isProgramsHandler(const struct sigaction &action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

int refuseSignalShutdown(const int reason, const int, void *)
{
    // Non-zero refuses the shutdown; one asked for with another reason goes ahead.
    return reason == fb_shutrsn_signal ? 1 : 0;
}

void refuseSignalShutdownOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
    });
}

} // namespace

FBKeepProgramSignals::FBKeepProgramSignals() : m_saved{{SIGINT, {}}, {SIGTERM, {}}}
{
    // A null new action makes sigaction only report the present one.
    for (Saved &saved : m_saved)
        sigaction(saved.signal, nullptr, &saved.action);
    if (std::any_of(std::begin(m_saved), std::end(m_saved), [](const Saved &s) { return isProgramsHandler(s.action); }))
        refuseSignalShutdownOnce();
}

FBKeepProgramSignals::~FBKeepProgramSignals()
{
    for (const Saved &saved : m_saved)
        if (isProgramsHandler(saved.action))
            sigaction(saved.signal, &saved.action, nullptr);
}
