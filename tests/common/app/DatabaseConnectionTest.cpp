// The one connection road of every program: which database, which login.
#include "AppState.h"
#include "CommonBridge.h"
#include "DatabaseConnection.h"
#include "DatabaseCredentials.h"
#include "TestProgramState.h"

#include "PrivateSettings.h"

#include <gtest/gtest.h>

namespace {

// Google Test builds a new fixture for each test, so the alias folder is set afresh every time.
class ConnectionRoad : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        // Set before any credentials are stored or looked up, so that they go to the settings file
        // and not to the desktop's keyring. The variable stays set for the rest of the process.
        qputenv("GARDIX_NO_KEYRING", "1");
        ChangeProgramState({.rootRegKey = QStringLiteral("Software\\Gardix\\")});
        // A fatal failure here keeps the test body from running with a wrong alias folder.
        ASSERT_TRUE(SetAliasPath(QStringLiteral("/srv/alias")));
    }

    PrivateSettings settings;
};

TEST_F(ConnectionRoad, ThePathComesFromTheSwitchElseTheAlias)
{
    const QString aliasFile = QStringLiteral("/srv/alias/") + GetAliasNameW() + QStringLiteral(".gdb");
    // A path ending in .gdb, in either case, is taken as the file itself. Anything else is a
    // folder and gets the alias name and the ending, with one slash whether or not it was given:
    // "/srv/gardix" and "/srv/gardix/" name the same file. A host prefix is kept.
    const struct {
        std::optional<QString> path;
        QString file;
    } cases[] = {
        {QStringLiteral("/srv/gardix/base.GDB"), QStringLiteral("/srv/gardix/base.GDB")},
        {QStringLiteral("/srv/gardix"), QStringLiteral("/srv/gardix/") + GetAliasNameW() + QStringLiteral(".gdb")},
        {QStringLiteral("/srv/gardix/"), QStringLiteral("/srv/gardix/") + GetAliasNameW() + QStringLiteral(".gdb")},
        {QStringLiteral("host:/srv/gardix"), QStringLiteral("host:/srv/gardix/") + GetAliasNameW() + QStringLiteral(".gdb")},
        {std::nullopt, aliasFile},
        {QString(), aliasFile}, // an empty -D names nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.value_or(QStringLiteral("(none)")).toStdString());
        const FBConnectParams params = ResolveConnectParams(c.path);
        EXPECT_EQ(params.path, c.file);
        EXPECT_EQ(params.user, DBParamUserDefault()) << "nothing stored: the installation's default";
        EXPECT_EQ(params.password, DBParamPasswordDefault());
        EXPECT_TRUE(params.role.isEmpty());
    }
}

// Credentials stored for the file (a re-login) win over the defaults, for that file only.
TEST_F(ConnectionRoad, StoredCredentialsOfTheFileWin)
{
    ASSERT_TRUE(StoreDatabaseCredentials(QStringLiteral("/srv/gardix/base.gdb"),
                                         {QStringLiteral("KASSA"), QStringLiteral("secret")}));
    const FBConnectParams stored = ResolveConnectParams(QStringLiteral("/srv/gardix/base.gdb"));
    EXPECT_EQ(stored.user, QStringLiteral("KASSA"));
    EXPECT_EQ(stored.password, QStringLiteral("secret"));
    // Without a path the alias file is chosen, and nothing is stored for that one, so the default
    // user comes back.
    const FBConnectParams other = ResolveConnectParams(std::nullopt);
    EXPECT_EQ(other.user, DBParamUserDefault());
}

} // namespace
