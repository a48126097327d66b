// The editor of a database server account without the server: who may
// change the fields, and the question on closing an edited account.
#include "ConfigWindowFixture.h"

#include "CommonBridge.h"
#include "CommonTexts.h"
#include "Dialogs.h"
#include "FormEdUser.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const TDBUserAccount Clerk{QStringLiteral("CLERK"), {}, QStringLiteral("Анна"), {}, QStringLiteral("Петрова"), 0, 0};

// Answers message dialogs through a hook: each text goes into asked and the current value of
// answer is returned, so no dialog waits for a user. A test sets answer before the step that asks,
// and clears asked between steps.
class AccountEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The operator is the same for all cases; what varies is the mayEdit argument given to the
        // editor.
        f.start(f.addOperator(QStringLiteral("Админ"), {"RIGHT_USERS", "RIGHT_CONFIG_"}));
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            asked << text;
            return answer;
        });
    }
    // The hook holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { SetMessageDialogHook({}); }

    ConfigWindowFixture f;
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

TEST_F(AccountEditor, WithoutTheRightTheAccountIsOnlyShown)
{
    struct Case
    {
        TFormEdUser::TMode mode;
        bool mayEdit;
        bool permitted, nameWritable, okEnabled;
    };
    // Editing never frees the name, even with the right. Adding is permitted without mayEdit, and
    // deleting locks the fields even with it but leaves OK enabled, as OK confirms the deletion.
    const Case cases[] = {
        {TFormEdUser::TMode::Edit, false, false, false, false},
        {TFormEdUser::TMode::Edit, true, true, false, true},
        {TFormEdUser::TMode::Add, false, true, true, true},
        {TFormEdUser::TMode::Delete, true, false, false, true},
    };
    for (const Case &c : cases) {
        TFormEdUser editor(*f.dm, c.mode, Clerk, c.mayEdit);
        // Names the failing case as mode times ten plus mayEdit.
        SCOPED_TRACE(int(c.mode) * 10 + c.mayEdit);
        EXPECT_EQ(editor.EditPermitted(), c.permitted);
        EXPECT_EQ(!editor.EditName->isReadOnly(), c.nameWritable);
        EXPECT_EQ(!editor.EditLastName->isReadOnly(), c.permitted);
        EXPECT_EQ(!editor.EditUserID->isReadOnly(), c.permitted);
        EXPECT_EQ(editor.ButtonGrand->isEnabled(), c.permitted);
        EXPECT_EQ(editor.ButtonRevoke->isEnabled(), c.permitted);
        EXPECT_EQ(editor.ButtonOk->isEnabled(), c.okEnabled);
        // A read-only field takes the colour of the name that cannot change.
        if (!c.permitted && c.mode != TFormEdUser::TMode::Delete) {
            EXPECT_EQ(editor.EditLastName->palette().color(QPalette::Base),
                      editor.EditName->palette().color(QPalette::Base));
        }
    }
}

TEST_F(AccountEditor, ClosingAnEditedAccountAsksWhetherToSaveIt)
{
    TFormEdUser editor(*f.dm, TFormEdUser::TMode::Edit, Clerk, true);
    editor.show();
    editor.reject();
    EXPECT_TRUE(asked.isEmpty()) << "nothing changed, nothing asked";
    EXPECT_FALSE(editor.isVisible());

    // Shows the editor again, since a finished reject() has hidden it, and types over the whole
    // last name so that the account counts as changed.
    const auto edited = [&editor] {
        editor.show();
        editor.EditLastName->setFocus();
        editor.EditLastName->selectAll();
        QTest::keyClicks(editor.EditLastName, QStringLiteral("Ivanova"));
    };
    edited();
    answer = QMessageBox::Cancel;
    editor.reject();
    EXPECT_EQ(asked, QStringList{GetStrW(9315)});
    EXPECT_TRUE(editor.isVisible()) << "Cancel keeps editing";

    // Yes saves, and saving needs the password: the editor stays, on the password.
    asked.clear();
    answer = QMessageBox::Yes;
    editor.reject();
    // Two messages in this order: the question, then the notice that no password was entered. The
    // hook answers Yes to both, but the notice still stops the saving.
    EXPECT_EQ(asked, QStringList({GetStrW(9315), QStringLiteral("Не введен пароль пользователя!")}));
    EXPECT_TRUE(editor.isVisible());

    asked.clear();
    // The editor is still open with its edits after the failed save, so No can be tried without
    // typing again.
    answer = QMessageBox::No;
    editor.reject();
    EXPECT_EQ(asked, QStringList{GetStrW(9315)});
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Rejected);

    // The Cancel button drops the edits without a question.
    edited();
    asked.clear();
    // Unlike reject(), which asks about the same edits, the button closes at once.
    editor.ButtonCancel->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(editor.isVisible());
}

} // namespace
