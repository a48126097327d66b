// The polling cycle's command walk and its place among the events: one
// panel command per walk, three tries at most, commands between events.
#include "CoreFixture.h"

using namespace gardix::testing;

namespace {

// Records the commands it is given and answers as told.
class TestExecutor : public TCommandExecutor
{
public:
    int ExecutePanelCommand(int event, int, int, int, int &) override
    {
        calls.push_back(event);
        return answer(event);
    }
    int ExecuteDeviceCommand(TQueuedCommand &command) override
    {
        calls.push_back(command.Event);
        return answer(command.Event);
    }
    std::function<int(int)> answer = [](int) { return 0; };
    std::vector<int> calls;
};

class PollCycleTest : public CoreFixture
{
protected:
    void queue(int event, int pObject, int kind = 0)
    {
        core->Queue().QueueCommand(event, 1, -1, kind, 1, 0, pObject, core->Ticks());
    }
    TestExecutor executor;
};

TEST_F(PollCycleTest, OnePanelCommandPerWalk)
{
    startCore();
    core->SetCommandExecutor(&executor);
    queue(15, 10);
    queue(16, 10);
    queue(131, 100, 1);
    EXPECT_TRUE(core->Cycle().ExecuteOutEvents());
    EXPECT_EQ(executor.calls, std::vector<int>({15}));
    EXPECT_TRUE(core->Cycle().ExecuteOutEvents());
    EXPECT_EQ(executor.calls, std::vector<int>({15, 16}));
    EXPECT_TRUE(core->Cycle().ExecuteOutEvents());
    EXPECT_EQ(executor.calls, std::vector<int>({15, 16, 131}));
    EXPECT_TRUE(core->Queue().Commands().empty());
}

// A command that keeps failing is tried three times; one that is not ready
// (a negative answer) waits without counting; without an executor nothing is
// given up.
TEST_F(PollCycleTest, TriesAndWaits)
{
    startCore();
    core->SetCommandExecutor(&executor);
    executor.answer = [](int event) { return event == 131 ? 1 : -1; };
    queue(131, 100, 1);
    queue(132, 101, 1);
    for (int walk = 0; walk < 5; ++walk)
        core->Cycle().ExecuteOutEvents();
    EXPECT_EQ(std::count(executor.calls.begin(), executor.calls.end(), 131), 3);
    EXPECT_EQ(std::count(executor.calls.begin(), executor.calls.end(), 132), 5);
    ASSERT_EQ(core->Queue().Commands().size(), 1u);
    EXPECT_EQ(core->Queue().Commands()[0].Event, 132);
    EXPECT_EQ(core->Queue().Commands()[0].Tries, 0);

    core->SetCommandExecutor(nullptr);
    core->Cycle().ExecuteOutEvents();
    EXPECT_EQ(core->Queue().Commands().size(), 1u);
}

// A command whose tries are spent is answered with the failure row its
// client reads (the whole controller named as minus its ID): a reading or
// writing, and a door command as well, whose operator waits for its answer.
TEST_F(PollCycleTest, CommandsGivenUpAreAnsweredAsFailed)
{
    startCore();
    core->SetCommandExecutor(&executor);
    executor.answer = [](int) { return 1; };
    queue(34, 0);
    queue(15, 10);
    queue(131, 100, 1);
    for (int walk = 0; walk < 9; ++walk)
        core->Cycle().ExecuteOutEvents();
    EXPECT_TRUE(core->Queue().Commands().empty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO ORDER BY ID")),
              QStringList({QStringLiteral("-16|-1|1"), QStringLiteral("-15|10|1"), QStringLiteral("-131|100|1")}));
}

// Without a limit per call (PAR4 = 0) the queue first runs after 47 events
// and then every 100; the events of one second are 10 ms apart.
TEST_F(PollCycleTest, CommandsInterleaveWithABacklog)
{
    startEmulator({"--generate", "1:150"});
    startCore();
    std::vector<int> journaledAtCall;
    executor.answer = [&](int) {
        journaledAtCall.push_back(count(QStringLiteral("EVENT = 100")));
        return -1;
    };
    core->SetCommandExecutor(&executor);
    queue(131, 100, 1);
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("EVENT = 100")) == 150; }));
    // The journal's rows at each run, and any other rows (a panel that fell
    // silent restarts its count), tell a failure's cause.
    SCOPED_TRACE(::testing::PrintToString(journaledAtCall) + " "
                 + db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, COUNT(*) FROM EVENTS GROUP BY 1, 2")).join(' ').toStdString());
    EXPECT_TRUE(std::find(journaledAtCall.begin(), journaledAtCall.end(), 47) != journaledAtCall.end());
    EXPECT_TRUE(std::find(journaledAtCall.begin(), journaledAtCall.end(), 147) != journaledAtCall.end());
    for (int n : journaledAtCall)
        EXPECT_TRUE(n == 0 || n % 100 == 47 || n == 150) << n << " events before a queue run";

    const QStringList times = db.rows(QStringLiteral("SELECT FIRST 3 T FROM EVENTS WHERE EVENT = 100 ORDER BY D, T"));
    ASSERT_EQ(times.size(), 3);
    EXPECT_EQ(times[1].toInt() - times[0].toInt(), 10);
    EXPECT_EQ(times[2].toInt() - times[1].toInt(), 10);
}

} // namespace
