#pragma once
#include "CommandCodes.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// One command waiting for the polling cycle.
struct TQueuedCommand
{
    int Info = 0;     // the user who gave it, or a value of the command
    int Event = 0;    // command code
    int PObject = 0;  // its object
    int SubIndex = 0; // reader, device or slot number, or a panel ID
    int Kind = 0;     // 0 whole controller, 1 one device, 5 one panel, or a zone mode
    int Panel = 0;    // index of the panel in the controller tree
    int Misc = 0;
    int Tries = 0;
    qint64 QueuedAt = 0; // monotonic ms when the command (or its last merge) arrived
};

// How long queued commands may wait to be carried out.
struct TCommandLimits
{
    // Commands that must arrive eventually (configuration, keys) and keep
    // answering "not now" are given up after this long.
    qint64 ageLimitMs = 5 * 60 * 1000;
    // Door and output commands: a door that opens long after it was asked
    // is a danger, so they are carried out within this time or not at all.
    qint64 promptLimitMs = 10 * 1000;
};

// The commands of the served controller in order. A new command for the same
// target replaces a waiting one, so that a burst of clicks on one output is
// carried out once, with the last wish.
class TCommandQueue
{
public:
    using GivenUp = std::function<void(const TQueuedCommand &)>;

    void QueueCommand(int event, int info, int misc, int kind, int panel, int subIndex, int pObject,
                      qint64 nowMs);
    const std::vector<TQueuedCommand> &Commands() const { return m_commands; }
    std::vector<TQueuedCommand> &Commands() { return m_commands; }

    void SetLimits(const TCommandLimits &limits) { m_limits = limits; }
    const TCommandLimits &Limits() const { return m_limits; }
    // Removes the commands that waited past their limit; each goes to given up.
    void DropExpired(qint64 nowMs, const GivenUp &givenUp);
    // Removes the door and output commands that cannot be carried out now
    // (their panel does not answer); each goes to given up.
    void DropPrompt(const std::function<bool(const TQueuedCommand &)> &unreachable, const GivenUp &givenUp);
    void Clear() { m_commands.clear(); }

private:
    void dropIf(const std::function<bool(const TQueuedCommand &)> &drop, const GivenUp &givenUp);

    std::vector<TQueuedCommand> m_commands;
    TCommandLimits m_limits;
};

// The information row that tells a client its command failed: reading
// -10 (-15 for a reader's events), writing -16 (-22 and -25 for their own
// commands), and minus the code for every other command.
int CommandFailedRow(int event);
// Readings and writings of panels: a client waits for their answer.
bool IsPanelCommand(int event);
