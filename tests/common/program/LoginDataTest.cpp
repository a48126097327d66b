// The login against the real USERS table through the data module.
#include "AppState.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormPWord.h"
#include "LoginData.h"
#include "PasswordHash.h"
#include "PrivateSettings.h"
#include "TemplateDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(LoginData, WrongPasswordsAreJournaledAndAnOlderPasswordIsHashed)
{
    static int argc = 1;
    static char name[] = "Cards";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrivateSettings settings;
    TemplateDatabase db;
    db.run({"INSERT INTO RTYPES (NAME, RIGHTS) VALUES ('Операторы', ' 5/0/2 ')",
            "INSERT INTO USERS (NAME, PASSWRD, PRIGHTTYPE) VALUES ('Оператор', 'старый', 1)"});
    AppIndex = 2;
    TDM dm;
    dm.Connect(db.params());
    SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Ok; });
    TDMLoginData data(dm);
    TFormPWord form(&data);
    form.ComboBoxName()->setCurrentIndex(0);
    form.EditPWord()->setText(QStringLiteral("не тот"));
    form.accept();
    form.EditPWord()->setText(QStringLiteral("старый"));
    form.accept();
    SetMessageDialogHook(nullptr);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_EQ(CurrentUserRights, QStringLiteral(" 5/0/2 "));
    EXPECT_EQ(db.rows("SELECT EVENT, COMMENTTYPE, PUSER FROM EVENTS"), QStringList{"1|1|0"});
    EXPECT_TRUE(IsPasswordHash(db.scalar("SELECT PASSWRD FROM USERS WHERE ID = 1").toString()));
    dm.Disconnect();
}
