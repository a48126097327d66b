// The login against the real USERS table through the data module.
#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "Dialogs.h"
#include "FormPWord.h"
#include "LoginData.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class LoginData : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = 2});
        SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Ok; });
    }
    void TearDown() override
    {
        SetMessageDialogHook(nullptr);
        dm.Disconnect();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
};

} // namespace

// A program whose module holds no table datasets (the service) still reads
// and writes USERS through one, for the login's duration.
TEST_F(LoginData, WrongPasswordsAreJournaledAndAnOlderPasswordIsHashed)
{
    db.run({"INSERT INTO RTYPES (NAME, RIGHTS) VALUES ('Операторы', ' 5/0/2 ')",
            "INSERT INTO USERS (NAME, PASSWRD, PRIGHTTYPE) VALUES ('Оператор', 'старый', 1)"});
    dm.Connect(db.params());
    TDMLoginData data(dm);
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(0);
    form.EditPWord()->setText(QStringLiteral("не тот"));
    form.accept();
    form.EditPWord()->setText(QStringLiteral("старый"));
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_EQ(CurrentUserRights, QStringLiteral(" 5/0/2 "));
    const QString hash = db.scalar("SELECT PASSWRD FROM USERS WHERE ID = 1").toString();
    EXPECT_TRUE(IsPasswordHash(hash));
    // The stored hash is a change of USERS like any other: journaled (the
    // password masked) and announced to the other programs.
    EXPECT_EQ(db.rows("SELECT EVENT, COMMENTTYPE, PUSER FROM EVENTS ORDER BY D, T"),
              (QStringList{"1|1|0", "5|7|0"}));
    const QString comment = db.rows("SELECT COMMENT FROM EVENTS WHERE EVENT = 5").value(0);
    EXPECT_TRUE(comment.contains(QStringLiteral("Оператор"))) << comment.toStdString();
    EXPECT_FALSE(comment.contains(hash) || comment.contains(QStringLiteral("старый"))) << comment.toStdString();
    EXPECT_EQ(db.scalar("SELECT R FROM REFRESH WHERE ID = 3").toInt(), 1);
}

// On a new database the first operator sets his password: he is added
// through the program's own USERS dataset, journaled, and logged in.
TEST_F(LoginData, TheFirstAdministratorIsAddedThroughTheProgramsUsers)
{
    dm.Connect(db.params());
    TDMTables tables(dm);
    SetNewPasswordHook([](const QString &) { return std::optional<QString>(QStringLiteral("новый")); });
    TDMLoginData data(dm);
    TFormPWord form(&data);
    form.EditPWord()->clear();
    form.accept();
    SetNewPasswordHook(nullptr);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QStringList users = db.rows("SELECT ID, PASSWRD FROM USERS WHERE ID > 0");
    ASSERT_EQ(users.size(), 1);
    const QString id = users.first().section('|', 0, 0);
    EXPECT_TRUE(VerifyPassword(users.first().section('|', 1), QStringLiteral("новый")));
    EXPECT_EQ(CurrentUserID, id.toInt());
    EXPECT_EQ(db.rows("SELECT EVENT, COMMENTTYPE FROM EVENTS"), QStringList{"5|6"});
    EXPECT_TRUE(tables.TableUsers->isActive());
    EXPECT_EQ(tables.TableUsers->fieldByName("ID")->asString(), id) << "the program's list shows him";
}
