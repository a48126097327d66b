// The run of the database manager: login without dialog against the stored
// salted hash, the rights, the wait for other programs, the fixed order of
// the operations and the run log.
#include "ArchiveChecksum.h"
#include "AppState.h"
#include "BasmarLoginData.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DMTestSupport.h"
#include "DynSQL.h"
#include "EngineTexts.h"
#include "OperationRunner.h"
#include "ParadoxWriter.h"
#include "ArchiveChecksum.h"
#include "BasmarTestSupport.h"
#include "PrivateSettings.h"
#include "RestoreComparison.h"
#include "ServerOperations.h"
#include "StatusList.h"
#include "TestProgramState.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the database manager's operations against a test database and checks what they leave
// behind: the runner's flags, the status list, the run log and the rows. The fixture adds operator
// 1 and a silent runner, and its run() sets the ticks and the login, gives up the test's own
// attachment for the run and takes it back. Tests that need the window's answers call
// RunOperations themselves with an AnsweringUi, which records the restore question and the error
// box. Runner and status list serve every run of a test, so a path, tick or doMsg set for one run
// stays for the next unless it is set again.
class BasmarRunner : public ::testing::Test
{
protected:
    // Declared ahead of the other members, so it is built before them and destroyed last, after
    // the runner and the database.
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = BasmarAppIndex});
        // Operator 1 may migrate and back up but has neither the restore nor the validation right,
        // so tests of those operations add an operator of their own.
        AddOperator(db, 1, "Админ", "секрет", {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION", "RIGHT_DB_BACKUP"});
        runner.DatabasePath = db.path();
        runner.doMsg = false;
        // Bounds the wait for other attachments: a test that leaves one open sits out this limit
        // and then expects an error.
        runner.WaitLimitMs = 1500;
    }
    // One silent run: without a window nothing can be asked, so the login comes wholly from the
    // user id and password handed over here, by default those of operator 1.
    void run(std::set<TOperation> ticked, int userId = 1, const QString &password = QStringLiteral("секрет"))
    {
        runner.Ticked = std::move(ticked);
        runner.CommandUserId = userId;
        runner.curPassword = password;
        // The test's own attachment leaves for the run, as the programs
        // leave before an exclusive operation.
        const bool attached = db.db().isConnected();
        // Only an attachment that was open is closed and taken back, so a test that has already
        // detached stays detached.
        if (attached)
            db.db().detach();
        runner.RunOperations(nullptr);
        if (attached)
            db.db().attach(db.params());
    }
    // Reads the file anew at each call. A log that cannot be opened comes back as an empty text,
    // so a check that some text is absent proves something only beside one that finds text.
    QString log()
    {
        QFile file(TBasmarRunner::RunLogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    TStatusList status;
    // Built from dm and status, so it has to stand below them: members are constructed in the
    // order of declaration and destroyed in reverse.
    TBasmarRunner runner{dm, status};
};

TEST_F(BasmarRunner, TheLoginOffersTheOperatorsButNotTheRowOfNobody)
{
    // No run has connected the data module yet, so the test attaches it by hand for the list of
    // users and detaches it before comparing.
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
    // A finished operation takes its own tick away, so an empty set means that nothing is left to
    // do.
    EXPECT_TRUE(runner.Ticked.empty());
    EXPECT_TRUE(log().contains(QStringLiteral("CREATE DOMAIN D_STR1000")));
    // The log must repeat the status list line for line; trimming both sides leaves only blanks
    // and line ends at the edges out of the comparison.
    EXPECT_EQ(log().trimmed(), status.Lines().join('\n').trimmed());
    EXPECT_FALSE(dm.Database.isConnected()) << "the manager connects only while a run needs it";
}

TEST_F(BasmarRunner, LogsInAndUpgradesADatabaseOfTheOldestShape)
{
    // An assertion rather than an expectation: without the fixture the run would migrate the
    // template's usual shape and prove nothing about the upgrade.
    ASSERT_TRUE(MakeOldestShape(db));
    run({TOperation::Migration});
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    // The server's own catalogue is asked, so the count of 1 shows that the table really exists
    // and not merely that the run reported success.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OSTATES'").toInt(), 1);
}

// Each case: who logs in, and the run ends before any operation.
struct RefusedCase
{
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char *name;
    int userId;
    const char *password;
};

class RefusedLogin : public BasmarRunner, public ::testing::WithParamInterface<RefusedCase>
{
};

// Operator 2 holds the right to migrate but not the program's own right; operator 3 holds both but
// has no stored password. Together with operator 1 from the fixture they supply the refused
// logins.
TEST_P(RefusedLogin, RunsNothing)
{
    AddOperator(db, 2, "Оператор", "пароль", {"RIGHT_DB_MIGRATION"});
    AddOperator(db, 3, "Новый", "", {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION"});
    // AddOperator stores a hash even for an empty password, so the column is set to NULL by hand.
    // The case is thus a missing hash, not a hash of an empty text.
    db.run({"UPDATE USERS SET PASSWRD = NULL WHERE ID = 3"});
    run({TOperation::Migration}, GetParam().userId, QString::fromUtf8(GetParam().password));
    EXPECT_FALSE(status.Lines().join('\n').contains(QStringLiteral("CREATE DOMAIN")));
    // The refused run keeps its tick, which shows that the migration was neither done nor dropped.
    EXPECT_EQ(runner.Ticked, std::set<TOperation>{TOperation::Migration});
    EXPECT_EQ(CurrentUserID, 0);
}

// The prefix is left empty, so a case is named RefusedLogin.RunsNothing/WrongPassword. Id 9 is
// unknown because the test has added operators 1, 2 and 3 only.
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
    // Backup is allowed to operator 4 and migration is not. With no window to confirm going on
    // without the denied operation, the run has to stop and name it in the list.
    run({TOperation::Migration, TOperation::Backup}, 4, QStringLiteral("пароль"));
    EXPECT_TRUE(status.Lines().join('\n').contains(QStringLiteral("Миграция")));
    EXPECT_FALSE(status.Lines().join('\n').contains(QStringLiteral("CREATE DOMAIN")));
}

TEST_F(BasmarRunner, AFailingOperationEndsTheRunAfterThoseBeforeIt)
{
    runner.ArchivePath = QStringLiteral("/nonexistent-folder/site.fbk");
    // The order written here does not matter, since Ticked is a set. Migration runs first and
    // succeeds; the backup then fails on the folder that does not exist.
    run({TOperation::Backup, TOperation::Migration});
    EXPECT_TRUE(runner.isError);
    // Migration lost its tick when it finished, while the failed backup keeps its own and could be
    // run again.
    EXPECT_EQ(runner.Ticked, std::set<TOperation>{TOperation::Backup});
    EXPECT_TRUE(log().contains(QStringLiteral("CREATE DOMAIN D_STR1000")));
    EXPECT_FALSE(dm.Database.isConnected());
    // Each operation's outcome stands in Russian above the lines it wrote.
    const QStringList lines = status.Lines();
    // Gives the index of the first line that begins with the text, or -1 when there is none.
    const auto at = [&lines](const QString &start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    };
    const int migrated = at(QStringLiteral("Миграция: выполнено успешно."));
    const int current = at(QStringLiteral("Структура базы данных уже текущая"));
    const int failed = at(QStringLiteral("Архивирование: не выполнено, причина ниже."));
    // Has to hold before the lines are compared: with the outcome missing (-1) and the structure
    // line at index 0, the next check would pass as 0 == -1 + 1.
    ASSERT_GE(migrated, 0) << lines.join('\n').toStdString();
    // The outcome must stand directly above the operation's own lines. With the migration's
    // outcome at index 5, the structure line is expected at 6 and both the script's text and the
    // backup's outcome somewhere after 6.
    EXPECT_EQ(current, migrated + 1);
    EXPECT_LT(current, at(QStringLiteral("CREATE DOMAIN D_STR1000")));
    EXPECT_GT(failed, current);
}

TEST_F(BasmarRunner, BacksUpAndRestoresIntoAMissingFileWithoutLogin)
{
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Соколова')"});
    // The path stays set for the restore further down, which reads the archive this backup makes.
    runner.ArchivePath = db.path() + QStringLiteral(".fbk");
    run({TOperation::Backup});
    ASSERT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    EXPECT_FALSE(status.Lines().join('\n').contains(QStringLiteral("gbak:"))) << "the backup's lines in Russian";
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Запись в архив: таблица CARDS"))) << status.Lines().join('\n').toStdString();

    // Drops the operator of the backup run, so the next runs cannot rest on a login already made.
    runner.ForgetUser();
    // No file exists under this name yet. A migration has nothing to open there and fails, while a
    // restore creates the file and therefore passes with user 0 and no password.
    runner.DatabasePath = db.path() + QStringLiteral(".new.gdb");
    run({TOperation::Migration}, 0, QString());
    EXPECT_TRUE(runner.isError);
    EXPECT_TRUE(status.Lines().join('\n').contains(QStringLiteral("Ошибка при открытии базы данных.")));
    run({TOperation::Restore}, 0, QString());
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    // The list tells the restore's progress in Russian; the log keeps the tool's own lines.
    const QString shown = status.Lines().join('\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("Восстановление: таблица CARDS"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Восстановление завершено"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("gbak:"))) << shown.toStdString();
    // The same run is told twice: translated lines in the status list, the tool's English ones in
    // the log. Here, unlike after a plain migration, list and log differ.
    EXPECT_TRUE(log().contains(QStringLiteral("gbak:finishing, closing, and going home"))) << log().toStdString();
    FBDatabase restored;
    // The test database's own parameters with only the path exchanged, so the new file is opened
    // with the same login and settings.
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
    // The check needs the database alone: an attachment that no active-user
    // row names (a report tool, an SQL console) is waited for, and is told.
    FBDatabase console;
    // run() gives up the test's own attachment but knows nothing of this one, so it stays open
    // through the whole wait.
    console.attach(db.params());
    run({TOperation::Validation}, 5, QStringLiteral("пароль"));
    EXPECT_TRUE(runner.isError);
    // Case is ignored because the sentence may begin a line with a capital letter. Exactly one hit
    // is wanted: the other attachments are told once, not again at each look during the wait.
    const QStringList told = status.Lines().filter(QStringLiteral("с базой данных ещё работают другие подключения"),
                                                   Qt::CaseInsensitive);
    ASSERT_EQ(told.size(), 1) << status.Lines().join('\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("SYSDBA, этот компьютер"))) << told[0].toStdString();
    EXPECT_FALSE(status.Lines().join('\n').contains(QStringLiteral("Проверка структуры"))) << "the check did not start";

    console.detach();
    // The same operator and operation as before; only the console is gone, so it alone can have
    // held the check back.
    run({TOperation::Validation}, 5, QStringLiteral("пароль"));
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Проверка структуры: ошибок не найдено.")));
    EXPECT_TRUE(status.Lines().contains(QStringLiteral("Проверка и исправление ссылок в базе данных...OK")));
}

TEST_F(BasmarRunner, AnArchiveIsNeededForABackup)
{
    // ArchivePath is left as the runner was built with it, and the run has to end by saying so in
    // its last line.
    run({TOperation::Backup});
    EXPECT_TRUE(runner.isError);
    EXPECT_EQ(status.Lines().last(), QStringLiteral("Не указан файл архива."));
}

TEST_F(BasmarRunner, ASilentRunWaitsForAnotherActiveUserAndTimesOut)
{
    // Lives until the end of the test, so the run cannot find the database free and has to reach
    // its limit.
    OtherProgram other(db.path(), 2, 0);
    run({TOperation::Migration});
    EXPECT_TRUE(runner.isError);
    const QStringList lines = status.Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 2], GetStr(9255));
    // The text is compared only up to its first '%', because the list holds the line with its
    // placeholder filled in. From the end, the lines are the wait, the time-out and the programs
    // still connected.
    EXPECT_TRUE(lines[lines.size() - 3].startsWith(GetStr(9254).section('%', 0, 0)));
    // The program still there is named, in Russian.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("С базой данных ещё работают другие подключения:\n")))
        << lines.last().toStdString();
    // The path is resolved through links before the comparison, so a linked build folder does not
    // make the names differ.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("SYSDBA, этот компьютер, программа ")
                                      + QFileInfo(QStringLiteral(DM_PROGRAM)).canonicalFilePath()))
        << lines.last().toStdString();
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("CREATE DOMAIN")));
    EXPECT_EQ(log().trimmed(), lines.join('\n').trimmed());
}

// The window's answers without a window: the restore question and the
// error box are recorded, the question answered as set.
class AnsweringUi : public TBasmarUi
{
public:
    // Refuses, so a run gets past the login only through the user id and password the test has
    // handed to the runner.
    bool Login(TDM &) override { return false; }
    bool ConfirmDeniedOperations(const QString &) override { return false; }
    bool ConfirmCloseApps(TDM &) override { return true; }
    bool AskValidationOptions(TValidationOptions &) override { return true; }
    bool AskServerOptions(TServerOptions &) override { return true; }
    bool ConfirmRestore(const TRestoreComparison &comparison) override
    {
        // A copy is kept, so the test can look at the comparison after the run has ended.
        asked = comparison;
        return replace;
    }
    void ShowNoAccess() override {}
    void ShowRunError(const QString &reason, const QString &shownDetails) override
    {
        error = reason;
        details = shownDetails;
    }
    void ShowRunSuccess() override {}
    void ShowRunFindings(const QString &) override {}

    // The answer to the restore question; it is No unless a test sets it.
    bool replace = false;
    // Empty as long as the question has not come up, which lets a test tell "not asked" from
    // "asked and answered No".
    std::optional<TRestoreComparison> asked;
    // The text and details of the latest error box; a test with several runs clears the text
    // between them.
    QString error, details;
};

// The archive of another site over this one: the question shows what the
// archive holds beside what it replaces; No keeps the site, Yes replaces
// it, and a run without messages (another program's /E) asks nothing.
TEST_F(BasmarRunner, ARestoreOverADatabaseAsksWithWhatTheArchiveHolds)
{
    AddOperator(db, 6, "Восстановитель", "пароль", {"RIGHT_BASMAR", "RIGHT_DB_RESTORE"});
    TemplateDatabase other;
    // This surname serves as the mark of the other database: counting it afterwards tells whose
    // data the site holds.
    other.run({"INSERT INTO CARDS (NAME1) VALUES ('Другая')"});
    const QString folder = QFileInfo(db.path()).absolutePath();
    const QString siteArchive = folder + QStringLiteral("/site.fbk");
    runner.ArchivePath = folder + QStringLiteral("/other.fbk");
    // A list of its own for the preparing backups, so the runner's list holds nothing but the
    // lines of its runs.
    TStatusList backupStatus;
    BackupDatabase(ServiceTargetOf(db.db()), siteArchive, backupStatus);
    BackupDatabase(ServiceTargetOf(other.db()), runner.ArchivePath, backupStatus);
    const QDateTime backedUp = QDateTime::currentDateTime();

    AnsweringUi ui;
    runner.doMsg = true;
    runner.Ticked = {TOperation::Restore};
    runner.CommandUserId = 6;
    runner.curPassword = QStringLiteral("пароль");
    // Called with the test's own attachment still open: the question has to come up all the same,
    // before anything is replaced.
    runner.RunOperations(&ui);
    ASSERT_TRUE(ui.asked.has_value()) << status.Lines().join('\n').toStdString();
    const TRestoreComparison &asked = *ui.asked;
    ASSERT_TRUE(asked.header.has_value());
    EXPECT_EQ(QFileInfo(asked.header->databaseName).canonicalFilePath(), QFileInfo(other.path()).canonicalFilePath());
    // secsTo is signed, hence the absolute value. The clock was read after both backups, so the
    // two minutes leave room for a slow machine.
    EXPECT_LE(std::abs(asked.header->made.secsTo(backedUp)), 120) << asked.header->madeText.toStdString();
    EXPECT_EQ(asked.archive.size, QFileInfo(runner.ArchivePath).size());
    EXPECT_EQ(asked.database.path, db.path());
    EXPECT_EQ(asked.database.size, QFileInfo(db.path()).size());
    const QString question = RestoreQuestionText(asked);
    for (const QString &part : {other.path(), db.path(), QStringLiteral("Внимание: архив сделан из другой базы данных!")})
        EXPECT_TRUE(question.contains(part)) << question.toStdString();
    EXPECT_FALSE(runner.Completed);
    EXPECT_EQ(runner.Ticked, std::set<TOperation>{TOperation::Restore}) << "No keeps the restore ticked";
    EXPECT_EQ(OwnersNamed(db, QStringLiteral("Другая")), 0) << "No keeps the site";

    // The restore replaces the database only once nobody else has it open:
    // the test's own attachment leaves for the runs, as the programs do.
    const auto runAlone = [&] {
        db.db().detach();
        runner.RunOperations(&ui);
        db.db().attach(db.params());
    };
    // Silent, as another program's /E: no question.
    ui.asked.reset();
    runner.doMsg = false;
    // The site's own archive goes first. It was made after operator 6 was added, so the restored
    // database still has the operator whose login the last run uses. The tick is still there from
    // the declined run.
    runner.ArchivePath = siteArchive;
    runAlone();
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    EXPECT_FALSE(ui.asked.has_value());

    ui.replace = true;
    runner.doMsg = true;
    runner.ArchivePath = folder + QStringLiteral("/other.fbk");
    // The successful silent run has used up the tick, so it is set again.
    runner.Ticked = {TOperation::Restore};
    runAlone();
    EXPECT_TRUE(ui.asked.has_value());
    EXPECT_TRUE(runner.Completed) << status.Lines().join('\n').toStdString();
    // The surname was never written to the site, so a count of 1 can only come from the other
    // database's archive.
    EXPECT_EQ(OwnersNamed(db, QStringLiteral("Другая")), 1);
}

// The operator's transfer from an older edition's folder with "Очищать
// таблицы" over groups that persons still name: the run ends with the box of
// an error that names the table not emptied, and writes the log.
TEST_F(BasmarRunner, ATransferThatCouldNotEmptyATableEndsWithAnError)
{
    AddOperator(db, 8, "Переносчик", "пароль", {"RIGHT_BASMAR", "RIGHT_DB_PUMP"});
    // Person 11 points at group 5, so the group cannot be deleted and the emptying of CGROUPS must
    // fail.
    db.run({"INSERT INTO CGROUPS (ID, NAME) VALUES (5, 'Охрана')",
            "INSERT INTO CARDS (ID, NAME1, PGROUP) VALUES (11, 'Орлов', 5)"});
    QTemporaryDir source;
    WriteParadoxTable(source.path(), QStringLiteral("CGROUPS"), {{"ID", pxfLong, 4}, {"NAME", pxfAlpha, 30}},
                      {{5, QStringLiteral("Охрана")}, {6, QStringLiteral("Гости")}});
    struct PumpingUi : AnsweringUi
    {
        QString folder;
        bool AskDataPump(const QString &, TDataPumpRequest &request) override
        {
            request.sourcePath = folder;
            request.options.ClearTables = true;
            request.options.Selective = true;
            // One flag for each group of tables, all off; the next line turns on the owners alone,
            // so the transfer stays within the tables this test prepares for.
            request.options.Items = QList<bool>(pumpGroupCount, false);
            request.options.Items[int(TPumpGroup::CardOwners)] = true;
            return true;
        }
    } ui;
    ui.folder = source.path();
    runner.doMsg = true;
    // No operation is ticked here: the kind of pump is what asks for the transfer.
    runner.PumpKind = TPumpKind::LorvantLite;
    runner.CommandUserId = 8;
    runner.curPassword = QStringLiteral("пароль");
    runner.RunOperations(&ui);
    EXPECT_TRUE(runner.isError);
    EXPECT_FALSE(runner.Completed);
    EXPECT_TRUE(ui.error.contains(QStringLiteral("не очищены таблицы"))) << ui.error.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Перенос таблицы %1...Очистка...не выполнена").arg(GetTableNameW(9))))
        << log().toStdString();
}

// Backup then restore of one archive: the question comes once the backup
// made the archive, so it shows what the archive holds.
TEST_F(BasmarRunner, ABackupThenRestoreAsksAboutTheArchiveTheBackupMade)
{
    AddOperator(db, 6, "Восстановитель", "пароль", {"RIGHT_BASMAR", "RIGHT_DB_BACKUP", "RIGHT_DB_RESTORE"});
    runner.ArchivePath = QFileInfo(db.path()).absolutePath() + QStringLiteral("/fresh.fbk");
    // Makes sure that no earlier file lies there, so a header in the question can only come from
    // the archive this run makes.
    ASSERT_FALSE(QFile::exists(runner.ArchivePath));
    AnsweringUi ui;
    runner.doMsg = true;
    runner.Ticked = {TOperation::Backup, TOperation::Restore};
    runner.CommandUserId = 6;
    runner.curPassword = QStringLiteral("пароль");
    db.db().detach(); // the restore waits for every other attachment to leave
    runner.RunOperations(&ui);
    ASSERT_TRUE(ui.asked.has_value()) << status.Lines().join('\n').toStdString();
    ASSERT_TRUE(ui.asked->header.has_value()) << RestoreQuestionText(*ui.asked).toStdString();
    EXPECT_EQ(QFileInfo(ui.asked->header->databaseName).canonicalFilePath(), QFileInfo(db.path()).canonicalFilePath());
    EXPECT_EQ(ui.asked->archive.size, QFileInfo(runner.ArchivePath).size());
    EXPECT_FALSE(runner.Completed) << "No ends the run before the restore";
    // The backup is done and has lost its tick; the declined restore keeps its own.
    EXPECT_EQ(runner.Ticked, std::set<TOperation>{TOperation::Restore});
}

TEST(RestoreComparison, OnlyTheStartOfAnArchiveReadsAsItsHeader)
{
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end.
    QByteArray header("\x00\x02\x04\x0a\x00\x00\x00", 7);
    header += QByteArray("\x07\x09/a/b.gdb1", 11).left(11);
    // The day is padded with a second blank, so the reader has to accept "Dec  2" as well as a day
    // of two digits.
    header += QByteArray("\x01\x18", 2) + QByteArray("Wed Dec  2 10:05:07 2026") + QByteArray(1, '\0');
    const std::optional<TArchiveHeader> read = ParseArchiveHeader(header);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->databaseName, QStringLiteral("/a/b.gdb1"));
    EXPECT_EQ(read->made, QDateTime(QDate(2026, 12, 2), QTime(10, 5, 7)));
    // The cut at 12 bytes leaves the first 7, the 2 before the name and 3 of its 9 characters, so
    // it ends inside the name. The last literal is split because a, b and c would otherwise be
    // read as further hex digits of the escape before them.
    for (const QByteArray &bad : {QByteArray(), QByteArray("PK\x03\x04 a zip file"), header.left(12),
                                  QByteArray("\x00\x07\x03" "abc\x00", 7)})
        EXPECT_FALSE(ParseArchiveHeader(bad).has_value()) << bad.toHex().toStdString();
}

// A damaged archive: the operator reads our words, the engine's own text
// stays behind them and in the run log.
TEST_F(BasmarRunner, AnEngineFailureIsToldInOurWordsWithItsOwnTextBehind)
{
    AddOperator(db, 6, "Восстановитель", "пароль", {"RIGHT_BASMAR", "RIGHT_DB_RESTORE"});
    runner.ArchivePath = QFileInfo(db.path()).absolutePath() + QStringLiteral("/damaged.fbk");
    TStatusList backupStatus;
    BackupDatabase(ServiceTargetOf(db.db()), runner.ArchivePath, backupStatus);
    {
        // The inner block closes the file, and so writes everything out, before the runner opens
        // the archive.
        QFile archive(runner.ArchivePath);
        ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
        // The start of the file stays whole. In an archive of 90000 bytes, for example, 30000 to
        // 34095 are overwritten and the file then ends at 45000.
        archive.seek(archive.size() / 3);
        archive.write(QByteArray(4096, '\x5a'));
        archive.resize(archive.size() / 2);
    }
    AnsweringUi ui;
    // With No the run would end at the question and never reach the damaged data.
    ui.replace = true;
    runner.doMsg = true;
    runner.Ticked = {TOperation::Restore};
    runner.CommandUserId = 6;
    runner.curPassword = QStringLiteral("пароль");
    db.db().detach(); // the restore waits for every other attachment to leave
    // The archive's checksum file tells the damage before the engine reads it.
    runner.RunOperations(&ui);
    EXPECT_TRUE(runner.isError);
    EXPECT_TRUE(ui.error.contains(QStringLiteral("поврежден: его контрольная сумма не совпадает"))) << ui.error.toStdString();
    EXPECT_TRUE(log().contains(ui.error));

    // Without one (an archive from elsewhere) the engine tells it.
    ForgetArchiveChecksum(runner.ArchivePath);
    // Cleared so that the text of the first failure cannot pass for that of the second.
    ui.error.clear();
    runner.Ticked = {TOperation::Restore};
    runner.RunOperations(&ui);
    EXPECT_TRUE(runner.isError);
    EXPECT_EQ(ui.error, TranslateEngineText(ui.details)) << ui.details.toStdString();
    // Needed beside the comparison above, which two empty texts could satisfy too.
    EXPECT_FALSE(ui.error.isEmpty()) << ui.details.toStdString();
    EXPECT_TRUE(log().contains(ui.details)) << log().toStdString();
    EXPECT_TRUE(log().contains(ui.error));
}

} // namespace
