// The key activity check over a real database: keys whose validity changed
// queue the command that brings the panel in step, and a single-use key past
// its last day is used up once.
#include "AppState.h"
#include "CommandQueue.h"
#include "DM.h"
#include "KeyActivity.h"
#include "LineSite.h"
#include "PrivateSettings.h"
#include "QuietHost.h"
#include "SiteModel.h"
#include "TestProgramState.h"

#include <gtest/gtest.h>

namespace {

constexpr int PanelIndex = 1;

class KeyActivityTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        SeedLineSite(db, 1, 1);
    }
    void TearDown() override { dm.Disconnect(); }

    // The rows must go in before the connection and the load: the tests check the model as read
    // here, so each one passes its changes to the seeded site as SQL.
    void load(const QStringList &rows)
    {
        db.run(rows);
        dm.Connect(db.params());
        model.Load(dm.Database, 1, false);
        ASSERT_TRUE(model.PanelKeys.LoadPanelKeys(dm.Database, PanelIndex, nullptr));
    }
    // A reference into the model's own list, so what a test sets here is what the next check sees.
    // The list must hold at least one key.
    TPanelKey &key() { return model.PanelKeys.List(PanelIndex)->front(); }
    // (command, key) of each queued command.
    std::vector<std::pair<int, int>> queued() const
    {
        std::vector<std::pair<int, int>> out;
        for (const TQueuedCommand &c : queue.Commands())
            out.emplace_back(c.Event, c.PObject);
        return out;
    }
    // Negative counts give past days. The result is a bare date, to be quoted inside an SQL
    // statement.
    static QString day(int fromToday)
    {
        return QDate::currentDate().addDays(fromToday).toString(QStringLiteral("yyyy-MM-dd"));
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    TSiteModel model;
    TCommandQueue queue;
    QuietHost host;
    // Members are built in declaration order, so this one stays below the four objects it is
    // given.
    TKeyActivity activity{host, dm, model, queue};
};

TEST_F(KeyActivityTest, ChangedValidityQueuesTheFollowUp)
{
    load({});
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        bool slotActive;
        QDateTime dTo;
        std::vector<std::pair<int, int>> queued;
    };
    // A command is expected only where validity and the slot's flag disagree: 137 for a valid key
    // that is off, 138 for an expired one still on. The last row ends at 00:00 today, already
    // before now, yet queues nothing: the end counts as a whole day.
    const std::vector<Case> cases{
        {true, QDateTime(), {}},                          // valid and on
        {false, QDateTime(), {{137, 1}}},                 // valid, the panel holds it off
        {true, now.addDays(-1), {{138, 1}}},              // its last day ended
        {true, QDateTime(now.date(), QTime(0, 0)), {}},   // its last day is today
    };
    for (const Case &c : cases) {
        // All cases share one key and one queue, so leftovers of the case before must go.
        queue.Clear();
        key().Active = c.slotActive;
        key().DTo = c.dTo;
        EXPECT_TRUE(activity.CheckKeyActivity(now));
        EXPECT_EQ(queued(), c.queued) << c.slotActive << " " << c.dTo.toString().toStdString();
        EXPECT_EQ(key().Active, c.slotActive); // the command changes the flag, not the check
    }
}

TEST_F(KeyActivityTest, SingleUseKeyIsUsedUpOnce)
{
    // Two days past the end is the nearest day at which the key is used up; the next test shows
    // that one day past is still too early.
    load({QStringLiteral("UPDATE KEYS SET KTYPE=6"), QStringLiteral("UPDATE CKEYS SET DTO='%1', PAR1=0").arg(day(-2))});
    ASSERT_EQ(key().KeyType, 6);
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(activity.CheckKeyActivity(now));
    EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{29, 1}}));
    // The mark must be both in memory and in the KEYS row.
    EXPECT_EQ(key().Use, 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT USE FROM KEYS WHERE ID=1")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT=29 AND COMMENTTYPE=218 AND PKEY=1"))
                  .toInt(),
              1);

    // Emptied first, so that a command found afterwards could only come from the second check. The
    // event count staying at 1 shows that nothing was logged again either.
    queue.Clear();
    EXPECT_TRUE(activity.CheckKeyActivity(now));
    EXPECT_TRUE(queue.Commands().empty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT=29")).toInt(), 1);
}

TEST_F(KeyActivityTest, SingleUseKeyKeepsItsLastDayAndOneMore)
{
    // An ordinary key that ended yesterday queues 138 in the first test; a single-use key with the
    // same end is left alone.
    load({QStringLiteral("UPDATE KEYS SET KTYPE=6"), QStringLiteral("UPDATE CKEYS SET DTO='%1', PAR1=0").arg(day(-1))});
    EXPECT_TRUE(activity.CheckKeyActivity(QDateTime::currentDateTime()));
    EXPECT_TRUE(queue.Commands().empty());
    EXPECT_EQ(key().Use, 0);
}

TEST(CompareEventTimes, OrdersByTime)
{
    const QDateTime t = QDateTime::currentDateTime();
    // The times differ by only 10 ms, so a comparison by whole seconds would fail here in most
    // runs.
    EXPECT_EQ(CompareEventTimes(t.addMSecs(10), t), 1);
    EXPECT_EQ(CompareEventTimes(t, t.addMSecs(10)), -1);
    EXPECT_EQ(CompareEventTimes(t, t), 0);
}

} // namespace
