// The diagnostics window (the installed library, as the Server loads it) of
// a Server core that polls the demo site's controller on the emulator: its
// tree lists every panel the site configures on the line with its state.
#include "AppState.h"
#include "DM.h"
#include "DemoSite.h"
#include "FormHardInfo.h"
#include "FreeListeningPort.h"
#include "PolledCore.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerCore.h"
#include "ServerDiagHost.h"
#include "ServerLineAccess.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

// The tree's nodes, each indented by its depth.
QStringList treeLines(const QTreeWidget &tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        lines << QString(depth * 2, u' ') + (*it)->text(0);
    }
    return lines;
}

class DiagDemoTreeTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        FillDemoSite(db.db());
        ConnectDemoController(db.db(), emulator.tcpPort(), FreeListeningPort());
        dm.Connect(db.params());
        ASSERT_TRUE(StartPolledCore(dm, core)) << "the line opened and the panel was initialised";
        host = std::make_unique<TServerDiagHost>(
            dm, *core,
            TServerDiagHost::WindowState{[] { return QStringLiteral("Линия 1 этажа"); }, {}, {}});
        host->SetLineAccess(ServerLineAccess(*core, [] { return nullptr; }));
        bridge = std::make_unique<TFormHardInfo>(*host, QStringLiteral(QUIMEL_FOLDER));
    }

    void TearDown() override
    {
        bridge.reset();
        host.reset();
        if (core)
            core->Stop();
        core.reset();
        dm.Disconnect();
    }

    QTreeWidget *tree() const
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("FormHardInfo"))
                return window->findChild<QTreeWidget *>(QStringLiteral("TreeViewHard"));
        return nullptr;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorProcess emulator{{"--tcp", "0", "--line", "2", "--panel", "1:0"}};
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TServerDiagHost> host;
    std::unique_ptr<TFormHardInfo> bridge;
};

// The access panel is polled; the guard panel behind it, switched off until
// it is put to use, stands under it as such.
TEST_F(DiagDemoTreeTest, EveryPanelOfTheLineIsListedWithItsState)
{
    ASSERT_TRUE(bridge->Show(1, core->Model().ControllerType()));
    ASSERT_NE(tree(), nullptr);
    EXPECT_EQ(treeLines(*tree()), (QStringList{QStringLiteral("Линия 1 этажа"),
                                               QStringLiteral("  Панель главного входа (01h)"),
                                               QStringLiteral("    Панель ОПС офиса (02h): неактивна"),
                                               QStringLiteral("Активные подключения (0)"),
                                               QStringLiteral("Длительность операций")}));
}

} // namespace
