// Merging of queued commands and their age limit.
#include "CommandQueue.h"

#include <gtest/gtest.h>

namespace {

// The first seven arguments of QueueCommand in that method's own order, so a row of bare numbers
// in braces stands for one call. Reordering the members would change the meaning of the rows below
// without a compile error.
struct Command
{
    int event, info, misc, kind, panel, subIndex, pObject;
};

// Queues the commands at time 0, so age plays no part in the merge cases.
void queueAll(TCommandQueue &queue, std::initializer_list<Command> commands)
{
    for (const Command &c : commands)
        queue.QueueCommand(c.event, c.info, c.misc, c.kind, c.panel, c.subIndex, c.pObject, 0);
}

} // namespace

TEST(CommandQueue, MergeRules)
{
    struct Case
    {
        const char *what;
        std::initializer_list<Command> commands;
        // A merged command keeps the place of the earlier one but carries the later event: 131, 16
        // for panel 4, then 132 for the first output leaves 132, 16.
        std::vector<int> eventsAfter; // queued events in order
    };
    const Case cases[] = {
        {"same output twice: one command with the last wish",
         {{131, 1, -1, 1, 3, 2, 101}, {132, 1, -1, 1, 3, 2, 101}}, {132}},
        {"two outputs stay apart", {{131, 1, -1, 1, 3, 2, 101}, {131, 1, -1, 1, 3, 4, 102}}, {131, 131}},
        {"a device command does not merge across a whole-panel command of its panel",
         {{131, 1, -1, 1, 3, 2, 101}, {16, 1, -1, 1, 3, 0, 0}, {132, 1, -1, 1, 3, 2, 101}}, {131, 16, 132}},
        {"a whole-panel command of another panel is no barrier",
         {{131, 1, -1, 1, 3, 2, 101}, {16, 1, -1, 1, 4, 0, 0}, {132, 1, -1, 1, 3, 2, 101}}, {132, 16}},
        {"controller commands merge only with the same code",
         {{16, 1, -1, 0, 0, 0, 0}, {11, 1, -1, 0, 0, 0, 0}, {16, 2, -1, 0, 0, 0, 0}}, {16, 11}},
        {"anti-passback of two keys at one reader stays apart",
         {{122, 1, 7, 5, 3, 0, 9}, {122, 1, 8, 5, 3, 0, 9}}, {122, 122}},
        {"anti-passback of one key merges", {{122, 1, 7, 5, 3, 0, 9}, {123, 1, 7, 5, 3, 0, 9}}, {123}},
    };
    for (const Case &c : cases) {
        TCommandQueue queue;
        queueAll(queue, c.commands);
        std::vector<int> events;
        for (const TQueuedCommand &command : queue.Commands())
            events.push_back(command.Event);
        EXPECT_EQ(events, c.eventsAfter) << c.what;
    }
}

TEST(CommandQueue, MergeResetsTriesAndTakesNewValues)
{
    TCommandQueue queue;
    queue.QueueCommand(133, 1, 5, 1, 3, 2, 101, 0);
    // Set by hand, so that the 0 expected below shows the merge starting the count again.
    queue.Commands()[0].Tries = 2;
    queue.QueueCommand(133, 4, 9, 1, 3, 2, 101, 50);
    ASSERT_EQ(queue.Commands().size(), 1u);
    const TQueuedCommand &command = queue.Commands()[0];
    EXPECT_EQ(command.Tries, 0);
    EXPECT_EQ(command.Info, 4);
    EXPECT_EQ(command.Misc, 9);
    EXPECT_EQ(command.QueuedAt, 50) << "the age counts from the last wish";
}

TEST(CommandQueue, OldCommandsAreGivenUp)
{
    TCommandQueue queue;
    // Both limits are equal, so the outcome does not depend on which of the two applies to event
    // 131.
    queue.SetLimits({.ageLimitMs = 5000, .promptLimitMs = 5000});
    queue.QueueCommand(131, 1, -1, 1, 3, 2, 101, 0);
    queue.QueueCommand(131, 1, -1, 1, 3, 4, 102, 4000);
    // Beyond 32-bit tick counts: a 64-bit clock that ran for months.
    const qint64 late = qint64(1) << 40;
    // The ages become 10000 and 100 against a limit of 5000, so only the command for object 101 is
    // due.
    queue.Commands()[0].QueuedAt = late - 10000;
    queue.Commands()[1].QueuedAt = late - 100;
    std::vector<int> givenUp;
    queue.DropExpired(late, [&](const TQueuedCommand &c) { givenUp.push_back(c.PObject); });
    EXPECT_EQ(givenUp, std::vector<int>{101});
    ASSERT_EQ(queue.Commands().size(), 1u);
    EXPECT_EQ(queue.Commands()[0].PObject, 102);
}

// Door and output commands are carried out within their short bound or
// given up; what must arrive eventually (keys, configuration, arming) waits
// its long limit. A panel known silent gives the door commands up at once.
TEST(CommandQueue, DoorAndOutputCommandsDoNotWaitLong)
{
    struct Case { int event; bool prompt; };
    const Case cases[] = {{131, true}, {132, true}, {133, true}, {134, true}, {139, true},
                          {28, false}, {29, false}, {136, false}, {122, false}, {156, false}, {120, false}, {16, false}};
    TCommandQueue queue;
    queue.SetLimits({.ageLimitMs = 300000, .promptLimitMs = 10000});
    // The event number also serves as sub-index and object, which gives each command a target of
    // its own and keeps them from merging.
    for (const Case &c : cases)
        queue.QueueCommand(c.event, 1, -1, 1, 3, c.event, c.event, 0);
    std::vector<int> givenUp;
    const auto tell = [&](const TQueuedCommand &c) { givenUp.push_back(c.Event); };
    // An age equal to the limit still counts as within it; one millisecond more, at 10001, is too
    // old.
    queue.DropExpired(10000, tell);
    EXPECT_TRUE(givenUp.empty()) << "within the bound";
    queue.DropExpired(10001, tell);
    std::vector<int> prompt, kept;
    // Splitting the table in its own order makes the comparisons below check the order of dropping
    // and of waiting as well as the membership.
    for (const Case &c : cases)
        (c.prompt ? prompt : kept).push_back(c.event);
    EXPECT_EQ(givenUp, prompt);
    std::vector<int> waiting;
    for (const TQueuedCommand &c : queue.Commands())
        waiting.push_back(c.Event);
    EXPECT_EQ(waiting, kept);

    givenUp.clear();
    // Odd events go to panel 1 and even ones to panel 0. Event 29 therefore also lands on panel 1
    // and matches the predicate below, yet it must stay queued because it is not a prompt command.
    for (const Case &c : cases)
        queue.QueueCommand(c.event, 1, -1, 1, c.event % 2, c.event, c.event, 20000);
    queue.DropPrompt([](const TQueuedCommand &c) { return c.Panel == 1; }, tell);
    EXPECT_EQ(givenUp, (std::vector<int>{131, 133, 139})) << "only the silent panel's door and output commands";
}
