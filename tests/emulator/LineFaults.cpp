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

std::chrono::seconds LineFaults::stallAfterEvent()
{
    if (pauseAfterEvents <= 0 || ++eventsAnswered_ != pauseAfterEvents)
        return std::chrono::seconds(0);
    return std::chrono::seconds(pauseSeconds);
}

std::optional<Bytes> LineFaults::replayBefore(const Bytes &answer)
{
    std::optional<Bytes> replay;
    if (replayEvery > 0 && ++answersSent_ % replayEvery == 0 && !previousAnswer_.empty())
        replay = previousAnswer_;
    previousAnswer_ = answer;
    return replay;
}

} // namespace emulator
