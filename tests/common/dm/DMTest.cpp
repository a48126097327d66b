// The data module against a real database, with other programs of the system
// running as processes of their own where it matters.
#include "AppState.h"
#include "Clock.h"
#include "DM.h"
#include "CommonTime.h"
#include "DMTestSupport.h"
#include "DataModuleFixture.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "FBService.h"
#include "FTable.h"
#include "ProgramFailure.h"
#include "ProgramState.h"
#include "TableLock.h"
#include "TableNumbers.h"
#include "TableState.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QHostInfo>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DataModule : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        // The engine runs threads: a death test must start a fresh process, not fork this one.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        DataModuleFixture::SetUp();
        QObject::connect(&dm, &TDM::failure, &dm, [this](const TProgramFailure &failure) { failures << failure; });
    }
    void TearDown() override
    {
        DataModuleFixture::TearDown();
        SetAppClock(nullptr);
    }

    // FIRMS opened as a table of the module that the bus refreshes.
    void showFirms(TFTable &firms)
    {
        firms.setTag(6);
        firms.setDatabase(&dm.Database);
        firms.setTransaction(dm.Transaction);
        firms.setTableName(QStringLiteral("FIRMS"));
        firms.setIndexFieldNames(QStringLiteral("ID"));
        dm.AddTable(&firms);
        firms.open();
    }

    // What reached the program's failure handler.
    QList<TProgramFailure> failures;
};

} // namespace

TEST_F(DataModule, RegistersItsComputerOnce)
{
    EXPECT_GT(dm.ComputerID(), 0);
    EXPECT_TRUE(dm.IsLocalDatabase());
    const int first = dm.ComputerID();
    TDM second;
    second.Connect(db.params());
    EXPECT_EQ(second.ComputerID(), first);
    second.Disconnect();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM COMPS WHERE ID > 0").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT R FROM REFRESH WHERE ID = 4").toInt(), 1) << "the new computer was announced";
}

// Three programs appear as active users; each removes only its own row when it ends.
TEST_F(DataModule, ActiveUsersComeAndGoPerProgram)
{
    db.run({"INSERT INTO USERS (NAME) VALUES ('Оператор')"});
    OtherProgram cards(db.path(), 2, 1);
    OtherProgram config(db.path(), 4, 1);
    OtherProgram vistor(db.path(), 5, 0);
    // A program's start removes the user's other registrations; their programs register again.
    EXPECT_TRUE(waitUntil([&] {
        return db.rows("SELECT POBJECT FROM VAUSERS ORDER BY POBJECT") == QStringList{"-5", "-4", "-2"};
    }));
    EXPECT_EQ(dm.GetActiveUsersCount(false, true), 1) << "one computer runs them all";
    EXPECT_EQ(dm.GetActiveUsersCount(false, false), 0) << "this computer is not counted";
    config.end();
    EXPECT_TRUE(waitUntil([&] {
        return db.rows("SELECT POBJECT FROM OUSERS WHERE OBJECTTYPE = -6 ORDER BY POBJECT")
               == QStringList{"-5", "-2"};
    }));
    EXPECT_FALSE(dm.isRunServer());
}

// Another program's start removes the registrations of its user; the notice
// of that comes once. A program still starting (its refresh not yet ticking)
// keeps it, and registers again at its first tick.
TEST_F(DataModule, ARegistrationRemovedWhileStartingComesBackAtTheFirstTick)
{
    db.run({"INSERT INTO USERS (NAME) VALUES ('Оператор')"});
    CurrentUserID = db.scalar("SELECT MAX(ID) FROM USERS").toInt();
    bool noticed = false;
    QObject::connect(&dm, &TDM::eventAlert, &dm, [&noticed](const QString &name) {
        noticed = noticed || name == QLatin1String("change_users");
    });
    TJournalEvent start;
    start.event = 3;
    AppStartMoment = dm.AddEvent(start);
    const QString ownRow = QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -6 AND POBJECT = %1")
                               .arg(-ClientAppIndex);
    ASSERT_EQ(db.scalar(ownRow).toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return noticed; })) << "the notice of this program's own registration";
    noticed = false;

    OtherProgram cards(db.path(), 2, CurrentUserID);
    ASSERT_TRUE(waitUntil([&] { return noticed; }));
    EXPECT_EQ(db.scalar(ownRow).toInt(), 0) << "the other start removed this program's registration";

    dm.TimerRefreshTables.start();
    EXPECT_TRUE(waitUntil([&] { return db.scalar(ownRow).toInt() == 1; }));
}

// A program's registration names its database attachment: a Server killed
// leaves its row, and the attachment gone from the monitoring tables tells
// it ended. An attachment of another user may be out of sight, and a row
// without one cannot tell: both count as running.
TEST_F(DataModule, AServerWhoseAttachmentIsGoneIsNoLongerRunning)
{
    dm.RegisterActiveUser();
    const QString user = db.scalar("SELECT CURRENT_USER FROM RDB$DATABASE").toString();
    const QString registered = db.scalar(QStringLiteral("SELECT CAST(OBJECTS AS VARCHAR(80)) FROM OUSERS "
                                                        "WHERE OBJECTTYPE = -6 AND PCOMPUTER = %1")
                                             .arg(dm.ComputerID()))
                                   .toString();
    EXPECT_EQ(registered.section(' ', 1), user);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1 "
                                       "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                            .arg(registered.section(' ', 0, 0).toLongLong()))
                  .toInt(),
              1)
        << "the data module's own attachment: " << registered.toStdString();

    struct Start
    {
        int t;
        QString objects; // empty: none
        bool running;
    };
    const QString alive = db.scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toString();
    const Start starts[] = {
        {1, alive + ' ' + user, true},
        {2, QStringLiteral("999999999 ") + user, false},
        {3, QStringLiteral("999999999 SOMEONE_ELSE"), true},
        {4, QString(), true},
    };
    QList<QPair<int, int>> expected;
    for (const Start &start : starts) {
        db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T, OBJECTS) "
                               "VALUES (0, %1, -3, -6, 100, %2, %3)")
                    .arg(dm.ComputerID())
                    .arg(start.t)
                    .arg(start.objects.isEmpty() ? QStringLiteral("NULL") : "'" + start.objects + "'")});
        if (start.running)
            expected.append({100, start.t});
    }
    QList<QPair<int, int>> running = dm.ServerStartsOn(dm.ComputerID());
    std::sort(running.begin(), running.end());
    EXPECT_EQ(running, expected);
}

TEST_F(DataModule, JournalMomentsAreUniqueAndBrokenReferencesCleared)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0, 500)));
    SetAppClock(&clock);
    db.run({"INSERT INTO USERS (NAME) VALUES ('Оператор')", "INSERT INTO USERS (NAME) VALUES ('Уволенный')"});
    ChangeProgramState({.userId = 1});
    TJournalEvent row;
    row.event = 100;
    row.commentType = 80;
    const QDateTime first = dm.AddEvent(row);
    EXPECT_EQ(first.time(), QTime(9, 0, 0)) << "whole seconds";
    row.commentType = 5;
    row.pKey = 999; // a key that does not exist
    const QDateTime second = dm.AddEvent(row);
    EXPECT_EQ(second, first.addMSecs(1)) << "a taken moment moves 1 ms on";
    row.commentType = QVariant();
    row.pKey = 0;
    // The operator logged in is deleted meanwhile.
    ChangeProgramState({.userId = 2});
    db.run({"DELETE FROM USERS WHERE ID = 2"});
    dm.AddEvent(row);
    EXPECT_EQ(CurrentUserID, 0) << "a deleted user is cleared until the next login";
    EXPECT_EQ(db.rows("SELECT T, STATUS, PKEY, PUSER FROM EVENTS ORDER BY T"),
              (QStringList{"32400000|1|0|1", "32400001|2|0|1", "32400002|null|0|0"}));
}

// Moments this program wrote move on without the database; one another
// program took is found by the failed insert and moves past the latest row.
TEST_F(DataModule, AMomentTakenByAnotherProgramMovesPastTheLatestRow)
{
    const QDateTime at(QDate(2026, 12, 1), QTime(9, 0, 0));
    const int d = GetDayNumber(at.date());
    db.run({QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT) VALUES (%1, 32400000, 2, 5)").arg(d),
            QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT) VALUES (%1, 32400007, 2, 5)").arg(d)});
    TJournalEvent row;
    row.event = 100;
    row.moment = at;
    EXPECT_EQ(dm.AddEvent(row), at.addMSecs(8)) << "past the other program's latest row";
    EXPECT_EQ(dm.AddEvent(row), at.addMSecs(9));
    row.moment = at.addMSecs(8);
    EXPECT_EQ(dm.AddEvent(row), at.addMSecs(10)) << "its own latest row";
    db.run({QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT) VALUES (%1, 32400011, 2, 5)").arg(d)});
    EXPECT_EQ(dm.AddEvent(row), at.addMSecs(12)) << "the other program's row after its own";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100").toInt(), 4);
}

// The journal row and its live row are one commit: a journal row that
// cannot be written takes its live row with it, and a live row that cannot
// be written leaves the journal row and is reported after it.
TEST_F(DataModule, AJournalRowAndItsLiveRowAreCommittedTogether)
{
    TJournalEvent row;
    row.event = 100;
    row.moment = QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0));
    const TLiveEvent live{GetDayNumber(row.moment.date()), GetMilliseconds(row.moment.time()), 100, 0,
                          QStringLiteral("1,0064")};
    {
        TableLock lock(db.db(), "EVENTS");
        EXPECT_THROW(dm.AddEvent(row, live), EFBError) << "a lock held longer than the retries";
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVIN").toInt(), 0);
    TLiveEvent tooLong = live;
    tooLong.comment = QString(2000, QLatin1Char('x'));
    EXPECT_THROW(dm.AddEvent(row, tooLong), EFBError);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVIN").toInt(), 0);
    dm.AddEvent(row, live);
    EXPECT_EQ(db.rows("SELECT EVENT, COMMENT FROM EVIN"), QStringList{"100|1,0064"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100").toInt(), 2);
}

TEST_F(DataModule, QueueWritersFillTheUserAndKeyWritersReportChanges)
{
    ChangeProgramState({.userId = 0});
    dm.OutEvent(136, 7, -1, -1);
    dm.InfoEvent(50, QVariant(), 3, 0);
    EXPECT_EQ(db.rows("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT"), QStringList{"136|7|0|-1"});
    EXPECT_EQ(db.rows("SELECT EVENT, POBJECT, INFO FROM EVINFO"), QStringList{"50|null|3"});
    db.run({"INSERT INTO KEYS (K, USE) VALUES (5, 1)", "INSERT INTO CKEYS (PKEY, CARDTYPE) VALUES (1, NULL)"});
    EXPECT_FALSE(dm.SetKeyUse(1, 1)) << "already stored";
    EXPECT_TRUE(db.scalar("SELECT R FROM REFRESH WHERE ID = 13").isNull());
    EXPECT_TRUE(dm.SetKeyUse(1, 4));
    EXPECT_EQ(db.scalar("SELECT R FROM REFRESH WHERE ID = 13").toInt(), 1);
    EXPECT_TRUE(dm.SetActiveKey(1, 2));
    EXPECT_FALSE(dm.SetActiveKey(1, 2));
    EXPECT_TRUE(dm.SetActiveKey(1, -1));
    EXPECT_FALSE(dm.SetActiveKey(1, -1)) << "no issue row left";
}

// A queue trim keeps every row younger than the trim age, however many came after it.
TEST_F(DataModule, AQueueTrimNeverTakesRecentCommands)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    SetAppClock(&clock);
    for (int i = 0; i < 1002; ++i)
        dm.OutEvent(1, QVariant(), 0, 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVOUT").toInt(), 1002);
    clock.advance(11 * 60 * 1000);
    for (int i = 0; i < 1001; ++i)
        dm.OutEvent(1, QVariant(), 0, 0);
    EXPECT_EQ(db.scalar("SELECT MIN(ID) FROM EVOUT").toInt(), 1001)
        << "only ids below the generator value seen ten minutes before go";
}

// A restored database may hold ids its generator has not reached yet.
TEST_F(DataModule, AQueueWriterGetsPastIdsItsGeneratorHasNotReached)
{
    // As many taken ids as the writer has attempts.
    db.run({"INSERT INTO EVINFO (ID, EVENT) VALUES (1, 1)", "INSERT INTO EVINFO (ID, EVENT) VALUES (2, 1)",
            "INSERT INTO EVINFO (ID, EVENT) VALUES (3, 1)"});
    dm.InfoEvent(50, QVariant(), 3, 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVINFO WHERE EVENT = 50 AND ID > 3").toInt(), 1);
    dm.InfoEvent(51, QVariant(), 3, 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVINFO").toInt(), 5) << "the generator stays ahead";
}

// Another program's change reaches a shown table through the bus.
TEST_F(DataModule, AnotherProgramsChangeIsShownWithinTwoTicks)
{
    TFTable firms;
    showFirms(firms);
    dm.TimerRefreshTables.start();
    OtherProgram other(db.path(), 2, 0);
    other.send(QStringLiteral("firm Вектор"));
    EXPECT_TRUE(waitUntil([&] {
        firms.last();
        return firms.fieldValue(QStringLiteral("NAME")).toString() == QStringLiteral("Вектор");
    }));
    dm.TimerRefreshTables.stop();
}

// A change announced while the program still starts (its tables read, its
// refresh not yet ticking) is shown once the refresh ticks.
TEST_F(DataModule, AChangeAnnouncedWhileStartingIsShownAtTheFirstTicks)
{
    TFTable firms;
    showFirms(firms);
    firms.last(); // every row read before the change
    bool announced = false;
    QObject::connect(&dm, &TDM::eventAlert, &dm, [&announced](const QString &name) {
        announced = announced || name == QLatin1String("change_table");
    });
    db.run({QStringLiteral("INSERT INTO FIRMS (ID, NAME) VALUES (40, 'Вектор')"),
            QStringLiteral("EXECUTE PROCEDURE RefreshTable(6)")});
    ASSERT_TRUE(waitUntil([&] { return announced; }));
    dm.TimerRefreshTables.start();
    EXPECT_TRUE(waitUntil([&] {
        firms.last();
        return firms.fieldValue(QStringLiteral("NAME")).toString() == QStringLiteral("Вектор");
    }));
    dm.TimerRefreshTables.stop();
}

// A reader (a closed event table) runs once per counter move or mark.
TEST_F(DataModule, AReaderRunsOncePerNewCommand)
{
    TFTable eventOut;
    eventOut.setTag(-48);
    dm.AddTable(&eventOut);
    int reads = 0;
    eventOut.beforeRefresh = [&](DataSet &) { ++reads; };
    dm.IBEvents->setEvents(dm.IBEvents->events() << QStringLiteral("change_eventout"));
    dm.TimerRefreshTables.start();
    OtherProgram server(db.path(), 3, 0);
    server.send(QStringLiteral("out 136"));
    EXPECT_TRUE(waitUntil([&] { return reads == 1; }));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(reads, 1);
    dm.TimerRefreshTables.stop();
}

// Without any database event the watchdog posts test events and, when none
// comes back, reports the program's end as due (counted in nominal ticks).
TEST_F(DataModule, TheWatchdogReportsEventsThatDoNotComeBack)
{
    dm.IBEvents->unregisterEvents(); // no event can come back
    dm.TimerRefreshTables.setInterval(1000);
    for (int tick = 0; tick < 60 && failures.isEmpty(); ++tick)
        dm.TimerRefreshTablesTimer(&dm.TimerRefreshTables);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].kind, TProgramFailure::Kind::EventsLost);
    EXPECT_TRUE(failures[0].fatal);
    EXPECT_FALSE(IsTerminating()) << "the module leaves the end to the program";
}

TEST_F(DataModule, TheWatchdogStaysQuietWhileTestEventsComeBack)
{
    dm.TimerRefreshTables.setInterval(1000);
    for (int tick = 0; tick < 40; ++tick) {
        dm.TimerRefreshTablesTimer(&dm.TimerRefreshTables);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(failures.isEmpty());
}

// Two programs writing the journal at once, every row asking for the same
// moment: every row lands, each at a moment of its own.
TEST_F(DataModule, TwoProgramsJournalingAtOnceLoseNothing)
{
    OtherProgram a(db.path(), 2, 0);
    OtherProgram b(db.path(), 4, 0);
    const int before = db.scalar("SELECT COUNT(*) FROM EVENTS").toInt();
    a.start(QStringLiteral("journal 500"));
    b.start(QStringLiteral("journal 500"));
    ASSERT_TRUE(a.finish()) << a.errors();
    ASSERT_TRUE(b.finish()) << b.errors();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 5").toInt(), 1000);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM EVENTS").toInt(), before + 1000);
}

// The program's own change does not make it re-read the table; another program's does.
TEST_F(DataModule, OwnChangesRunOnlyTheRefreshHandlers)
{
    TFTable firms;
    firms.setTag(6);
    firms.setDatabase(&dm.Database);
    firms.setTransaction(dm.Transaction);
    firms.setTableName(QStringLiteral("FIRMS"));
    dm.AddTable(&firms);
    firms.open();
    int handlers = 0;
    firms.afterRefresh = [&](DataSet &) { ++handlers; };
    db.run({"INSERT INTO FIRMS (NAME) VALUES ('Своя')"});
    dm.PutRefresh(&firms, true);
    dm.TimerRefreshTablesTimer(&dm.TimerRefreshTables);
    EXPECT_EQ(handlers, 1) << "the handlers ran once";
    EXPECT_EQ(TableState().Refreshed[6], TableState().Known[6]);
    EXPECT_FALSE(TableState().Marked[6]) << "nothing left to re-read";
}

// A connection the server (or an administrator) took away is reported as the program's end.
TEST_F(DataModule, TheWatchdogReportsALostDatabase)
{
    db.run({"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"});
    dm.TimerRefreshTables.setInterval(6000);
    for (int tick = 0; tick < 3 && failures.isEmpty(); ++tick)
        dm.TimerRefreshTablesTimer(&dm.TimerRefreshTables);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].kind, TProgramFailure::Kind::ConnectionLost);
    EXPECT_TRUE(failures[0].fatal);
}

// A headless program (the Server without a display) whose journal insert
// meets a schema that needs upgrading: the failure goes up its failure road
// as fatal, the road logs it and ends the program, and nothing waits for an answer.
TEST_F(DataModule, AFailingJournalInsertGoesUpTheHeadlessFailureRoad)
{
    // A schema older than the program: EVENTS without LOBJECT.
    db.run({"DROP TRIGGER CREATE_EVENTS_FULL", "DROP VIEW VVISTOREVENTS", "DROP VIEW VEVENTS",
            "ALTER TABLE EVENTS DROP LOBJECT"});
    EXPECT_EXIT(
        {
            QObject::connect(&dm, &TDM::failure, &dm, &HandleFailureHeadless);
            TJournalEvent row;
            row.event = 5;
            dm.AddEvent(row);
            // The journal of an older shape: the database manager's upgrade is the way on.
            const bool reported = failures.size() == 1 && failures[0].fatal
                                  && failures[0].kind == TProgramFailure::Kind::OtherStructure
                                  && failures[0].tableTag == TableNumber::Events;
            std::exit(reported && IsTerminating() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "LOBJECT.*the program ends");
}

// A database behind a server cannot be looked at as a file: the watchdog asks
// the server, quietly while the database is there, and tells it gone once
// an administrator shut it down.
TEST(DataModuleOnAServer, TheWatchdogTellsADatabaseThatIsGone)
{
    const QString host = qEnvironmentVariable("GARDIX_TEST_SERVER");
    if (host.isEmpty())
        GTEST_SKIP() << "no Firebird server for tests (GARDIX_TEST_SERVER)";
    ProgramStateGuard programState;
    ChangeProgramState({.appIndex = 6}); // Reports, a client program
    PrepareEmbeddedFirebird();
    const FBConnectParams params = TemplateDatabase::serverCopyOfTemplate(QStringLiteral("watchdog"));
    const QString file = params.path.section(QLatin1Char(':'), 1);
    const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
    TDM dm;
    QList<TProgramFailure> failures;
    QObject::connect(&dm, &TDM::failure, &dm, [&failures](const TProgramFailure &failure) { failures << failure; });
    dm.Connect(params);
    dm.TimerRefreshTables.setInterval(500);
    for (int tick = 0; tick < 6; ++tick)
        dm.TimerRefreshTablesTimer(&dm.TimerRefreshTables);
    EXPECT_TRUE(failures.isEmpty()) << "present: nothing told";

    FBService service({host, params.user, params.password});
    service.start(FBPropertiesRequest(file).byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full)
                      .number(isc_spb_prp_force_shutdown, 0));
    service.waitUntilDone();
    for (int tick = 0; tick < 4 && failures.isEmpty(); ++tick)
        dm.TimerRefreshTablesTimer(&dm.TimerRefreshTables);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].kind, TProgramFailure::Kind::DatabaseGone);
    EXPECT_EQ(failures[0].subject, params.path);
    EXPECT_TRUE(failures[0].fatal);
    dm.Disconnect();
}
