// Maintenance by SQL on the demo site: the clean-up of the service tables,
// the repair of references and the journal recalculation.
#include "DemoSite.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "Maintenance.h"
#include "StatusList.h"
#include "TableLock.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// The demo site's journal day; "today" of these tests is the day after.
constexpr int journalDay = 739951;
// Comes to 739952. Queries below spell out 739951 and 739952 as literals, so moving journalDay
// means changing them too.
constexpr int today = journalDay + 1;

class Maintenance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillDemoSite(db.db());
        // Only the cases' own rows: the demo's journal leaves commands and
        // object states of its own, dated by the real calendar.
        db.run({"DELETE FROM EVOUT", "DELETE FROM OSTATES"});
    }
    int count(const char *sql) { return db.scalar(QString::fromLatin1(sql)).toInt(); }

    TemplateDatabase db;
    TStatusList status;
};

TEST_F(Maintenance, CleanUpKeepsTheCommandTablesWhileAProgramIsActiveButDropsStaleRows)
{
    // The OUSERS row dated today stands for the active program. The OSTATES and AZICARDS rows
    // carry 739953, a day past today, which is what makes them stale.
    db.run({"INSERT INTO EVOUT (EVENT, POBJECT) VALUES (136, 1)",
            QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 1, 1, -6, %1, 0)")
                .arg(today),
            QStringLiteral("INSERT INTO OSTATES (POBJECT, OBJECTTYPE, D, T, EVENT) VALUES (7, 1, %1, 0, 1)").arg(today + 1),
            QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, %1, 0, 1)").arg(today + 1)});
    const int statesBefore = count("SELECT COUNT(*) FROM OSTATES");
    CleanServiceTables(db.db(), status, today);
    EXPECT_EQ(status.Lines(), QStringList{"Очистка служебных таблиц...OK"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM EVOUT"), 1) << "a program is active: the commands stay";
    EXPECT_EQ(count("SELECT COUNT(*) FROM OUSERS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM OSTATES"), statesBefore - 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AZICARDS WHERE D > 739952"), 0);

    // Nothing is inserted in between: the first call kept EVOUT because of the OUSERS row but
    // deleted that row itself, so this call finds no active program.
    CleanServiceTables(db.db(), status, today);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EVOUT"), 0) << "no program active: the command tables are emptied";
    // A step of 0 reads the generator without moving it; the result 0 shows that the numbering was
    // reset along with the rows.
    EXPECT_EQ(count("SELECT GEN_ID(EVOUTID_GENERATOR, 0) FROM RDB$DATABASE"), 0);
}

TEST_F(Maintenance, ReferenceRepairDropsOccupancyOfMissingPersons)
{
    // Both rows bear the journal day, so neither can go for being dated after today; they differ
    // only in the person, 999 against 1.
    db.run({QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, %1, 5, 999)").arg(journalDay),
            QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, %1, 5, 1)").arg(journalDay)});
    RepairReferences(db.db(), status, today);
    EXPECT_EQ(status.Lines(), QStringList{"Проверка и исправление ссылок в базе данных...OK"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM AZICARDS WHERE PCARD = 999"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AZICARDS WHERE PCARD = 1 AND T = 5"), 1);
}

// A journal row before and after the recalculation.
struct RecalcCase
{
    const char *name;
    // Eight values in the order EVENT, POBJECT, PKEY, PCARD, COMMENTTYPE, PAZONEIN, PAZONEOUT,
    // LOBJECT; the query itself supplies APPLICATION as 3 before them.
    const char *insert; // the row's columns after D, T
    const char *expected; // PAZONEIN|PAZONEOUT|LOBJECT|PCARD
};

class Recalc : public Maintenance, public ::testing::WithParamInterface<RecalcCase>
{
};

TEST_P(Recalc, RecomputesTheRow)
{
    // A third reader that marks passages by button apart (Par13 = 1), in the
    // office zone, and a reaction; ids of their own, clear of the demo site's
    // (902 is no object at all).
    db.run({"INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR13) VALUES (903, 1, 'Турникет', 1, 2, 1)",
            "INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (903, 1)",
            "INSERT INTO ACTIONS (ID, NAME) VALUES (901, 'Тревога')",
            // An earlier reading of the portable reader by the second person.
            "INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT, PKEY, PCARD) VALUES (739951, 1000, 3, 91, 1, 2, 2)",
            QStringLiteral("INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT, PKEY, PCARD, COMMENTTYPE, PAZONEIN, "
                           "PAZONEOUT, LOBJECT) VALUES (739951, 50000000, 3, %1)")
                .arg(QString::fromUtf8(GetParam().insert))});
    RecalcEvents(db.db(), status);
    EXPECT_EQ(status.Lines(), QStringList{"Пересчет журнала событий...OK"});
    // The time 50000000 picks out the case's row; the earlier reading at 1000 stays out of the
    // comparison.
    EXPECT_EQ(db.rows("SELECT PAZONEIN, PAZONEOUT, TRIM(LOBJECT), PCARD FROM EVENTS WHERE T = 50000000"),
              QStringList{QString::fromUtf8(GetParam().expected)});
}

// The button passages have comment type 80. At reader 903, with PAR13 = 1, the stored entry zone 1
// becomes 0 although AZIDEVS links that reader to zone 1; at reader 1 a stored 0 becomes 1. For
// event 91 at object 1 person 0 becomes 2, taken from the reading at time 1000; object 902 has no
// earlier reading, so 0 stays.
INSTANTIATE_TEST_SUITE_P(
    , Recalc,
    ::testing::Values(
        RecalcCase{"PassageGetsTheZoneOfItsReader", "100, 1, 1, 1, 0, 0, 0, null", "1|0|Вход в офис|1"},
        RecalcCase{"ButtonPassageAtAReaderMarkingThemApartHasNoZone", "100, 903, 1, 1, 80, 1, 0, null",
                   "0|0|Турникет|1"},
        RecalcCase{"ButtonPassageAtAnOrdinaryReaderGetsItsZone", "100, 1, 1, 1, 80, 0, 0, null", "1|0|Вход в офис|1"},
        RecalcCase{"PanelEventsKeepTheNameOfTheDevice", "17, 1, 0, 0, null, 0, 0, null", "0|0|Вход в офис|0"},
        RecalcCase{"ReaderEventsNameThePanel", "90, 1, 0, 0, null, 0, 0, null", "0|0|Панель главного входа|0"},
        RecalcCase{"AReactionEventNamesTheReaction", "135, 901, 0, 0, 1, 0, 0, null", "0|0|Тревога|0"},
        RecalcCase{"AReadingWithoutPersonTakesTheEarlierOne", "91, 1, 3, 0, 194, 0, 0, null",
                   "0|0|Панель главного входа|2"},
        RecalcCase{"AReadingWithoutEarlierPersonKeepsNone", "91, 902, 3, 0, 194, 0, 0, null", "0|0|null|0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Maintenance, RecalculationStopsAtTheFirstFailingStatement)
{
    FBDatabase other;
    other.attach(db.params());
    {
        // A second connection holds the lock, so the recalculation's statement on EVENTS is
        // refused and the error reaches the caller.
        TableLock lock(other, "EVENTS");
        EXPECT_THROW(RecalcEvents(db.db(), status), EFBError);
    }
    // The title is written before the work and OK only after it, so a broken run leaves the line
    // without OK.
    EXPECT_EQ(status.Lines(), QStringList{"Пересчет журнала событий..."});
}

TEST_F(Maintenance, AFailingCleanUpStatementIsSkipped)
{
    db.run({QStringLiteral("INSERT INTO OSTATES (POBJECT, OBJECTTYPE, D, T, EVENT) VALUES (7, 1, %1, 0, 1)").arg(today + 1),
            QStringLiteral("INSERT INTO AZICARDS (PAZONE, D, T, PCARD) VALUES (1, %1, 0, 1)").arg(today + 1)});
    FBDatabase other;
    other.attach(db.params());
    {
        // Held by another connection, the lock makes the statement on OSTATES fail while the one
        // on AZICARDS can still run.
        TableLock lock(other, "OSTATES");
        RepairReferences(db.db(), status, today);
    }
    // OK here says that the repair reached its end, not that each statement worked: unlike the
    // recalculation, it passes over the failure, and the future OSTATES row stays.
    EXPECT_EQ(status.Lines(), QStringList{"Проверка и исправление ссылок в базе данных...OK"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM OSTATES WHERE D > 739952"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AZICARDS WHERE D > 739952"), 0);
}

} // namespace
