#include "EventQueue.h"

#include <gtest/gtest.h>

using gardix::link::TEventData;

namespace {

TEventData event(int priority, int d, int t, int id, int object = 7)
{
    TEventData record = TEventData::make();
    record.Priority = priority;
    record.D = d;
    record.T = t;
    record.ID = id;
    record.Event = 100;
    record.PObject = object;
    return record;
}

std::vector<int> drain(TEventQueue &queue)
{
    std::vector<int> ids;
    for (; !queue.isEmpty(); queue.PopFront())
        ids.push_back(queue.Front().ID);
    return ids;
}

} // namespace

// Servers number their events each on their own; only the moment puts two
// servers' events in order.
TEST(EventQueue, OrdersByPriorityThenByMomentWhateverTheNumbers)
{
    TEventQueue queue;
    queue.Add(event(2, 46000, 500, 1));
    queue.Add(event(1, 46000, 900, 2));
    queue.Add(event(1, 46000, 100, 900)); // another server, earlier
    queue.Add(event(1, 45999, 80000000, 50));
    queue.Add(event(1, 46000, 100, 3, 8)); // same moment: after the one queued first
    EXPECT_EQ(drain(queue), (std::vector<int>{50, 900, 3, 2, 1}));
}

TEST(EventQueue, TheSameEventFromBothRoadsIsQueuedOnce)
{
    TEventQueue queue;
    EXPECT_TRUE(queue.Add(event(1, 46000, 100, 12)));
    EXPECT_FALSE(queue.Add(event(1, 46000, 100, 40000))); // its EVIN row: another id, same event
    EXPECT_TRUE(queue.Add(event(1, 46000, 100, 13, 8)));  // another object at the same moment
    EXPECT_EQ(queue.size(), 2);
    queue.PopFront();
    EXPECT_FALSE(queue.Add(event(1, 46000, 100, 12))); // also once it has been shown
    queue.Clear();
    EXPECT_TRUE(queue.Add(event(1, 46000, 100, 12)));
}

TEST(EventQueue, AFullQueueDropsTheOldestEvent)
{
    TEventQueue queue;
    for (int i = 0; i <= TEventQueue::Capacity; ++i)
        queue.Add(event(1, 46000, 1000 + i, i));
    ASSERT_EQ(queue.size(), TEventQueue::Capacity);
    EXPECT_EQ(queue.Front().ID, 1);
}
