// The master of a group: child Server processes (a reporting stand-in)
// started one per tick, watched through their reports, restarted when
// silent, paused and resumed by EVOUT, and stopped with the work.
#include "Clock.h"
#include "MessageChannel.h"
#include "ParentReports.h"
#include "ProcessHelpers.h"
#include "ServerMaster.h"

#include <QProcess>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

namespace {

struct RestartRow
{
    int controller, restarts;
    bool operator==(const RestartRow &) const = default;
};

// Two controllers of a group (5 on port 3, 7 on port 1), a master whose
// refresh interval is 2 ms (silence: 2 s; first report due within 200 ms)
// unless said, its clock in the test's hand unless realTime.
class MasterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(channel.listen());
    }

    void makeMaster(const QStringList &ownArguments, bool realTime = false)
    {
        std::vector<TChildServer> children;
        children.emplace_back(5, 3);
        children.emplace_back(7, 1);
        TServerMasterHooks hooks;
        hooks.RefreshInterval = [this] { return interval; };
        hooks.StateReporting = [this] { return reporting; };
        hooks.RestartRow = [this](int controller, int restarts) { rows.push_back({controller, restarts}); };
        master = std::make_unique<TServerMaster>(std::move(children), hooks);
        master->SetProgram(QStringLiteral(GARDIX_FAKE_SERVER), ownArguments);
        if (!realTime)
            master->SetClock(clock);
        master->Listen(channel);
        QObject::connect(master.get(), &TServerMaster::statusText, [this](int panel, const QString &text) {
            if (!text.isEmpty())
                statuses << QStringLiteral("%1:%2").arg(panel).arg(text);
        });
    }

    const TChildServer &child(int i) const { return master->Servers()[size_t(i)]; }
    qint64 pid(int i) const { return child(i).ThreadId; }

    CopyDataMessage report(qint64 from, qint64 kind = ReportStartMoment) const
    {
        CopyDataMessage message;
        message.wParam = quint64(from);
        message.kind = kind;
        return message;
    }

    MessageChannel channel;
    std::unique_ptr<TServerMaster> master;
    int interval = 2;
    ManualClock clock{QDateTime(), 1000};
    bool reporting = true;
    std::vector<RestartRow> rows;
    QStringList statuses;
};

const QStringList silent{QStringLiteral("SILENT_CHILD")};

} // namespace

TEST_F(MasterFixture, StartsOneChildPerTickWithItsControllerPortAndTheMastersHandle)
{
    makeMaster({QStringLiteral("-D/tmp/site.gdb"), QStringLiteral("-T5000"), QStringLiteral("-s0000ABCD"),
                QStringLiteral("-CGroup")});
    master->Tick();
    EXPECT_TRUE(child(0).IsRunning());
    EXPECT_FALSE(child(1).Process) << "at most one start per tick";
    master->Tick();
    ASSERT_TRUE(child(1).IsRunning());
    const QString fake = QStringLiteral(GARDIX_FAKE_SERVER);
    EXPECT_EQ(execArguments(pid(0), fake).mid(1),
              (QStringList{QStringLiteral("-D/tmp/site.gdb"), QStringLiteral("-CGroup"), QStringLiteral("-k5"),
                           QStringLiteral("-COM3"),
                           QStringLiteral("-s") + MessageChannel::handleText(MessageChannel::ownHandle())}))
        << "the master's start delay and host are not passed on";
    EXPECT_EQ(execArguments(pid(1), fake).mid(3, 2), (QStringList{QStringLiteral("-k7"), QStringLiteral("-COM1")}));

    ASSERT_TRUE(waitUntil([&] { return child(0).StartMoment.isValid() && child(1).StartMoment.isValid(); }));
    EXPECT_FALSE(child(0).StartDeadline) << "the first report ends the start";
    EXPECT_EQ(child(0).LastReport, clock.ticks());
    EXPECT_EQ(child(0).SerialSpeed, 115200);
    EXPECT_EQ(child(0).NetSpeed, 9600);
    EXPECT_TRUE(statuses.contains(QStringLiteral("0:Запуск сервера 1 из 2")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("0:Контроллер 7 на порту 1"))) << "status texts travel in Windows-1251";
    EXPECT_EQ(rows, (std::vector<RestartRow>{{5, 0}, {7, 0}}));

    // Reporting children are left alone, however long they run. Each tick
    // comes once the child has reported at the clock's new time: a loaded
    // machine may hold its report back for longer than the clock's step.
    const qint64 first = pid(0);
    for (int i = 0; i < 20; ++i) {
        clock.advance(1500);
        ASSERT_TRUE(waitUntil([&] { return child(0).LastReport == clock.ticks(); })) << "a report at tick " << i;
        master->Tick();
    }
    EXPECT_EQ(pid(0), first);
    EXPECT_EQ(child(0).Restarts, 0);
}

TEST_F(MasterFixture, ReportsFromAnyoneButAChildAreRefusedAndKeepNoChildAlive)
{
    makeMaster(silent);
    master->Tick();
    master->Tick();
    EXPECT_EQ(master->WMCopyData(report(pid(0))), -1);
    EXPECT_EQ(child(0).LastReport, clock.ticks());

    clock.advance(1500);
    for (const qint64 stranger : {qint64(0), qint64(MessageChannel::ownHandle()), pid(0) + pid(1)})
        EXPECT_EQ(master->WMCopyData(report(stranger)), 0) << stranger;
    EXPECT_EQ(child(0).LastReport, clock.ticks() - 1500) << "a stranger's report is not counted";

    clock.advance(600); // 2.1 s of silence
    master->Tick();
    EXPECT_EQ(child(0).Restarts, 1);
}

TEST_F(MasterFixture, RestartsAtMostOneSilentChildPerTickAndEndsTheSilentOne)
{
    makeMaster(silent);
    master->Tick();
    master->Tick();
    const qint64 first = pid(0), second = pid(1);
    clock.advance(201); // neither answered within a tenth of the refresh interval
    master->Tick();
    EXPECT_NE(pid(0), first);
    EXPECT_EQ(pid(1), second);
    EXPECT_EQ(child(0).Restarts, 1);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(first); }));
    EXPECT_TRUE(statuses.contains(QStringLiteral("0:Перезапуск сервера 1 из 2")));

    master->Tick();
    EXPECT_NE(pid(1), second);
    reporting = false;
    clock.advance(201);
    master->Tick();
    EXPECT_EQ(rows, (std::vector<RestartRow>{{5, 0}, {7, 0}, {5, 1}, {7, 1}}))
        << "the -96 rows are written only while the state report is on";
}

// A silent child is asked to end before the new one starts, and killed
// only when it has not ended within the time a start may take (200 ms here).
TEST_F(MasterFixture, ASilentChildIsAskedToEndAndKilledOnlyWhenItStaysOn)
{
    QTemporaryDir marks;
    qputenv("GARDIX_FAKE_END_MARKS", marks.path().toLocal8Bit());
    const auto unmark = qScopeGuard([] { qunsetenv("GARDIX_FAKE_END_MARKS"); });
    const auto askedToEnd = [&](qint64 pid) { return QFile::exists(marks.filePath(QString::number(pid))); };
    struct Case { const char *what; QStringList words; bool ends; };
    const Case cases[] = {
        {"ends when asked", silent, true},
        {"ignores the request", silent + QStringList{QStringLiteral("IGNORE_TERM")}, false},
    };
    for (const Case &c : cases) {
        makeMaster(c.words);
        master->Tick();
        master->Tick();
        const qint64 first = pid(0);
        const auto readyForTheRequest = c.ends ? handlesSignal : ignoresSignal;
        ASSERT_TRUE(waitUntil([&] { return processSleeps(first) && readyForTheRequest(first, SIGTERM); }))
            << c.what << ": the child is at work";
        clock.advance(201);
        master->Tick();
        EXPECT_FALSE(processAlive(first)) << c.what << ": ended before the new one started";
        EXPECT_NE(pid(0), first) << c.what;
        EXPECT_EQ(askedToEnd(first), c.ends) << c.what;
        EXPECT_EQ(child(0).Restarts, 1) << c.what;
        master->StopChildren();
        master.reset();
    }
}

// A stop of the work that comes while a silent child is being ended ends
// the others; the silent one's restart waits for the work's next start.
TEST_F(MasterFixture, AStopWhileASilentChildEndsStartsNoNewChild)
{
    makeMaster(silent + QStringList{QStringLiteral("IGNORE_TERM")});
    master->Tick();
    master->Tick();
    const qint64 first = pid(0), other = pid(1);
    ASSERT_TRUE(waitUntil([&] { return processSleeps(first) && ignoresSignal(first, SIGTERM); }));
    clock.advance(201);
    QTimer::singleShot(50, master.get(), [this] { master->StopChildren(); });
    master->Tick();
    EXPECT_FALSE(processAlive(first));
    EXPECT_FALSE(child(0).Process) << "no child started after the stop";
    EXPECT_FALSE(child(1).Process);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(other); }));
    master->Tick();
    EXPECT_TRUE(child(0).IsRunning()) << "the work's next tick starts it";
}

TEST_F(MasterFixture, PausedChildIsNeverRestartedAsSilentUntilResumedOrRestarted)
{
    makeMaster(silent);
    master->Tick();
    master->Tick();
    master->WMCopyData(report(pid(0)));
    master->WMCopyData(report(pid(1)));
    const qint64 paused = pid(0);
    master->ServerControl(261, 5);

    // A paused child may still report now and then; it is not restarted even
    // when its reports stop, however long after.
    clock.advance(1000);
    master->WMCopyData(report(paused, ReportStatusText));
    for (const qint64 step : {qint64(2500), qint64(100000), qint64(1) << 40}) {
        clock.advance(step);
        master->Tick();
        EXPECT_EQ(pid(0), paused);
    }
    EXPECT_GE(child(1).Restarts, 1) << "the other child is watched as before";

    master->ServerControl(262, 5);
    clock.advance(1999);
    master->Tick();
    EXPECT_EQ(pid(0), paused) << "a resumed child gets the whole interval";
    clock.advance(2);
    master->Tick();
    EXPECT_NE(pid(0), paused);

    // 263: the child is due at once, paused or not.
    master->WMCopyData(report(pid(0)));
    master->ServerControl(261, 5);
    const qint64 restarted = pid(0);
    master->ServerControl(263, 5);
    master->Tick();
    EXPECT_NE(pid(0), restarted);
}

TEST_F(MasterFixture, RestartsAStoppedChildAfterTheSilenceAndStopsItsChildren)
{
    interval = 5; // silence: 5 s; first report due within 500 ms
    makeMaster({}, true);
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, master.get(), &TServerMaster::Tick);
    ticks.start(50);
    ASSERT_TRUE(waitUntil([&] { return child(0).LastReport && child(1).LastReport; }));
    const qint64 frozen = pid(0), other = pid(1);
    const int restarts = child(0).Restarts;

    QElapsedTimer silence;
    silence.start();
    sendSignal(frozen, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return pid(0) != frozen; }, 15000));
    EXPECT_GE(silence.elapsed(), 4900);
    EXPECT_EQ(pid(1), other);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(frozen); }));
    EXPECT_EQ(rows.back(), (RestartRow{5, restarts + 1}));
    ASSERT_TRUE(waitUntil([&] { return child(0).LastReport.has_value(); }));

    // Stopping the work: the children end; a frozen one is killed.
    ticks.stop();
    const qint64 first = pid(0);
    sendSignal(other, SIGSTOP);
    master->StopChildren();
    EXPECT_FALSE(child(0).Process);
    EXPECT_FALSE(child(1).Process);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(first) && !processAlive(other); }));
}

TEST(ParentLink, ChildEndsItselfWhenItsParentIsGone)
{
    auto parent = std::make_unique<MessageChannel>();
    int reports = 0;
    parent->setCopyDataHandler([&reports](const CopyDataMessage &) { return ++reports, -1; });
    ASSERT_TRUE(parent->listen());
    QProcess child;
    child.start(QStringLiteral(GARDIX_FAKE_SERVER),
                {QStringLiteral("-s") + MessageChannel::handleText(MessageChannel::ownHandle())});
    ASSERT_TRUE(waitUntil([&] { return reports > 3; }));
    parent.reset();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}
