/*
 * Runs reactions against a private database: rows in ACTIONS say what starts a reaction, and rows
 * in ASTEPS say what it then does. A journal row or a time zone turning active queues a run, and
 * the ticks of the runner carry out its steps. The tests add their rows, load them, journal an
 * event or move the clock, tick, and then read the journal, the EVOUT table and the queue. Time
 * comes from a manual clock, so waits are exact and take no real time.
 */
#include "Reactions.h"

#include "AppState.h"
#include "Clock.h"
#include "CommonTime.h"
#include "DM.h"
#include "Hosting.h"
#include "ReactionScript.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// That many ticks in a row contain exactly one zone check, wherever the runner's count stands at
// the start.
constexpr int ticksPerZoneCheck = 1001;

// A program's data module on a private database, with its reactions and a
// clock the test moves.
class Reactions : public ::testing::Test
{
protected:
    // Declared first, so it exists before the constructor changes the program state and is
    // destroyed after all other members.
    ProgramStateGuard programState;

    // The clock stands on a Monday, one minute before the 08:00 start of the zones used below. It
    // is put in place before the connection, so that nothing reads the real time. Errors of steps
    // are collected here, as they do not reach the test as exceptions.
    Reactions() : clock(QDateTime(QDate(2026, 12, 14), QTime(7, 59)))
    {
        ChangeProgramState({.appIndex = 4});
        SetAppClock(&clock);
        dm.Connect(test.params());
        reactions = std::make_unique<TReactions>(dm);
        reactions->OnStepError = [this](const std::exception &error) { stepErrors << error.what(); };
    }
    // The reactions work on dm, so they go before it disconnects. The clock is a member of this
    // fixture, and the program must not keep a pointer to it afterwards.
    ~Reactions() override
    {
        reactions.reset();
        dm.Disconnect();
        SetAppClock(nullptr);
    }

    // A reaction row: the columns given as "NAME=value" SQL texts.
    void addReaction(int id, const QString &columns, const QString &values)
    {
        test.run({QStringLiteral("INSERT INTO ACTIONS (ID, NAME%1) VALUES (%2, 'R%2'%3)")
                      .arg(columns.isEmpty() ? QString() : ", " + columns)
                      .arg(id)
                      .arg(values.isEmpty() ? QString() : ", " + values)});
    }
    // Adds step n of a reaction; columns and values must match in number. The kinds used here are
    // 2 for a wait, 3 for starting or stopping a reaction, 5 for a device command, 7 for a zone
    // command, 12 for a journal row and 14 for a script. The values are put in by the last arg(),
    // so percent signs in a script's text are not taken for place markers.
    void addStep(int action, int n, int act, const QString &columns = {}, const QString &values = {})
    {
        test.run({QStringLiteral("INSERT INTO ASTEPS (PACTION, N, ACT%1) VALUES (%2, %3, %4%5)")
                      .arg(columns.isEmpty() ? QString() : ", " + columns)
                      .arg(action)
                      .arg(n)
                      .arg(act)
                      .arg(values.isEmpty() ? QString() : ", " + values)});
    }
    // Comes after the rows have been added, since it is what brings them from the database into
    // the runner.
    void load() { reactions->TableFActionsAfterRefresh(); }

    // Writes a row through the data module, the same road the program's events take, which is what
    // lets the reactions see it. Without a moment the event counts as fresh.
    void journal(int event, const QVariant &object = QVariant(), int key = 0, const QDateTime &moment = {})
    {
        TJournalEvent row;
        row.event = event;
        row.pObject = object;
        row.pKey = key;
        row.moment = moment;
        dm.AddEvent(row);
    }
    int journalCount(int event)
    {
        return test.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT=%1").arg(event)).toInt();
    }
    // Calls the timer's handler directly, so no event loop is needed and the test decides when
    // each tick happens.
    void tick() { reactions->TimerExecuteActionsTimer(); }
    // Ticks on to the next time-zone check (one tick in 1001) at the clock's time.
    void nextZoneCheck()
    {
        for (int i = 0; i < ticksPerZoneCheck; ++i)
            tick();
    }

    // Declared ahead of dm and reactions, so the database outlives the objects that are connected
    // to it.
    TemplateDatabase test;
    ManualClock clock;
    TDM dm;
    std::unique_ptr<TReactions> reactions;
    QStringList stepErrors;
};

} // namespace

TEST_F(Reactions, AMatchingJournalEventQueuesItsCommandAndJournalRow)
{
    addReaction(1, "EVENT, POBJECT", "20, 7");
    addStep(1, 1, 5, "PAR3, PAR4, PAR5", "33, 134, 2");
    addReaction(2, "EVENT, POBJECT", "20, 8");            // another object
    addStep(2, 1, 7, "PAR6, PAR7", "1, 140");
    addReaction(3, "EVENT, PAR2", "20, 1");               // a card type: needs a key
    addStep(3, 1, 7, "PAR6, PAR7", "1, 141");
    addReaction(4, "EVENT, PUSER", "20, 99");             // another operator
    addStep(4, 1, 7, "PAR6, PAR7", "1, 142");
    addReaction(5, "EVENT, PAR1", "20, 1000");            // events up to 1 s old
    addStep(5, 1, 9, "PAR12, PAR13", "44, 131");
    load();
    EXPECT_TRUE(dm.TimerExecuteActions.isActive()) << "loading reactions starts the runner";

    // Five seconds old, which is over the one second that reaction 5 accepts. Reactions 2, 3 and 4
    // drop out by object, missing key and operator.
    journal(20, 7, 0, clock.now().addSecs(-5));
    ASSERT_EQ(reactions->DoActions().size(), 1u) << "only reaction 1 matches an old event on object 7";
    EXPECT_EQ(reactions->DoActions().front().ID, 1);
    tick();
    EXPECT_TRUE(reactions->DoActions().empty());
    // Parameter 4 becomes the command, parameter 3 the object and parameter 5 the number in MISC.
    EXPECT_EQ(test.rows("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT"), QStringList({"134|33|0|2"}));
    // The same command also leaves a journal row of event 135, with the command as its comment
    // type and the number as its comment.
    EXPECT_EQ(test.rows("SELECT COMMENTTYPE, POBJECT, COMMENT FROM EVENTS WHERE EVENT=135"), QStringList({"134|33|2"}));

    journal(20, 7);
    ASSERT_EQ(reactions->DoActions().size(), 2u) << "a fresh event also starts the reaction with an active period";
    // Two runs are queued, and two ticks are given to work them off.
    tick();
    tick();
    // The last row belongs to reaction 5: command 131 on object 44, with -1 in MISC. The first is
    // left from the earlier event.
    EXPECT_EQ(test.rows("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT ORDER BY ID"),
              QStringList({"134|33|0|2", "134|33|0|2", "131|44|0|-1"}));
    EXPECT_TRUE(stepErrors.isEmpty());
}

TEST_F(Reactions, DelayStepsWaitAndStopStepsDropQueuedRuns)
{
    // Reaction 1 waits 500 ms and then journals event 40, so the count of those rows tells whether
    // it got past its wait.
    addReaction(1, "EVENT", "30");
    addStep(1, 1, 2, "PAR1", "500");
    addStep(1, 2, 12, "PAR20, PAR21, PAR22", "40, 1, 5");
    addReaction(2, "EVENT", "31");
    // The 265 in parameter 30 makes this a stop step. Reaction 3 has the same kind of step without
    // it and starts reaction 1 instead.
    addStep(2, 1, 3, "PAR2, PAR30", "1, 265");
    addReaction(3, "EVENT", "32");
    addStep(3, 1, 3, "PAR2", "1");
    load();

    journal(30);
    tick();
    EXPECT_EQ(reactions->DoActions().front().State, TActionData::Waiting);
    // 499 ms are too few and the next one is enough: the wait ends at exactly 500 ms.
    clock.advance(499);
    tick();
    EXPECT_EQ(journalCount(40), 0) << "still waiting";
    clock.advance(1);
    tick();
    EXPECT_EQ(journalCount(40), 1);
    EXPECT_TRUE(reactions->DoActions().empty());

    journal(32, 5);                        // reaction 3 starts reaction 1
    tick();
    ASSERT_EQ(reactions->DoActions().size(), 1u);
    EXPECT_EQ(reactions->DoActions().front().ID, 1);
    // Reaction 1 itself is bound to event 30, so the 32 can only come from the run that started
    // it.
    EXPECT_EQ(reactions->DoActions().front().Event, 32) << "the started run takes the trigger over";
    tick();                                // reaction 1 waits
    journal(31);                           // reaction 2 stops it
    tick();
    tick();
    EXPECT_TRUE(reactions->DoActions().empty()) << "the waiting run is dropped";
    // Well past the 500 ms wait, so a run that was still alive would journal event 40 a second
    // time.
    clock.advance(1000);
    tick();
    EXPECT_EQ(journalCount(40), 1) << "a dropped run runs no further step";
}

TEST_F(Reactions, AZeroDelayStillEndsTheTick)
{
    addReaction(1, "EVENT", "30");
    addStep(1, 1, 2, "PAR1", "0");
    addStep(1, 2, 12, "PAR20, PAR21, PAR22", "40, 1, 5");
    load();
    journal(30);
    // The clock does not move between the two ticks. The first one ends at the wait although no
    // time is left to wait, and the second goes on with the journal step.
    tick();
    EXPECT_EQ(journalCount(40), 0);
    tick();
    EXPECT_EQ(journalCount(40), 1);
}

// A picture or sound step keeps its bytes in PARAM, which need not be text
// (0x98 has no letter in the stored code page; 0xFF 0xFE is no UTF-8); the
// runner loads such steps and goes past them.
TEST_F(Reactions, PictureAndSoundStepsLoadAndDoNothing)
{
    addReaction(1, "EVENT", "30");
    addStep(1, 1, 1, "PARAM", "x'52494646249800005741564566FFFE98'");
    addStep(1, 2, 0, "PARAM", "x'89504E470D0A1A0AFF98'");
    // The journal step comes last, so its row proves that the run passed both steps before it, and
    // within a single tick.
    addStep(1, 3, 12, "PAR20, PAR21, PAR22", "40, 1, 5");
    load();
    journal(30);
    tick();
    EXPECT_EQ(journalCount(40), 1);
}

TEST_F(Reactions, ATimeZoneReactionFiresOncePerEdgeInTheProgramItNames)
{
    // Zone 5 is active from 08:00 to 09:00 on every day of the week.
    test.run({"INSERT INTO TZONES (ID, NAME) VALUES (5, 'Утро')",
              "INSERT INTO TZINTS (PTZONE, TFROM, TTO, MO, TU, WE, TH, FR, SA, SU) "
              "VALUES (5, '08:00', '09:00', 'T', 'T', 'T', 'T', 'T', 'T', 'T')"});
    // A reaction with a zone in PAR4 and no EVENT is started by the zone itself. APPLICATION 4
    // equals the appIndex set by the fixture, so this program is the one to run it.
    addReaction(1, "PAR4, APPLICATION", "5, 4");          // this program (the configurator)
    addStep(1, 1, 12, "PAR20, PAR21, PAR22", "41, 1, 0");
    addReaction(2, "PAR4", "5");                          // no program named: the service's
    addStep(2, 1, 12, "PAR20, PAR21, PAR22", "42, 1, 0");
    // With an EVENT as well, PAR4 only limits when the event counts. Event 41 is the row that
    // reaction 1 writes, so this one follows it.
    addReaction(3, "EVENT, PAR4", "41, 5");               // an event reaction limited to the zone
    addStep(3, 1, 12, "PAR20, PAR21, PAR22", "43, 1, 0");
    load();

    struct Step { QTime time; int day; int fired; const char *why; };
    // The counts add up over the steps, so an unchanged number means that nothing fired. Day 1 is
    // the day after the fixture's date.
    const Step steps[] = {
        {QTime(7, 59), 0, 0, "inactive: armed"},
        {QTime(8, 0), 0, 1, "turns active: fires"},
        {QTime(8, 30), 0, 1, "still active: no second run"},
        {QTime(9, 1), 0, 1, "inactive again"},
        {QTime(8, 0), 1, 2, "active the next day: fires again"},
    };
    for (const Step &step : steps) {
        clock.set(QDateTime(QDate(2026, 12, 14).addDays(step.day), step.time));
        nextZoneCheck();
        EXPECT_EQ(journalCount(41), step.fired) << step.why;
    }
    EXPECT_EQ(journalCount(42), 0) << "a reaction without a program runs only in the service";
    // Reaction 1 fired twice, both times at 08:00 while the zone was active, so reaction 3
    // followed both times.
    EXPECT_EQ(journalCount(43), 2) << "the journal rows of the zone reaction start the event reaction";
}

TEST_F(Reactions, AZoneActiveAtStartFiresOnlyAfterBeingSeenInactive)
{
    test.run({"INSERT INTO TZONES (ID, NAME) VALUES (5, 'Утро')",
              "INSERT INTO TZINTS (PTZONE, TFROM, TTO, MO, TU, WE, TH, FR, SA, SU) "
              "VALUES (5, '08:00', '09:00', 'T', 'T', 'T', 'T', 'T', 'T', 'T')"});
    // The program now counts as the service, which makes the reaction without an APPLICATION its
    // own.
    ChangeProgramState({.appIndex = ServerAppIndex});
    addReaction(1, "PAR4", "5");
    addStep(1, 1, 12, "PAR20, PAR21, PAR22", "41, 1, 0");
    load();
    // The first check already finds the zone active. Having no inactive check before it, the
    // reaction stays quiet, and so it does on the second check.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    nextZoneCheck();
    nextZoneCheck();
    EXPECT_EQ(journalCount(41), 0);
    // At 07:00 the zone is seen inactive, which arms the reaction for 08:00.
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(7, 0)));
    nextZoneCheck();
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    nextZoneCheck();
    EXPECT_EQ(journalCount(41), 1) << "the service runs reactions that name no program";
}

TEST_F(Reactions, ScriptStepsRunOnlyInstalledScriptsWithoutTheDatabasePassword)
{
    // Scripts are looked for in this folder only for the length of the test; it is set back at the
    // end.
    QTemporaryDir scripts;
    SetReactionScriptsFolder(scripts.path());
    const QString output = scripts.filePath("out.txt");
    QFile script(scripts.filePath("notify.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes to out.tmp and renames it when done, so the loop that waits for out.txt
    // does not read a half-written file. Each argument is followed by a bar, which shows where one
    // ends and the next begins.
    script.write("#!/bin/sh\n"
                 "printf '%s|' \"$@\" > \"$(dirname \"$0\")/out.tmp\"\n"
                 "printf '\\n%s|%s' \"$GARDIX_DB_USER\" \"$ISC_PASSWORD\" >> \"$(dirname \"$0\")/out.tmp\"\n"
                 "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out.txt\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // Firebird clients read this variable. It is set here so that the second output line would
    // show it if the script inherited it.
    qputenv("ISC_PASSWORD", "secret");

    addReaction(1, "EVENT", "20");
    // The text is the script's name, a comma and one quoted argument list, in which doubled quotes
    // keep "two words" together as a single argument.
    addStep(1, 1, 14, "PARAM", "'notify.sh,\"%event% %pobject% %dbname% x%pwd%x %uid% \"\"two words\"\"\"'");
    addReaction(2, "EVENT", "21");
    addStep(2, 1, 14, "PARAM", "'\"rm -rf /tmp/nothing\",'");    // a script text, not an installed script
    // Journals event 44 only if the run goes on after the refused step before it.
    addStep(2, 2, 12, "PAR20, PAR21, PAR22", "44, 1, 0");
    addReaction(3, "EVENT", "22");
    // A name that leads out of the scripts folder.
    addStep(3, 1, 14, "PARAM", "'../notify.sh,'");
    load();

    journal(20, 7);
    tick();
    QElapsedTimer waited;
    waited.start();
    // The script is a process of its own and may finish after the tick, so its result is polled
    // every 20 ms for up to 10 seconds.
    while (!QFile::exists(output) && waited.elapsed() < 10000)
        QThread::msleep(20);
    QFile result(output);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the installed script ran";
    const QStringList lines = QString::fromUtf8(result.readAll()).split('\n');
    // %event% became 20, %pobject% 7 and %dbname% the path. x%pwd%x became XX, so the password's
    // place is left empty, and %uid% became the text of ScriptUserVariable.
    EXPECT_EQ(lines.value(0), QString("20|7|%1|XX|%2|TWO WORDS|").arg(test.path(), ScriptUserVariable))
        << "upper case, values in place, one argument each, no password";
    EXPECT_EQ(lines.value(1), "SYSDBA|") << "the user name travels in the environment, the password nowhere";

    journal(21);
    tick();
    EXPECT_TRUE(reactions->DoActions().empty()) << "a refused script ends its run";
    EXPECT_EQ(journalCount(44), 0);
    journal(22);
    tick();
    EXPECT_TRUE(reactions->DoActions().empty());
    // Both settings belong to the whole process and would otherwise reach the tests after this
    // one.
    qunsetenv("ISC_PASSWORD");
    SetReactionScriptsFolder({});
}

TEST_F(Reactions, HostedProgramsRunNoTimeZoneReactions)
{
    test.run({"INSERT INTO TZONES (ID, NAME) VALUES (5, 'Утро')",
              "INSERT INTO TZINTS (PTZONE, TFROM, TTO, MO, TU, WE, TH, FR, SA, SU) "
              "VALUES (5, '08:00', '09:00', 'T', 'T', 'T', 'T', 'T', 'T', 'T')"});
    addReaction(1, "PAR4, APPLICATION", "5, 4");
    addStep(1, 1, 12, "PAR20, PAR21, PAR22", "41, 1, 0");
    load();
    // Any window other than 0 marks the program as hosted. The two checks at 07:59 and 08:00 are
    // the ones that would arm and fire the reaction in a program of its own.
    SetHostWindow(0x1234);
    nextZoneCheck();
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
    nextZoneCheck();
    SetHostWindow(0);
    EXPECT_EQ(journalCount(41), 0);
    // Only the starting of reactions is off; asking about a zone still works. The clock reads
    // 08:00, inside the zone, and two hours later is outside it.
    EXPECT_TRUE(reactions->isTimeZone(5, clock.now()));
    EXPECT_FALSE(reactions->isTimeZone(5, clock.now().addSecs(3600 * 2)));
}

// The rows of a run follow its trigger and one another to the millisecond,
// each naming its object; a trigger stamped ahead of this computer's clock
// (a controller whose clock runs ahead) makes the wait count from it; and a
// program with a road of its own for its events gets every row the steps write.
TEST_F(Reactions, AStepsRowsFollowTheirCauseAndTheWaitCountsFromALaterTrigger)
{
    test.run({"INSERT INTO PANELS (ID, NAME, PTYPE, ADDR) VALUES (1, 'P', 0, 1)",
              "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (33, 1, 'Вход в офис', 1, 0)",
              "INSERT INTO GZONES (ID, NAME) VALUES (5, 'Офис под охраной')"});
    addReaction(1, "EVENT", "111");
    addStep(1, 1, 2, "PAR1", "3000");
    addStep(1, 2, 5, "PAR3, PAR4", "33, 132");
    addStep(1, 3, 12, "PAR20, PAR22", "117, 5");
    load();
    QList<TJournalEvent> recorded;
    // Takes the place of the direct write, so it has to pass the row on to the data module and
    // return its answer. The trigger goes to dm directly, which is why only the two rows of the
    // steps are recorded.
    reactions->RecordEvent = [&](const TJournalEvent &row) {
        recorded << row;
        return dm.AddEvent(row);
    };
    clock.advance(250);
    // The clock reads 07:59:00.250 and the trigger 07:59:02.250, so a wait of 3000 ms counted from
    // the trigger ends at 07:59:05.250.
    const QDateTime trigger = clock.now().addMSecs(2000);   // stamped by a clock 2 s ahead
    journal(111, 5, 0, trigger);
    tick();
    // The clock now reads 07:59:03.250. A wait counted from the tick that began it would be over
    // here.
    clock.advance(3000);
    tick();
    EXPECT_EQ(journalCount(135), 0) << "three seconds after the trigger have not passed yet";
    // Exactly 07:59:05.250, the first moment at which the steps may go on.
    clock.advance(2000);
    tick();
    const QStringList rows = test.rows(QStringLiteral(
        "SELECT EVENT, D, T, LOBJECT FROM EVENTS WHERE EVENT IN (135, 117) ORDER BY D, T"));
    // 07:59:05.250 is 28745250 ms after midnight. Both steps run at that moment, so the second row
    // is moved to 28745251; with equal times, sorting by D and T could not tell their order.
    const QString after = QString::number(GetMilliseconds(clock.now().time()));
    EXPECT_EQ(rows, QStringList({QStringLiteral("135|%1|%2|Вход в офис").arg(GetDayNumber(clock.now().date())).arg(after),
                                 QStringLiteral("117|%1|%2|Офис под охраной")
                                     .arg(GetDayNumber(clock.now().date()))
                                     .arg(after.toInt() + 1)}))
        << "both rows 5 s after the trigger at this computer's millisecond, in the order of their steps";
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].event, 135);
    EXPECT_EQ(recorded[1].event, 117);
}

TEST_F(Reactions, AFailingStepEndsItsRun)
{
    addReaction(1, "EVENT", "20");
    // The value is meant to make the insert fail, so it must stay beyond what the column can hold.
    addStep(1, 1, 12, "PAR20, PAR21, PAR22", "40, 100000, 0");   // a comment type the journal cannot hold
    addStep(1, 2, 12, "PAR20, PAR21, PAR22", "44, 1, 0");
    load();
    journal(20);
    tick();
    EXPECT_EQ(stepErrors.size(), 1) << "the error goes to the handler";
    EXPECT_TRUE(reactions->DoActions().empty()) << "the run does not stay running";
    // One more tick, to show that step 2 is not picked up later either.
    tick();
    EXPECT_EQ(journalCount(44), 0) << "no further step of the failed run";
}

TEST_F(Reactions, ActionsOffOnTheCommandLineLoadsNothing)
{
    addReaction(1, "EVENT", "20");
    addStep(1, 1, 12, "PAR20, PAR21, PAR22", "40, 1, 0");
    // Both connections are closed, so that the programs started below can open the database file
    // themselves.
    dm.Disconnect();
    test.db().detach();
    struct Case { QStringList switches; QString answer; };
    // The switch is found in any letter case and behind other arguments. Each case needs a new
    // process, since the switch is read from that process's own command line. Without it, the
    // program's event 20 queues one run and the timer is active.
    const Case cases[] = {
        {{}, "reactions 1 runs 1 timer 1"},
        {{"actions_off"}, "reactions 0 runs 0 timer 0"},
        {{"-x", "ACTIONS_OFF"}, "reactions 0 runs 0 timer 0"},
    };
    for (const Case &c : cases) {
        QProcess program;
        program.start(REACTIONS_PROGRAM, QStringList{test.path()} + c.switches);
        ASSERT_TRUE(program.waitForFinished(30000));
        // The program's error output is added to the message, as a failed connection would
        // otherwise show only as an empty answer.
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).trimmed(), c.answer)
            << c.switches.join(' ').toStdString() << program.readAllStandardError().toStdString();
    }
}

// Handed to its data module, a program's reactions are loaded at every connect.
TEST_F(Reactions, TheDataModuleLoadsItsReactionsWhenItConnects)
{
    addReaction(1, "EVENT", "20");
    addStep(1, 1, 2, "PAR1", "1000");
    TDM program;
    // Made before the connection, so there is nothing to load yet. The data module owns the
    // reactions from here on.
    program.Reactions = std::make_unique<TReactions>(program);
    // The module holds them under a more general type, so the cast is needed to read the
    // definitions.
    const auto &own = static_cast<TReactions &>(*program.Reactions);
    EXPECT_TRUE(own.definitions().isEmpty());
    // load() is not called here: the one definition found afterwards was read by Connect itself.
    program.Connect(test.params());
    EXPECT_EQ(own.definitions().size(), 1);
    program.Disconnect();
}
