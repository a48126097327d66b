// The Server under database faults during a burst of events: the journal
// locked by another connection for a long while, the database shut down
// and brought back, its file moved away and back. The process rides them out: every event is journaled
// once, with its live row, and none is lost.
#include "CommonTime.h"
#include "CoreFixture.h"
#include "EFBError.h"
#include "FBTransaction.h"
#include "LineContext.h"
#include "ProgramFailure.h"
#include "TableLock.h"
#include "TableNumbers.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <ibase.h>

#include <atomic>
#include <functional>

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

// The journal is locked before the first record comes: the record fails
// before any mark names it, and the panel hands it in again until it is in.
TEST_F(DatabaseFaults, AJournalLockedFromTheFirstRecordLosesNone)
{
    int busy = 0;
    {
        TableLock lock(db.db(), "EVENTS");
        startBurst();
        core->SetStatusSink([&busy](const QString &text) {
            busy += text.startsWith(QStringLiteral("База данных занята")) ? 1 : 0;
        });
        ASSERT_TRUE(waitFor([&] { return busy >= 2; }, 30000)) << "the first record's row never met the lock";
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

// A change another program makes while the Server's attachment is gone
// reaches the model once the Server is back: its announcement went to no one.
TEST_F(DatabaseFaults, AChangeMadeWhileTheDatabaseWasGoneReachesTheModel)
{
    startEmulator({});
    startCore();
    ASSERT_TRUE(waitFor([&] { return core->Line().Usable(); }));
    db.db().detach();
    ASSERT_TRUE(gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")},
                     db.path()));
    ASSERT_TRUE(waitFor([&] { return core->IsDatabaseLost(); }));
    // Nothing of the core runs before the wait below: the change is made
    // before the core can attach again.
    ASSERT_TRUE(gfix({QStringLiteral("-online"), QStringLiteral("normal")}, db.path()));
    db.db().attach(db.params());
    db.run({QStringLiteral("UPDATE PANELS SET NAME = 'Front entrance' WHERE ID = 10"),
            QStringLiteral("EXECUTE PROCEDURE RefreshTable(%1)").arg(TableNumber::Panels)});
    ASSERT_TRUE(waitFor([&] { return !core->IsDatabaseLost(); }, 30000));
    EXPECT_TRUE(waitFor([&] {
        return core->Model().Tree.FindPanelByID(10)
               && NameOf(core->Model().Tree.CurPanel->Name) == QLatin1String("Front entrance");
    }));
}

// The data module finds the file gone at its next tick and the core drops
// the attachment, which still works, while a poll of a slow line is under
// way (it drains the panel in one tick): the poll stops first, and the
// records the panel handed out meanwhile stay unconfirmed until their rows
// can be committed.
TEST_F(DatabaseFaults, ADatabaseFileMovedAwayAndBackLosesNothing)
{
    constexpr int Events = 150, MovedAtRow = 20, AwayMs = 5000;
    startEmulator({"--generate", "1:" + std::to_string(Events), "--throttle", "1200"});
    startCore();
    bool ridden = false;
    QObject::connect(&dm, &TDM::failure, &dm, [&](const TProgramFailure &failure) {
        ridden = core->RideOut(failure);
        EXPECT_TRUE(ridden) << qPrintable(FailureText(failure));
    });
    const QString away = db.path() + QStringLiteral(".away");
    bool back = false;
    int journaledWhenBack = -1;
    int rows = 0;
    // Moved from inside the poll, as nothing else runs while it drains the panel.
    core->Recorder().SetRecordTimeHook([&](qint64) {
        if (++rows != MovedAtRow)
            return;
        ASSERT_TRUE(QFile::rename(db.path(), away));
        // Counted here: the poll taken up again can drain the panel in the
        // same turn of the event loop, before the wait below looks again.
        QTimer::singleShot(AwayMs, [&] {
            back = QFile::rename(away, db.path());
            journaledWhenBack = journaled();
        });
    });
    ASSERT_TRUE(waitFor([&] { return back; }, 60000));
    EXPECT_TRUE(ridden) << "the file's move went unnoticed";
    EXPECT_LT(journaledWhenBack, Events) << "the events ended before the file came back";
    EXPECT_TRUE(waitFor([&] { return !core->IsDatabaseLost(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return journaled() >= Events; }, 120000)) << journaled();
    runFor(1000); // a duplicate would come right after the last event
    EXPECT_EQ(journaled(), Events);
    EXPECT_EQ(live(), Events);
}

namespace {

// A journal commit refused once the panel has answered the request for its
// next record that goes out beside the commit: the panel has moved past the
// record whose row is not in.
struct RefusedCommit
{
    const char *name;
    long errorCode;
};

void PrintTo(const RefusedCommit &refused, std::ostream *out)
{
    *out << refused.name;
}

// Which journal commits are refused: AfterTheAsk once the panel has
// answered the request for its next record that goes out beside it.
enum class Refusal { None, AfterTheAsk, AtOnce };

} // namespace

// A lock conflict is tried again within the record; a lost link fails the
// record, which is taken again from its mark once the database is back.
class RefusedCommits : public DatabaseFaults
{
protected:
    // The panel is always asked for its next record beside a commit; each
    // commit (counted from 1) is refused as refusalOf says, with errorCode.
    void refuseCommits(std::function<Refusal(int)> refusalOf, long errorCode)
    {
        core->Cycle().SetAskAhead(TPollCycle::TAskAhead::Always);
        core->Cycle().SetNextAskedHook([this] { asked = true; });
        auto mark = dm.BeforeJournalCommit;
        dm.BeforeJournalCommit = [this, mark, refusalOf, errorCode](const TJournalEvent &row,
                                                                     const QDateTime &moment) {
            asked = false;
            mark(row, moment);
            const Refusal refusal = refusalOf(++commits);
            if (refusal == Refusal::None)
                return;
            if (refusal == Refusal::AfterTheAsk) {
                QElapsedTimer waited;
                waited.start();
                while (!asked && waited.elapsed() < 10000)
                    QThread::yieldCurrentThread();
                ASSERT_TRUE(asked) << "no next record asked for beside commit " << commits;
            }
            ++refused;
            throw EFBError(QStringLiteral("the commit is refused"), -902, errorCode);
        };
    }

    std::atomic<bool> asked = false;
    int commits = 0;
    int refused = 0;
};

class CommitRefusedAfterTheNextWasAsked : public RefusedCommits, public ::testing::WithParamInterface<RefusedCommit>
{
};

TEST_P(CommitRefusedAfterTheNextWasAsked, EveryEventIsJournaledOnce)
{
    constexpr int Events = 60, RefuseEvery = 15;
    startEmulator({"--generate", "1:" + std::to_string(Events)});
    startCore();
    refuseCommits([](int commit) { return commit % RefuseEvery == 0 ? Refusal::AfterTheAsk : Refusal::None; },
                  GetParam().errorCode);
    EXPECT_TRUE(waitFor([&] { return journaled() >= Events; }, 60000)) << journaled();
    runFor(1000); // a duplicate would come right after the last event
    EXPECT_GE(refused, 2);
    EXPECT_EQ(journaled(), Events);
    EXPECT_EQ(live(), Events);
}

// How a record's failure comes: tries is how many refused commits fail it
// (a lock conflict is tried five times within the record before the poll is
// held off as busy).
struct RecordFailure
{
    const char *name;
    long errorCode;
    int tries;
};

void PrintTo(const RecordFailure &failure, std::ostream *out)
{
    *out << failure.name;
}

// The record taken back from its mark fails too (the database still busy or
// gone): the panel is past it all the same, so it is taken back again.
class ARecordTakenBackAndRefusedAgain : public RefusedCommits, public ::testing::WithParamInterface<RecordFailure>
{
};

TEST_P(ARecordTakenBackAndRefusedAgain, IsTakenBackAgain)
{
    constexpr int Events = 40, RefusedAt = 15, Failures = 3;
    const int tries = GetParam().tries;
    startEmulator({"--generate", "1:" + std::to_string(Events)});
    startCore();
    refuseCommits(
        [tries](int commit) {
            if (commit == RefusedAt)
                return Refusal::AfterTheAsk;
            return commit > RefusedAt && commit < RefusedAt + Failures * tries ? Refusal::AtOnce : Refusal::None;
        },
        GetParam().errorCode);
    EXPECT_TRUE(waitFor([&] { return journaled() >= Events; }, 60000)) << journaled();
    runFor(1000); // a duplicate would come right after the last event
    EXPECT_EQ(refused, Failures * tries);
    EXPECT_EQ(journaled(), Events);
    EXPECT_EQ(live(), Events);
}

INSTANTIATE_TEST_SUITE_P(RecordTakenBack, ARecordTakenBackAndRefusedAgain,
                         ::testing::Values(RecordFailure{"LinkLost", isc_network_error, 1},
                                           RecordFailure{"Busy", isc_lock_conflict, 5}),
                         [](const ::testing::TestParamInfo<RecordFailure> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Refusals, CommitRefusedAfterTheNextWasAsked,
                         ::testing::Values(RefusedCommit{"LockConflict", isc_lock_conflict},
                                           RefusedCommit{"LinkLost", isc_network_error}),
                         [](const ::testing::TestParamInfo<RefusedCommit> &info) { return info.param.name; });

namespace {

// How the other connection's row at the next record's moment ends.
struct HeldMoment
{
    const char *name;
    bool committed;
};

void PrintTo(const HeldMoment &held, std::ostream *out)
{
    *out << held.name;
}

} // namespace

// Another line's Server holds an uncommitted row at the moment the next
// record's row takes (it was stopped between its insert and its commit,
// while the panel was asked past the record): the row waits for that
// transaction, and goes on once the other row is committed (the moment is
// then taken: the row moves past it) or rolled back (the other process was
// killed).
class AMomentHeldByAnotherLine : public DatabaseFaults, public ::testing::WithParamInterface<HeldMoment>
{
};

TEST_P(AMomentHeldByAnotherLine, EveryEventIsJournaledOnce)
{
    constexpr int Events = 60, HeldAt = 15, HeldMs = 1500, StampStepMs = 10;
    startEmulator({"--generate", "1:" + std::to_string(Events)});
    startCore();
    core->Cycle().SetAskAhead(TPollCycle::TAskAhead::Always);
    FBTransaction other(&db.db());
    bool released = false;
    int commits = 0;
    auto mark = dm.BeforeJournalCommit;
    dm.BeforeJournalCommit = [&, mark](const TJournalEvent &row, const QDateTime &moment) {
        mark(row, moment);
        if (++commits != HeldAt)
            return;
        // The burst's records share one second: the next one's row goes a
        // stamp step after this one's.
        const QDateTime next = moment.addMSecs(StampStepMs);
        other.start();
        other.executeImmediate(QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (%1, %2, 100, 987654)")
                                   .arg(GetDayNumber(next.date()))
                                   .arg(GetMilliseconds(next.time())));
        QTimer::singleShot(HeldMs, [&] {
            if (GetParam().committed)
                other.commit();
            else
                other.rollback();
            released = true;
        });
    };
    EXPECT_TRUE(waitFor([&] { return released && journaled() >= Events + (GetParam().committed ? 1 : 0); }, 60000))
        << journaled();
    runFor(1000); // a duplicate would come right after the last event
    EXPECT_EQ(count(QStringLiteral("EVENT = 100 AND POBJECT <> 987654")), Events);
    EXPECT_EQ(live(), Events);
}

INSTANTIATE_TEST_SUITE_P(OtherRow, AMomentHeldByAnotherLine,
                         ::testing::Values(HeldMoment{"Committed", true}, HeldMoment{"RolledBack", false}),
                         [](const ::testing::TestParamInfo<HeldMoment> &info) { return info.param.name; });
