// Group settings: the PARAMS text, and the form that edits it over a real
// database (WPARAMS rows of the server's application number).
#include "AppState.h"
#include "ChildServer.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormParams.h"
#include "GroupParams.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Checks how a group setting's controller ports become the PARAMS text and come back from it. The
// first tests call the text functions alone; the rest drive the form over a fixture that gives
// each test its own database. After an edit they read WPARAMS with direct SQL, so the stored row
// is compared and not just the form's view of it. Message boxes go to a hook that records the text
// and returns the fixture's preset answer, which a test sets before the step that asks.
TEST(GroupParamsText, ControllersWithAPortAreWrittenInGridOrder)
{
    // Controller 7 has port 0 and leaves no entry. The text starts with a space, so a whole
    // controller number can be told from the tail of a longer one.
    EXPECT_EQ(MakeGroupParams({{5, 3}, {7, 0}, {9, 12}}), QStringLiteral(" 5/3 9/12 "));
    EXPECT_EQ(MakeGroupParams({{1, 0}, {2, -1}}), QString()) << "no port at all: an empty text";
    EXPECT_EQ(MakeGroupParams({}), QString());
}

TEST(GroupParamsText, APortIsReadAfterTheControllersMark)
{
    // Looking for 5 in " 15/2 " gives 0, because the mark includes the space before the number.
    // Digits are read up to the first other character, so "12a" gives 12. An absent controller, a
    // port of 0 and an unreadable port all give 0.
    const struct
    {
        const char *params;
        int controller, port;
    } cases[] = {
        {" 5/3 9/12 ", 5, 3},  {" 5/3 9/12 ", 9, 12}, {" 5/3 9/12 ", 7, 0}, {" 15/2 ", 5, 0},
        {" 5/0 ", 5, 0},       {" 5/x ", 5, 0},       {"", 5, 0},           {" 5/12a", 5, 12},
        {" 5/3 15/4 ", 15, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(GroupPort(QString::fromLatin1(c.params), c.controller), c.port);
    }
}

class FormParamsTest : public ::testing::Test
{
protected:
    // As the first member it is built before the database and the data module and destroyed after
    // them.
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        dm.Connect(db.params());
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook captured this fixture, so it must be gone before the fixture is destroyed.
        SetMessageDialogHook({});
        dm.Disconnect();
    }
    std::unique_ptr<TFormParams> open(const QList<TIDNameData> &controllers = defaultControllers())
    {
        // Only 201 and 202 get a column of their own; another port can be shown or typed only as
        // text in column 1.
        return std::make_unique<TFormParams>(dm, dm.ApplicationNumber(), controllers, QList<int>{201, 202});
    }
    static QList<TIDNameData> defaultControllers()
    {
        return {{1, QStringLiteral("Главный")}, {2, QStringLiteral("Второй")}, {3, QStringLiteral("Третий")}};
    }
    static void check(TFormParams &form, int row, int port, Qt::CheckState state)
    {
        form.Grid()->item(row, form.PortColumn(port))->setCheckState(state);
    }
    static void typeName(TFormParams &form, const QString &name)
    {
        // QLineEdit::setText does not emit textEdited, which is kept for the user's typing, so the
        // signal is sent by hand.
        form.EditName()->setText(name);
        emit form.EditName()->textEdited(name);
    }
    QString storedParams(int id)
    {
        return db.scalar(QStringLiteral("SELECT CAST(PARAMS AS VARCHAR(1000)) FROM WPARAMS WHERE ID = %1").arg(id)).toString();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST_F(FormParamsTest, PortsRoundTripThroughTheStoredSetting)
{
    int id = 0;
    {
        auto form = open();
        form->InsertSetting();
        typeName(*form, QStringLiteral("Этаж 1"));
        check(*form, 0, 202, Qt::Checked);
        form->Grid()->item(2, 1)->setText(QStringLiteral("7")); // a port the box does not list
        form->ButtonOK()->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        // Taken here because the form is destroyed at the end of this block; the second form then
        // has only the database to load from.
        id = form->CurrentID();
    }
    ASSERT_GT(id, 0);
    // Rows 0 and 2 are controllers 1 and 3. Controller 2 got no port and so has no entry.
    EXPECT_EQ(storedParams(id), QStringLiteral(" 1/202 3/7 "));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT APPLICATION FROM WPARAMS WHERE ID = %1").arg(id)).toInt(),
              dm.ApplicationNumber());

    auto again = open();
    ASSERT_EQ(again->SettingCount(), 1);
    EXPECT_EQ(again->EditName()->text(), QStringLiteral("Этаж 1"));
    EXPECT_EQ(again->RowPort(0), 202);
    EXPECT_EQ(again->Grid()->item(0, again->PortColumn(202))->checkState(), Qt::Checked);
    EXPECT_EQ(again->RowPort(1), 0);
    EXPECT_EQ(again->RowPort(2), 7) << "a stored port without a column still shows";
}

TEST_F(FormParamsTest, OnePortPerControllerAndTypedPortsCheckTheirColumn)
{
    auto form = open();
    form->InsertSetting();
    check(*form, 1, 201, Qt::Checked);
    // A second checked column replaces the first: the row's port goes from 201 to 202 and the 201
    // box is cleared by the form. Unchecking 202 afterwards leaves port 0 and does not bring 201
    // back.
    check(*form, 1, 202, Qt::Checked);
    EXPECT_EQ(form->RowPort(1), 202);
    EXPECT_EQ(form->Grid()->item(1, form->PortColumn(201))->checkState(), Qt::Unchecked);
    check(*form, 1, 202, Qt::Unchecked);
    EXPECT_EQ(form->RowPort(1), 0);
    form->Grid()->item(1, 1)->setText(QStringLiteral("201"));
    EXPECT_EQ(form->Grid()->item(1, form->PortColumn(201))->checkState(), Qt::Checked);
    EXPECT_TRUE(form->IsEditing());
}

// A controller gone from CONTROLS is not shown and drops out at the next save;
// a setting without ports stores an empty text.
TEST_F(FormParamsTest, SavingAgainDropsGoneControllersAndClearedPorts)
{
    // ID 0 marks a setting not stored yet; saving writes the new row's ID into the struct, and the
    // queries below depend on it.
    TGroupSetting stored{0, QStringLiteral("Старая"), QStringLiteral(" 1/201 3/202 ")};
    SaveGroupSetting(dm, dm.ApplicationNumber(), stored);
    auto form = open({{1, QStringLiteral("Главный")}, {2, QStringLiteral("Второй")}});
    EXPECT_EQ(form->Grid()->rowCount(), 2);
    check(*form, 1, 202, Qt::Checked);
    ASSERT_TRUE(form->Post());
    // Controller 3 is not in the list given to the form, so its 3/202 is lost, while 1/201 is
    // carried over untouched and 2/202 is added.
    EXPECT_EQ(storedParams(stored.id), QStringLiteral(" 1/201 2/202 "));
    check(*form, 0, 201, Qt::Unchecked);
    check(*form, 1, 202, Qt::Unchecked);
    ASSERT_TRUE(form->Post());
    EXPECT_EQ(storedParams(stored.id), QString());
    // A NULL would also read as an empty string in the comparison above, so this check is what
    // proves that an empty text was stored.
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT PARAMS FROM WPARAMS WHERE ID = %1").arg(stored.id)).isNull());
}

TEST_F(FormParamsTest, OkWithoutANameAsksForOne)
{
    auto form = open();
    form->InsertSetting();
    // With a port checked, the name is all that is lacking.
    check(*form, 0, 201, Qt::Checked);
    form->ButtonOK()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не указано название настройки!")});
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM WPARAMS")).toInt(), 0);
}

// Leaving edits asks: Cancel stays, No drops them, Yes writes them.
TEST_F(FormParamsTest, MovingAwayFromEditsAsksFirst)
{
    TGroupSetting a{0, QStringLiteral("А"), QStringLiteral(" 1/201 ")};
    TGroupSetting b{0, QStringLiteral("Б"), QString()};
    SaveGroupSetting(dm, dm.ApplicationNumber(), a);
    SaveGroupSetting(dm, dm.ApplicationNumber(), b);
    auto form = open();
    check(*form, 0, 202, Qt::Checked);

    answer = QMessageBox::Cancel;
    EXPECT_FALSE(form->MoveTo(1));
    EXPECT_EQ(form->CurrentIndex(), 0);
    // After Cancel the unsaved 202 must still be in the grid, not the stored 201.
    EXPECT_EQ(form->RowPort(0), 202);

    answer = QMessageBox::No;
    EXPECT_TRUE(form->MoveTo(1));
    EXPECT_EQ(storedParams(a.id), QStringLiteral(" 1/201 "));

    check(*form, 2, 202, Qt::Checked);
    answer = QMessageBox::Yes;
    EXPECT_TRUE(form->MoveTo(0));
    EXPECT_EQ(storedParams(b.id), QStringLiteral(" 3/202 "));
    EXPECT_EQ(form->RowPort(0), 201) << "the other setting's ports are shown";
    // One question for each of the three attempts to move, whatever the answer was.
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(FormParamsTest, DeletingTakesTheRowWithoutAsking)
{
    TGroupSetting a{0, QStringLiteral("А"), QString()};
    SaveGroupSetting(dm, dm.ApplicationNumber(), a);
    auto form = open();
    // The row goes at once, with no Post; with no setting left the current ID is 0.
    form->DeleteSetting();
    EXPECT_EQ(form->SettingCount(), 0);
    EXPECT_EQ(form->CurrentID(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM WPARAMS")).toInt(), 0);
}

} // namespace
