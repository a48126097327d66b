// The journal's triggers keep zone occupancy (AZICARDS) and object states
// (OSTATES), only forward in time, and complete the rows they are given.
#include "TemplateDatabase.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The expected rows below spell this number out as 739951, and Day + 1 as 739952, so a change here
// has to be made there too.
constexpr int Day = 739951;

// One journal row: moment, owner, zone entered and left, program, event, object.
struct JournalRow
{
    // The cases fill the fields by position, so their order here must match the braces in
    // journalCases.
    int d = Day;
    int t;
    int card;
    int zoneIn;
    int zoneOut;
    int application;
    int event;
    int object;
};

// Object 0 is written as NULL, while a zero card or zone goes in as 0. The object is passed as
// text so that one placeholder can take either a number or the word NULL.
QString insertText(const JournalRow &r)
{
    return QStringLiteral("INSERT INTO EVENTS (D, T, PCARD, PAZONEIN, PAZONEOUT, APPLICATION, EVENT, POBJECT)"
                          " VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
        .arg(r.d).arg(r.t).arg(r.card).arg(r.zoneIn).arg(r.zoneOut).arg(r.application).arg(r.event)
        .arg(r.object ? QString::number(r.object) : QStringLiteral("NULL"));
}

// A sequence of journal rows and what both state tables must hold after the last one. The expected
// rows are the selected columns joined with '|', and an empty list means that the table must be
// empty.
struct JournalCase
{
    const char *name;
    std::vector<JournalRow> rows;
    QStringList occupancy; // PAZONE|D|T|PCARD ordered by card
    QStringList states;    // POBJECT|OBJECTTYPE|T|EVENT ordered by type, object
};

// Values of the APPLICATION column. The same row for object 7 with event 100 sets a state when it
// comes from Server and none when it comes from Client, while zone occupancy follows rows of both.
constexpr int Server = 3;
constexpr int Client = 4;

// Rows are listed in the order they are written, which in some cases is not the order of their
// moments. An entry into zone 2 at 2000 followed by one into zone 1 at 1000 leaves the owner in
// zone 2. States depend on the event too: for Server, 90 is stored under type 0, 117 under type 6,
// 50 under type 1, and 135 under none. A pass stores two states, the device under type 1 and the
// zone under type 3: the entered zone for event 100, the left one for 101.
const std::vector<JournalCase> journalCases = {
    {"entry", {{Day, 1000, 1, 1, 0, Client, 100, 0}}, {"1|739951|1000|1"}, {}},
    {"entry then exit", {{Day, 1000, 1, 1, 0, Client, 100, 0}, {Day, 2000, 1, 0, 1, Client, 100, 0}}, {}, {}},
    {"entry into a second zone moves the owner",
     {{Day, 1000, 1, 1, 0, Client, 100, 0}, {Day, 2000, 1, 2, 1, Client, 100, 0}}, {"2|739951|2000|1"}, {}},
    {"repeated entry into the same zone takes the newer moment",
     {{Day, 1000, 1, 1, 0, Client, 100, 0}, {Day, 2000, 1, 1, 0, Client, 100, 0}}, {"1|739951|2000|1"}, {}},
    {"an entry written late does not move the owner back",
     {{Day, 2000, 1, 2, 0, Client, 100, 0}, {Day, 1000, 1, 1, 0, Client, 100, 0}}, {"2|739951|2000|1"}, {}},
    {"an exit older than the entry keeps the owner inside",
     {{Day, 2000, 1, 1, 0, Client, 100, 0}, {Day, 1000, 1, 0, 1, Client, 100, 0}}, {"1|739951|2000|1"}, {}},
    {"an exit from another zone changes nothing",
     {{Day, 1000, 1, 1, 0, Client, 100, 0}, {Day, 2000, 1, 0, 2, Client, 100, 0}}, {"1|739951|1000|1"}, {}},
    {"a later day beats an earlier time of day",
     {{Day, 80000000, 1, 1, 0, Client, 100, 0}, {Day + 1, 1000, 1, 2, 0, Client, 100, 0}}, {"2|739952|1000|1"}, {}},
    {"owners move independently",
     {{Day, 1000, 1, 1, 0, Client, 100, 0}, {Day, 2000, 2, 2, 0, Client, 100, 0}, {Day, 3000, 1, 0, 1, Client, 100, 0}},
     {"2|739951|2000|2"}, {}},
    {"granted pass from the service: device and entered zone",
     {{Day, 1000, 1, 1, 0, Server, 100, 7}}, {"1|739951|1000|1"}, {"7|1|1000|100", "1|3|1000|100"}},
    {"denied pass: device and left zone",
     {{Day, 1000, 0, 0, 2, Server, 101, 7}}, {}, {"7|1|1000|101", "2|3|1000|101"}},
    {"a client's row with an object changes no state", {{Day, 1000, 0, 0, 0, Client, 100, 7}}, {}, {}},
    {"panel, guard zone and plain device events",
     {{Day, 1000, 0, 0, 0, Server, 90, 5}, {Day, 2000, 0, 0, 0, Server, 117, 6}, {Day, 3000, 0, 0, 0, Server, 50, 7}},
     {}, {"5|0|1000|90", "7|1|3000|50", "6|6|2000|117"}},
    {"a reaction event changes no state", {{Day, 1000, 0, 0, 0, Server, 135, 7}}, {}, {}},
    {"an older state does not overwrite a newer one",
     {{Day, 2000, 0, 0, 0, Server, 100, 7}, {Day, 1000, 0, 0, 0, Server, 101, 7}}, {}, {"7|1|2000|100"}},
};

// GoogleTest finds this function by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << c.name;
}

class JournalSequence : public ::testing::TestWithParam<JournalCase>
{
};

// Each case gets a fresh database, so no occupancy or state is carried over from another case.
TEST_P(JournalSequence, MovesOccupancyAndStatesForwardOnly)
{
    TemplateDatabase db;
    // The cases refer to cards 1 and 2 and zones 1 and 2, the ids these rows get as the first of
    // their tables.
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Первый')", "INSERT INTO CARDS (NAME1) VALUES ('Второй')",
            "INSERT INTO AZONES (NAME) VALUES ('Зона 1')", "INSERT INTO AZONES (NAME) VALUES ('Зона 2')"});
    for (const JournalRow &row : GetParam().rows)
        db.run({insertText(row)});
    EXPECT_EQ(db.rows("SELECT PAZONE, D, T, PCARD FROM AZICARDS ORDER BY PCARD"), GetParam().occupancy);
    // Sorted by type before object, so the expected lists put device 7 of type 1 ahead of zone 1
    // of type 3.
    EXPECT_EQ(db.rows("SELECT POBJECT, OBJECTTYPE, T, EVENT FROM OSTATES ORDER BY OBJECTTYPE, POBJECT"),
              GetParam().states);
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalSequence, ::testing::ValuesIn(journalCases),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. Each run of other characters becomes one underscore, so "a
                             // client's row" turns into "a_client_s_row"; two case names must not
                             // become equal this way.
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

TEST(JournalRow, NullReferencesBecomeZeroAndTheRowStaysInTheView)
{
    TemplateDatabase db;
    db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (739951, 1, 5)"});
    EXPECT_EQ(db.rows("SELECT PCARD, PUSER, PCOMPUTER, PKEY, PALEVEL, PGLEVEL, PAZONEIN, PAZONEOUT, PMAKET FROM EVENTS"),
              QStringList{"0|0|0|0|0|0|0|0|0"});
    // The view must still show the row although none of its references names an existing owner,
    // user or zone.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM VEVENTS").toInt(), 1);
}

TEST(JournalRow, TwoRowsOfOneMillisecondAreRefused)
{
    TemplateDatabase db;
    db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (739951, 1, 5)"});
    // The event differs, 6 against 5, so it is the pair of day and time that has to be unique.
    EXPECT_ANY_THROW(db.run({"INSERT INTO EVENTS (D, T, EVENT) VALUES (739951, 1, 6)"}));
}

TEST(JournalRow, ObjectNameFollowsTheEventCode)
{
    TemplateDatabase db;
    // Every table gets one row and each journal row points to object 1, so the number alone cannot
    // tell which name is meant. Event 90 takes it from PANELS, 128 from AZONES, 119 from GZONES
    // and a plain 100 from PDEVICES. The comment type can redirect this: 135 with 141 reads
    // AZONES, and 100 with 81 reads CONTROLS. A name given with the row is kept.
    db.run({"INSERT INTO CONTROLS (NAME) VALUES ('Линия')", "INSERT INTO PANELS (NAME) VALUES ('Панель')",
            "INSERT INTO PDEVICES (NAME) VALUES ('Дверь')", "INSERT INTO AZONES (NAME) VALUES ('Склад')",
            "INSERT INTO GZONES (NAME) VALUES ('Раздел')",
            "INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (1, 1, 90, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (1, 2, 128, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (1, 3, 119, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, COMMENTTYPE, POBJECT) VALUES (1, 4, 135, 141, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, COMMENTTYPE, POBJECT) VALUES (1, 5, 100, 81, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (1, 6, 100, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, POBJECT, LOBJECT) VALUES (1, 7, 100, 1, 'Как было')"});
    // The parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(db.rows("SELECT LOBJECT FROM EVENTS ORDER BY D, T"),
              (QStringList{"Панель", "Склад", "Раздел", "Склад", "Линия", "Дверь", "Как было"}));
}

// Rows of the portable reader (event 91) name the kind of key read and find its owner.
TEST(JournalRow, PortableReaderRowsGetCommentTypeAndOwner)
{
    TemplateDatabase db;
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Обходчик')",
            "INSERT INTO KEYS (K, STOPCARD) VALUES (1, 'y')", "INSERT INTO KEYS (K, USE) VALUES (2, 4)",
            "INSERT INTO KEYS (K, USE) VALUES (3, 5)", "INSERT INTO KEYS (K) VALUES (4)",
            "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE) VALUES (4, 1, NULL)",
            "INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (1, 1, 91, 0)",
            "INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (1, 2, 91, 1)",
            "INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (1, 3, 91, 2)",
            "INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (1, 4, 91, 3)",
            "INSERT INTO EVENTS (D, T, EVENT, PKEY) VALUES (1, 5, 91, 4)",
            "INSERT INTO EVENTS (D, T, EVENT, PKEY, COMMENTTYPE) VALUES (1, 6, 91, 4, 15)"});
    // Key 0 gives 195, the stopped key 1 gives 192, USE 4 gives 191 and USE 5 gives 193. Key 4 has
    // an owner in CKEYS and gives 194 with card 1. In the last row the given type 15 is kept, yet
    // the owner is still filled in.
    EXPECT_EQ(db.rows("SELECT COMMENTTYPE, PCARD FROM EVENTS ORDER BY T"),
              (QStringList{"195|0", "192|0", "191|0", "193|0", "194|1", "15|1"}));
}

// A program's start registers its user as active; its end removes the registration.
TEST(JournalRow, ProgramStartAndFinishKeepTheActiveUsers)
{
    TemplateDatabase db;
    // The older row of type -50 belongs to the same user and computer; the start event 3 must
    // clear it, and application 6 is then registered as object -6.
    db.run({"INSERT INTO USERS (NAME) VALUES ('Оператор')", "INSERT INTO COMPS (NAME) VALUES ('ПК')",
            "INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 1, -50, -50, 1, 1)",
            "INSERT INTO EVENTS (D, T, PUSER, PCOMPUTER, APPLICATION, EVENT) VALUES (2, 1, 1, 1, 6, 3)"});
    EXPECT_EQ(db.rows("SELECT PUSER, PCOMPUTER, POBJECT, LUSER, LCOMPUTER FROM VAUSERS"),
              QStringList{"1|1|-6|Оператор|ПК"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OUSERS").toInt(), 1);
    db.run({"INSERT INTO EVENTS (D, T, PUSER, PCOMPUTER, APPLICATION, EVENT) VALUES (2, 2, 1, 1, 6, 4)"});
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM OUSERS").toInt(), 0);
}

} // namespace
