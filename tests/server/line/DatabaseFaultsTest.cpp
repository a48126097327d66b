// The Server under database faults during a burst of events: the journal
// locked by another connection for a long while, and the database shut down
// and brought back. The process rides them out: every event is journaled
// once, with its live row, and none is lost.
#include "CoreFixture.h"
#include "TableLock.h"

#include <QProcess>

using namespace gardix::testing;

namespace {

constexpr int Burst = 200;
constexpr int LockMs = 15000;

// The database file's state through the engine's own tool: "-shut full
// -force 0" ends every attachment at once, "-online normal" opens it again.
bool gfix(const QStringList &arguments, const QString &path)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("gfix"), arguments + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

class DatabaseFaults : public CoreFixture
{
protected:
    // Two events a tick: the burst lasts a few seconds, the faults come in its middle.
    void startBurst()
    {
        startEmulator({"--generate", "1:" + std::to_string(Burst)});
        startCore({QStringLiteral("UPDATE PANELS SET PAR4 = 2")});
    }
    int journaled() { return count(QStringLiteral("EVENT = 100")); }
    int live() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT = 100")).toInt(); }
    // The event loop runs for ms; the core must not end meanwhile.
    void runFor(int ms)
    {
        waitFor([] { return false; }, ms);
    }
};

TEST_F(DatabaseFaults, ALockedJournalIsWaitedOut)
{
    startBurst();
    ASSERT_TRUE(waitFor([&] { return journaled() >= 20; }, 30000));
    {
        TableLock lock(db.db(), "EVENTS");
        const int before = journaled();
        runFor(LockMs);
        EXPECT_EQ(journaled(), before) << "rows written through the lock";
    }
    EXPECT_TRUE(waitFor([&] { return journaled() >= Burst; }, 60000)) << journaled();
    runFor(1000); // a duplicate would come right after the last event
    EXPECT_EQ(journaled(), Burst);
    EXPECT_EQ(live(), Burst);
}

TEST_F(DatabaseFaults, ADatabaseShutDownAndBroughtBackIsReconnected)
{
    startBurst();
    ASSERT_TRUE(waitFor([&] { return journaled() >= 20; }, 30000));
    const int beforeShutdown = journaled();
    db.db().detach();
    ASSERT_TRUE(gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")},
                     db.path()));
    runFor(3000);
    ASSERT_TRUE(core->IsDatabaseLost());
    ASSERT_TRUE(gfix({QStringLiteral("-online"), QStringLiteral("normal")}, db.path()));
    db.db().attach(db.params());
    EXPECT_LT(beforeShutdown, Burst) << "the burst ended before the shutdown";
    EXPECT_TRUE(waitFor([&] { return !core->IsDatabaseLost(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return journaled() >= Burst; }, 60000)) << journaled();
    runFor(1000);
    EXPECT_EQ(journaled(), Burst);
    EXPECT_EQ(live(), Burst);
}
