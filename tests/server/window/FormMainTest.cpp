// The Server's window offscreen over a real database and real pseudo-terminals:
// the choice of controller and port, their rights, the work and the
// diagnostics window's switch.
#include "AppLifecycle.h"
#include "AppState.h"
#include "AppTestSupport.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormHardInfo.h"
#include "FormMain.h"
#include "FormParams.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "Reg.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerCore.h"
#include "TemplateDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

class FormMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        AppIndex = ServerAppIndex;
        AppRegKey = QStringLiteral("\\Software\\Gardix\\Server");
        CurrentUserID = 0;
        Terminating = false;
        SetShowsMainForm(true);
        setenv("GARDIX_COM201", pty.deviceEnd().c_str(), 1);
        setenv("GARDIX_COM202", pty.hostEnd().c_str(), 1);
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Main', 2)"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Other', 2)"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Cameras', 10)")});
        dm.Connect(db.params());
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Yes;
        });
    }
    void TearDown() override
    {
        form.reset();
        if (core)
            core->Stop();
        core.reset();
        SetMessageDialogHook({});
        dm.Disconnect();
        unsetenv("GARDIX_COM201");
        unsetenv("GARDIX_COM202");
    }

    void open(TServerCommandLine line)
    {
        core = std::make_unique<TServerCore>(dm, line);
        core->Start();
        form = std::make_unique<TFormMain>(dm, *core, line);
        form->SetRightCheck([this](const QString &right) {
            asked << right;
            return granted;
        });
        form->SetDiagFolder(QStringLiteral(FAKE_DIAG_FOLDER));
        form->Prepare();
    }
    static TServerCommandLine lineFor(int controller, int port)
    {
        TServerCommandLine line;
        line.controllerTag = controller;
        line.comPort = port;
        return line;
    }
    QStringList itemTexts() const
    {
        QStringList texts;
        for (int i = 0; i < form->ComboBoxController()->count(); ++i)
            texts << form->ComboBoxController()->itemText(i).trimmed();
        return texts;
    }
    void pick(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    gardix::testing::PtyPair pty;
    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TServerCore> core;
    std::unique_ptr<TFormMain> form;
    QStringList asked;
    QStringList messages;
    bool granted = true;
};

TEST_F(FormMainTest, PseudoTerminalsAppearInThePortList)
{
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
    db.run({QStringLiteral("INSERT INTO WPARAMS (APPLICATION, ID, NAME, PARAMS) VALUES (%1, 5, 'Floor', ' 1/201 ')")
                .arg(dm.ApplicationNumber())});
    open(lineFor(1, 201));
    EXPECT_EQ(itemTexts(), (QStringList{QStringLiteral("Main"), QStringLiteral("Other"),
                                        QStringLiteral("<Floor>") + QString(92, QLatin1Char(' ')) + QStringLiteral(" 1/201"),
                                        QStringLiteral("<Групповая настройка...>")}));
    EXPECT_EQ(form->ComboBoxController()->itemData(2).toInt(), -5);
    EXPECT_EQ(form->ComboBoxController()->itemText(2).mid(99), QStringLiteral(" 1/201 "));
    EXPECT_EQ(form->ComboBoxController()->currentText(), QStringLiteral("Main"));

    QSignalSpy chosen(form.get(), &TFormMain::controllerChosen);
    pick(form->ComboBoxController(), form->ComboBoxController()->itemText(2));
    EXPECT_EQ(form->ControllerTag(), -5);
    EXPECT_FALSE(form->ComboBoxCOM()->isEnabled()) << "a group has no port of its own";
    EXPECT_EQ(form->ComboBoxCOM()->currentIndex(), -1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), -5);
}

// A refused right restores the previous selection in either box; a granted
// one takes the new choice.
TEST_F(FormMainTest, ARefusedRightRestoresTheSelection)
{
    open(lineFor(1, 201));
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
        asked.clear();
        granted = false;
        pick(c.box, c.after);
        EXPECT_EQ(asked, QStringList{c.right});
        EXPECT_EQ(c.box->currentText(), c.before);
    }
    EXPECT_EQ(form->ControllerTag(), 1);
    EXPECT_EQ(form->ComPort(), 201);

    granted = true;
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
    EXPECT_TRUE(core->IsPaused());
    form->show();
    ASSERT_TRUE(waitFor([this] { return form->IsWorking(); }));
    EXPECT_FALSE(core->IsPaused());
    EXPECT_FALSE(form->ActionPause()->isChecked());

    form->ActionPause()->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("RIGHT_SERVER_PAUSE")});
    EXPECT_FALSE(form->IsWorking());
    EXPECT_TRUE(core->IsPaused());
    EXPECT_TRUE(form->ActionPause()->isChecked());

    granted = false;
    form->ActionPause()->trigger();
    EXPECT_FALSE(form->IsWorking()) << "refused: still stopped";
    EXPECT_TRUE(form->ActionPause()->isChecked());
}

// Closing the window while it works only minimises it.
TEST_F(FormMainTest, ClosingWhileWorkingMinimises)
{
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitFor([this] { return form->IsWorking(); }));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->IsWorking());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FormMainTest, WithoutAControllerTheWorkDoesNotStart)
{
    open(lineFor(0, 201));
    ASSERT_EQ(form->ControllerTag(), 0);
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
    form->ActionHardInfo()->trigger();
    EXPECT_EQ(form->HardInfo(), nullptr);
    EXPECT_TRUE(form->IsWorking() || core->IsPaused()) << "the program goes on";
}

TEST_F(FormMainTest, TheDiagnosticsActionOpensTheWindowForTheController)
{
    open(lineFor(1, 201));
    form->ActionHardInfo()->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("RIGHT_SERVER_DIAG")});
    ASSERT_NE(form->HardInfo(), nullptr);
    EXPECT_TRUE(form->HardInfo()->IsLoaded());
    EXPECT_EQ(form->HardInfo()->LibraryPath(), QStringLiteral(FAKE_DIAG_FOLDER "/libQuimel.so"));
}

// The settings item opens the group settings form; cancelled, nothing is
// chosen and the work stays stopped; confirmed, the new group is chosen.
TEST_F(FormMainTest, TheSettingsItemChoosesAGroupThroughTheSettingsForm)
{
    open(lineFor(1, 201));
    form->show();
    ASSERT_TRUE(waitFor([this] { return form->IsWorking(); }));
    QTimer::singleShot(0, [] {
        if (auto *settingsForm = qobject_cast<TFormParams *>(QApplication::activeModalWidget()))
            settingsForm->ButtonCancel()->click();
    });
    pick(form->ComboBoxController(), QStringLiteral("<Групповая настройка...>"));
    EXPECT_EQ(form->ControllerTag(), TFormMain::GroupSettingsTag);
    EXPECT_FALSE(form->IsWorking());
    form->ActionPauseExecute(false);
    EXPECT_FALSE(form->IsWorking()) << "the settings item is no controller to serve";

    QTimer::singleShot(0, [] {
        auto *settingsForm = qobject_cast<TFormParams *>(QApplication::activeModalWidget());
        if (!settingsForm)
            return;
        settingsForm->InsertSetting();
        settingsForm->EditName()->setText(QStringLiteral("Все"));
        emit settingsForm->EditName()->textEdited(settingsForm->EditName()->text());
        settingsForm->Grid()->item(1, settingsForm->PortColumn(202))->setCheckState(Qt::Checked);
        settingsForm->ButtonOK()->click();
    });
    pick(form->ComboBoxController(), QStringLiteral("<Групповая настройка...>"));
    ASSERT_LT(form->ControllerTag(), 0);
    EXPECT_EQ(form->ComboBoxController()->currentData().toInt(), form->ControllerTag());
    EXPECT_EQ(form->ComboBoxController()->currentText().trimmed(), QStringLiteral("<Все>") + QString(94, QLatin1Char(' ')) + QStringLiteral(" 2/202"));
}

// The window's choices outlive it: the port, the controller served on it,
// its line speed and autoconnect come back at the next start.
TEST_F(FormMainTest, ChoicesAreKeptForTheNextStart)
{
    open(lineFor(2, 202));
    form->ActionAutoconnect()->setChecked(false);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(asked, QStringList{QStringLiteral("RIGHT_SERVER_EXIT")});
    form.reset();
    core->Stop();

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
    ASSERT_TRUE(waitFor([this] { return form->IsWorking(); }));
    form->ActionAutorun()->trigger();
    ASSERT_TRUE(form->ActionAutorun()->isChecked());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(GetRKey_RUN(CommonLibID()), false));
    EXPECT_EQ(reg.ReadString(program + QStringLiteral(" COM201")),
              QCoreApplication::applicationFilePath() + QStringLiteral(" /COM201"));

    pick(form->ComboBoxCOM(), QStringLiteral("202"));
    EXPECT_TRUE(form->IsWorking());
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(GetRKey_RUN(CommonLibID()), false));
    EXPECT_FALSE(reg.ValueExists(program + QStringLiteral(" COM201")));
    EXPECT_EQ(reg.ReadString(program + QStringLiteral(" COM202")),
              QCoreApplication::applicationFilePath() + QStringLiteral(" /COM202"));
}

} // namespace
