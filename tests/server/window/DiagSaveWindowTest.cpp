// The Server's window with the installed diagnostics library, serving the
// demo site's controller on the emulator: the event save run from the
// diagnostics window's menu, answered in its own dialogs, while the rest of
// the site goes on around it.
#include "AppState.h"
#include "DM.h"
#include "DemoSite.h"
#include "DiagCallback.h"
#include "FormHardInfo.h"
#include "FormMain.h"
#include "FreeListeningPort.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerCore.h"
#include "ServerLineAccess.h"
#include "TableNumbers.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace gardix::testing;

namespace {

const QString EntrancePanel = QStringLiteral("Панель главного входа (01h)");
constexpr int EventRecords = 10800; // the event memory of the demo's panel (type 0)

class DiagSaveWindowTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex, .appRegKey = QStringLiteral("\\Software\\Gardix\\Server")});
        SetShowsMainForm(true);
        FillDemoSite(db.db());
        ConnectDemoController(db.db(), emulator.tcpPort(), monitorPort);
        dm.Connect(db.params());
        TServerCommandLine line;
        line.controllerTag = 1;
        line.socketOn = true;
        core = std::make_unique<TServerCore>(dm, line);
        core->Start();
        form = std::make_unique<TFormMain>(dm, *core, line);
        form->SetRightCheck([](const QString &) { return true; });
        form->SetDiagFolder(QStringLiteral(QUIMEL_FOLDER));
        form->SetLineAccess(ServerLineAccess(*core, [] { return nullptr; }));
        form->Prepare();
        form->show(); // its first showing starts the work
        ASSERT_TRUE(waitUntil([this] { return core->Line().Usable() && core->Cycle().doGetSN > 0; }, 30000))
            << "the line opened and the panel was initialised";
        form->ActionHardInfo()->trigger();
        ASSERT_NE(diagWindow(), nullptr);
        answerDialogs.setInterval(10);
        QObject::connect(&answerDialogs, &QTimer::timeout, [this] { answerDialog(); });
        answerDialogs.start();
    }

    void TearDown() override
    {
        answerDialogs.stop();
        form.reset();
        if (core)
            core->Stop();
        core.reset();
        dm.Disconnect();
    }

    static QWidget *diagWindow()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("FormHardInfo") && window->isVisible())
                return window;
        return nullptr;
    }

    // The panel's node chosen in the tree, then "Сервис → Сохранить события...".
    void saveEventsOf(const QString &node)
    {
        auto *tree = diagWindow()->findChild<QTreeWidget *>(QStringLiteral("TreeViewHard"));
        ASSERT_NE(tree, nullptr);
        const QList<QTreeWidgetItem *> found = tree->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << node.toStdString();
        tree->setCurrentItem(found.first());
        QAction *save = nullptr;
        for (QAction *action : diagWindow()->findChildren<QAction *>())
            if (action->text() == QStringLiteral("Сохранить события..."))
                save = action;
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isVisible());
        save->trigger();
    }

    // The dialogs the save opens, answered as the operator does: the file
    // named, the result read and "Нет" to opening the file. What goes on
    // beside the save starts once the save holds the line.
    void answerDialog()
    {
        if (whileSaving && IsDiagExclusive())
            std::exchange(whileSaving, nullptr)();
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->selectFile(file);
            static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            QAbstractButton *button = box->button(QMessageBox::No);
            (button ? button : box->button(QMessageBox::Ok))->click();
        }
    }

    // The site's configurator adds a panel to the line: the Server takes it
    // into its tree at once, the diagnostics window lists it at its next look.
    void configuratorAddsAPanel()
    {
        db.run({QStringLiteral("INSERT INTO PANELS (NAME, ADDR, PCONTROLLER, PTYPE) VALUES ('Панель склада', 3, 1, 0)"),
                QStringLiteral("EXECUTE PROCEDURE REFRESHTABLE(%1)").arg(TableNumber::Panels)});
        ASSERT_TRUE(waitUntil([this] {
            const TParentPanel *panel = core->Model().Tree.PanelAt(3);
            return panel && panel->ID > 0;
        }, 10000)) << "the Server took the new panel";
    }

    qsizetype savedLines() const
    {
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll().count("\r\n") : -1;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    EmulatorProcess emulator{{"--tcp", "0", "--line", "2", "--panel", "1:0"}};
    const quint16 monitorPort = FreeListeningPort();
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TFormMain> form;
    QTimer answerDialogs;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("events.csv"));
    std::function<void()> whileSaving;
    QStringList messages;
};

// A monitor that connects makes the Server tell the window; the window,
// which did not list the panel added meanwhile yet, rebuilds its tree while
// the save runs. The save goes on to the panel's last record.
TEST_F(DiagSaveWindowTest, AMonitorComingWhileTheSaveRunsLeavesTheSaveWhole)
{
    configuratorAddsAPanel();
    QTcpSocket monitor;
    whileSaving = [&] { monitor.connectToHost(QHostAddress::LocalHost, monitorPort); };
    saveEventsOf(EntrancePanel);
    ASSERT_TRUE(waitUntil([this] { return !messages.isEmpty(); }, 60000));
    EXPECT_EQ(monitor.state(), QAbstractSocket::ConnectedState);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("События из панели «%1» успешно сохранены в файл ").arg(EntrancePanel)))
        << messages[0].toStdString();
    EXPECT_EQ(savedLines(), 1 + EventRecords) << "the header and every record";
    auto *tree = diagWindow()->findChild<QTreeWidget *>(QStringLiteral("TreeViewHard"));
    EXPECT_EQ(tree->findItems(QStringLiteral("Панель склада (03h)"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1)
        << "the window lists the new panel";
}

} // namespace
