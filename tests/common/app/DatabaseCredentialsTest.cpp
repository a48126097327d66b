#include "AppState.h"
#include "DatabaseCredentials.h"
#include "Reg.h"
#include "TestProgramState.h"

#include <QFile>
#include <QStandardPaths>

#include "PrivateSettings.h"

#include <gtest/gtest.h>

// Without a keyring the credentials live in the private settings file,
// under a value named after the database path, and come back for that path only.
TEST(DatabaseCredentials, ComeBackForTheirDatabaseOnly)
{
    qputenv("GARDIX_NO_KEYRING", "1");
    PrivateSettings settings;
    const ProgramStateGuard programState({.rootRegKey = QStringLiteral("Software\\Gardix\\")});
    const QString path = QStringLiteral("server:/srv/gardix/base.gdb");
    EXPECT_FALSE(LoadDatabaseCredentials(path).has_value());
    ASSERT_TRUE(StoreDatabaseCredentials(path, {QStringLiteral("KASSA"), QStringLiteral("p,a\"ss word")}));
    const auto back = LoadDatabaseCredentials(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->user, QStringLiteral("KASSA"));
    EXPECT_EQ(back->password, QStringLiteral("p,a\"ss word"));
    EXPECT_FALSE(LoadDatabaseCredentials(QStringLiteral("/other.gdb")).has_value());
    const auto others = QFile::ReadGroup | QFile::ReadOther;
    EXPECT_FALSE(QFile::permissions(TReg::StoreFile(TReg::RootKey::CurrentUser)) & others);
}
