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
    const TQueuedCommand fresh{info, event, pObject, subIndex, kind, panel, misc, 0, nowMs};
    for (auto queued = m_commands.rbegin(); queued != m_commands.rend(); ++queued) {
        if (kind == 0 && queued->Event != event)
            continue;
        // A device command never jumps over a pending whole-panel command of its panel.
        if (kind == 1 && isWholePanelCommand(queued->Event) && queued->Panel == panel)
            break;
        if (sameTarget(*queued, fresh)) {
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

void TCommandQueue::DropExpired(qint64 nowMs, qint64 ageLimitMs,
                                const std::function<void(const TQueuedCommand &)> &givenUp)
{
    const auto expired = [&](const TQueuedCommand &command) { return nowMs - command.QueuedAt > ageLimitMs; };
    for (const TQueuedCommand &command : m_commands)
        if (expired(command))
            givenUp(command);
    m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(), expired), m_commands.end());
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
