/*
 * Keeps one replaceable clock pointer that Now and AppClock read and SetAppClock swaps, falling
 * back to the static system clock.
 */
#include "Clock.h"

#include <chrono>

namespace {

class TSystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 ticks() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

const TSystemClock systemClock;
// Not owned: a clock set here must outlive its use or be replaced by nullptr first.
const Clock *current = &systemClock;

} // namespace

const Clock &SystemClock() { return systemClock; }
const Clock &AppClock() { return *current; }
QDateTime Now() { return current->now(); }
void SetAppClock(const Clock *clock) { current = clock ? clock : &systemClock; }
