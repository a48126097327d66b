#pragma once
// The queue tables EVOUT (commands to the Server) and EVINFO (its answers).

#include <QString>

namespace QueueSql {

enum class Queue { EvOut, EvInfo };

// The newest row's ID: the Server reads only rows after it.
inline QString LastId(Queue queue)
{
    return queue == Queue::EvOut ? QStringLiteral("SELECT MAX(ID) FROM EVOUT")
                                 : QStringLiteral("SELECT MAX(ID) FROM EVINFO");
}

} // namespace QueueSql
