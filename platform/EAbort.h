#pragma once
#include <stdexcept>

// The silent exception: raised to stop an operation that has already told the
// user why (or needs no word); the common failure handler shows nothing for it.
class EAbort : public std::runtime_error
{
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};
