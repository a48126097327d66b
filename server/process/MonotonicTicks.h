#pragma once
#include <QtGlobal>

#include <chrono>

// Milliseconds on the monotonic clock: the tick count the watchers compare,
// unmoved by changes of the time of day.
inline qint64 MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
