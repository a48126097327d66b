#include "LoginHandOver.h"

#include "RuntimeFolder.h"

#include <QFileInfo>


#include <gtest/gtest.h>

// The hand-over as the new process sees it: the token in its environment,
// the password nowhere but in the one-time file.
TEST(LoginHandOver, ReachesTheNewProcessOnceAndLeavesNoTrace)
{
    const auto environment = HandOverLogin({7, QStringLiteral("тайна")});
    ASSERT_TRUE(environment.has_value());
    EXPECT_FALSE(environment->toStringList().join('\n').contains(QStringLiteral("тайна")));
    const QString token = environment->value(QStringLiteral("GARDIX_LOGIN_HANDOVER"));
    qputenv("GARDIX_LOGIN_HANDOVER", token.toLatin1());
    const auto login = TakeHandedLogin();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->userId, 7);
    EXPECT_EQ(login->password, QStringLiteral("тайна"));
    EXPECT_FALSE(TakeHandedLogin().has_value()) << "taken once";
    // Only this hand-over's file: programs started by other tests hand over their own meanwhile.
    EXPECT_FALSE(QFileInfo::exists(PrivateRuntimeFolder() + QStringLiteral("/login-") + token));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("GARDIX_LOGIN_HANDOVER")) << "not passed on to children";
}
