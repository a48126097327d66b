// Configuration writes queued to a Server core over a real database and an
// emulated panel: the rows the clients see, and an unchanged write that
// costs nothing but reading the panel's parameter block.
#include "ExecutorFixture.h"

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

class PanelCommandsTest : public ExecutorFixture
{
protected:
    void start()
    {
        startEmulator(trace.with({}));
        startWithExecutor();
    }
    // Runs one queued command for panel 10; the requests it sent.
    std::vector<TracedRequest> run(int event)
    {
        const size_t from = trace.requests().size();
        core->Queue().QueueCommand(event, 1, -1, 0, 1, 0, 10, core->Ticks());
        core->Cycle().ExecuteOutEvents();
        return trace.since(from);
    }
    int infoRows(int event)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT=%1 AND POBJECT=10").arg(event)).toInt();
    }

    EmulatorTrace trace;
};

} // namespace

TEST_F(PanelCommandsTest, UnchangedConfigurationCostsTheBlockRead)
{
    start();
    const std::vector<TracedRequest> first = run(16);
    EXPECT_EQ(infoRows(34), 1);
    EXPECT_EQ(infoRows(16), 1);
    EXPECT_TRUE(core->Queue().Commands().size() <= 1u); // the guard-user upload may wait

    const std::vector<TracedRequest> second = run(16);
    EXPECT_EQ(infoRows(16), 2);
    EXPECT_LT(second.size(), first.size());
    EXPECT_LE(second.size(), 4u) << testing::PrintToString(shownRequests(second));
}

TEST_F(PanelCommandsTest, ReadingTellsTheClientsInOrder)
{
    start();
    run(10);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT FROM EVINFO WHERE EVENT IN (10, 11, -10) ORDER BY ID")),
              (QStringList{QStringLiteral("11|10"), QStringLiteral("10|10")}));
    EXPECT_TRUE(core->Queue().Commands().empty());
}

TEST_F(PanelCommandsTest, DeviceCommandsWaitForAnInactivePanel)
{
    start();
    core->Model().Tree.PanelAt(1)->Active = 0;
    core->Queue().QueueCommand(28, 1, -1, 5, 1, 10, 1, core->Ticks());
    core->Cycle().ExecuteOutEvents();
    ASSERT_EQ(core->Queue().Commands().size(), 1u);
    EXPECT_EQ(core->Queue().Commands().front().Tries, 0);
}

// A panel given up as silent is asked again before a command to it, and
// answers: the reading goes ahead.
TEST_F(PanelCommandsTest, SilentPanelsGetAnotherChanceFirst)
{
    start();
    core->Model().Tree.PanelAt(1)->Active = 0;
    run(12);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT FROM EVINFO WHERE EVENT IN (10, 11, -10) ORDER BY ID")),
              (QStringList{QStringLiteral("11|10"), QStringLiteral("10|10")}));
    EXPECT_EQ(count(QStringLiteral("EVENT = 90 AND COMMENTTYPE = 52 AND POBJECT = 10")), 1);
}

// A full reading works on the panels as the database has them, also when
// the model in memory is behind.
TEST_F(PanelCommandsTest, FullReadingRebuildsTheTreeFirst)
{
    start();
    core->Model().Tree.PanelList[1].reset();
    run(10);
    EXPECT_EQ(infoRows(11), 1);
    EXPECT_NE(core->Model().Tree.PanelAt(1), nullptr);
}
