/*
 * Keeps commands in arrival order until they are carried out, merged or given up. QueueCommand
 * searches the waiting ones for the same target before it appends; the two dropping methods supply
 * only a test and share dropIf, which removes and reports. Callers pass the time, and all of them
 * must use one clock, since age is measured from QueuedAt.
 */
#include "CommandQueue.h"

#include <algorithm>

namespace {

// Commands 16 to 44 work on a whole panel (writing, reading, modes).
bool isWholePanelCommand(int event)
{
    return event >= 16 && event <= 44;
}

bool sameTarget(const TQueuedCommand &queued, const TQueuedCommand &fresh)
{
    // Event is not compared, so a command of nonzero kind may replace a different one waiting for
    // the same target.
    if (queued.Panel != fresh.Panel || queued.PObject != fresh.PObject || queued.Kind != fresh.Kind
        || queued.SubIndex != fresh.SubIndex)
        return false;
    // Anti-passback of two keys at one reader are two commands.
    const bool perKey = queued.Event == 122 || queued.Event == 123;
    return !perKey || queued.Misc == fresh.Misc;
}

} // namespace

void TCommandQueue::QueueCommand(int event, int info, int misc, int kind, int panel, int subIndex, int pObject,
                                 qint64 nowMs)
{
    // The values follow the field order of TQueuedCommand, not the parameter order; the 0 is
    // Tries.
    const TQueuedCommand fresh{info, event, pObject, subIndex, kind, panel, misc, 0, nowMs};
    for (auto queued = m_commands.rbegin(); queued != m_commands.rend(); ++queued) {
        if (kind == 0 && queued->Event != event)
            continue;
        // A device command never jumps over a pending whole-panel command of its panel.
        if (kind == 1 && isWholePanelCommand(queued->Event) && queued->Panel == panel)
            break;
        if (sameTarget(*queued, fresh)) {
            // The merged command keeps its place in the queue, but its tries and age start again.
            queued->Info = info;
            queued->Event = event;
            queued->Misc = misc;
            queued->Tries = 0;
            queued->QueuedAt = nowMs;
            return;
        }
    }
    m_commands.push_back(fresh);
}

void TCommandQueue::DropExpired(qint64 nowMs, const GivenUp &givenUp)
{
    dropIf(
        [&](const TQueuedCommand &command) {
            const qint64 limit = IsPromptCommand(command.Event) ? m_limits.promptLimitMs : m_limits.ageLimitMs;
            // With a limit of 10000 ms, a command queued at 5000 stays at 15000 and goes at 15001.
            return nowMs - command.QueuedAt > limit;
        },
        givenUp);
}

void TCommandQueue::DropPrompt(const std::function<bool(const TQueuedCommand &)> &unreachable, const GivenUp &givenUp)
{
    dropIf([&](const TQueuedCommand &command) { return IsPromptCommand(command.Event) && unreachable(command); },
           givenUp);
}

// The commands are taken out before their clients are told: telling may
// queue commands again.
void TCommandQueue::dropIf(const std::function<bool(const TQueuedCommand &)> &drop, const GivenUp &givenUp)
{
    const auto first = std::stable_partition(m_commands.begin(), m_commands.end(),
                                             [&](const TQueuedCommand &command) { return !drop(command); });
    // A separate copy, so a callback that queues commands cannot invalidate the loop below.
    const std::vector<TQueuedCommand> dropped(first, m_commands.end());
    m_commands.erase(first, m_commands.end());
    for (const TQueuedCommand &command : dropped)
        givenUp(command);
}

int CommandFailedRow(int event)
{
    switch (event) {
    case 10: case 11: case 12: return -10;
    case 15: return -15;
    case 16: case 17: case 18: case 19: case 20: case 21: case 23: case 34: return -16;
    default: return -event;
    }
}

// Not the same set as isWholePanelCommand: 10 to 12 and 15 count only here, 24 only there.
bool IsPanelCommand(int event)
{
    switch (event) {
    case 10: case 11: case 12: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
    case 25: case 34:
        return true;
    default:
        return false;
    }
}
