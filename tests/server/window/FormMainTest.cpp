// The Server's window offscreen over a real database and real pseudo-terminals:
// the choice of controller and port, their rights, the work and the
// diagnostics window's switch.
#include "AppLifecycle.h"
#include "AppState.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormHardInfo.h"
#include "FormMain.h"
#include "FormParams.h"
#include "FreeListeningPort.h"
#include "MessageChannel.h"
#include "ParentReports.h"
#include "ServerMaster.h"
#include "ServiceInstaller.h"
#include "Socket.h"
#include "SocketRecords.h"
#include "StatusBarPanels.h"
#include "TableNumbers.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "ControllerTree.h"
#include "Reg.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerCore.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The work's poll timer opens the line, and a line that never answers keeps
// it there, inside whatever event loop ran it: timers stay out of this wait.
bool waitForWork(const TFormMain &form)
{
    // The limit is 10 seconds of real time, checked between passes, so a start that does not come
    // ends in a failed assertion and not in a hung test.
    QElapsedTimer timer;
    timer.start();
    while (!form.IsWorking() && timer.elapsed() < 10000) {
        // A pass handles events for about 5 ms at most, and the sleep below keeps the loop from
        // taking a whole processor while it waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers, 5);
        QThread::msleep(1);
    }
    // The state is read once more, so work that began in the last pass before the limit still
    // counts as a success.
    return form.IsWorking();
}

class FormMainTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex, .appRegKey = QStringLiteral("\\Software\\Gardix\\Server")});
        SetShowsMainForm(true);
        // Both port numbers lead to the two ends of one pseudo-terminal pair, so either port can
        // really be opened without hardware.
        setenv("GARDIX_COM201", pty.deviceEnd().c_str(), 1);
        setenv("GARDIX_COM202", pty.hostEnd().c_str(), 1);
        // Two controllers of type 2 and one of type 10. The type 10 row is there to be left out:
        // the box is expected to list only the first two.
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Other', 2)"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Cameras', 10)")});
        dm.Connect(db.params());
        // Every message dialog is answered with Yes at once and its text is kept. A real modal box
        // would wait for a user and block the test.
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Yes;
        });
    }
    void TearDown() override
    {
        // The window goes first because it works with the core and the data module, then the core
        // is stopped and freed, and only then is the database disconnected.
        form.reset();
        // A test whose assertion fails before open has no core yet.
        if (core)
            core->Stop();
        core.reset();
        // The hook captured this fixture, so it must not outlive it.
        SetMessageDialogHook({});
        dm.Disconnect();
        unsetenv("GARDIX_COM201");
        unsetenv("GARDIX_COM202");
    }

    // Starts the core, then builds the window over it. To open a second time, a test must first
    // reset the form and stop the core: the assignment below frees the old core, and the old
    // window would still refer to it.
    void open(TServerCommandLine line)
    {
        core = std::make_unique<TServerCore>(dm, line);
        core->Start();
        form = std::make_unique<TFormMain>(dm, *core, line);
        // The answer is read from granted at the moment of each question, so a test can change it
        // after open. The names of the rights are kept in order.
        form->SetRightCheck([this](const QString &right) {
            asked << right;
            return granted;
        });
        // Set before Prepare, because with kandrelOn the bridge to the library is created already
        // at start.
        form->SetDiagFolder(QStringLiteral(FAKE_DIAG_FOLDER));
        // Filled only by failingServiceManager, which therefore has to be called before open.
        if (service)
            form->SetServiceAccess(*service);
        form->Prepare();
    }
    // The service control as the program wires it, over a stand-in service
    // manager that fails every call.
    TServiceInstaller failingServiceManager()
    {
        QFile script(folder.filePath(QStringLiteral("systemctl")));
        script.open(QIODevice::WriteOnly);
        // Whatever the arguments, the script prints one line and ends with code 1, so both a query
        // and an install see a failure.
        script.write("#!/bin/sh\necho 'Failed to connect to bus: No medium found'\nexit 1\n");
        script.close();
        // Without the execute permission the script could not be started at all, which would be a
        // different failure from the one wanted.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const TServiceInstaller installer(folder.filePath(QStringLiteral("units")), true, script.fileName());
        const TServiceSite site = TServiceSite::OfThisProcess(db.path());
        // The lambdas hold their own copies of the installer and the site, since the local ones
        // are gone when the window calls them.
        service = TFormMain::ServiceAccess{
            [installer, site](const QString &arguments) { return IsServiceInstalled(arguments, site, installer); },
            [installer, site](const QString &arguments, QString *error) {
                return RunAsService(arguments, site, error, installer);
            },
            [installer](int port) { return IsServiceOnPort(port, installer); }};
        // Given back so that the test can ask for the same unit path the window uses.
        return installer;
    }
    static TServerCommandLine lineFor(int controller, int port)
    {
        TServerCommandLine line;
        line.controllerTag = controller;
        line.comPort = port;
        return line;
    }
    // Trimming removes spaces only at the ends of a text; the run of spaces inside a group's text
    // stays and is part of what the tests compare.
    QStringList itemTexts() const
    {
        QStringList texts;
        for (int i = 0; i < form->ComboBoxController()->count(); ++i)
            texts << form->ComboBoxController()->itemText(i).trimmed();
        return texts;
    }
    // What the diagnostics library was told since the last look.
    QString diagLog() const
    {
        // Opening the same path again reaches the copy the bridge has loaded, so its log is the
        // one read. The bridge must exist: HardInfo is null until it is created.
        QLibrary library(form->HardInfo()->LibraryPath());
        // Reading also empties the log. Tests use a bare call to drop the entries of the setup
        // before the step they check.
        return QString::fromLatin1(reinterpret_cast<const char *(*)()>(library.resolve("FakeDiagTakeLog"))());
    }
    void pick(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // Changing the index in code does not emit activated, which the combo box keeps for a
        // user's choice, so the signal is sent by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    gardix::testing::PtyPair pty;
    PrivateSettings settings;
    TemplateDatabase db;
    // Declared before the core and the window that refer to it, so it is destroyed after them.
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TFormMain> form;
    QStringList asked;
    QStringList messages;
    bool granted = true;
    QTemporaryDir folder;
    std::optional<TFormMain::ServiceAccess> service;
};

TEST_F(FormMainTest, PseudoTerminalsAppearInThePortList)
{
    // Port 0 names no port, which leaves the choice to the window.
    open(lineFor(1, 0));
    QComboBox *ports = form->ComboBoxCOM();
    EXPECT_GE(ports->findText(QStringLiteral("201")), 0);
    EXPECT_GE(ports->findText(QStringLiteral("202")), 0);
    EXPECT_EQ(ports->currentText(), ports->itemText(ports->count() - 1)) << "the last port is taken at first";
}

// Controllers that no server polls are left out; two controllers bring the
// group settings and the settings item.
TEST_F(FormMainTest, TheControllerBoxListsControllersThenGroups)
{
    // The settings text is stored with a space at both ends to show that the box keeps it
    // unchanged.
    db.run({QStringLiteral("INSERT INTO WPARAMS (APPLICATION, ID, NAME, PARAMS) VALUES (%1, 5, 'Floor', ' 1/201 ')")
                .arg(dm.ApplicationNumber())});
    open(lineFor(1, 201));
    // A group's text is padded to column 99 before its settings: "<Floor>" has 7 characters, so 92
    // spaces follow. The space at the end is missing here because itemTexts trims it.
    EXPECT_EQ(itemTexts(), (QStringList{QStringLiteral("Main"), QStringLiteral("Other"),
                                        QStringLiteral("<Floor>") + QString(92, QLatin1Char(' ')) + QStringLiteral(" 1/201"),
                                        QStringLiteral("<Групповая настройка...>")}));
    // A group carries its ID with a minus sign, 5 as -5, which keeps it apart from the
    // controllers' positive numbers.
    EXPECT_EQ(form->ComboBoxController()->itemData(2).toInt(), -5);
    // Read from the untrimmed item, so both spaces of the stored settings are seen from column 99
    // on.
    EXPECT_EQ(form->ComboBoxController()->itemText(2).mid(99), QStringLiteral(" 1/201 "));
    EXPECT_EQ(form->ComboBoxController()->currentText(), QStringLiteral("Main"));

    // Created after open, so a selection made while the window was being prepared is not counted.
    QSignalSpy chosen(form.get(), &TFormMain::controllerChosen);
    pick(form->ComboBoxController(), form->ComboBoxController()->itemText(2));
    EXPECT_EQ(form->ControllerTag(), -5);
    EXPECT_FALSE(form->ComboBoxCOM()->isEnabled()) << "a group has no port of its own";
    EXPECT_EQ(form->ComboBoxCOM()->currentIndex(), -1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), -5);
}

// Another program renames a controller and adds one: the box follows
// through the core's model refresh, keeping the controller served.
TEST_F(FormMainTest, TheControllerBoxFollowsAChangeOfTheControllers)
{
    open(lineFor(1, 201));
    // The changes are written past the window, straight to the database, and the procedure call
    // reports the controllers' table as changed. Without that report the refresh below would have
    // nothing to go by.
    db.run({QStringLiteral("UPDATE CONTROLS SET NAME = 'Main gate' WHERE ID = 1"),
            QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (4, 'Yard', 2)"),
            QStringLiteral("EXECUTE PROCEDURE RefreshTable(%1)").arg(TableNumber::Controllers)});
    // The timer's handler is called directly, so the test need not wait for the timer. It has to
    // come before ApplyModelChanges, which passes on what was found.
    dm.TimerRefreshTablesTimer(nullptr);
    core->ApplyModelChanges();
    // With several controllers the settings item follows them, so only the first three texts are
    // compared.
    EXPECT_EQ(itemTexts().mid(0, 3), (QStringList{"Main gate", "Other", "Yard"}));
    EXPECT_EQ(form->ComboBoxController()->currentText(), QStringLiteral("Main gate"));
    EXPECT_EQ(core->curController(), 1);
}

// A refused right restores the previous selection in either box; a granted
// one takes the new choice.
TEST_F(FormMainTest, ARefusedRightRestoresTheSelection)
{
    open(lineFor(1, 201));
    // One row per box: the text selected at start, the text to try and the one right that must be
    // asked for.
    const struct
    {
        QComboBox *box;
        QString before, after, right;
    } cases[] = {
        {form->ComboBoxController(), QStringLiteral("Main"), QStringLiteral("Other"), QStringLiteral("RIGHT_SERVER_SEL_CONT")},
        {form->ComboBoxCOM(), QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("RIGHT_SERVER_SEL_COM")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.right.toStdString());
        ASSERT_EQ(c.box->currentText(), c.before);
        // Emptied in each round, so the comparison below proves that this choice asked exactly one
        // question and not a leftover from the round before.
        asked.clear();
        granted = false;
        pick(c.box, c.after);
        EXPECT_EQ(asked, QStringList{c.right});
        EXPECT_EQ(c.box->currentText(), c.before);
    }
    // Checked besides the visible texts: a box could show the old choice while the window already
    // held the new one.
    EXPECT_EQ(form->ControllerTag(), 1);
    EXPECT_EQ(form->ComPort(), 201);

    granted = true;
    // The spy starts after the refusals, so the single signal belongs to the granted choice.
    QSignalSpy portChosen(form.get(), &TFormMain::portChosen);
    pick(form->ComboBoxCOM(), QStringLiteral("202"));
    EXPECT_EQ(form->ComPort(), 202);
    ASSERT_EQ(portChosen.count(), 1);
    EXPECT_FALSE(form->ActionAutoconnect()->isChecked()) << "a port chosen by hand ends autoconnect";
    pick(form->ComboBoxController(), QStringLiteral("Other"));
    EXPECT_EQ(form->ControllerTag(), 2);
}

TEST_F(FormMainTest, TheFirstActivationStartsTheWorkAndThePauseStopsIt)
{
    open(lineFor(1, 201));
    // Opening alone does not start the work; showing the window does.
    EXPECT_TRUE(core->IsPaused());
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    EXPECT_FALSE(core->IsPaused());
    EXPECT_FALSE(form->ActionPause()->isChecked());

    form->ActionPause()->trigger();
    // The list holds this single right, so starting the work by showing the window asked for none.
    EXPECT_EQ(asked, QStringList{QStringLiteral("RIGHT_SERVER_PAUSE")});
    EXPECT_FALSE(form->IsWorking());
    EXPECT_TRUE(core->IsPaused());
    EXPECT_TRUE(form->ActionPause()->isChecked());

    granted = false;
    // Triggering a checkable action flips its mark before the right is refused, so the mark has to
    // be put back to match the stopped work.
    form->ActionPause()->trigger();
    EXPECT_FALSE(form->IsWorking()) << "refused: still stopped";
    EXPECT_TRUE(form->ActionPause()->isChecked());
}

// An install that the service manager refuses is told as a failure and
// leaves nothing behind: the window goes on serving its line.
TEST_F(FormMainTest, AFailedServiceInstallIsToldAndTheWindowKeepsServing)
{
    const TServiceInstaller installer = failingServiceManager();
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    form->ActionRunAsService()->trigger();
    // Stops the test here if no message came, since the next check reads the first one.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось установить сервер в качестве службы.")))
        << messages[0].toStdString();
    // The unit file must be gone too: a leftover could later be taken for an installed service.
    EXPECT_FALSE(QFile::exists(installer.UnitPath()));
    EXPECT_FALSE(form->ActionRunAsService()->isChecked());
    EXPECT_TRUE(form->ActionHardInfo()->isEnabled());
    // Waits instead of checking once, because the work may need some event passes to be running
    // again.
    EXPECT_TRUE(waitForWork(*form));
}

// A unit file that the service manager does not run (left by an older
// install) is no service: the window serves the line itself.
TEST_F(FormMainTest, AUnitFileTheServiceManagerDoesNotRunIsNoService)
{
    const TServiceInstaller installer = failingServiceManager();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installer.UnitPath()).path()));
    QFile unit(installer.UnitPath());
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    // The file names the same controller, port and database as the window opened below, so it fits
    // this server in everything except that the service manager does not report it.
    unit.write(QStringLiteral("[Service]\nExecStart=\"/opt/gardix/Server\" \"-SERVICE\" \"-k1\" \"/COM201\" \"-D%1\"\n")
                   .arg(db.path())
                   .toUtf8());
    unit.close();
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    EXPECT_FALSE(form->ActionRunAsService()->isChecked());
    EXPECT_TRUE(form->ActionHardInfo()->isEnabled());
}

// Closing the window while it works only minimises it.
TEST_F(FormMainTest, ClosingWhileWorkingMinimises)
{
    // A false result from close means that the window refused the event. No right is asked,
    // because the program is not being left.
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->IsWorking());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FormMainTest, WithoutAControllerTheWorkDoesNotStart)
{
    open(lineFor(0, 201));
    ASSERT_EQ(form->ControllerTag(), 0);
    // Called directly with false, the request to work, so the refusal comes from the missing
    // controller and not from a right or the state of the action.
    form->ActionPauseExecute(false);
    EXPECT_FALSE(form->IsWorking());
    EXPECT_TRUE(core->IsPaused());
}

TEST_F(FormMainTest, DiagOffNeverLoadsTheDiagnosticsLibrary)
{
    TServerCommandLine line = lineFor(1, 201);
    line.diagOff = true;
    line.kandrelOn = true; // would create the bridge at start
    open(line);
    EXPECT_EQ(form->HardInfo(), nullptr);
    // Both ways to the library are tried: the start with kandrelOn above and the user's action
    // here.
    form->ActionHardInfo()->trigger();
    EXPECT_EQ(form->HardInfo(), nullptr);
    EXPECT_TRUE(form->IsWorking() || core->IsPaused()) << "the program goes on";
}

TEST_F(FormMainTest, TheDiagnosticsActionOpensTheWindowForTheController)
{
    open(lineFor(1, 201));
    // Opening the window is what creates the bridge; the checks below then show that the right was
    // asked once and that the library came from the given folder.
    form->ActionHardInfo()->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("RIGHT_SERVER_DIAG")});
    ASSERT_NE(form->HardInfo(), nullptr);
    EXPECT_TRUE(form->HardInfo()->IsLoaded());
    EXPECT_EQ(form->HardInfo()->LibraryPath(), QStringLiteral(FAKE_DIAG_FOLDER "/libQuimel.so"));
}

// What the diagnostics window is told: the answers of this process's
// devices, and a master's children's answers (placed by child index)
// and line speeds; recorded events are counted in the status bar.
TEST_F(FormMainTest, TheDiagnosticsWindowHearsTheLineAndTheChildren)
{
    open(lineFor(1, 201));
    form->ActionHardInfo()->trigger();
    ASSERT_NE(form->HardInfo(), nullptr);
    // Drops what opening the window itself logged, so the comparison below can be exact.
    diagLog();
    // The four reports differ in what they lead to. A good answer is logged as "1 0" and a bad one
    // as "0 1", each after its device number; a missing answer and a recorded event add no line to
    // the log.
    form->LineReport(3, ReportGoodAnswer);
    form->LineReport(4, ReportBadAnswer);
    form->LineReport(5, ReportNoAnswer);
    form->LineReport(int(EventReportSize), ReportEventRecorded);
    EXPECT_EQ(diagLog(), QStringLiteral("AddHardInfo 3 1 0 \nAddHardInfo 4 0 1 \n"));
    // The one recorded event above. The count goes on to 2 when a child reports an event further
    // down, so both sources share it.
    EXPECT_EQ(form->StatusBar()->panelText(4), QStringLiteral("1"));

    MessageChannel channel;
    ASSERT_TRUE(channel.listen());
    std::vector<TChildServer> children;
    children.emplace_back(1, 201);
    children.emplace_back(2, 202);
    TServerMaster master(std::move(children), TServerMasterHooks{});
    master.SetProgram(QStringLiteral(GARDIX_FAKE_SERVER), {});
    master.Listen(channel);
    // Connected before the first Tick, so that the children's first reports already reach the
    // window.
    form->WatchMaster(master);
    master.Tick();
    master.Tick();
    // The speed stays 0 until the child process has reported it, which takes real time; index 1 is
    // the second child, on port 202.
    ASSERT_TRUE(waitUntil([&] { return master.Servers()[1].NetSpeed != 0; }, 10000))
        << "the stand-in children report their speeds";
    EXPECT_TRUE(diagLog().contains(QStringLiteral("UpdateDiag 1 ")));
    CopyDataMessage answer;
    // A report is matched to its child by this number, so it has to be the one of the child at
    // index 1.
    answer.wParam = quint64(master.Servers()[1].ThreadId);
    answer.kind = ReportGoodAnswer;
    // For an answer, size carries the device number, 5. The log must show it combined with the
    // child's index through GroupIndex(1, 5), not as a plain 5.
    answer.size = 5;
    EXPECT_EQ(master.WMCopyData(answer), -1);
    answer.kind = ReportEventRecorded;
    answer.size = EventReportSize;
    master.WMCopyData(answer);
    // Exactly one line: the recorded event sent after the answer changes the count but is not
    // passed to the library.
    EXPECT_EQ(diagLog(),
              QStringLiteral("AddHardInfo %1 1 0 \n").arg(TControllerTree::GroupIndex(1, 5)));
    EXPECT_EQ(form->StatusBar()->panelText(3), GetStr(7928)) << "the exchange mark";
    EXPECT_EQ(form->StatusBar()->panelText(4), QStringLiteral("2"));
    // Ends the child processes before the master and the channel leave scope.
    master.StopChildren();
}

// Status panel 3 marks how this process's own last exchange went, drawn
// as a coloured square.
TEST_F(FormMainTest, TheExchangeMarkFollowsTheOwnLine)
{
    open(lineFor(1, 201));
    // Takes the fourth label directly inside the status bar. With fewer labels, value gives a null
    // pointer instead of reading past the end, and the next line catches it.
    QLabel *mark = form->StatusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).value(3);
    ASSERT_NE(mark, nullptr);
    const struct
    {
        qint64 kind;
        int text;
        QColor color;
    } cases[] = {{ReportGoodAnswer, 7928, Qt::green}, {ReportBadAnswer, 7927, Qt::yellow},
                 {ReportNoAnswer, 7929, Qt::red}};
    // The rows run in this order on one window, so each mark has to replace the one before it.
    for (const auto &c : cases) {
        form->LineReport(3, int(c.kind));
        EXPECT_EQ(form->StatusBar()->panelText(3), GetStr(c.text)) << c.kind;
        // The colour is read from the drawn picture at a point inside the square, since the
        // panel's text alone would not prove what is shown.
        EXPECT_EQ(mark->grab().toImage().pixelColor(2, 3), c.color) << c.kind;
    }
    // The loop ended with a missing answer, so its text, 7929, is the one that must remain.
    form->LineReport(3, ReportLineClosed);
    EXPECT_EQ(form->StatusBar()->panelText(3), GetStr(7929)) << "the last mark stays";
}

// A stopped server exchanges nothing: its lamp must not stay green from the
// last answer before the stop.
TEST_F(FormMainTest, TheLampGoesOutWhenTheWorkStops)
{
    open(lineFor(1, 201));
    QLabel *mark = form->StatusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).value(3);
    ASSERT_NE(mark, nullptr);
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    form->LineReport(3, ReportGoodAnswer);
    // An assertion, because the check after the stop means something only if the lamp was green
    // before it.
    ASSERT_EQ(mark->grab().toImage().pixelColor(2, 3), QColor(Qt::green));
    form->ActionPause()->trigger();
    ASSERT_FALSE(form->IsWorking());
    EXPECT_NE(mark->grab().toImage().pixelColor(2, 3), QColor(Qt::green));
    EXPECT_EQ(form->StatusBar()->panelText(3), QString());
}

// A broken line closes the diagnostics window of a program hosted for a
// portable reader, and only there.
TEST_F(FormMainTest, ABrokenLineClosesTheHostedDiagnosticsWindow)
{
    // The two rounds differ only in kandrelOn, so a difference in the log can come from nothing
    // else.
    for (const bool kandrel : {true, false}) {
        TServerCommandLine line = lineFor(1, 201);
        line.kandrelOn = kandrel;
        // The second round finds the first one's window and core still there. They go in this
        // order before open builds new ones; in the first round both are null.
        form.reset();
        if (core)
            core->Stop();
        open(line);
        form->ActionHardInfo()->trigger();
        ASSERT_TRUE(form->DiagExists());
        // Empties the log after the window was opened, so a CloseDiag found below was caused by
        // the closed line.
        diagLog();
        form->LineReport(1, int(ReportLineClosed));
        // The expected result is the flag itself: CloseDiag must appear for true and must be
        // absent for false.
        EXPECT_EQ(diagLog().contains(QStringLiteral("CloseDiag")), kandrel) << kandrel;
    }
}

// The time-out chart hears each checked exchange (toCOM, 0) and each
// event's recording (toPostEvent, 1) while the diagnostics window exists,
// and nothing is measured for a window that is gone.
TEST_F(FormMainTest, TheDiagnosticsWindowHearsExchangeAndRecordingTimes)
{
    open(lineFor(1, 201));
    // Reports to the line directly, as if it had asked and been answered, so the test does not
    // depend on a device.
    const auto exchange = [this] {
        core->Line().COMReport(1, 4); // a try starts
        core->Line().COMReport(1, 1); // its checked answer
    };
    const auto record = [this] {
        TJournalEvent reader;
        reader.event = EVENT_KORVANEL;
        reader.commentType = 30;
        reader.lObject = QStringLiteral("Reader");
        reader.moment = QDateTime::currentDateTime();
        core->Recorder().RecordEvent(reader);
    };
    form->ActionHardInfo()->trigger();
    ASSERT_NE(form->HardInfo(), nullptr);
    diagLog();
    exchange();
    record();
    const QStringList calls = diagLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each action. Their order is fixed as well: the exchange ran first, so its time
    // is in calls[0].
    ASSERT_EQ(calls.size(), 2) << calls.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("AddTimeOutInfo 0 "))) << calls[0].toStdString();
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("AddTimeOutInfo 1 "))) << calls[1].toStdString();
    // The third word of the line is the measured time, such as 35 in "AddTimeOutInfo 0 35". A very
    // quick exchange may give 0, so only a negative value is wrong.
    EXPECT_GE(calls[0].section(QLatin1Char(' '), 2).toInt(), 0);

    // Only the window is freed; the core stays and goes on reporting. A callback still bound to
    // the window would now reach a destroyed object.
    form.reset();
    exchange();
    record();
    SUCCEED() << "the line and the recorder outlive the window safely";
}

// Monitor connections are devices of the diagnostics window: the window is
// rebuilt when one comes or goes, and each answered request is counted.
TEST_F(FormMainTest, TheDiagnosticsWindowHearsTheMonitorConnections)
{
    const quint16 port = FreeListeningPort(); // for the monitors
    ASSERT_NE(port, 0);
    // Written before open, because the core takes its monitor port from the controller's row at
    // start; MonitorPort below confirms that it did.
    db.run({QStringLiteral("UPDATE CONTROLS SET PAR11 = %1 WHERE ID = 1").arg(port)});
    TServerCommandLine line = lineFor(1, 201);
    line.socketOn = true;
    open(line);
    ASSERT_EQ(core->MonitorPort(), port);
    form->ActionHardInfo()->trigger();
    ASSERT_NE(form->HardInfo(), nullptr);
    diagLog();

    // What the library was told, gathered until it shows the text.
    QString log;
    // Each look empties the library's log, so the pieces are joined in log. A text that came in an
    // earlier look is still found, and a failure can print all that was heard.
    const auto logShows = [&](const QString &text) {
        return waitUntil([&] { return (log += diagLog()).contains(text); }, 10000);
    };
    QTcpSocket monitor;
    monitor.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(logShows(QStringLiteral("UpdateDiag"))) << "a monitor came";
    gardix::link::TEventInData request = gardix::link::TEventInData::make(gardix::link::MaxInt);
    // Sealed after the record is complete and just before it is sent, so nothing changes in it
    // afterwards.
    gardix::link::SealRecord(request, true);
    monitor.write(reinterpret_cast<const char *>(&request), sizeof request);
    // The connection appears as device -1, a negative number that cannot be mistaken for a panel.
    // "1 0" is one good answer, and the text is the monitor's address with its own port, which
    // differs from the server's.
    EXPECT_TRUE(logShows(QStringLiteral("AddHardInfo -1 1 0 127.0.0.1/%1").arg(monitor.localPort())))
        << log.toStdString();
    // The joined log already holds an UpdateDiag from the connection. Without this the next wait
    // would succeed at once and prove nothing.
    log.clear();
    monitor.disconnectFromHost();
    EXPECT_TRUE(logShows(QStringLiteral("UpdateDiag"))) << "the monitor went";
}

// The settings item opens the group settings form; cancelled, nothing is
// chosen and the work stays stopped; confirmed, the new group is chosen.
TEST_F(FormMainTest, TheSettingsItemChoosesAGroupThroughTheSettingsForm)
{
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    // Queued before the choice, because pick does not return while the modal form is open; the
    // zero timer fires inside that form's own event loop.
    QTimer::singleShot(0, [] {
        if (auto *settingsForm = qobject_cast<TFormParams *>(QApplication::activeModalWidget()))
            settingsForm->ButtonCancel()->click();
    });
    pick(form->ComboBoxController(), QStringLiteral("<Групповая настройка...>"));
    // After the cancel the box stays on the settings item, so the window holds its tag and not the
    // controller served before.
    EXPECT_EQ(form->ControllerTag(), TFormMain::GroupSettingsTag);
    EXPECT_FALSE(form->IsWorking());
    form->ActionPauseExecute(false);
    EXPECT_FALSE(form->IsWorking()) << "the settings item is no controller to serve";

    QTimer::singleShot(0, [] {
        auto *settingsForm = qobject_cast<TFormParams *>(QApplication::activeModalWidget());
        if (!settingsForm)
            return;
        // Follows a user's steps: add a setting, name it, tick a port for a controller, confirm.
        // The order matters, since the name and the tick belong to the setting just added.
        settingsForm->InsertSetting();
        settingsForm->EditName()->setText(QStringLiteral("Все"));
        // Setting the text in code does not emit textEdited, which is kept for typing, so the
        // signal is sent by hand for the form to take the new name.
        emit settingsForm->EditName()->textEdited(settingsForm->EditName()->text());
        // Row 1 is the second controller, so this tick gives the "2/202" expected at the end.
        settingsForm->Grid()->item(1, settingsForm->PortColumn(202))->setCheckState(Qt::Checked);
        settingsForm->ButtonOK()->click();
    });
    pick(form->ComboBoxController(), QStringLiteral("<Групповая настройка...>"));
    // A negative tag is a saved group. Its exact number comes from the database, so only the sign
    // and the match with the box are checked.
    ASSERT_LT(form->ControllerTag(), 0);
    EXPECT_EQ(form->ComboBoxController()->currentData().toInt(), form->ControllerTag());
    // The same padding to column 99 as for a stored group: "<Все>" has 5 characters, so 94 spaces
    // follow.
    EXPECT_EQ(form->ComboBoxController()->currentText().trimmed(), QStringLiteral("<Все>") + QString(94, QLatin1Char(' ')) + QStringLiteral(" 2/202"));
}

// The window's choices outlive it: the port, the controller served on it,
// its line speed and autoconnect come back at the next start.
TEST_F(FormMainTest, ChoicesAreKeptForTheNextStart)
{
    open(lineFor(2, 202));
    form->ActionAutoconnect()->setChecked(false);
    // The window was not shown, so no work has started and close really closes it, after asking
    // for the right to exit.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(asked, QStringList{QStringLiteral("RIGHT_SERVER_EXIT")});
    // The old window and core are finished before the second open, which starts over the same
    // database and settings.
    form.reset();
    core->Stop();

    // Controller 0 and port 0 leave both choices open, so what the window shows now can only come
    // from what was kept.
    open(lineFor(0, 0));
    EXPECT_EQ(form->ComboBoxCOM()->currentText(), QStringLiteral("202"));
    EXPECT_EQ(form->ControllerTag(), 2);
    EXPECT_EQ(form->ComboBoxController()->currentText(), QStringLiteral("Other"));
    EXPECT_FALSE(form->ActionAutoconnect()->isChecked());
}

// Autorun names the port: a new port while working restarts the work and
// moves the autorun value to the new name.
TEST_F(FormMainTest, ChangingThePortRewritesTheAutorunValue)
{
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitForWork(*form));
    form->ActionAutorun()->trigger();
    ASSERT_TRUE(form->ActionAutorun()->isChecked());
    // The autorun value is named after the program file and the port, so each port has a value of
    // its own and a change of port must move it.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(GetRKey_RUN(CommonLibID()), false));
    EXPECT_EQ(reg.ReadString(program + QStringLiteral(" COM201")),
              QCoreApplication::applicationFilePath() + QStringLiteral(" /COM201"));

    pick(form->ComboBoxCOM(), QStringLiteral("202"));
    // Checked without waiting: the restart on the new port is complete when the choice returns.
    EXPECT_TRUE(form->IsWorking());
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(GetRKey_RUN(CommonLibID()), false));
    // The old value must be gone, not just joined by a new one, or the next login would start the
    // program on both ports.
    EXPECT_FALSE(reg.ValueExists(program + QStringLiteral(" COM201")));
    EXPECT_EQ(reg.ReadString(program + QStringLiteral(" COM202")),
              QCoreApplication::applicationFilePath() + QStringLiteral(" /COM202"));
}

} // namespace
