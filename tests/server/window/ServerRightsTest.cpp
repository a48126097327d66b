// The rights of the server window's actions over a real database: the user
// the server was started with, the anonymous state, and the login that is
// asked for one action only.
#include "AppState.h"
#include "CommonBridge.h"
#include "CommonRights.h"
#include "CommonTexts.h"
#include "DM.h"
#include "Dialogs.h"
#include "FormPWord.h"
#include "PrivateSettings.h"
#include "ServerRights.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

int rightId(const char *name) { return GetRightIDByName(CommonLibID(), QString::fromLatin1(name)); }

class ServerRightsTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        // Operators may stop the server; nobody's type mentions the autorun right.
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
                QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Operators', ' %1/0/2 ')")
                    .arg(rightId("RIGHT_SERVER_PAUSE")),
                QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'operator', 1)")});
        dm.Connect(db.params());
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        SetMessageDialogHook({});
        dm.Disconnect();
    }
    bool check(const char *right)
    {
        TServerRights rights(dm, [this](const QString &text) { statuses << text; });
        return rights.CheckRight(QString::fromLatin1(right));
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    QStringList messages;
    QStringList statuses;
};

TEST_F(ServerRightsTest, TheUserTheServerStartedWithDecides)
{
    ChangeProgramState({.userId = 1, .userRights = QStringLiteral(" %1/0/2 ").arg(rightId("RIGHT_SERVER_PAUSE"))});
    EXPECT_TRUE(check("RIGHT_SERVER_PAUSE"));
    EXPECT_TRUE(messages.isEmpty());
    ChangeProgramState({.userRights = QString()});
    EXPECT_FALSE(check("RIGHT_SERVER_PAUSE"));
    EXPECT_EQ(messages, QStringList{GetStr(9203)});
    EXPECT_EQ(CurrentUserID, 1) << "the started user stays";
}

TEST_F(ServerRightsTest, ARightNobodyHoldsIsEverybodys)
{
    EXPECT_TRUE(check("RIGHT_SERVER_AUTORUN"));
    EXPECT_TRUE(statuses.isEmpty()) << "no login asked";
}

// A right some type grants needs a login; a cancelled login refuses the
// action without the no-right message, and no login is kept.
TEST_F(ServerRightsTest, AHeldRightAsksForALoginThatIsNotKept)
{
    bool loginShown = false;
    QTimer::singleShot(0, [&loginShown] {
        if (auto *login = qobject_cast<TFormPWord *>(QApplication::activeModalWidget())) {
            loginShown = true;
            login->reject();
        }
    });
    EXPECT_FALSE(check("RIGHT_SERVER_PAUSE"));
    EXPECT_TRUE(loginShown);
    EXPECT_EQ(statuses.value(0), GetStr(9004));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(CurrentUserID, 0);
    EXPECT_TRUE(CurrentUserRights.isEmpty());
}

} // namespace
