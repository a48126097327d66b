// The close-programs dialog on a real database, offscreen: what it shows,
// what it writes on OK and what it keeps, and what it never writes.
#include "FormCloseApps.h"

#include "AppState.h"
#include "AppTestSupport.h"
#include "CloseAppsDialogDriver.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "DM.h"
#include "Dialogs.h"
#include "InitApplication.h"
#include "PrivateSettings.h"
#include "Reg.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"


#include <gtest/gtest.h>

namespace {

// Day 739951 is 1 December 2026; the program started at 08:00:00.250.
const QDateTime startMoment = GetDateTime(739951, 28800250);
// The user whose right type carries RIGHT_USERS; user 2 has a type with no rights.
constexpr int operatorId = 1;

// What the operator sees and does in the dialog.
struct Shown
{
    // These values are copied from the controls before the operator acts, so they show how the
    // dialog opened.
    QString caption;
    bool restart = false;
    QTime delay;
    bool closeSelf = false;
    bool closeSelfEnabled = false;
};

class FormCloseAppsTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        InitApplication(nullptr, {}, nullptr);
        ChangeProgramState({.appIndex = 4, .userId = operatorId, .startMoment = startMoment});
        // The number of the right is looked up and written into the RIGHTS text of type 1 instead
        // of being fixed here.
        const int users = GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_USERS"));
        db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Админ', ' %1/0/2 ')").arg(users),
                QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Гость', ' ')"),
                QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'Админ', 1)"),
                QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'Гость', 2)")});
        // Connects only after the users and their right types are in the database.
        dm.Connect(db.params());
    }
    void TearDown() override
    {
        // A test's hook may refer to its own local variables, so it must not outlive the test.
        SetMessageDialogHook({});
    }

    // Runs the dialog; the operator sees it, acts and presses the button.
    int run(QMessageBox::StandardButton button, const CloseAppsOperate &operate = {})
    {
        // Has to be queued before the dialog is created: the constructor returns only when the
        // dialog is closed, and the queued answer runs inside it.
        AnswerCloseAppsDialog(button, [&](QCheckBox *restart, QTimeEdit *delay, QCheckBox *closeSelf) {
            shown = {restart->window()->windowTitle(), restart->isChecked(), delay->time(), closeSelf->isChecked(),
                     closeSelf->isEnabled()};
            // Calling an empty std::function would throw, so a run without an action skips it.
            if (operate)
                operate(restart, delay, closeSelf);
        });
        // Tag is 1 when the request was posted and 0 when nothing was done.
        return TFormCloseApps(dm).Tag;
    }

    QStringList requests() { return db.rows("SELECT EVENT, POBJECT, INFO, MISC FROM EVINFO WHERE EVENT = 45"); }
    QStringList journal() { return db.rows("SELECT EVENT, COMMENTTYPE, PUSER FROM EVENTS ORDER BY D, T"); }
    // The settings key of operator 1, where the dialog keeps its choices.
    QString key() const { return QLatin1Char('\\') + MakePath(AppRegKey, QString(), QString(), true, operatorId); }

    PrivateSettings settings;
    TemplateDatabase db;
    // Declared after db, so it is destroyed first, while the database it is connected to still
    // exists.
    TDM dm;
    Shown shown;
};

TEST_F(FormCloseAppsTest, OkPostsTheJournalRowAndTheRequestAsTheChoiceSays)
{
    struct Case
    {
        CloseAppsOperate operate;
        // The columns EVENT, POBJECT, INFO and MISC joined by bars.
        const char *request;
        const char *why;
    };
    // POBJECT is the delay in milliseconds, 60000 for one minute, or -1 for no restart. When the
    // writer stays, INFO and MISC hold its start moment: day 739951 and 8 * 3600000 + 250 =
    // 28800250 ms.
    const Case cases[] = {
        {{}, "45|60000|739951|28800250", "the default: restart after a minute, the writer stays"},
        {[](QCheckBox *restart, QTimeEdit *, QCheckBox *closeSelf) {
             restart->setChecked(false);
             closeSelf->setChecked(true);
         },
         "45|-1|1|-1", "end only, the writer too: the writer's user, MISC -1"},
        {[](QCheckBox *restart, QTimeEdit *delay, QCheckBox *closeSelf) {
             // Has to be switched on again, because the case before stored it as off.
             restart->setChecked(true);
             delay->setTime(QTime(0, 0));
             closeSelf->setChecked(false);
         },
         "45|0|739951|28800250", "a delay of 00:00:00 restarts at once"},
    };
    // Each case starts from what the one before it chose.
    for (const Case &c : cases) {
        // Emptied each round, so the comparisons below also prove that exactly one row of each
        // kind was written.
        db.run({"DELETE FROM EVINFO", "DELETE FROM EVENTS"});
        EXPECT_EQ(run(QMessageBox::Ok, c.operate), 1) << c.why;
        EXPECT_EQ(requests(), QStringList{QString::fromLatin1(c.request)}) << c.why;
        // The journal row repeats the request's event 45 as its COMMENTTYPE and names the operator
        // in PUSER.
        EXPECT_EQ(journal(), QStringList{"30|45|1"}) << c.why;
    }
}

TEST_F(FormCloseAppsTest, TheChoiceIsKeptForTheNextTimeAndCancelKeepsNothing)
{
    // The settings are still empty here, so this run shows the defaults.
    EXPECT_EQ(run(QMessageBox::Ok), 1);
    EXPECT_EQ(shown.caption, QStringLiteral("Закрыть приложения комплекса"));
    EXPECT_TRUE(shown.restart);
    EXPECT_EQ(shown.delay, QTime(0, 1));
    EXPECT_FALSE(shown.closeSelf);

    const CloseAppsOperate change = [](QCheckBox *restart, QTimeEdit *delay, QCheckBox *closeSelf) {
        restart->setChecked(false);
        delay->setTime(QTime(0, 5, 30));
        closeSelf->setChecked(true);
    };
    EXPECT_EQ(run(QMessageBox::Ok, change), 1);
    // Changes nothing itself; it only reveals what the run before it stored.
    run(QMessageBox::Ok);
    EXPECT_FALSE(shown.restart);
    EXPECT_EQ(shown.delay, QTime(0, 5, 30));
    EXPECT_TRUE(shown.closeSelf);

    db.run({"DELETE FROM EVINFO", "DELETE FROM EVENTS"});
    EXPECT_EQ(run(QMessageBox::Cancel, [](QCheckBox *restart, QTimeEdit *, QCheckBox *) { restart->setChecked(true); }),
              0);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(journal().isEmpty());
    // The cancelled run had ticked restart; opening once more shows whether that was kept.
    run(QMessageBox::Cancel);
    EXPECT_FALSE(shown.restart) << "a cancelled dialog stores nothing";
}

// The database manager asks before its own exclusive work and never ends itself.
TEST_F(FormCloseAppsTest, TheDatabaseManagerAlwaysStaysAndLeavesTheStoredCloseSelfAlone)
{
    // Fields left out keep their values: the request expected below still carries the start moment
    // from SetUp.
    ChangeProgramState({.appIndex = BasmarAppIndex});
    {
        TReg reg;
        ASSERT_TRUE(reg.OpenKey(key(), true));
        // A stored true makes the difference visible: the dialog must show the box unticked and
        // disabled, and leave this value as it is.
        reg.WriteBool(QStringLiteral("bCloseSelf"), true);
    }
    EXPECT_EQ(run(QMessageBox::Ok), 1);
    EXPECT_EQ(shown.caption, QStringLiteral("Необходимо закрыть приложения комплекса"));
    EXPECT_FALSE(shown.closeSelf);
    EXPECT_FALSE(shown.closeSelfEnabled);
    EXPECT_EQ(requests(), QStringList{"45|60000|739951|28800250"});
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(key(), false));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("bCloseSelf"))) << "neither read nor written";
}

TEST_F(FormCloseAppsTest, NothingIsWrittenWithoutTheDatabaseOrTheRight)
{
    QStringList messages;
    SetMessageDialogHook([&messages](const QString &text, QMessageBox::Icon) {
        messages << text;
        return QMessageBox::Ok;
    });
    // User 2 has the right type with blank RIGHTS, so pressing OK yields a message and no rows.
    ChangeProgramState({.userId = 2});
    EXPECT_EQ(run(QMessageBox::Ok), 0) << "an operator without the right to manage the active users";
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(journal().isEmpty());

    dm.Database.detach();
    // Called without run(), because no dialog is expected here and a queued answer would find no
    // window and report a failure.
    EXPECT_EQ(TFormCloseApps(dm).Tag, 0);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last(),
              QStringLiteral("Не выполнено подключение к базе данных!\r\nЗавершение работы приложений невозможно."));
}

} // namespace
