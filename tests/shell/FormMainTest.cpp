// The shell's window: one reader server per reader controller with the
// shell's switches, all started anew when a controller is added; the copy-
// data messages of its children (and of nobody else); the current-panel
// entries following the reader on the base; and configuration commands
// queued through the dialogs while the shell's own (real) Server runs, and
// the answer of a server shown.
#include "ShellWindowFixture.h"

#include "AppState.h"
#include "FormActiveUsers.h"
#include "FrameReps.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "ToolBarOverflow.h"
#include "ConfigDialogAnswer.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "HostShortcut.h"
#include "MessageChannel.h"
#include "ProcessHelpers.h"
#include "StatusBarPanels.h"
#include "WaitUntil.h"
#include "Win1251.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

constexpr int ServersPanel = 3;

// Rights nobody holds are everybody's: an engineer holds those the guard must lack.
const QStringList EngineerRights{"RIGHT_CONFIG", "RIGHT_CARDS", "RIGHT_REPORTS", "RIGHT_BASMAR", "RIGHT_SERVER_DIAG"};

CopyDataMessage statusMessage(quint64 sender, const QString &text)
{
    const QByteArray ansi = toWin1251(text) + '\0';
    return {sender, COPYDATA_STATUS, quint32(ansi.size()), ansi};
}

TEST(ShellFormMain, OneServerRunsForEachReaderControllerWithTheShellsSwitches)
{
    ShellWindowFixture f;
    f.link(QStringLiteral("Server"), QStringLiteral(GARDIX_FAKE_SERVER));
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Терминал 1', 7)",
              "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Линия', 2)",
              "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Терминал 2', 7)"});
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    const int user = f.addOperator(QStringLiteral("Охранник"), {"RIGHT_KANDREL"});
    f.start(user);
    TFormMain &form = *f.form;
    form.StartServers();
    const QList<qint64> first = form.Servers().ThreadIds();
    ASSERT_EQ(first.size(), 2);
    const QString handle = QStringLiteral("-s") + MessageChannel::handleText(MessageChannel::ownHandle());
    // A child just started may not have loaded its program yet: its command
    // line is the shell's until then.
    const auto loaded = [](qint64 pid) {
        return waitUntil([pid] { return processArguments(pid).contains(QStringLiteral("KANDREL_ON")); }, 10000);
    };
    for (qint64 pid : first)
        ASSERT_TRUE(loaded(pid));
    for (int i = 0; i < 2; ++i) {
        const QStringList arguments = processArguments(first[i]).mid(1);
        EXPECT_EQ(arguments.mid(arguments.size() - 5),
                  QStringList({QStringLiteral("-k%1").arg(i == 0 ? 1 : 3), handle, QStringLiteral("-u%1").arg(user),
                               QStringLiteral("KANDREL_ON"), QStringLiteral("DIAG_OFF")}))
            << qPrintable(arguments.join(' '));
    }
    // The servers' status texts reach the servers' panel.
    ASSERT_TRUE(waitUntil([&] { return form.StatusBar->panelText(ServersPanel).startsWith(QStringLiteral("Контроллер")); },
                          10000));
    EXPECT_EQ(ServerLampFor(form.StatusBar->panelText(ServersPanel)), TServerLamp::Green);

    // A third reader controller: every server ends, three start in table order.
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (4, 'Терминал 3', 7)"});
    RefreshDataSet(form.Tables().TableControllers);
    form.StartServers();
    const QList<qint64> second = form.Servers().ThreadIds();
    ASSERT_EQ(second.size(), 3);
    for (qint64 pid : first)
        EXPECT_FALSE(processAlive(pid));
    ASSERT_TRUE(loaded(second[0]) && loaded(second[2]));
    EXPECT_TRUE(processArguments(second[0]).contains(QStringLiteral("-k1")));
    EXPECT_TRUE(processArguments(second[2]).contains(QStringLiteral("-k4")));
}

TEST(ShellFormMain, TheTabsFollowTheRightsAndTheMonitorIsNeverHosted)
{
    ShellWindowFixture f;
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    f.start(f.addOperator(QStringLiteral("Кадровик"), {"RIGHT_KANDREL", "RIGHT_CARDS", "RIGHT_VISTOR"}));
    TFormMain &form = *f.form;
    EXPECT_FALSE(form.ActionConfig->isEnabled());
    EXPECT_TRUE(form.ActionCards->isEnabled());
    EXPECT_FALSE(form.ActionVistor->isEnabled());
    EXPECT_FALSE(form.ActionEvents->isEnabled());
    QList<bool> hosted;
    for (const auto &tab : form.Hosted().Tabs())
        hosted << tab->enabled;
    EXPECT_EQ(hosted, QList<bool>({false, true, false, false}));
    EXPECT_TRUE(form.ActionCards->isChecked()) << "the first tab the user may see";
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetCards);
}

TEST(ShellFormMain, OnlyItsOwnChildrenAreHeard)
{
    ShellWindowFixture f;
    f.link(QStringLiteral("Server"), QStringLiteral(GARDIX_FAKE_SERVER));
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Терминал 1', 7)"});
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    f.start(f.addOperator(QStringLiteral("Охранник"), {"RIGHT_KANDREL"}));
    TFormMain &form = *f.form;
    form.StartServers();
    const quint64 server = quint64(form.Servers().ThreadIds().value(0));
    ASSERT_NE(server, 0u);
    const quint64 stranger = quint64(QCoreApplication::applicationPid());

    EXPECT_EQ(form.WMCopyData(statusMessage(stranger, QStringLiteral("Чужой"))), 0);
    EXPECT_NE(form.StatusBar->panelText(ServersPanel), QStringLiteral("Чужой"));
    EXPECT_EQ(form.WMCopyData(statusMessage(server, GetStrW(9220))), -1);
    EXPECT_EQ(form.StatusBar->panelText(ServersPanel), GetStrW(9220));
    EXPECT_EQ(ServerLampFor(form.StatusBar->panelText(ServersPanel)), TServerLamp::Red);
    EXPECT_EQ(form.StatusBar->panelText(0), QString()) << "a server's text is not a hosted program's";

    // A shortcut record of the wrong size is dropped; a migration request is kept once.
    const QByteArray record = HostShortcutRecord(QKeyCombination(Qt::ControlModifier, Qt::Key_F9));
    EXPECT_EQ(form.WMCopyData({server, COPYDATA_SHORTCUT, 12, record.left(12)}), -1);
    EXPECT_FALSE(form.TimerShortCut.isActive());
    EXPECT_EQ(form.WMCopyData({stranger, COPYDATA_SHORTCUT, 16, record}), 0);
    EXPECT_FALSE(form.TimerShortCut.isActive());
    EXPECT_EQ(form.WMCopyData({server, COPYDATA_SHORTCUT, 16, record}), -1);
    EXPECT_TRUE(form.TimerShortCut.isActive());
    EXPECT_EQ(ServerLampFor(GetStrW(7901)), TServerLamp::Yellow);
}

// Ctrl+F9 pressed in a hosted program that does not use it starts the
// database manager from the shell, with the shell's command line.
TEST(ShellFormMain, AForwardedCtrlF9StartsTheDatabaseManager)
{
    ShellWindowFixture f;
    const QString started = QDir(f.programs.path()).filePath(QStringLiteral("basmar-started"));
    QFile script(QDir(f.programs.path()).filePath(QStringLiteral("Basmar")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written whole, then put in place: the test reads the file once it is there.
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(started).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    f.start(f.addOperator(QStringLiteral("Администратор"), {"RIGHT_KANDREL", "RIGHT_BASMAR"}));
    TFormMain &form = *f.form;
    const quint64 hosted = quint64(QCoreApplication::applicationPid());
    // The test stands in for the hosted program whose shortcut it was.
    const QByteArray record = HostShortcutRecord(QKeyCombination(Qt::ControlModifier, Qt::Key_F9));
    form.Hosted().Tabs()[1]->process = std::make_unique<QProcess>();
    form.Hosted().Tabs()[1]->process->start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(form.Hosted().Tabs()[1]->process->waitForStarted());
    const qint64 child = form.Hosted().Tabs()[1]->threadId();
    EXPECT_EQ(form.WMCopyData({hosted, COPYDATA_SHORTCUT, 16, record}), 0) << "not the tab's program";
    EXPECT_EQ(form.WMCopyData({quint64(child), COPYDATA_SHORTCUT, 16, record}), -1);
    form.TimerShortCutTimer();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started); }, 10000));
    QFile arguments(started);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()).trimmed(), QStringLiteral("-D") + f.db.path());
    form.Hosted().Tabs()[1]->process->kill();
    form.Hosted().Tabs()[1]->process->waitForFinished();
}

TEST(ShellFormMain, TheEntriesFollowTheReaderOnTheBase)
{
    ShellWindowFixture f;
    // Reader 0000ABCD00001234 is registered as the guard's terminal.
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Обход', 7)",
              "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR11, PAR12) "
              "VALUES (10, 1, 'Терминал охранника', 11, 1, 43981, 4660)"});
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    const int user = f.addOperator(QStringLiteral("Охранник"), {"RIGHT_KANDREL", "RIGHT_HARD_WRITE", "RIGHT_HARD_READ"});
    f.start(user);
    TFormMain &form = *f.form;
    const int computer = f.dm->ComputerID();
    const auto identity = [&](int word0, int word1, int misc) {
        f.dm->InfoEvent(-50, word0, word1, misc);
        form.InfoReader().ReadEvInfo();
        form.InfoReader().TimerInfoTimer();
    };
    EXPECT_EQ(form.ActionWriteConfigCurPanel->text(), QStringLiteral("В Korvanel")) << "no reader reported yet";
    identity(0xABCD, 0x1234, computer);
    EXPECT_EQ(form.LastReaderIdentity(), QStringLiteral("0000ABCD00001234"));
    EXPECT_EQ(form.ActionWriteConfigCurPanel->text(), QStringLiteral("В Терминал охранника"));
    EXPECT_EQ(form.ActionReadConfigCurPanel->text(), QStringLiteral("Из Терминал охранника"));
    EXPECT_EQ(form.ActionWriteConfigCurPanel->data().toInt(), 10);
    identity(0xABCD, 0x9999, computer + 1);
    EXPECT_EQ(form.LastReaderIdentity(), QStringLiteral("0000ABCD00001234")) << "another computer's base";
    identity(0xABCD, 0x9999, computer);
    EXPECT_EQ(form.ActionReadConfigCurPanel->text(), QStringLiteral("Из Korvanel")) << "another reader";
    EXPECT_TRUE(form.ActionReadConfigCurPanel->data().isNull());
    EXPECT_TRUE(form.ActionReadConfigCurPanel->isEnabled());
    identity(0, 0, computer);
    EXPECT_EQ(form.LastReaderIdentity(), QString()) << "no reader on the base";
    // Of the rows of one run, the first tells what stands on the base.
    f.dm->InfoEvent(-50, 0xABCD, 0x1234, computer);
    identity(0, 0, computer);
    EXPECT_EQ(form.LastReaderIdentity(), QStringLiteral("0000ABCD00001234"));
}

TEST(ShellFormMain, CommandsAreQueuedForTheServersAndTheirFailureShown)
{
    ShellWindowFixture f;
    f.link(QStringLiteral("Server"), QStringLiteral(GARDIX_SERVER_PROGRAM));
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Обход', 7)",
              "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Терминал охранника', 11, 1)"});
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    const int user = f.addOperator(QStringLiteral("Охранник"), {"RIGHT_KANDREL", "RIGHT_HARD_WRITE", "RIGHT_HARD_READ"});
    QList<std::pair<QString, QMessageBox::Icon>> messages;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon icon) {
        messages << std::make_pair(text, icon);
        return QMessageBox::Ok;
    });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    f.start(user);
    TFormMain &form = *f.form;
    form.show();
    // Until it has spoken (it has then taken its command queue's start mark) the server does not count.
    EXPECT_FALSE(form.Servers().AnyRunning());
    ASSERT_TRUE(waitUntil([&] { return form.Servers().AnyRunning(); }, 30000))
        << "the shell's own Server makes the commands possible";

    // A plain write: no reader identified yet, so whichever reader stands on the base.
    answerDialog({});
    form.ActionWriteConfigExecute(form.ActionWriteConfigCurPanel);
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT EVENT, COALESCE(POBJECT, -1), INFO, MISC FROM EVOUT")),
              QStringList({QStringLiteral("34|-1|%1|0").arg(user)}));
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT COMMENTTYPE FROM EVENTS WHERE EVENT = 16")), QStringList({"34"}));
    // No reader stands on the base (the line does not even open): the
    // shell's own Server answers the write with its failure row for this
    // operator on this computer, a warning naming the controller. A failure
    // row for another operator shows nothing.
    const int computer = f.dm->ComputerID();
    f.dm->InfoEvent(-16, -1, user + 1, computer);
    const QString writeFailed = QStringLiteral("Обход.\nОшибка записи конфигурации!");
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }, 30000)) << "the server never answered";
    runFor(200);
    EXPECT_EQ(messages, (QList<std::pair<QString, QMessageBox::Icon>>{{writeFailed, QMessageBox::Warning}}));

    // Nothing picked under "Персонал:": every person (the server waits for a reader).
    answerDialog({{2, true}});
    form.ActionWriteConfigExecute(form.ActionWriteConfigCurPanel);
    // Reading only the events, all of them.
    answerDialog({{1, false}, {2, false}, {4, true}});
    form.ActionReadConfigExecute(form.ActionReadConfigCurPanel);
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT EVENT, MISC FROM EVOUT WHERE MISC <> 0 ORDER BY ID")),
              QStringList({QStringLiteral("34|-2147483648"), QStringLiteral("15|-2147483648")}));
    EXPECT_EQ(f.db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE FROM EVENTS WHERE EVENT IN (16, 19) ORDER BY D, T")),
              QStringList({"16|34", "16|34", "19|15"}));
    // The server waits a few ticks for a reader, then both commands are answered as failed.
    ASSERT_TRUE(waitUntil([&] { return messages.size() >= 3; }, 30000)) << "the waiting commands were never answered";
    runFor(200);
    EXPECT_EQ(messages.mid(1), (QList<std::pair<QString, QMessageBox::Icon>>{
                                   {writeFailed, QMessageBox::Warning},
                                   {QStringLiteral("Обход.\nОшибка чтения событий!"), QMessageBox::Warning}}));
}

// The chosen tab's program, while it starts, shows its start text and the
// loading indicator over the tab, one picture further each tick; once ready
// the indicator goes.
TEST(ShellFormMain, AStartingProgramShowsTheLoadingIndicatorOverItsTab)
{
    ShellWindowFixture f;
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    f.start(f.addOperator(QStringLiteral("Кадровик"), {"RIGHT_KANDREL", "RIGHT_CARDS"}));
    TFormMain &form = *f.form;
    // The test stands in for the card file that has not yet come up.
    THostedTab &cards = *form.Hosted().Tabs()[1];
    cards.process = std::make_unique<QProcess>();
    cards.process->start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(cards.process->waitForStarted());
    const auto stop = qScopeGuard([&cards] {
        cards.process->kill();
        cards.process->waitForFinished();
    });

    form.TimerLoadModuleTimer();
    EXPECT_TRUE(form.PanelLoading->isVisibleTo(&form));
    EXPECT_EQ(form.StatusBar->panelText(0), GetStrW(9232));
    EXPECT_EQ(form.ToolButtonLoading->text(), GetStrW(9232));
    const QImage first = form.ToolButtonLoading->icon().pixmap(64).toImage();
    form.TimerLoadModuleTimer();
    EXPECT_NE(form.ToolButtonLoading->icon().pixmap(64).toImage(), first) << "the picture steps on";

    // Listening is not enough: the indicator stays until the program says its window is in the tab.
    cards.ready = true;
    form.TimerLoadModuleTimer();
    EXPECT_TRUE(form.PanelLoading->isVisibleTo(&form));
    EXPECT_EQ(form.WMCopyData({quint64(cards.process->processId()), COPYDATA_SHOWN, 0, {}}), -1);
    EXPECT_FALSE(form.PanelLoading->isVisibleTo(&form));
    EXPECT_EQ(form.StatusBar->panelText(0), QString());
    form.TimerLoadModuleTimer();
    EXPECT_FALSE(form.PanelLoading->isVisibleTo(&form));
}

// Every tool button has a picture and a hint for the status bar; the
// writing and reading buttons keep their own pictures while the menu
// entries show the target panel's.
TEST(ShellFormMain, ToolButtonsHavePicturesAndStatusHints)
{
    ShellWindowFixture f;
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Обход', 7)",
              "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Терминал охранника', 11, 1)"});
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    f.start(f.addOperator(QStringLiteral("Охранник"), {"RIGHT_KANDREL", "RIGHT_HARD_WRITE", "RIGHT_HARD_READ"}));
    TFormMain &form = *f.form;
    int buttons = 0;
    for (QAction *action : form.ToolBar->actions()) {
        auto *button = qobject_cast<QToolButton *>(form.ToolBar->widgetForAction(action));
        if (!button)
            continue;
        ++buttons;
        const QString hint = button->statusTip().isEmpty() ? action->statusTip() : button->statusTip();
        EXPECT_FALSE(button->icon().isNull()) << qPrintable(button->text());
        EXPECT_FALSE(hint.isEmpty()) << qPrintable(button->text());
    }
    EXPECT_EQ(buttons, 8);

    auto *write = form.ToolBar->findChild<QToolButton *>(QStringLiteral("ToolButtonWriteConfigCurPanel"));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->text(), QStringLiteral("В Korvanel"));
    const QImage reader = ImageListApp().image(GetDeviceImageIndex(0, 11)).toImage();
    EXPECT_EQ(form.ActionWriteConfigCurPanel->icon().pixmap(20).toImage(), reader);
    EXPECT_NE(write->icon().pixmap(20).toImage(), reader);

    // A hint reaches the status bar.
    QStatusTipEvent tip(write->statusTip());
    QCoreApplication::sendEvent(write, &tip);
    EXPECT_EQ(form.StatusBar->currentMessage(), QStringLiteral("В Korvanel"));
}

// The current panel's controller becomes the current controller.
TEST(ShellFormMain, ThePanelsControllerBecomesCurrent)
{
    ShellWindowFixture f;
    f.link(QStringLiteral("Server"), QStringLiteral(GARDIX_FAKE_SERVER));
    f.db.run({"INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Обход', 7)",
              "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Склад', 7)",
              "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (10, 1, 'Терминал охранника', 11, 1)",
              "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR) VALUES (20, 2, 'Терминал кладовщика', 11, 1)"});
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    f.start(f.addOperator(QStringLiteral("Охранник"), {"RIGHT_KANDREL", "RIGHT_HARD_WRITE"}));
    const TDMTables &t = f.form->Tables();
    ASSERT_TRUE(LocateRecord(t.TablePanels, QStringLiteral("ID"), 20));
    EXPECT_EQ(t.TableControllers->fieldByName(QStringLiteral("ID"))->asInteger(), 2);
    ASSERT_TRUE(LocateRecord(t.TablePanels, QStringLiteral("ID"), 10));
    EXPECT_EQ(t.TableControllers->fieldByName(QStringLiteral("ID"))->asInteger(), 1);
}

// The active-users window comes from the shell with its right, each program
// with its picture; closing it unchecks the switch.
TEST(ShellFormMain, TheActiveUsersWindowOpensFromTheShell)
{
    ShellWindowFixture f;
    f.addOperator(QStringLiteral("Инженер"), EngineerRights);
    f.start(f.addOperator(QStringLiteral("Администратор"), {"RIGHT_KANDREL", "RIGHT_ACTIVE_USERS"}));
    TFormMain &form = *f.form;
    ASSERT_TRUE(form.ActionActiveUsers->isEnabled());
    form.ActionActiveUsers->trigger();
    TFormActiveUsers *window = form.FormActiveUsers;
    ASSERT_TRUE(window);
    // A card file running on this computer shows with the card file's picture.
    TFTable *users = form.Tables().TableActiveUsers;
    f.db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) "
                             "VALUES (1, %1, -2, -6, 1, 1)").arg(f.dm->ComputerID())});
    RefreshDataSet(users);
    TDBGridEh *grid = window->DBGridActiveUsers;
    // The card file's picture (99) and, for the shell's own row, the shell's (105).
    const std::pair<int, int> pictures[] = {{-2, 99}, {-ShellWindowFixture::KandrelAppIndex, 105}};
    for (const auto &[program, picture] : pictures) {
        ASSERT_TRUE(LocateRecord(users, QStringLiteral("POBJECT"), program)) << program;
        TCellParams cell;
        ASSERT_TRUE(grid->currentCellParams(grid->columnByField(QStringLiteral("CAPPLICATION")), cell));
        EXPECT_FALSE(cell.icon.isNull()) << program;
        EXPECT_EQ(cell.icon.toImage(), ImageListApp().image(picture).toImage()) << program;
    }

    window->ActionClose->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form.FormActiveUsers);
    EXPECT_FALSE(form.ActionActiveUsers->isChecked());
}

// With a reports folder the report list stands beside the tabs; its tab
// works only with the reports right.
TEST(ShellFormMain, TheReportListFollowsTheReportsRight)
{
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        QTemporaryDir reports;
        const QString before = ReportsFolder;
        const auto restore = qScopeGuard([&before] { ReportsFolder = before; });
        ShellWindowFixture f;
        ReportsFolder = reports.path() + QLatin1Char('/');
        f.addOperator(QStringLiteral("Инженер"), EngineerRights + QStringList{"RIGHT_REPORTS_REP"});
        QStringList rights{"RIGHT_KANDREL"};
        if (right)
            rights << "RIGHT_REPORTS_REP";
        f.start(f.addOperator(QStringLiteral("Оператор"), rights));
        TFormMain &form = *f.form;
        ASSERT_TRUE(form.FrameReps);
        EXPECT_EQ(form.FrameReps->parentWidget(), form.PageControl->parentWidget());
        EXPECT_EQ(form.TT->ActionReports->isEnabled(), right);
        EXPECT_EQ(form.FrameReps->findChild<QTabBar *>()->isEnabled(), right);
    }
}

// The shell's tool bar (down its left side) shows all its buttons in a
// 1600 x 1000 window; so does the active-users window's.
TEST(ShellFormMain, EveryToolBarButtonShowsAt1600Pixels)
{
    ShellWindowFixture f;
    f.start(f.addOperator(QStringLiteral("Инженер"), QStringList{"RIGHT_KANDREL"} + EngineerRights));
    EXPECT_EQ(ToolBarOverflowAt1600(*f.form, QStringLiteral("kandrel-toolbars")), "");
}

} // namespace
