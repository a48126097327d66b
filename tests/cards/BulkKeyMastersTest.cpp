// The bulk key run on a real database: what it selects, what it changes and
// the commands it queues, also when it is stopped halfway.
#include "CardsWindowFixture.h"

#include "BulkKeyRun.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "KeyCommands.h"

#include <gtest/gtest.h>

namespace {

// Four keys that differ in owner, card type and end date, so that each selection rule picks a
// different set of them. Tests pass the rows from Select to Run, then read the issues in CKEYS,
// the queued commands in EVOUT and the journal in EVENTS.
class BulkKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.seedSite();
        // 201 permanent of 101 ends 2027-01-31; 202 temporary of 101 open-ended;
        // 203 permanent of the dismissed 104; 204 guest of 103.
        f.db.run({"UPDATE CKEYS SET DTO='2027-01-31 08:15:00', DFROM='2026-02-01 "
                  "08:15:00' WHERE PKEY=201",
                  "UPDATE CKEYS SET PCARD=104, CARDTYPE=0, DTO='2026-05-01' WHERE "
                  "PKEY=203",
                  "UPDATE OR INSERT INTO CTYPES (ID, NAME) VALUES (3, 'Гостевой') "
                  "MATCHING (ID)",
                  "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, DTO) VALUES "
                  "(204, 103, 3, 3, '2026-07-01')"});
        user = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
        f.start(user);
        // The run takes its data module, commands and key table from the started window, so it can
        // be made only after start.
        run = std::make_unique<TBulkKeyRun>(*f.dm, *f.form->Commands, f.form->Tables().TableCardKeys);
    }
    // Sorted, so the tests compare which keys were selected and do not depend on the order Select
    // returns them in.
    QList<int> keys(const QList<TBulkKeyRun::Row> &rows)
    {
        QList<int> ids;
        for (const auto &row : rows)
            ids << row.key;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // One string per queued command, as event, key and MISC joined by bars, in the order they were
    // queued. Other events in the queue are left out.
    QStringList commands()
    {
        return f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, MISC FROM EVOUT "
                                        "WHERE EVENT IN (28, 29) ORDER BY ID"));
    }

    // Must stay above run: members are destroyed in reverse order, and run works on this fixture's
    // data module and window.
    CardsWindowFixture f;
    int user = 0;
    std::unique_ptr<TBulkKeyRun> run;
};

TEST_F(BulkKeys, KeysWithoutAnEndAreNeverProlongedNorTakenBack)
{
    TBulkKeyRule takeBack;
    takeBack.kind = TBulkKeyRule::TakeBack;
    EXPECT_EQ(keys(run->Select({}, takeBack)), (QList<int>{201, 203, 204})) << "\"Любые\" leaves 202 out";
    TBulkKeyRule process;
    process.kind = TBulkKeyRule::Process;
    // Processing does not touch the end date, so the open-ended 202 is selected too.
    EXPECT_EQ(keys(run->Select({}, process)), (QList<int>{201, 202, 203, 204}));
}

TEST_F(BulkKeys, TheSelectionFollowsKindTypesPeriodLayoutAndTheMainList)
{
    TBulkKeyRule notReturned;
    notReturned.kind = TBulkKeyRule::TakeBack;
    notReturned.takeBack = TTakeBackKind::NotReturned;
    TBulkKeySelection permanent;
    permanent.cardTypes = {0};
    // Both 201 and 203 are permanent, but only 203 belongs to the dismissed owner 104.
    EXPECT_EQ(keys(run->Select(permanent, notReturned)), QList<int>{203}) << "permanent keys of dismissed owners";

    TBulkKeyRule overdue;
    overdue.kind = TBulkKeyRule::TakeBack;
    overdue.takeBack = TTakeBackKind::Overdue;
    // An empty QTime gives midnight. On 1 June 2026 only 203, ended on 1 May, is past its end; 204
    // runs to July, 201 to the next January, and 202 has no end.
    overdue.overdueAt = QDateTime(QDate(2026, 6, 1), QTime());
    EXPECT_EQ(keys(run->Select({}, overdue)), QList<int>{203});

    TBulkKeyRule prolong;
    TBulkKeySelection ending;
    ending.byEnd = true;
    ending.lower = QDateTime(QDate(2026, 6, 1), QTime());
    EXPECT_EQ(keys(run->Select(ending, prolong)), (QList<int>{201, 204})) << "an end from June on";
    // The lower bound stays set, so the period is now June to December 2026: 204 ends on 1 July
    // and is kept, 201 ends in January 2027 and drops out.
    ending.upper = QDateTime(QDate(2026, 12, 31), QTime());
    EXPECT_EQ(keys(run->Select(ending, prolong)), QList<int>{204});

    // The main window's owner list: only what it shows, or everything without it.
    const TDMTables &t = f.form->Tables();
    // Owner 103 holds only key 204. The filter is still on for the last check, which shows that
    // Select follows the mainList it is given and not the table's current filter.
    FilterTable(t.TableCards, QStringLiteral("ID=103"));
    TBulkKeySelection shown;
    shown.mainList = BuildTableSQL(t.TableCards, QStringLiteral("SELECT ID"), false, true, true, false);
    EXPECT_EQ(keys(run->Select(shown, prolong)), QList<int>{204});
    EXPECT_EQ(keys(run->Select({}, prolong)), (QList<int>{201, 203, 204}));
}

TEST_F(BulkKeys, ProlongingByCalendarMonthsAndYearsKeepsTheTimeOfDay)
{
    const QDateTime end(QDate(2027, 1, 31), QTime(8, 15));
    TBulkKeyRule rule;
    rule.unit = TProlongUnit::Month;
    // February 2027 has no 31st, so the end is clamped to the 28th; the count is left at its
    // default of one.
    EXPECT_EQ(ProlongedEnd(end, rule), QDateTime(QDate(2027, 2, 28), QTime(8, 15)));
    rule.unit = TProlongUnit::Year;
    rule.count = 2;
    EXPECT_EQ(ProlongedEnd(end, rule), QDateTime(QDate(2029, 1, 31), QTime(8, 15)));
    // The count is still 2 from the step above: 31 January plus two days is 2 February.
    rule.unit = TProlongUnit::Day;
    EXPECT_EQ(ProlongedEnd(end, rule), QDateTime(QDate(2027, 2, 2), QTime(8, 15)));
    // A fixed date wins over unit and count, which are both still set here.
    rule.prolongTo = QDateTime(QDate(2026, 1, 1), QTime());
    EXPECT_EQ(ProlongedEnd(end, rule), rule.prolongTo) << "\"По\" may also shorten";
}

TEST_F(BulkKeys, ProcessingSkipsKeysThatAlreadyHaveTheValueAndTakeBackDeletesTheIssue)
{
    TBulkKeyRule level;
    level.kind = TBulkKeyRule::Process;
    level.value = 3;
    TBulkKeySelection all;
    // The empty callback lets the run go through without being asked to stop.
    ASSERT_TRUE(run->Run(run->Select(all, level), level, QStringLiteral("уровень"), {}));
    EXPECT_EQ(f.db.rows("SELECT PKEY, PALEVEL FROM CKEYS WHERE PKEY>0 ORDER BY PKEY"),
              (QStringList{"201|3", "202|3", "203|3", "204|3"}));
    EXPECT_EQ(commands(), (QStringList{"28|202|257", "28|203|257"})) << "201 and 204 had level 3 already";

    TBulkKeyRule takeBack;
    takeBack.kind = TBulkKeyRule::TakeBack;
    takeBack.takeBack = TTakeBackKind::NotReturned;
    ASSERT_TRUE(run->Run(run->Select(all, takeBack), takeBack, QString(), {}));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY=203").toInt(), 0);
    EXPECT_EQ(commands().last(), "29|203|214");
    // Level 3 in the journal is the value the first run gave key 203, so the entry holds the issue
    // as it stood just before it was deleted.
    EXPECT_EQ(f.db.rows("SELECT PKEY, PCARD, PCARDTYPE, PALEVEL FROM EVENTS WHERE EVENT=29"),
              QStringList{"203|104|0|3"})
        << "the journal keeps the values the issue had";
}

// A thousand owners, each with one key ending on the 31st of January.
class ThousandKeys : public BulkKeys
{
protected:
    // The base SetUp goes first, since the rows need the seeded database. One block makes owners
    // 1000 to 1999 and keys 5000 to 5999, paired by I, in a single statement.
    void SetUp() override
    {
        BulkKeys::SetUp();
        f.db.run({"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) "
                  "DO BEGIN "
                  "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3) VALUES (1000 + "
                  ":I, 1000 + :I, 'Сотрудник', '', ''); "
                  "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (5000 + :I, 5000 + "
                  ":I, 'К' || :I, 0); "
                  "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, DTO) VALUES (5000 + "
                  ":I, 1000 + :I, 1, '2027-01-31 10:00:00'); "
                  "I = I + 1; END END"});
        // Limits the selection to the new owners; otherwise keys 201, 203 and 204 would be
        // prolonged as well and the counts would not be 1000.
        selection.mainList.text = QStringLiteral("SELECT ID FROM CARDS WHERE ID>=1000");
    }
    TBulkKeySelection selection;
    TBulkKeyRule byMonth;
};

TEST_F(ThousandKeys, ProlongingAThousandKeysMovesEveryEndAndQueuesACommandEach)
{
    // A rule left at its defaults prolongs by one month, so 31 January becomes 28 February with
    // 10:00 kept.
    const auto rows = run->Select(selection, byMonth);
    ASSERT_EQ(rows.size(), 1000);
    ASSERT_TRUE(run->Run(rows, byMonth, QString(), {}));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY>=5000 AND "
                          "DTO='2027-02-28 10:00:00'")
                  .toInt(),
              1000);
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM EVOUT WHERE EVENT=28 AND "
                          "MISC=253 AND POBJECT>=5000")
                  .toInt(),
              1000);
    // Counted without a key filter, so it also shows that no other key was journaled as prolonged.
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM EVENTS WHERE EVENT=28 AND COMMENTTYPE=253").toInt(), 1000);
}

TEST_F(ThousandKeys, AStoppedRunKeepsWhatWasDone)
{
    const auto rows = run->Select(selection, byMonth);
    int asked = 0;
    QString lastStatus;
    const bool finished = run->Run(rows, byMonth, QString(), [&](const QString &status) {
        lastStatus = status;
        // Returning true stops the run. Calls 1 to 300 return false and call 301 returns true;
        // exactly 300 keys are moved, so the question comes before a key is changed, not after.
        return ++asked > 300; // Esc, then Yes to the stop question
    });
    EXPECT_FALSE(finished);
    EXPECT_TRUE(lastStatus.startsWith(QStringLiteral("Продление карты/пропуска К")));
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY>=5000 AND "
                          "DTO='2027-02-28 10:00:00'")
                  .toInt(),
              300);
    // Ends and commands must agree at the stop: each prolonged key has its command queued, and
    // none is queued for the 700 left alone.
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM EVOUT WHERE EVENT=28 AND POBJECT>=5000").toInt(), 300);
    EXPECT_EQ(f.db.scalar("SELECT COUNT(*) FROM CKEYS WHERE PKEY>=5000 AND "
                          "DTO='2027-01-31 10:00:00'")
                  .toInt(),
              700);
}

} // namespace
