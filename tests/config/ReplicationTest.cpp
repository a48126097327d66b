// Replication: a database prepared for it, its object number, and a replica
// made from the current database through the database manager.
#include "ConfigWindowFixture.h"

#include "AppState.h"
#include "BasmarTestSupport.h"
#include "CommonBridge.h"
#include "DM.h"
#include "DynSQL.h"
#include "EmbeddedFirebird.h"
#include "FormMasterRepls.h"
#include "PrivateSettings.h"
#include "ReplObjectNumber.h"
#include "TestProgramState.h"
#include "DMTables.h"
#include "Dialogs.h"
#include "FTable.h"
#include "ReplsPage.h"
#include "ConfigTree.h"
#include "DatasetRoutines.h"
#include "FormMain.h"
#include "StatusBarPanels.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each object number owns a block of 2^24 = 16777216 ids: an id is number × unit plus a running
// part. Id 17 of number 5 is 5 × 16777216 + 17 = 83886097.
constexpr qint64 unit = qint64(1) << 24;

qint64 generator(TemplateDatabase &db, const QString &name)
{
    // GEN_ID with a step of 0 reads the generator without advancing it, and RDB$DATABASE has
    // exactly one row. The name is put into the text because SQL takes no parameter for an
    // identifier.
    return db.scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name)).toLongLong();
}

void setGenerator(TemplateDatabase &db, const QString &name, qint64 value)
{
    db.run({QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value)});
}

// Setting number 5: the running part stays, a generator already in the range
// stays, and no generator moves to or below an id its table already holds.
TEST(ReplObjectNumber, MovesGeneratorsIntoTheNumbersRange)
{
    TemplateDatabase db;
    // Three different starts: a generator in another number's range, one already in range 5, and
    // one whose moved value would collide. FIRMSID would go from 2 × unit + 10 to 5 × unit + 10,
    // but a firm already has id 5 × unit + 40.
    setGenerator(db, QStringLiteral("KEYSID_GENERATOR"), 3 * unit + 17);
    setGenerator(db, QStringLiteral("CARDSID_GENERATOR"), 5 * unit + 3);
    setGenerator(db, QStringLiteral("FIRMSID_GENERATOR"), 2 * unit + 10);
    db.run({QStringLiteral("INSERT INTO FIRMS (ID, NAME) VALUES (%1, 'Филиал')").arg(5 * unit + 40)});
    // Of the three generators set above just KEYSID_GENERATOR stands in range 3, so the number is
    // not read from the other two.
    EXPECT_EQ(ReadObjectNumber(db.db()), 3);

    EXPECT_EQ(SetObjectNumber(db.db(), 5), 0);
    EXPECT_EQ(generator(db, QStringLiteral("KEYSID_GENERATOR")), 5 * unit + 17);
    EXPECT_EQ(generator(db, QStringLiteral("CARDSID_GENERATOR")), 5 * unit + 3);
    // A generator holds the last id given out. Standing at 5 × unit + 40, it gives the next firm 5
    // × unit + 41.
    EXPECT_EQ(generator(db, QStringLiteral("FIRMSID_GENERATOR")), 5 * unit + 40) << "not below the firm already there";
    EXPECT_EQ(ReadObjectNumber(db.db()), 5);
    EXPECT_EQ(generator(db, QStringLiteral("EVOUTID_GENERATOR")), 0) << "queues keep their own numbering";

    // Back to 0: the rows of number 5 do not hold back the generators of number 0.
    EXPECT_EQ(SetObjectNumber(db.db(), 0), 0);
    // The running part 40 is kept. The firm with id 5 × unit + 40 lies outside the block of number
    // 0; counting it would push the generator back into the range of number 5.
    EXPECT_EQ(generator(db, QStringLiteral("FIRMSID_GENERATOR")), 40);
    EXPECT_EQ(ReadObjectNumber(db.db()), 0);
}

// Runs the replication master against a fresh database with its questions answered by the test. A
// test sets answer and answerOk before the call and afterwards looks at askedPath and
// proposedNumber to see what the operator would have been offered.
class Replication : public ::testing::Test
{
protected:
    Replication()
    {
        PrepareEmbeddedFirebird();
        AddOperator(db, 1, QStringLiteral("Админ"), QStringLiteral("секрет"),
                    {"RIGHT_BASMAR", "RIGHT_DB_BACKUP", "RIGHT_DB_RESTORE", "RIGHT_DB_MIGRATION",
                     "RIGHT_DB_OPTIMIZATION"});
        ChangeProgramState({.appIndex = 4, .userId = 1});
        // The id and password must match the operator added above. RestartLogin is global, so the
        // destructor empties it for the tests that follow.
        RestartLogin = {1, QStringLiteral("секрет")};
        dm.Connect(db.params());
        master.BasmarProgram = QStringLiteral(BASMAR_PROGRAM);
        // The offered number is noted before params is overwritten as a whole with the prepared
        // answer. Returning false stands for the operator cancelling.
        master.AskParams = [this](const QString &path, TReplParams &params) {
            askedPath = path;
            proposedNumber = params.nObject;
            params = answer;
            return answerOk;
        };
    }
    ~Replication() override { RestartLogin = {}; }

    int journalFormats(TemplateDatabase &on)
    {
        // Firebird gives a table a new format number when its structure is altered. An unchanged
        // maximum therefore shows that EVENTS was not altered again.
        return on.scalar(QStringLiteral("SELECT MAX(F.RDB$FORMAT) FROM RDB$FORMATS F JOIN RDB$RELATIONS R "
                                        "ON R.RDB$RELATION_ID = F.RDB$RELATION_ID WHERE R.RDB$RELATION_NAME = 'EVENTS'"))
            .toInt();
    }
    QStringList triggerStates(FBDatabase &on)
    {
        QStringList states;
        // System names are padded with blanks, hence TRIM. The order is alphabetical: EVINFO,
        // EVOUT_APB, EVOUT_CONFIG, EVVIDEO.
        RunOneOff(&on,
                  QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME "
                                 "IN ('REPL_INSERT_EVOUT_APB', 'REPL_INSERT_EVOUT_CONFIG', 'REPL_INSERT_EVINFO', "
                                 "'REPL_INSERT_EVVIDEO') ORDER BY 1"),
                  {}, [&](FBStatement &s) { states << s.asString(0) + (s.asInt(1) ? " off" : " on"); });
        return states;
    }

    ProgramStateGuard programState;
    PrivateSettings settings;
    // The declaration order matters: master holds a reference to dm, and dm is connected to db, so
    // they have to be destroyed in the reverse order.
    TemplateDatabase db;
    TDM dm;
    TFormMasterRepls master{dm};
    TReplParams answer;
    bool answerOk = true;
    QString askedPath;
    // The start value -2 is none the tests expect, and -1 already means that no number was chosen,
    // so a question that was not asked is noticed.
    int proposedNumber = -2;
};

TEST_F(Replication, MigrationAddsTheJournalIdsTheTriggersAndTheNumber)
{
    // Both rows exist before the migration: the first shows which id old journal rows get, the
    // second that emptyReplics clears the change log.
    db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (700000, 1, 5)",
            "INSERT INTO REPLICS (TABLENAME, ID1, ACT, DT) VALUES ('FIRMS', 1, 1, CURRENT_TIMESTAMP)"});
    answer = {.apb = true, .config = false, .evInfo = true, .evVideo = false, .emptyReplics = true, .nObject = 4};
    ASSERT_TRUE(master.MigrationRepl(db.path(), 0, &dm.Database)) << qPrintable(master.LastError);
    EXPECT_EQ(proposedNumber, 0);
    EXPECT_EQ(db.rows("SELECT D, ID FROM EVENTS"), QStringList{"700000|0"}) << "the rows there get id 0";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S JOIN RDB$RELATION_CONSTRAINTS C ON "
                        "C.RDB$INDEX_NAME = S.RDB$INDEX_NAME WHERE C.RDB$CONSTRAINT_NAME = 'INTEG_121'").toInt(), 3)
        << "the journal's key is D, T, ID";
    EXPECT_EQ(triggerStates(dm.Database), (QStringList{"REPL_INSERT_EVINFO on", "REPL_INSERT_EVOUT_APB on",
                                                       "REPL_INSERT_EVOUT_CONFIG off", "REPL_INSERT_EVVIDEO off"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REPLICS").toInt(), 0);
    EXPECT_EQ(ReadObjectNumber(db.db()), 4);
    // The journal row names no ID, so a trigger has to fill it from the generator. The change log
    // was just emptied, so the single entry found below comes from this firm.
    db.run({"INSERT INTO FIRMS (NAME) VALUES ('Новая')", "INSERT INTO EVENTS (D, T, EVENT) VALUES (700000, 2, 5)"});
    EXPECT_EQ(db.scalar("SELECT ID FROM EVENTS WHERE T = 2").toInt(), 1) << "a new row takes its id from the generator";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REPLICS WHERE TABLENAME = 'FIRMS'").toInt(), 1) << "changes are logged";

    // Again: the journal already has its id and is not altered a second time.
    const int formats = journalFormats(db);
    // A number of -1 asks for no change. The fields left out keep their defaults, which is why
    // just the two triggers named here are checked.
    answer = {.apb = false, .config = true, .nObject = -1};
    ASSERT_TRUE(master.MigrationRepl(db.path(), 4, &dm.Database)) << qPrintable(master.LastError);
    EXPECT_EQ(journalFormats(db), formats);
    // Positions 1 and 2 of the sorted list are the two EVOUT triggers, which have swapped their
    // states since the first run.
    EXPECT_EQ(triggerStates(dm.Database).mid(1, 2), (QStringList{"REPL_INSERT_EVOUT_APB off", "REPL_INSERT_EVOUT_CONFIG on"}));
    EXPECT_EQ(ReadObjectNumber(db.db()), 4) << "no number chosen: left as it is";
}

TEST_F(Replication, CancelChangesNothingAndAFolderGetsTheAliasFile)
{
    answerOk = false;
    // A folder is passed in place of a file, so the path has to be completed with the alias name
    // before the operator is asked.
    EXPECT_FALSE(master.MigrationRepl(QDir::tempPath(), 0, &dm.Database));
    EXPECT_EQ(askedPath, QDir::tempPath() + '/' + GetAliasNameW() + QStringLiteral(".gdb"));
    EXPECT_TRUE(master.LastError.isEmpty()) << "a cancel is no failure to report";
    // The ID column is the migration's change to the journal; its absence shows that the cancel
    // came before the structure was touched.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'EVENTS' "
                        "AND RDB$FIELD_NAME = 'ID'").toInt(), 0);
}

TEST_F(Replication, AReplicaIsNeverMadeOverTheLiveDatabase)
{
    // No such program exists, so the error about equal paths must come from a check made before
    // the database manager is started.
    master.BasmarProgram = QStringLiteral("/nonexistent/Basmar");
    master.AskReplicaPath = [this](const QString &) { return db.path(); };
    QString replica;
    EXPECT_FALSE(master.ReplCreateDB(replica));
    EXPECT_TRUE(master.LastError.contains(QStringLiteral("не может совпадать"))) << qPrintable(master.LastError);
}

TEST_F(Replication, AFailedStepIsReportedNotTakenForSuccess)
{
    QTemporaryDir folder;
    // This program starts normally and exits with a failure code, so the exit code has to be
    // looked at. Archiving is the first step, hence the error text expected.
    master.BasmarProgram = QStringLiteral("/bin/false");
    master.AskReplicaPath = [&](const QString &) { return folder.filePath(QStringLiteral("object.gdb")); };
    QString replica;
    EXPECT_FALSE(master.ReplCreateDB(replica));
    EXPECT_TRUE(master.LastError.startsWith(QStringLiteral("Ошибка архивирования"))) << qPrintable(master.LastError);
    EXPECT_FALSE(QFile::exists(replica));
}

// The whole road through the database manager: archive, restore, an empty
// journal, prepared with the number of replicas so far, rebuilt.
TEST_F(Replication, AReplicaMadeThroughTheDatabaseManagerOpensWithAnEmptyJournal)
{
    // Two replicas make the proposed number 2, and the firm serves as a mark that ordinary data
    // reaches the copy.
    db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (700000, 1, 5)",
            "INSERT INTO REPLS (ID, DBPATH) VALUES (1, 'a.gdb')", "INSERT INTO REPLS (ID, DBPATH) VALUES (2, 'b.gdb')",
            "INSERT INTO FIRMS (NAME) VALUES ('Главная')"});
    QTemporaryDir folder;
    master.AskReplicaPath = [&](const QString &) { return folder.filePath(QStringLiteral("object.gdb")); };
    answer = {.nObject = 2};
    QString replica;
    // The fixture's real database manager runs here. The archive object.fbk is left beside the
    // replica object.gdb.
    ASSERT_TRUE(master.ReplCreateDB(replica)) << qPrintable(master.LastError);
    EXPECT_EQ(proposedNumber, 2) << "the number proposed is the count of replicas";
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("object.fbk"))));

    FBConnectParams params = db.params();
    // The replica came from a restore of the live database, so the same login works and just the
    // path differs.
    params.path = replica;
    FBDatabase copy;
    copy.attach(params);
    // Starting at -1 keeps a query that returned no row from looking like a count of 0.
    int events = -1, replicas = -1, firms = -1;
    RunOneOff(&copy, QStringLiteral("SELECT COUNT(*) FROM EVENTS"), {}, [&](FBStatement &s) { events = s.asInt(0); });
    RunOneOff(&copy, QStringLiteral("SELECT COUNT(*) FROM REPLS"), {}, [&](FBStatement &s) { replicas = s.asInt(0); });
    RunOneOff(&copy, QStringLiteral("SELECT COUNT(*) FROM FIRMS WHERE NAME = 'Главная'"), {},
              [&](FBStatement &s) { firms = s.asInt(0); });
    EXPECT_EQ(events, 0);
    EXPECT_EQ(replicas, 0);
    EXPECT_EQ(firms, 1);
    EXPECT_EQ(ReadObjectNumber(copy), 2);
    // The query names ID, so it can run only if the copy's journal has that column; the rows do
    // not matter.
    RunOneOff(&copy, QStringLiteral("SELECT ID FROM EVENTS WHERE D=0 and T=0"));
    // The connection is closed before the temporary folder with the replica's file is removed.
    copy.detach();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), 1) << "the live journal is untouched";
}

} // namespace

namespace {

// The replicator's commands go to the queue for the operator, each with its
// journal row; editing a replica while the replicator runs offers to stop it.
TEST(ReplicatorPage, CommandsGoToTheQueueWithTheirJournalRows)
{
    ConfigWindowFixture f;
    // No database lies at this path, so the replica cannot be opened and its object number cannot
    // be read.
    f.db.run({"INSERT INTO REPLS (ID, DBPATH) VALUES (1, '/nowhere/branch.gdb')"});
    const int user = f.addOperator(QStringLiteral("Репл"), {"RIGHT_CONFIG_", "RIGHT_REPLS", "RIGHT_REPLS_EDIT"});
    f.start(user);
    TReplsPage &page = *f.form->ReplsPage;
    page.Enter();
    ASSERT_TRUE(page.ActionStartRepls[0]->isEnabled());
    EXPECT_FALSE(page.MaskEditNObject->isEnabled()) << "a replica that cannot be opened has no number";

    // These two commands are queued before the hook is set and put 272 and 268 into the queue.
    // Stopping and starting the replicator later adds 266 and 267.
    page.ActionStartRepls[3]->trigger();
    page.ActionReplRefresh->trigger();
    QStringList asked;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        asked << text;
        return QMessageBox::Yes;
    });
    // The hook refers to the local list asked, so it is removed on every way out, including an
    // early return from a failed ASSERT.
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    f.form->Tables().TableRepls->edit();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(page.ActionReplPause->isChecked()) << "Yes stopped the replicator";
    EXPECT_FALSE(page.ActionReplRefresh->isEnabled());
    // Cancelling drops the edit but does not start the replicator again; that takes the separate
    // trigger on the next line.
    f.form->Tables().TableRepls->cancel();
    page.ActionReplPause->trigger(); // started again

    // A NULL in POBJECT is shown as -99 so that it appears in the text. INFO holds the operator's
    // id, and the order by ID shows the order in which the commands were given.
    EXPECT_EQ(f.db.rows("SELECT EVENT, COALESCE(POBJECT, -99), INFO, MISC FROM EVOUT ORDER BY ID"),
              (QStringList{QStringLiteral("272|-99|%1|-1").arg(user), QStringLiteral("268|-99|%1|-1").arg(user),
                           QStringLiteral("266|-99|%1|-1").arg(user), QStringLiteral("267|-99|%1|-1").arg(user)}));
    // Each command has a journal row of event 126 with the command's number in COMMENTTYPE, in the
    // same order as the queue.
    EXPECT_EQ(f.db.rows("SELECT COMMENTTYPE FROM EVENTS WHERE EVENT = 126 ORDER BY D, T"),
              (QStringList{"272", "268", "266", "267"}));
}

// A replica's interval typed into its box as an operator types it: "Нет" to
// stopping the running replicator keeps the edit, which is stored in
// milliseconds; an interval below a second is refused and told.
TEST(ReplicatorPage, TypedIntervalsAreStoredOrRefused)
{
    ConfigWindowFixture f;
    f.db.run({"INSERT INTO REPLS (ID, DBPATH) VALUES (1, '/nowhere/branch.gdb')"});
    f.start(f.addOperator(QStringLiteral("Репл"), {"RIGHT_CONFIG_", "RIGHT_REPLS", "RIGHT_REPLS_EDIT"}));
    TReplsPage &page = *f.form->ReplsPage;
    f.form->show();
    f.form->ActionConfig->trigger();
    f.form->ConfigTree->PageControlConfig->setCurrentWidget(&page);
    // Leaving a box by a change of focus works only in the active window, and the typing below
    // depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    page.Enter();
    ASSERT_TRUE(page.ActionReplPause->isEnabled() && !page.ActionReplPause->isChecked()) << "the replicator runs";
    QStringList told;
    SetMessageDialogHook([&](const QString &text, QMessageBox::Icon) {
        told << text;
        // Just the question about stopping the replicator gets No; other messages, such as the
        // refusal of a value, are closed with OK.
        return text.contains(QStringLiteral("Остановить репликатор")) ? QMessageBox::No : QMessageBox::Ok;
    });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    auto *interval = page.findChild<QLineEdit *>(QStringLiteral("DBEditReplsINTERVAL1"));
    auto *path = page.findChild<QLineEdit *>(QStringLiteral("DBEditReplsDBPATH"));
    ASSERT_TRUE(interval && path);
    // The old text is selected first so that the keys replace it. Moving the focus to the path box
    // ends the editing of the interval, as it does when an operator leaves the field.
    const auto typeInterval = [&](const char *text) {
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, QString::fromLatin1(text));
        path->setFocus();
        QApplication::processEvents();
    };
    const QString stored = QStringLiteral("SELECT INTERVAL1 FROM REPLS WHERE ID = 1");

    typeInterval("7");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("Остановить репликатор"))) << told[0].toStdString();
    ASSERT_TRUE(PostTable(f.form->Tables().TableRepls));
    // The box takes seconds and the column holds milliseconds: 7 becomes 7000. The running state
    // checked next shows that No did not stop the replicator.
    EXPECT_EQ(f.db.scalar(stored).toInt(), 7000) << "Нет edits anyway";
    EXPECT_FALSE(page.ActionReplPause->isChecked());

    told.clear();
    for (const char *refused : {"-5", "0"}) {
        typeInterval(refused);
        ASSERT_FALSE(told.isEmpty()) << refused;
        // The last message is compared, since the question about stopping may come before the
        // refusal.
        EXPECT_TRUE(told.last().contains(QStringLiteral("вне допустимых значений"))) << told.last().toStdString();
        // The refused edit is dropped so that the next value starts from the stored row.
        CancelTable(f.form->Tables().TableRepls);
        EXPECT_EQ(f.db.scalar(stored).toInt(), 7000) << refused;
    }
}

// The status line tells what runs while a database is prepared or its
// object number set, and is cleared after it.
TEST(ReplicatorPage, TheStatusLineShowsTheOperationUnderWay)
{
    ConfigWindowFixture f;
    // The replica's path is the test database itself, so it can be opened and the box for its
    // object number is enabled.
    f.db.run({QStringLiteral("INSERT INTO REPLS (ID, DBPATH) VALUES (1, '%1')").arg(f.db.path())});
    f.start(f.addOperator(QStringLiteral("Репл"), {"RIGHT_CONFIG_", "RIGHT_REPLS", "RIGHT_REPLS_EDIT",
                                                   "RIGHT_DB_MIGRATION"}));
    TReplsPage &page = *f.form->ReplsPage;
    page.Enter();
    ASSERT_TRUE(page.MaskEditNObject->isEnabled()) << "the replica's database opens";
    QStringList shown;
    const auto shownFirst = page.ShowStatus;
    // The original function runs first and the text is then read from the status bar, so the list
    // holds what the operator sees and not just what was passed in.
    page.ShowStatus = [&](const QString &text) {
        shownFirst(text);
        shown << f.form->StatusBar->panelText(0);
    };
    // The parameters are asked while the status line names the database; then cancelled.
    QString duringQuestion;
    // PrepareMaster gets the object that does the work before it asks anything. The replaced
    // question notes the status line at that moment and then cancels.
    page.PrepareMaster = [&](TFormMasterRepls &master) {
        master.AskParams = [&](const QString &, TReplParams &) {
            duringQuestion = f.form->StatusBar->panelText(0);
            return false;
        };
    };
    page.ActionMigrationReplExecute(false);
    EXPECT_EQ(duringQuestion, QStringLiteral("Миграция %1 для репликатора...").arg(f.db.path()));
    // The line is cleared after a cancel too, not just after a finished migration.
    EXPECT_EQ(f.form->StatusBar->panelText(0), QString());

    shown.clear();
    SetMessageDialogHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Yes; });
    const auto unhook = qScopeGuard([] { SetMessageDialogHook({}); });
    page.MaskEditNObject->setValue(3);
    page.SetObjectNumber();
    // Exactly two texts are expected: the operation with its number and path, then an empty one
    // when it is over.
    EXPECT_EQ(shown, QStringList({QStringLiteral("Установка номера объекта: 3 для %1...").arg(f.db.path()), QString()}));
    EXPECT_EQ(page.MaskEditNObject->value(), 3);
}

} // namespace
