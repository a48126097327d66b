#include "LineFaults.h"

namespace emulator {

bool LineFaults::shape(Bytes &answer)
{
    if (silent)
        return false;
    if (badSeals > 0 && answer.size() >= 2) {
        --badSeals;
        answer[answer.size() - 2] ^= 0xFF;
    } else if (truncated > 0) {
        --truncated;
        answer.resize(answer.size() / 2);
    }
    return true;
}

bool LineFaults::drops(uint8_t command)
{
    if (command != dropCommand || dropCount <= 0)
        return false;
    --dropCount;
    return true;
}

std::chrono::nanoseconds LineFaults::byteTime() const
{
    if (throttleBaud <= 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(10'000'000'000LL / throttleBaud);
}

} // namespace emulator
