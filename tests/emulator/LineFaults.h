#pragma once
// Faults the emulator injects into its answers, and the line speed it imitates.
#include "WireCodec.h"

#include <chrono>

namespace emulator {

struct LineFaults
{
    bool silent = false;  // never answers
    int badSeals = 0;     // the first n answers carry a wrong checksum
    int truncated = 0;    // the first n answers stop halfway
    int byteDelayMs = 0;  // pause between answer bytes
    int throttleBaud = 0; // bytes take 10 bits at this speed, both ways
    int dropCommand = -1; // the first dropCount answers to this command are lost
    int dropCount = 0;

    // Applies the counted faults to an answer; false when nothing goes out.
    bool shape(Bytes &answer);
    // Counts a lost answer to `command`; true when this one is lost.
    bool drops(uint8_t command);
    std::chrono::nanoseconds byteTime() const;
};

} // namespace emulator
