#include "FBSignals.h"

FBKeepProgramSignals::FBKeepProgramSignals() : m_saved{{SIGINT, {}}, {SIGTERM, {}}}
{
    for (Saved &saved : m_saved)
        sigaction(saved.signal, nullptr, &saved.action);
}

FBKeepProgramSignals::~FBKeepProgramSignals()
{
    for (const Saved &saved : m_saved) {
        const bool programs = (saved.action.sa_flags & SA_SIGINFO) != 0
                              || (saved.action.sa_handler != SIG_DFL && saved.action.sa_handler != SIG_IGN);
        if (programs)
            sigaction(saved.signal, &saved.action, nullptr);
    }
}
