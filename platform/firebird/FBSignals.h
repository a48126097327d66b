#pragma once
#include <csignal>

// The client library takes SIGINT and SIGTERM over at the first attachment
// of the process and ends every attachment when they come, from a thread of
// its own; a program that ends on them in order itself (closing its work,
// journaling its end) would race that thread at its exit, where the thread
// finds the library's memory already released. Held across each call that
// may make the library take them over, this puts back the handlers that the
// program had installed, and a stop that comes during the call, while the
// library's handler is in place, ends no attachment: the library's shutdown
// is refused. A signal left at its default stays the library's.
class FBKeepProgramSignals
{
public:
    FBKeepProgramSignals();
    ~FBKeepProgramSignals();
    FBKeepProgramSignals(const FBKeepProgramSignals &) = delete;
    FBKeepProgramSignals &operator=(const FBKeepProgramSignals &) = delete;

private:
    struct Saved
    {
        int signal;
        struct sigaction action;
    };
    Saved m_saved[2];
};
