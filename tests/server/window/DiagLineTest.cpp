// The diagnostics window's questions, asked through the stand-in library,
// answered by a Server core that polls a controller emulator: line holds
// that stop the polling, a clock set on the device with its journal row, a
// panel's initialisation, the speeds, the monitor connections and a
// master's children.
#include "AppState.h"
#include "DM.h"
#include "FormHardInfo.h"
#include "FreeListeningPort.h"
#include "LineSite.h"
#include "MessageChannel.h"
#include "PolledCore.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerCore.h"
#include "ServerDiagHost.h"
#include "ServerLineAccess.h"
#include "ServerMaster.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QLibrary>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

// Sends each letter through a function exported by the loaded library and then looks for the
// effect elsewhere: in the requests the emulator traced, the journal table or the core's own line.
// SetUp builds the chain from the database through the core and the host to the bridge, and
// TearDown takes it apart from the bridge end. The core works from the event loop, so a test that
// expects polling, or its absence, has to keep that loop running. Requests that talk to the device
// are bracketed by '<' and '>', which keeps polls out of the counts.
constexpr int SetClockCommand = 115;

// Keeps the event loop running (the core's ticks) for ms.
void runFor(int ms)
{
    // The condition never holds, so the wait always lasts the full time.
    waitUntil([] { return false; }, ms);
}

class DiagLineTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        // The emulator is a fixture member and already runs here, so its port can be seeded before
        // dm connects.
        SeedLineSite(db, emulator.tcpPort(), FreeListeningPort()); // the monitors' port
        dm.Connect(db.params());
        // A failure here skips the test body but not TearDown, which is why TearDown checks core
        // before stopping it.
        ASSERT_TRUE(StartPolledCore(dm, core)) << "the line opened and the panel was initialised";
        host = std::make_unique<TServerDiagHost>(dm, *core,
                                                 TServerDiagHost::WindowState{[] { return QStringLiteral("Main"); },
                                                                              [](int id) {
                                                                                  return QStringLiteral("Controller %1")
                                                                                      .arg(id);
                                                                              },
                                                                              {}});
        // master is looked up at each call, not now: it is null in most tests and is created in
        // the middle of the one about children.
        host->SetLineAccess(ServerLineAccess(*core, [this] { return master.get(); }));
        bridge = std::make_unique<TFormHardInfo>(*host, QStringLiteral(FAKE_DIAG_FOLDER));
        ASSERT_TRUE(bridge->Show(1, core->Model().ControllerType()));
    }

    void TearDown() override
    {
        // Users go before what they use: the bridge refers to host, and host refers to core and
        // dm.
        bridge.reset();
        master.reset();
        host.reset();
        if (core)
            core->Stop();
        core.reset();
        dm.Disconnect();
    }

    // A question as the library asks it, through the callback it was given.
    intptr_t ask(char letter, uintptr_t info = 0)
    {
        // Opening the same path again yields the module already loaded in this process, together
        // with the callback it holds. Destroying the QLibrary object does not unload it.
        QLibrary library(bridge->LibraryPath());
        using Ask = intptr_t (*)(char, uintptr_t);
        return reinterpret_cast<Ask>(library.resolve("FakeDiagAsk"))(letter, info);
    }
    // The complement keeps child 0 apart from the process's own line, which is asked for with 0:
    // child(0) is -1 and child(1) is -2.
    static uintptr_t child(int index) { return uintptr_t(~intptr_t(index)); }

    // Translates a panel's ID into its position in the tree's list, skipping empty slots; -1 if no
    // panel has the ID.
    int panelIndex(int id) const
    {
        for (int i = 0; i < int(core->Model().Tree.PanelList.size()); ++i)
            if (const TParentPanel *panel = core->Model().Tree.PanelAt(i); panel && panel->ID == id)
                return i;
        return -1;
    }
    // Counts from the start of the trace, so a test takes the count before its request and
    // compares the difference.
    size_t requestsWith(int command)
    {
        size_t count = 0;
        for (const TracedRequest &request : trace.requests())
            count += request.command == command ? 1 : 0;
        return count;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorTrace trace;
    // Its arguments come from trace, which therefore has to be declared first.
    EmulatorProcess emulator{trace.with({"--tcp", "0", "--line", "2", "--panel", "1:0"})};
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TServerMaster> master;
    std::unique_ptr<TServerDiagHost> host;
    std::unique_ptr<TFormHardInfo> bridge;
};

TEST_F(DiagLineTest, TheWindowsHoldStopsThePollingUntilItGivesTheLineBack)
{
    EXPECT_EQ(ask('~'), 0) << "no cycle holds the line between ticks";
    EXPECT_EQ(ask('-'), 1) << "outside a bracket the window's loop stops";
    ask('{');
    ask('<');
    EXPECT_NE(ask('~'), 0);
    EXPECT_EQ(ask('-'), 0) << "inside the bracket the window's loop goes on";
    // Taken after '<', so any later growth would be a poll that ignored the hold.
    const size_t held = trace.requests().size();
    // The loop must run here; without ticks the count would stand still even if the hold did
    // nothing.
    runFor(1000);
    EXPECT_EQ(trace.requests().size(), held) << "no poll while the window holds the line";
    ask('>');
    ask('}');
    EXPECT_EQ(ask('~'), 0);
    EXPECT_TRUE(waitUntil([&] { return trace.requests().size() > held; }, 5000)) << "the polling goes on";
}

TEST_F(DiagLineTest, AClockSetReachesTheDeviceAndIsJournaledWithTheNewTime)
{
    // Filled by MakeDA from the panel's position in the list, whereas the journal row below is
    // expected to carry the ID, 10.
    TDA da{};
    core->Model().Tree.MakeDA(panelIndex(10), 0, da);
    const size_t before = requestsWith(SetClockCommand);
    ask('<');
    EXPECT_EQ(ask('T', reinterpret_cast<uintptr_t>(&da)), -1);
    ask('>');
    // Exactly one more, so a clock command sent twice fails as well.
    EXPECT_EQ(requestsWith(SetClockCommand), before + 1);
    const QStringList rows =
        db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, COMMENT FROM EVENTS WHERE COMMENTTYPE = 31"));
    ASSERT_EQ(rows.size(), 1) << rows.join(' ').toStdString();
    const QStringList fields = rows.first().split('|');
    EXPECT_EQ(fields.mid(0, 3), (QStringList{QStringLiteral("90"), QStringLiteral("31"), QStringLiteral("10")}));
    const QDateTime shown = QDateTime::fromString(fields.value(3), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // Measured against the core's controller time; the five seconds, in either direction, allow
    // for the time the request and the query take.
    EXPECT_LE(std::abs(shown.secsTo(core->ControllerTime())), 5) << fields.value(3).toStdString();
}

TEST_F(DiagLineTest, APanelIsInitialisedOnAskAndTheRetestIsBroughtForward)
{
    const size_t before = trace.requests().size();
    ask('<');
    // Takes the panel's ID, the same 10 that panelIndex() looks up, not a position in the list.
    EXPECT_EQ(ask('I', 10), 1);
    // The line is held, so the added requests come from 'I' and not from polling; an answer from
    // remembered state would add none.
    EXPECT_GT(trace.requests().size(), before) << "the panel was asked again";
    ask('>');
    ask('R');
    EXPECT_LE(core->Cycle().doRefreshPanels, 0) << "the silent panels are tested at the next cycle";
}

TEST_F(DiagLineTest, SpeedsAndMonitorConnectionsComeFromTheLineAndTheSocket)
{
    EXPECT_EQ(ask('b'), core->Line().NetSpeed());
    EXPECT_NE(ask('b'), 0) << "the TCP line's peer port";
    ask('2', 9600);
    // The answer and the line's own value are both checked, so the speed has to reach the line and
    // not just be echoed.
    EXPECT_EQ(ask('B'), 9600);
    EXPECT_EQ(core->Line().SerialSpeed(), 9600) << "the next opening starts from the window's speed";

    EXPECT_EQ(ask('S'), 0);
    QTcpSocket monitor;
    monitor.connectToHost(QHostAddress::LocalHost, core->MonitorPort());
    // Asked repeatedly with the event loop running, because the connection is accepted only as
    // events are handled.
    EXPECT_TRUE(waitUntil([&] { return ask('S') == 1; }, 10000)) << "one monitor connected";
    monitor.disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return ask('S') == 0; }, 10000));
}

// A master's children, as they last reported their speeds (the stand-in
// child reports 115200 and 9600 at its start).
TEST_F(DiagLineTest, AMastersChildrenAnswerWithTheirOwnSpeedsAndNames)
{
    // master is still null here, so the count, the speed and the name all have to come back as 0.
    EXPECT_EQ(ask('M'), 0) << "no child before the group is read";
    EXPECT_EQ(ask('B', child(0)), 0);
    EXPECT_EQ(ask('C', child(0)), 0);
    MessageChannel channel;
    ASSERT_TRUE(channel.listen());
    std::vector<TChildServer> children;
    children.emplace_back(5, 3);
    // Second in the list, so it is child(1) below, and its first number, 7, is what the host's
    // naming function turns into "Controller 7".
    children.emplace_back(7, 1);
    master = std::make_unique<TServerMaster>(std::move(children), TServerMasterHooks{});
    master->SetProgram(QStringLiteral(GARDIX_FAKE_SERVER), {});
    master->Listen(channel);
    master->Tick();
    master->Tick();
    // A NetSpeed of 0 means that a child has not reported yet, so the speeds are asked for only
    // once every child has one.
    const auto reported = [this] {
        for (const TChildServer &server : master->Servers())
            if (server.NetSpeed == 0)
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(reported, 10000));
    EXPECT_EQ(ask('M'), 2);
    EXPECT_EQ(ask('B', child(1)), 115200);
    EXPECT_EQ(ask('b', child(1)), 9600);
    EXPECT_EQ(QString::fromLatin1(reinterpret_cast<const char *>(ask('C', child(1)))), QStringLiteral("Controller 7"));
    // Two children have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(ask('C', child(2)), 0) << "past the last child";
    EXPECT_EQ(ask('B', 0), core->Line().SerialSpeed()) << "0 is this process's own line";
    // Done here because channel is local to the test and is gone before TearDown resets master.
    master->StopChildren();
}

} // namespace
