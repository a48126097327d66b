// The server's side of the diagnostics window over a real database: the
// journal rows of its requests, the names it reads, the line pieces it lacks.
#include "AppState.h"
#include "ControllerTree.h"
#include "DM.h"
#include "PrivateSettings.h"
#include "ServerCore.h"
#include "ServerDiagHost.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Runs the diagnostics host against a started server core and a database seeded with one
// controller, two panels, an access level and a user. The rows are inserted before the core is
// made, so that its panel tree holds both panels. Requests name a panel by its index in that tree,
// while the journal records its database ID; indexOfPanel turns the ID into the index. The tests
// cover the names, then the requests made with no line access set, then the journal rows once a
// test supplies it.
class ServerDiagHostTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
                QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Entrance', 20, 1)"),
                QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (11, 1, 'Guard', 11, 2)"),
                QStringLiteral("INSERT INTO ALEVELS (ID, NAME) VALUES (7, 'Everywhere')"),
                QStringLiteral("INSERT INTO USERS (ID, NAME) VALUES (3, 'keeper')")});
        dm.Connect(db.params());
        TServerCommandLine line;
        line.controllerTag = 1;
        // The tests count journal rows, so rows written by the core itself would upset them.
        line.hostWindow = 1; // no start and end rows
        core = std::make_unique<TServerCore>(dm, line);
        core->Start();
        host = std::make_unique<TServerDiagHost>(
            dm, *core,
            TServerDiagHost::WindowState{[] { return QStringLiteral("  Main  ") + QString(60, QLatin1Char('x')); },
                                         {}, {}});
    }
    void TearDown() override
    {
        // The host was given references to the core and the data module, so it goes first; the
        // core is stopped before its database is disconnected.
        host.reset();
        core->Stop();
        core.reset();
        dm.Disconnect();
    }
    QStringList journal()
    {
        return db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, COMMENT FROM EVENTS ORDER BY D, T"));
    }
    int indexOfPanel(int id)
    {
        // A null entry in the list is skipped but still counts towards the index.
        for (int i = 0; i < int(core->Model().Tree.PanelList.size()); ++i)
            if (const TParentPanel *panel = core->Model().Tree.PanelAt(i); panel && panel->ID == id)
                return i;
        return -1;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TServerDiagHost> host;
};

TEST_F(ServerDiagHostTest, NamesComeFromTheDatabaseAndTheBox)
{
    EXPECT_EQ(host->AccessLevelName(7), QStringLiteral("Everywhere"));
    EXPECT_EQ(host->UserName(3), QStringLiteral("keeper"));
    EXPECT_EQ(host->UserName(99), QString());
    // The cut is at 50 characters and counts the leading spaces: 2 spaces, "Main", 2 spaces and 42
    // of the 60 x. Trimming first would leave 44 x.
    EXPECT_EQ(host->ControllerName(-1), QStringLiteral("Main  ") + QString(42, QLatin1Char('x')))
        << "cut to the width of CONTROLS.NAME, then trimmed";
    EXPECT_TRUE(host->ControllerName(0).isNull()) << "no children";
    EXPECT_EQ(host->ChildCount(), 0);
    EXPECT_EQ(host->MonitorConnections(), -1);
    EXPECT_GE(indexOfPanel(10), 0);
}

TEST_F(ServerDiagHostTest, WithoutTheLineTheWindowsActionsFailAndHoldsAreCounted)
{
    EXPECT_FALSE(host->InitPanels(10));
    TDA da{};
    da.DA = uint16_t(indexOfPanel(10));
    // Here 0 means the clock was not set; with the line function supplied below, -1 reports
    // success. The failed attempt must leave no journal row.
    EXPECT_EQ(host->SetDeviceClock(da), 0);
    host->StopCOM();
    host->StopCOM();
    host->StartCOM(true);
    // Holds add up: two stops and one start leave one.
    EXPECT_EQ(host->LineHolds(), 1);
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(ServerDiagHostTest, PanelReadsAndClockSettingsAreJournaled)
{
    QDateTime set(QDate(2026, 3, 5), QTime(9, 7, 3));
    TServerLineAccess line;
    // Stands in for the line and hands back a fixed time through timeSet, so the journal text can
    // be compared exactly.
    line.setDeviceClock = [set](TDA &, QDateTime &timeSet) {
        timeSet = set;
        return -1;
    };
    host->SetLineAccess(line);
    host->JournalPanelRead(5);
    TDA entrance{};
    entrance.DA = uint16_t(indexOfPanel(10));
    EXPECT_EQ(host->SetDeviceClock(entrance), -1);
    TDA guard{};
    guard.DA = uint16_t(indexOfPanel(11));
    ASSERT_GT(guard.DA, 0);
    host->SetDeviceClock(guard);
    const QStringList rows = journal();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("19|15|"))) << rows.at(0).toStdString();
    // The comment is the time the line reported, day first and zero-padded. The object is panel ID
    // 10, not the index sent in DA.
    EXPECT_EQ(rows.at(1), QStringLiteral("90|31|10|05.03.2026 09:07:03"));
    EXPECT_EQ(rows.at(2), QStringLiteral("91|31|11|05.03.2026 09:07:03")) << "a guard panel's clock";
}

} // namespace
