// A command given on the monitor's plan the whole way: the operator opens
// an access zone with its plan button, a real Server reads the command row
// and switches on the output that the zone's reader opens in the emulated
// panel.
#include "ClientWindowFixture.h"
#include "Dialogs.h"
#include "EmulatorState.h"
#include "FormMain.h"
#include "LineSite.h"
#include "MonitorPlans.h"
#include "ProtocolHarness.h"
#include "ServerRun.h"
#include "WaitUntil.h"

#include "DM.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

TEST(ZoneCommandRoad, OpeningAZoneOnThePlanSwitchesItsDoorOutput)
{
    EmulatorState state;
    EmulatorProcess emulator{state.with({"--tcp", "0", "--line", "2", "--panel", "1:0"})};
    QTcpServer monitorProbe;
    monitorProbe.listen(QHostAddress::LocalHost, 0);
    ClientWindowFixture<TFormMain> f(5);
    SeedLineSite(f.db, emulator.tcpPort(), monitorProbe.serverPort(), 20);
    // The hall's reader opens the lock at output 2; the hall and its
    // opening button on a plan.
    f.db.run({QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (101, 10, 'Lock', 3, 2)"),
              QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (100, 101, 0, 0)"),
              QStringLiteral("INSERT INTO OBJECTS (ID, NAME, OTYPE) VALUES (1, 'Zone', 3)"),
              QStringLiteral("INSERT INTO PLANS (ID, N, NAME, X, Y, W, H) VALUES (1, 1, 'Floor', 0, 0, 0, 0)"),
              QStringLiteral("INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, POBJECTTYPE, X, Y, W, H) "
                             "VALUES (1, 1, 1, 3, 1, 10, 10, 40, 20)"),
              QStringLiteral("INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, POBJECTTYPE, X, Y, W, H) "
                             "VALUES (1, 2, 1, 9, 1, 0, 0, 10, 10)")});
    const int guard = f.addOperator(QStringLiteral("Оператор"), {QStringLiteral("RIGHT_VISTOR")});
    SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Yes; });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });

    ServerRun server(QStringLiteral(GARDIX_SERVER_PROGRAM), f.db);
    ASSERT_TRUE(server.started());
    f.start(guard);
    ASSERT_TRUE(waitUntil([&] { return f.dm->isRunServer(); }, 60000));
    ASSERT_TRUE(server.waitUntilReadingCommands());

    auto *open = f.form->Plans->ToolBarPlans->findChild<QToolButton *>(QStringLiteral("ButtonCommand9_1"));
    ASSERT_TRUE(open);
    open->click();
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT WHERE EVENT = 140")),
              QStringList{QStringLiteral("140|1|%1|-1").arg(guard)});
    EXPECT_TRUE(waitUntil([&] { return state.device(QStringLiteral("1 output:2")).contains(QStringLiteral("state=on")); },
                          60000))
        << state.device(QStringLiteral("1 output:2")).toStdString() << "; refused: "
        << f.db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE FROM EVENTS WHERE EVENT = 8")).join(' ').toStdString();
}

} // namespace
