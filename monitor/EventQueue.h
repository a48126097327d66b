#pragma once
// The queue between the feeds (the servers' sockets and EVIN) and the event
// list: bounded, ordered by priority and then by the moment of the event, so
// that events of several servers and of EVIN interleave as they happened
// (the servers' own numbers say nothing about one another). It also
// remembers the events recently queued, so that one event arriving by both
// roads (a server's socket and its EVIN row) is shown once.
#include "SocketRecords.h"

#include <deque>
#include <set>
#include <tuple>
#include <vector>

class TEventQueue
{
public:
    using TEventData = gardix::link::TEventData;
    // More than the event list holds is never worth keeping.
    static constexpr int Capacity = 1000;
    static constexpr int RememberedEvents = 4096;

    // Queues the event unless it was queued before; when the queue is full
    // the event with the oldest moment (of the lowest priority) is dropped.
    // False for a repeat.
    bool Add(const TEventData &record);
    bool isEmpty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    // The first event in order; the queue must not be empty.
    const TEventData &Front() const { return m_items.front(); }
    void PopFront() { m_items.erase(m_items.begin()); }
    // Monitoring off: the queue empties, the memory of queued events too.
    void Clear();

private:
    using Identity = std::tuple<int, int, int, int, int, int, int>;
    static Identity identityOf(const TEventData &record);
    static bool before(const TEventData &a, const TEventData &b);

    std::vector<TEventData> m_items; // in showing order
    std::set<Identity> m_seen;
    std::deque<Identity> m_seenOrder;
};
