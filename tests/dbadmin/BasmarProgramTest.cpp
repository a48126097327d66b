// The program itself, as another program starts it: a silent upgrade with
// the login handed over apart from the command line; it ends by itself,
// with its exit code telling whether the run got through.
#include "AppState.h"
#include "CommonPlaces.h"
#include "LoginHandOver.h"
#include "PrivateSettings.h"
#include "BasmarTestSupport.h"
#include "Reg.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class BasmarProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"), {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION"});
    }
    // Runs Basmar with the arguments and the handed-over password; the exit code.
    int runBasmar(const QStringList &arguments, const QString &password)
    {
        QProcess basmar;
        const auto environment = HandOverLogin({1, password});
        if (!environment)
            return -1;
        basmar.setProcessEnvironment(*environment);
        basmar.start(QStringLiteral(BASMAR_PROGRAM), arguments);
        if (!basmar.waitForFinished(120000)) {
            basmar.kill();
            return -2;
        }
        return basmar.exitStatus() == QProcess::NormalExit ? basmar.exitCode() : -3;
    }
    QString runLog()
    {
        QFile file(GetAppFolder(GetALIAS_NAME(4)) + QStringLiteral("basmar.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    PrivateSettings settings;
    TemplateDatabase db;
};

TEST_F(BasmarProgram, UpgradesSilentlyWithTheHandedLoginAndEnds)
{
    const QStringList arguments = {QStringLiteral("/D") + db.path(), QStringLiteral("/M"), QStringLiteral("/S"),
                                   QStringLiteral("/U1")};
    EXPECT_EQ(runBasmar(arguments, QStringLiteral("секрет")), 0);
    EXPECT_TRUE(runLog().contains(QStringLiteral("CREATE DOMAIN D_STR1000")));

    EXPECT_EQ(runBasmar(arguments, QStringLiteral("неверно")), 1) << "a refused login is no success";
    EXPECT_FALSE(runLog().contains(QStringLiteral("CREATE DOMAIN")));
}

TEST_F(BasmarProgram, StartsWhenTheSharedSettingsLackItsOwnValues)
{
    // Any other program creates the shared key; the manager's own values come only from its first run.
    TReg reg;
    ASSERT_TRUE(reg.OpenKey(GetRKey_MAIN(4), true));
    reg.WriteString(QStringLiteral("Another"), QStringLiteral("value"));
    reg.CloseKey();
    const QStringList arguments = {QStringLiteral("/D") + db.path(), QStringLiteral("/M"), QStringLiteral("/S"),
                                   QStringLiteral("/U1")};
    EXPECT_EQ(runBasmar(arguments, QStringLiteral("секрет")), 0);
}

} // namespace
