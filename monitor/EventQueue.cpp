#include "EventQueue.h"

#include <algorithm>

TEventQueue::Identity TEventQueue::identityOf(const TEventData &record)
{
    // The record carries no id common to both roads; its moment (to the
    // millisecond), event, object, comment type, key and card owner name it.
    return {record.D, record.T, record.Event, record.PObject, record.CommentType, record.PKey, record.PCard};
}

bool TEventQueue::before(const TEventData &a, const TEventData &b)
{
    return std::tuple(int(a.Priority), int(a.D), int(a.T)) < std::tuple(int(b.Priority), int(b.D), int(b.T));
}

bool TEventQueue::Add(const TEventData &record)
{
    const Identity id = identityOf(record);
    if (!m_seen.insert(id).second)
        return false;
    m_seenOrder.push_back(id);
    if (int(m_seenOrder.size()) > RememberedEvents) {
        m_seen.erase(m_seenOrder.front());
        m_seenOrder.pop_front();
    }
    // After every event that goes before or with it: equal ones keep their arrival order.
    m_items.insert(std::upper_bound(m_items.begin(), m_items.end(), record, before), record);
    if (int(m_items.size()) > Capacity) {
        const auto oldest = std::min_element(m_items.begin(), m_items.end(), [](const TEventData &a, const TEventData &b) {
            return std::tuple(int(a.D), int(a.T), -int(a.Priority)) < std::tuple(int(b.D), int(b.T), -int(b.Priority));
        });
        m_items.erase(oldest);
    }
    return true;
}

void TEventQueue::Clear()
{
    m_items.clear();
    m_seen.clear();
    m_seenOrder.clear();
}
