/*
 * Drives the password dialog without an operator: the cases set its name box and password field,
 * call accept() as the OK button would, and look at the result, the messages and the global login
 * state. The dialog gets its users from a TLoginData, here a fake that holds them in memory and
 * records journal entries and attaches. A second mode takes connection parameters instead and asks
 * for the database user. Message and new-password prompts are answered by global hooks, which have
 * to be unset again before what they capture is gone. The automatic login at the end runs in a
 * child process.
 */
#include "AppLifecycle.h"
#include "AppState.h"
#include "CommonTexts.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "FBDatabase.h"
#include "FormPWord.h"
#include "Hosting.h"
#include "LoginHandOver.h"
#include "PasswordHash.h"
#include "Reg.h"
#include "TestProgramState.h"

#include <ibase.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QStandardPaths>

#include "PrivateSettings.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

// USERS and the journal kept in memory.
class FakeLoginData : public TLoginData
{
public:
    QList<TLoginUser> users;
    // When set, the name box can be edited and the operator types his name instead of only picking
    // it.
    bool fullLogin = false;
    // When set, the journal comment of a wrong password shows one bullet for each character typed;
    // otherwise the comment stays empty.
    bool saveInvalid = false;
    QStringList journal; // "event/commentType/comment"

    // The server is down: every read fails as a lost connection, and so
    // does an attach until it is up again.
    bool serverDown = false;
    // Counts attempts, not successes: it goes up before the failure is thrown.
    int reconnects = 0;

    QList<TLoginUser> Users() override
    {
        if (serverDown)
            throw EFBError(QStringLiteral("Unable to complete network request"), -902, isc_network_error);
        // Hands out a copy, so a password stored later shows up only in a new read.
        return users;
    }
    void Reconnect() override
    {
        ++reconnects;
        if (serverDown)
            throw EFBError(QStringLiteral("Unable to complete network request"), -902, isc_network_error);
    }
    bool FullLogin() override { return fullLogin; }
    bool SaveInvalidPassword() override { return saveInvalid; }
    void AddEvent(int event, int commentType, const QString &comment) override
    {
        journal << QStringLiteral("%1/%2/%3").arg(event).arg(commentType).arg(comment);
    }
    void StorePassword(int userId, const QString &credential) override
    {
        // An id that no user has changes nothing and is not reported.
        for (TLoginUser &user : users)
            if (user.id == userId)
                user.password = credential;
    }
    int AddUser(const QString &name, const QString &credential) override
    {
        // Ids follow the list size, so the first user of an empty table gets 1. They stay unique
        // as long as users are numbered from 1 without gaps and none is removed.
        users << TLoginUser{int(users.size()) + 1, name, credential, QString()};
        return users.last().id;
    }
};

class Login : public ::testing::Test
{
protected:
    // Stands first so that it is built before the other members and destroyed after them.
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appRegKey = QStringLiteral("Software\\Gardix\\LoginTest")});
        // Answers each message with OK at once, since a real message box would block the case, and
        // keeps the text for the checks.
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        // The order gives the index in the name box: 0 is the administrator with a hashed password
        // and rights, 1 the operator with a clear-text password and no rights.
        data.users = {{1, QStringLiteral("Администратор"), HashPassword(QStringLiteral("admin")), QStringLiteral(" 1/0/1 ")},
                      {2, QStringLiteral("Оператор"), QStringLiteral("old"), QString()}};
    }
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetMessageDialogHook(nullptr); }

    PrivateSettings settings;

    // Makes one attempt. The same form can be used again for the next one, which is how the cases
    // build up a try count.
    void tryPassword(TFormPWord &form, const QString &password)
    {
        form.EditPWord()->setText(password);
        form.accept();
    }

    FakeLoginData data;
    QStringList messages;
};

TEST_F(Login, TwoWrongPasswordsThenTheRightOneLogIn)
{
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(0);
    tryPassword(form, QStringLiteral("x"));
    tryPassword(form, QStringLiteral("y"));
    tryPassword(form, QStringLiteral("admin"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // One entry for each wrong password, without a comment because saveInvalid is off; the
    // successful login adds none.
    EXPECT_EQ(data.journal, (QStringList{"1/1/", "1/1/"}));
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_EQ(CurrentUserRights, QStringLiteral(" 1/0/1 "));
    EXPECT_EQ(RestartLogin.userId, 1);
    TReg reg;
    ASSERT_TRUE(reg.OpenKey('\\' + AppRegKey, false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("User")), 1) << "the user is remembered";
}

// A program never used on this computer offers the operator who logged in
// last in another program; a program's own last user comes first.
TEST_F(Login, TheLastUserOfThisComputerIsOfferedWhereTheProgramKeepsNone)
{
    const QString root = QStringLiteral("Software\\Gardix\\LoginTestRoot\\");
    // Logs a user in as the given program, whose key lies below the common root. The lambda
    // returns nothing because ASSERT_EQ needs that, and a failed assertion leaves only the lambda,
    // not the test.
    const auto loginIn = [&](const QString &program, int userIndex) {
        ChangeProgramState({.rootRegKey = root, .appRegKey = root + program});
        TFormPWord form(&data);
        form.ComboBoxName()->setCurrentIndex(userIndex);
        tryPassword(form, userIndex == 0 ? QStringLiteral("admin") : QStringLiteral("old"));
        ASSERT_EQ(form.result(), QDialog::Accepted);
    };
    // Only opens the dialog and reads the preselected user, so asking does not change who is
    // remembered. The item data holds the user id, not the index.
    const auto offered = [&](const QString &program) {
        ChangeProgramState({.rootRegKey = root, .appRegKey = root + program});
        TFormPWord form(&data);
        return form.ComboBoxName()->currentData().toInt();
    };
    // Stored as a hash beforehand, so the operator's login here does not involve replacing a
    // clear-text password.
    data.users[1].password = HashPassword(QStringLiteral("old"));
    loginIn(QStringLiteral("Config"), 0);
    loginIn(QStringLiteral("Cards"), 1);
    // Config was last used by user 1 and Cards, later, by user 2. Vistor has no user of its own
    // and falls back to 2, while Config keeps 1.
    EXPECT_EQ(offered(QStringLiteral("Vistor")), 2) << "never used here: this computer's last user";
    EXPECT_EQ(offered(QStringLiteral("Config")), 1) << "its own last user";
}

// The start-up login waits for the operator however long, though the main
// window already exists behind it; a login asked for from the shown main
// window gives up after a minute untouched.
TEST_F(Login, OnlyALoginFromTheShownMainWindowGivesUpUntouched)
{
    MainFormBase mainForm;
    SetMainForm(&mainForm);
    // Declared after the main form, so it runs before that form is destroyed and no pointer to a
    // dead form remains.
    const auto unset = qScopeGuard([] { SetMainForm(nullptr); });
    {
        // The main form is registered but not yet shown, and that alone must not start the timer.
        TFormPWord atStart(&data);
        atStart.show();
        EXPECT_FALSE(atStart.findChild<QTimer *>(QStringLiteral("TimerClose"))->isActive());
    }
    mainForm.show();
    TFormPWord later(&data);
    later.show();
    EXPECT_TRUE(later.findChild<QTimer *>(QStringLiteral("TimerClose"))->isActive());
}

// The server restarted under the dialog: the OK tells the operator that it
// does not answer and keeps the dialog and his try count; once it answers,
// the next OK attaches again and logs him in.
TEST_F(Login, ALostServerIsToldAndTheNextOkAttachesAgain)
{
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(0);
    // Goes down only after the dialog is built and a user chosen, so the names are already there
    // and the failure first shows at OK.
    data.serverDown = true;
    tryPassword(form, QStringLiteral("admin"));
    tryPassword(form, QStringLiteral("admin"));
    EXPECT_EQ(form.result(), 0) << "the dialog stays";
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("не отвечает"))) << messages[0].toStdString();
    // The first OK finds the connection lost; only the second begins with an attach, which fails
    // too. So two presses give one attach, and the third press makes it two.
    EXPECT_EQ(data.reconnects, 1) << "the second OK tried to attach again";
    EXPECT_TRUE(data.journal.isEmpty()) << "no wrong password was counted";
    data.serverDown = false;
    tryPassword(form, QStringLiteral("admin"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(data.reconnects, 2);
    EXPECT_EQ(CurrentUserID, 1);
}

TEST_F(Login, ThreeWrongPasswordsAreJournaledAndRefused)
{
    data.saveInvalid = true;
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(0);
    for (const char *password : {"a", "bb", "ccc"})
        tryPassword(form, QString::fromLatin1(password));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Passwords of one, two and three characters leave as many bullets. The third failure also
    // adds the 2/2 entry and closes the dialog.
    EXPECT_EQ(data.journal, (QStringList{"1/1/•", "1/1/••", "1/1/•••", "2/2/"}));
    EXPECT_EQ(CurrentUserID, 0);
}

TEST_F(Login, AClearTextPasswordOfAnOlderEditionIsReplacedByItsHash)
{
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(1);
    tryPassword(form, QStringLiteral("old"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The new value arrives through StorePassword, so the login itself wrote the hash, and it
    // still has to match the password typed.
    EXPECT_TRUE(IsPasswordHash(data.users[1].password));
    EXPECT_TRUE(VerifyPassword(data.users[1].password, QStringLiteral("old")));
}

// Nobody logs in with an empty password: an empty USERS table makes the
// first administrator set one.
TEST_F(Login, TheFirstStartAsksForAnAdministratorsPassword)
{
    data.users.clear();
    // Stands in for the prompt for a new password; a filled optional is the password chosen.
    SetNewPasswordHook([](const QString &) { return std::optional<QString>(QStringLiteral("новый")); });
    TFormPWord form(&data);
    tryPassword(form, QString());
    SetNewPasswordHook(nullptr);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(data.users.size(), 1);
    EXPECT_TRUE(VerifyPassword(data.users[0].password, QStringLiteral("новый")));
    // The id comes from AddUser, which gives 1 for the empty table.
    EXPECT_EQ(CurrentUserID, data.users[0].id);
}

TEST_F(Login, AUserWithoutPasswordCannotSkipSettingOne)
{
    data.users[1].password.clear();
    // An empty optional is a prompt that was cancelled: nothing is stored and the login must not
    // go through.
    SetNewPasswordHook([](const QString &) { return std::optional<QString>(); });
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(1);
    tryPassword(form, QString());
    SetNewPasswordHook(nullptr);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserID, 0);
}

TEST_F(Login, ATypedNameMustMatchAUser)
{
    data.fullLogin = true;
    TFormPWord form(&data);
    EXPECT_TRUE(form.ComboBoxName()->isEditable());
    form.ComboBoxName()->setEditText(QStringLiteral("Никто"));
    tryPassword(form, QStringLiteral("admin"));
    // An unknown name brings a message and leaves the dialog usable, so the correct name logs in
    // on the next try.
    EXPECT_EQ(messages, QStringList{GetStr(9506)});
    form.ComboBoxName()->setEditText(QStringLiteral("Администратор"));
    tryPassword(form, QStringLiteral("admin"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(LoginDatabaseMode, AsksForTheDatabaseUser)
{
    QStringList messages;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        messages << text;
        return QMessageBox::Ok;
    });
    // The form keeps working on this object and writes the accepted user and password into it, so
    // it has to outlive the form.
    FBConnectParams params;
    params.user = QStringLiteral("sysdba");
    TFormPWord form(&params);
    // The user name is offered in capitals although the parameters hold it in lower case.
    EXPECT_EQ(form.ComboBoxName()->currentText(), QStringLiteral("SYSDBA"));
    form.ComboBoxName()->setEditText(QString());
    form.accept();
    EXPECT_EQ(messages, QStringList{GetStr(9504)});
    form.ComboBoxName()->setEditText(QStringLiteral("KASSA"));
    form.EditPWord()->setText(QStringLiteral("secret"));
    form.accept();
    EXPECT_EQ(params.user, QStringLiteral("KASSA"));
    EXPECT_EQ(params.password, QStringLiteral("secret"));
    // The hook refers to a local list, so it must be removed before the function returns.
    SetMessageDialogHook(nullptr);
}

// A hidden start with -U and a handed-over password logs in without a dialog.
void hiddenStartWithHandedOverLogin()
{
    // One process plays both sides: the environment prepared for a child is copied into its own
    // before the start is read. The id 2 has to agree in the handed-over login, the -U switch and
    // the user list.
    const auto environment = HandOverLogin({2, QStringLiteral("pass")});
    qputenv("GARDIX_LOGIN_HANDOVER", environment->value(QStringLiteral("GARDIX_LOGIN_HANDOVER")).toLatin1());
    StartAsProgram(QStringLiteral("Cards"), {QStringLiteral("-s0000ABCD"), QStringLiteral("-U2")});
    PrivateSettings settings;
    ReadHostSwitch();
    FakeLoginData data;
    data.users = {{2, QStringLiteral("Оператор"), HashPassword(QStringLiteral("pass")), QString()}};
    TFormPWord form(&data);
    // Nothing here fills in a field or calls accept(), so an accepted result comes from the
    // handed-over login alone.
    const int result = form.Login();
    std::exit(result == QDialog::Accepted && CurrentUserID == 2 && !form.isVisible() ? 0 : 1);
}

// A hidden start with -U and a handed-over password logs in without a dialog.
TEST(LoginAutomatic, AHiddenStartWithAHandedOverLoginLogsInAtOnce)
{
    EXPECT_EXIT(hiddenStartWithHandedOverLogin(), ::testing::ExitedWithCode(0), "");
}

} // namespace
