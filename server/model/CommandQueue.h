#pragma once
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

// The commands of the served controller in order. A new command for the same
// target replaces a waiting one, so that a burst of clicks on one output is
// carried out once, with the last wish.
class TCommandQueue
{
public:
    // Commands that keep answering "not now" are given up after this long.
    static constexpr qint64 DefaultAgeLimitMs = 5 * 60 * 1000;

    void QueueCommand(int event, int info, int misc, int kind, int panel, int subIndex, int pObject,
                      qint64 nowMs);
    const std::vector<TQueuedCommand> &Commands() const { return m_commands; }
    std::vector<TQueuedCommand> &Commands() { return m_commands; }

    // Removes the commands queued longer than ageLimitMs ago; each goes to given up.
    void DropExpired(qint64 nowMs, qint64 ageLimitMs, const std::function<void(const TQueuedCommand &)> &givenUp);
    void Clear() { m_commands.clear(); }

private:
    std::vector<TQueuedCommand> m_commands;
};

// The information row that tells a client its command failed: reading
// -10 (-15 for a reader's events), writing -16 (-22 and -25 for their own
// commands), and minus the code for every other command.
int CommandFailedRow(int event);
