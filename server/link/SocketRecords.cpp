/*
 * Builds blank records zeroed in full, so fields the caller leaves unset go out as 0, not as stray
 * memory.
 */
#include "SocketRecords.h"

namespace gardix::link {

TEventData TEventData::make()
{
    TEventData record;
    std::memset(&record, 0, sizeof record);
    record.SDType = sdEvent;
    return record;
}

TEventInData TEventInData::make(int32_t id)
{
    TEventInData request;
    std::memset(&request, 0, sizeof request);
    request.SDType = sdEventIn;
    request.ID = id;
    return request;
}

} // namespace gardix::link
