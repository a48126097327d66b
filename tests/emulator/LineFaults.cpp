/*
 * Spoils, loses, repeats or delays answers by counts kept across calls. The event loop asks drops,
 * then shape, then replayBefore, so a lost answer uses up no other count and a replay repeats the
 * already spoiled bytes.
 */
#include "LineFaults.h"

#include "DeviceConstants.h"

namespace emulator {

bool LineFaults::shape(uint8_t address, Bytes &answer)
{
    if (silent)
        return false;
    if (address == answerAsFrom && answer.size() >= 6) {
        using namespace gardix::device;
        const size_t at = answer[0] == LongFrame ? 4 : answer[0] == ShortFrame || answer[0] == ThreeByteFrame ? 2 : 0;
        if (at > 0) {
            answer[at] = static_cast<uint8_t>(answerAs);
            // The checksum is redone over the changed address, so the frame still passes as valid.
            answer[answer.size() - 2] = crc8(answer.data(), static_cast<int>(answer.size()) - 2);
        }
    }
    // One of these faults at most per answer: with badSeals 2 and truncated 1, the third answer is
    // the halved one.
    if (badSeals > 0 && answer.size() >= 2) {
        --badSeals;
        answer[answer.size() - 2] ^= 0xFF;
    } else if (truncated > 0) {
        --truncated;
        answer.resize(answer.size() / 2);
    } else if (truncateEvery > 0 && ++shaped_ % truncateEvery == 0) {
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
    // 9600 baud gives 1,041,666 ns, the fraction cut off.
    return std::chrono::nanoseconds(10'000'000'000LL / throttleBaud);
}

std::chrono::seconds LineFaults::stallAfterEvent()
{
    // Equality lets the stall begin only once.
    if (pauseAfterEvents <= 0 || ++eventsAnswered_ != pauseAfterEvents)
        return std::chrono::seconds(0);
    return std::chrono::seconds(pauseSeconds);
}

std::optional<Bytes> LineFaults::replayBefore(const Bytes &answer)
{
    std::optional<Bytes> replay;
    const bool due = (replayEvery > 0 && ++answersSent_ % replayEvery == 0) ||
                     (replayPercent > 0 && int(replayChoice_() % 100) < replayPercent);
    // The first answer has none before it to repeat.
    if (due && !previousAnswer_.empty())
        replay = previousAnswer_;
    previousAnswer_ = answer;
    return replay;
}

} // namespace emulator
