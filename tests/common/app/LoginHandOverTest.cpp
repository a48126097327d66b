#include "LoginHandOver.h"

#include "RuntimeFolder.h"

#include <QDir>


#include <gtest/gtest.h>

// The hand-over as the new process sees it: the token in its environment,
// the password nowhere but in the one-time file.
TEST(LoginHandOver, ReachesTheNewProcessOnceAndLeavesNoTrace)
{
    const auto environment = HandOverLogin({7, QStringLiteral("тайна")});
    ASSERT_TRUE(environment.has_value());
    EXPECT_FALSE(environment->toStringList().join('\n').contains(QStringLiteral("тайна")));
    qputenv("GARDIX_LOGIN_HANDOVER", environment->value(QStringLiteral("GARDIX_LOGIN_HANDOVER")).toLatin1());
    const auto login = TakeHandedLogin();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->userId, 7);
    EXPECT_EQ(login->password, QStringLiteral("тайна"));
    EXPECT_FALSE(TakeHandedLogin().has_value()) << "taken once";
    EXPECT_TRUE(QDir(PrivateRuntimeFolder()).entryList({QStringLiteral("login-*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("GARDIX_LOGIN_HANDOVER")) << "not passed on to children";
}
