#pragma once
// The one clock that everything in the library that waits or stamps time
// asks: the program's own clock while a Server line lives, a test's, or the
// system's.
#include <cstdint>

namespace gardix {

using TDateTime = double;

class Clock
{
public:
    virtual ~Clock() = default;
    // Local wall-clock time as days since 1899-12-30.
    virtual TDateTime now() = 0;
    // A monotonic millisecond count for time-outs.
    virtual int64_t tickMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

// The clock in use; the system clock unless a test set another.
Clock &clock();
// nullptr brings the system clock back. The caller keeps ownership.
void setClock(Clock *clock);

// A clock whose wall time the test sets and advances; ticks and sleeps follow
// real time so that waits on real lines still end.
class ManualClock : public Clock
{
public:
    explicit ManualClock(TDateTime now) : now_(now) {}
    TDateTime now() override { return now_; }
    int64_t tickMs() override;
    void sleepMs(int ms) override;
    void set(TDateTime now) { now_ = now; }

private:
    TDateTime now_;
};

} // namespace gardix
