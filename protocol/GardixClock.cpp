/*
 * Supplies the library's current clock through one replaceable pointer, which starts at the system
 * clock. ManualClock shares the tick and sleep helpers with it, so only wall time can be set by
 * hand.
 */
#include "GardixClock.h"

#include "Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace gardix {
namespace {

int64_t systemTicks()
{
    return ::SystemClock().ticks();
}

void sleepFor(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class SystemClock : public Clock
{
public:
    TDateTime now() override
    {
        using namespace std::chrono;
        auto sinceEpoch = system_clock::now().time_since_epoch();
        time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
        tm local{};
        localtime_r(&seconds, &local);
        // Unix day 0 is day 25569 of the date-time scale.
        double ms = static_cast<double>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
        // The zone offset is added before dividing into days: 43200 s after the Unix epoch is
        // 25569.5 at UTC and 25569.75 six hours east.
        return 25569.0 + (static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) + ms / 1000.0) / 86400.0;
    }
    int64_t tickMs() override { return systemTicks(); }
    void sleepMs(int ms) override { sleepFor(ms); }
};

SystemClock systemClock;
Clock *current = &systemClock;

} // namespace

Clock &clock() { return *current; }
// The pointer is kept, so a clock set here must outlive its use.
void setClock(Clock *c) { current = c ? c : &systemClock; }

int64_t ManualClock::tickMs() { return systemTicks(); }
void ManualClock::sleepMs(int ms) { sleepFor(ms); }

} // namespace gardix
