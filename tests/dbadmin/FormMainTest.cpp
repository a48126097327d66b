// The window of the database manager: its defaults from the command line and
// a run started from it, with the handed-over login, ending in the message of
// success and the boxes of the finished operations unticked.
#include "AppState.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormMain.h"
#include "PrivateSettings.h"
#include "BasmarTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class FormMainTest : public ::testing::Test, private WidgetApplication
{
protected:
    void SetUp() override
    {
        AppIndex = 13;
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"), {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION"});
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Yes;
        });
    }
    void TearDown() override { SetMessageDialogHook({}); }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    QStringList messages;
};

TEST_F(FormMainTest, RunsTheUpgradeTickedOnTheCommandLine)
{
    TBasmarOptions options = ReadBasmarCommandLine({QStringLiteral("/D") + db.path(), QStringLiteral("/M")});
    TFormMain form(dm, options, TLoginHandOver{1, QStringLiteral("секрет")});
    EXPECT_EQ(form.AliasPath()->currentText(), db.path());
    EXPECT_TRUE(form.CheckBox(TOperation::Migration)->isChecked());
    ASSERT_TRUE(form.ButtonExecute()->isEnabled());
    form.ButtonExecute()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Действия с базой данных успешно завершены.")});
    EXPECT_FALSE(form.CheckBox(TOperation::Migration)->isChecked());
    EXPECT_FALSE(form.ButtonExecute()->isEnabled()) << "nothing is ticked any more";
}

} // namespace
