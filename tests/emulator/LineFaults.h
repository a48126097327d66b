#pragma once
// Faults the emulator injects into its answers, and the line speed it imitates.
#include "WireCodec.h"

#include <chrono>
#include <optional>
#include <random>

namespace emulator {

struct LineFaults
{
    bool silent = false;  // never answers
    int badSeals = 0;     // the first n answers carry a wrong checksum
    int truncated = 0;    // the first n answers stop halfway
    int truncateEvery = 0; // every n-th answer stops halfway
    int byteDelayMs = 0;  // pause between answer bytes
    int throttleBaud = 0; // bytes take 10 bits at this speed, both ways
    int dropCommand = -1; // the first dropCount answers to this command are lost
    int dropCount = 0;
    // A stalled controller: after pauseAfterEvents next-event records it
    // takes no request for pauseSeconds, then answers the piled-up ones late.
    int pauseAfterEvents = 0;
    int pauseSeconds = 0;
    // Every replayEvery-th request is first answered with the answer before it;
    // with replayPercent, that many requests in a hundred, chosen at random
    // (the same choice on every run).
    int replayEvery = 0;
    int replayPercent = 0;
    // Answers to requests for address answerAsFrom carry address answerAs.
    int answerAsFrom = -1;
    int answerAs = 0;

    // Applies the counted faults to an answer to a request for `address`;
    // false when nothing goes out.
    bool shape(uint8_t address, Bytes &answer);
    // Counts a lost answer to `command`; true when this one is lost.
    bool drops(uint8_t command);
    std::chrono::nanoseconds byteTime() const;
    // Counts an answer that hands out a next event; the stall it begins, or zero.
    std::chrono::seconds stallAfterEvent();
    // Counts an answer; the earlier answer to send again before it, if any.
    std::optional<Bytes> replayBefore(const Bytes &answer);

private:
    int shaped_ = 0;
    int eventsAnswered_ = 0;
    int answersSent_ = 0;
    Bytes previousAnswer_;
    std::minstd_rand replayChoice_{20261218};
};

} // namespace emulator
