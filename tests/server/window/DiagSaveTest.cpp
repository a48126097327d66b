// The diagnostics window's event save, answered by a Server core that polls
// a controller emulator: the whole event memory of the panel is read over
// the line and written, and a save that fails leaves no file behind (nor
// harms the file it was to replace) and says why.
#include "AppState.h"
#include "DM.h"
#include "DiagCallback.h"
#include "FakeDiagHost.h"
#include "FreeListeningPort.h"
#include "LineSite.h"
#include "PolledCore.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "SaveActions.h"
#include "ServerCore.h"
#include "ServerDiagHost.h"
#include "ServerLineAccess.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

constexpr int PanelAddress = 1;
const QString PanelNode = QStringLiteral("Entrance (01h)");

class DiagSaveTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void start()
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        const std::vector<std::string> args{"--tcp", "0", "--line", "2", "--panel", "1:0"};
        emulator = std::make_unique<EmulatorProcess>(args);
        SeedLineSite(db, emulator->tcpPort(), FreeListeningPort());
        dm.Connect(db.params());
        ASSERT_TRUE(StartPolledCore(dm, core)) << "the line opened and the panel was initialised";
        host = std::make_unique<TServerDiagHost>(dm, *core, TServerDiagHost::WindowState{});
        host->SetLineAccess(ServerLineAccess(*core, [] { return nullptr; }));
        callback = std::make_unique<TDiagCallback>(*host);
        dialogs.file = folder.filePath(QStringLiteral("events.csv"));
    }

    void TearDown() override
    {
        callback.reset();
        host.reset();
        if (core)
            core->Stop();
        core.reset();
        dm.Disconnect();
    }

    static intptr_t answer(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
    {
        return reinterpret_cast<TDiagCallback *>(lpData)->Answer(char(lParam), lpInfo);
    }

    void save()
    {
        TSaveActions(TDiagAsk(&DiagSaveTest::answer, reinterpret_cast<intptr_t>(callback.get())), dialogs,
                     {[](const QString &) {}, [](bool) {}, 2})
            .SaveEvents(PanelAddress, PanelNode);
    }

    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    PrivateSettings settings;
    TemplateDatabase db;
    std::unique_ptr<EmulatorProcess> emulator;
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TServerDiagHost> host;
    std::unique_ptr<TDiagCallback> callback;
    ScriptedDialogs dialogs;
    QTemporaryDir folder;
};

TEST_F(DiagSaveTest, TheWholeEventMemoryIsSavedOverTheServersLine)
{
    start();
    save();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        QStringLiteral("question: События из панели «Entrance (01h)» успешно сохранены в файл ")))
        << dialogs.messages[0].toStdString();
    QFile file(dialogs.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 1 + TSaveActions::EventRecordCount(0));
    EXPECT_EQ(files(), QStringList{QStringLiteral("events.csv")});
}

// The panel stops answering in the middle of the read: the message says so,
// the file saved before is left as it was, and nothing else is left behind.
TEST_F(DiagSaveTest, ASaveThatFailsLeavesNoFileAndSaysWhy)
{
    start();
    {
        QFile earlier(dialogs.file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier save\r\n");
    }
    emulator->freeze();
    save();
    emulator->thaw();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        QStringLiteral("error: События из панели «Entrance (01h)» сохранить не удалось.\r\nПанель не ответила")))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(files(), QStringList{QStringLiteral("events.csv")}) << "no temporary file is left";
    QFile file(dialogs.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier save\r\n"));
}

} // namespace
