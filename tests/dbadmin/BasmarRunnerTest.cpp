// The run of the database manager: login without dialog against the stored
// salted hash, the rights, the wait for other programs, the fixed order of
// the operations and the run log.
#include "AppState.h"
#include "BasmarLoginData.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DMTestSupport.h"
#include "OperationRunner.h"
#include "BasmarTestSupport.h"
#include "PrivateSettings.h"
#include "StatusList.h"
#include "TestProgramState.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class BasmarRunner : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = BasmarAppIndex});
        AddOperator(db, 1, "Админ", "секрет", {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION", "RIGHT_DB_BACKUP"});
        runner.DatabasePath = db.path();
        runner.doMsg = false;
        runner.WaitLimitMs = 1500;
    }
    void run(std::set<TOperation> ticked, int userId = 1, const QString &password = QStringLiteral("секрет"))
    {
        runner.Ticked = std::move(ticked);
        runner.CommandUserId = userId;
        runner.curPassword = password;
        runner.RunOperations(nullptr);
    }
    QString log()
    {
        QFile file(TBasmarRunner::RunLogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    TStatusList status;
    TBasmarRunner runner{dm, status};
};

TEST_F(BasmarRunner, TheLoginOffersTheOperatorsButNotTheRowOfNobody)
{
    dm.Database.attach(db.params());
    QStringList names;
    for (const TLoginUser &user : TBasmarLoginData(dm).Users())
        names << user.name;
    dm.Database.detach();
    EXPECT_EQ(names, QStringList{"Админ"});
}

TEST_F(BasmarRunner, MigratesWithTheHandedPasswordAndWritesTheRunLog)
{
    run({TOperation::Migration});
    EXPECT_FALSE(runner.isError) << status.Lines().join('\n').toStdString();
    EXPECT_TRUE(runner.Ticked.empty());
    EXPECT_TRUE(log().contains(QStringLiteral("CREATE DOMAIN D_STR1000")));
    EXPECT_EQ(log().trimmed(), status.Lines().join('\n').trimmed());
    EXPECT_FALSE(dm.Database.isConnected()) << "the manager connects only while a run needs it";
}

TEST_F(BasmarRunner, LogsInAndUpgradesADatabaseOfTheOldestShape)
{
    ASSERT_TRUE(MakeOldestShape(db));
    run({TOperation::Migration});
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OSTATES'").toInt(), 1);
}

// Each case: who logs in, and the run ends before any operation.
struct RefusedCase
{
    const char *name;
    int userId;
    const char *password;
};

class RefusedLogin : public BasmarRunner, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedLogin, RunsNothing)
{
    AddOperator(db, 2, "Оператор", "пароль", {"RIGHT_DB_MIGRATION"});
    AddOperator(db, 3, "Новый", "", {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION"});
    db.run({"UPDATE USERS SET PASSWRD = NULL WHERE ID = 3"});
    run({TOperation::Migration}, GetParam().userId, QString::fromUtf8(GetParam().password));
    EXPECT_FALSE(status.Lines().join('\n').contains(QStringLiteral("CREATE DOMAIN")));
    EXPECT_EQ(runner.Ticked, std::set<TOperation>{TOperation::Migration});
    EXPECT_EQ(CurrentUserID, 0);
}

INSTANTIATE_TEST_SUITE_P(, RefusedLogin,
                         ::testing::Values(RefusedCase{"WrongPassword", 1, "неверно"},
                                           RefusedCase{"NoUser", 0, "секрет"},
                                           RefusedCase{"UnknownUser", 9, "секрет"},
                                           RefusedCase{"NoStoredPassword", 3, ""},
                                           RefusedCase{"WithoutTheProgramsRight", 2, "пароль"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BasmarRunner, AnOperationWithoutRightEndsASilentRun)
{
    AddOperator(db, 4, "Архивариус", "пароль", {"RIGHT_BASMAR", "RIGHT_DB_BACKUP"});
    run({TOperation::Migration, TOperation::Backup}, 4, QStringLiteral("пароль"));
    EXPECT_TRUE(status.Lines().join('\n').contains(QStringLiteral("Миграция")));
    EXPECT_FALSE(status.Lines().join('\n').contains(QStringLiteral("CREATE DOMAIN")));
}

TEST_F(BasmarRunner, AFailingOperationEndsTheRunAfterThoseBeforeIt)
{
    runner.ArchivePath = QStringLiteral("/nonexistent-folder/site.fbk");
    run({TOperation::Backup, TOperation::Migration});
    EXPECT_TRUE(runner.isError);
    EXPECT_EQ(runner.Ticked, std::set<TOperation>{TOperation::Backup});
    EXPECT_TRUE(log().contains(QStringLiteral("CREATE DOMAIN D_STR1000")));
    EXPECT_FALSE(dm.Database.isConnected());
    // Each operation's outcome stands in Russian above the lines it wrote.
    const QStringList lines = status.Lines();
    const auto at = [&lines](const QString &start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    };
    const int migrated = at(QStringLiteral("Миграция: выполнено успешно."));
    const int current = at(QStringLiteral("Структура базы данных уже текущая"));
    const int failed = at(QStringLiteral("Архивирование: не выполнено, причина ниже."));
    ASSERT_GE(migrated, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(current, migrated + 1);
    EXPECT_LT(current, at(QStringLiteral("CREATE DOMAIN D_STR1000")));
    EXPECT_GT(failed, current);
}

TEST_F(BasmarRunner, BacksUpAndRestoresIntoAMissingFileWithoutLogin)
{
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Соколова')"});
    runner.ArchivePath = db.path() + QStringLiteral(".fbk");
    run({TOperation::Backup});
    ASSERT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();

    runner.ForgetUser();
    runner.DatabasePath = db.path() + QStringLiteral(".new.gdb");
    run({TOperation::Migration}, 0, QString());
    EXPECT_TRUE(runner.isError);
    EXPECT_TRUE(status.Lines().join('\n').contains(QStringLiteral("Ошибка при открытии базы данных.")));
    run({TOperation::Restore}, 0, QString());
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    FBDatabase restored;
    FBConnectParams params = db.params();
    params.path = runner.DatabasePath;
    restored.attach(params);
    FBTransaction transaction(&restored, FBTransaction::readParams());
    FBStatement count(&restored, &transaction);
    count.setSQL(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE NAME1 = 'Соколова'"));
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.asInt(0), 1);
}

TEST_F(BasmarRunner, ASilentValidationChecksTheStructureAndRepairsReferences)
{
    AddOperator(db, 5, "Проверяющий", "пароль", {"RIGHT_BASMAR", "RIGHT_DB_VALIDATION"});
    run({TOperation::Validation}, 5, QStringLiteral("пароль"));
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Проверка структуры: ошибок не найдено.")));
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Проверка и исправление ссылок в базе данных...OK")));
}

TEST_F(BasmarRunner, AnArchiveIsNeededForABackup)
{
    run({TOperation::Backup});
    EXPECT_TRUE(runner.isError);
    EXPECT_EQ(status.Lines().last(), QStringLiteral("Не указан файл архива."));
}

TEST_F(BasmarRunner, ASilentRunWaitsForAnotherActiveUserAndTimesOut)
{
    OtherProgram other(db.path(), 2, 0);
    run({TOperation::Migration});
    EXPECT_TRUE(runner.isError);
    const QStringList lines = status.Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last(), GetStr(9255));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(GetStr(9254).section('%', 0, 0)));
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("CREATE DOMAIN")));
    EXPECT_EQ(log().trimmed(), lines.join('\n').trimmed());
}

} // namespace
