/*
 * Checks the tables that turn numeric codes into display names, mostly for the main application
 * index. Callers walk such a table from its first code until an empty name, so the tests measure
 * the dense run with denseLength and look for names stranded behind it. The other tests cover
 * counts, negative object kinds, program names, overrides, and whether the codes written to the
 * journal have names and matching comments. Overrides change state shared by the whole process, so
 * they also reach tests that run later.
 */
#include "CommonNames.h"
#include "CommonTexts.h"

#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One name function brought to a common form: it takes just the code, and first is the code its
// run starts from.
struct Table
{
    const char *name;
    std::function<QString(int)> nameOf;
    int first;
};

QList<Table> tables()
{
    const int app = CommonAppMain;
    // Turns a function of application and code into one of the code alone. The inner lambda copies
    // the function pointer and the index, so it stays valid after tables() has returned.
    const auto withApp = [app](QString (*f)(int, int)) { return [=](int code) { return f(app, code); }; };
    // GetNoYes is wrapped to answer with an empty name outside 0 and 1, which gives it an end like
    // the others. The days of the week are the one entry counted from 1. A new table of this kind
    // needs its line here to be checked.
    return {
        {"GetEventName", withApp(GetEventName), 0},
        {"GetCommentName", withApp(GetCommentName), 0},
        {"GetEventTypeName", withApp(GetEventTypeName), 0},
        {"GetEventStatusName", withApp(GetEventStatusName), 0},
        {"GetContTypeName", withApp(GetContTypeName), 0},
        {"GetPanelTypeName", withApp(GetPanelTypeName), 0},
        {"GetDeviceTypeName", withApp(GetDeviceTypeName), 0},
        {"GetObjectTypeName", withApp(GetObjectTypeName), 0},
        {"GetKeyTypeName", withApp(GetKeyTypeName), 0},
        {"GetUseKeyName", withApp(GetUseKeyName), 0},
        {"GetPersonGuestName", withApp(GetPersonGuestName), 0},
        {"GetFieldTypeName", withApp(GetFieldTypeName), 0},
        {"GetReaderModeName", withApp(GetReaderModeName), 0},
        {"GetAPBModeName", withApp(GetAPBModeName), 0},
        {"GetConfirmModeName", withApp(GetConfirmModeName), 0},
        {"GetShleifTypeName", withApp(GetShleifTypeName), 0},
        {"GetShleifActionName", withApp(GetShleifActionName), 0},
        {"GetPyronixTypeName", withApp(GetPyronixTypeName), 0},
        {"GetVideoCamTypeName", withApp(GetVideoCamTypeName), 0},
        {"GetOutModeName", withApp(GetOutModeName), 0},
        {"GetHolidayTypeName", withApp(GetHolidayTypeName), 0},
        {"GetPathPeriodName", withApp(GetPathPeriodName), 0},
        {"GetActionTypeName", withApp(GetActionTypeName), 0},
        {"GetTZName", withApp(GetTZName), 0},
        {"GetDecWorkName", withApp(GetDecWorkName), 0},
        {"GetDecTabName", withApp(GetDecTabName), 0},
        {"GetDecTypeName", withApp(GetDecTypeName), 0},
        {"GetDecKindName", withApp(GetDecKindName), 0},
        {"GetAppName", [app](int i) { return GetAppName(app, i, 0); }, 0},
        {"GetCardTypeName", GetCardTypeName, 0},
        {"GetTimeZoneName", GetTimeZoneName, 0},
        {"GetAccessLevelName", GetAccessLevelName, 0},
        {"GetNoYes", [](int flag) { return flag == 0 || flag == 1 ? GetNoYes(flag) : QString(); }, 0},
        {"GetDayOfWeekName", GetDayOfWeekName, 1},
        {"GetTimeOutName", GetTimeOutName, 0},
    };
}

// Codes from the first until the name comes back empty.
int denseLength(const Table &table)
{
    int code = table.first;
    // The bound keeps a function that names every number from looping without end.
    while (!table.nameOf(code).isEmpty() && code < 10000)
        ++code;
    // A length, not the last code: with first at 1 and names for 1 to 7, the loop stops at 8 and
    // the result is 7.
    return code - table.first;
}

} // namespace

TEST(CommonNames, EveryTableIsDenseAndEndsOnAnEmptyName)
{
    for (const Table &table : tables()) {
        const int length = denseLength(table);
        // A single name is not enough, so a function that answers only its first code fails here.
        EXPECT_GT(length, 1) << table.name;
        EXPECT_LT(length, 10000) << table.name << " never ends";
        // Nothing hides past the first empty name, where callers stop.
        for (int code = table.first + length; code < table.first + length + 300; ++code)
            EXPECT_TRUE(table.nameOf(code).isEmpty()) << table.name << " " << code;
        // The code before the first must have no name either. Object types are excepted because
        // their negative codes carry names, which a test below checks.
        EXPECT_TRUE(table.nameOf(table.first - 1).isEmpty() || QString(table.name) == "GetObjectTypeName")
            << table.name;
    }
}

TEST(CommonNames, EventAndCommentCountsMatchTheirTables)
{
    // The count functions must agree with the length actually found. Otherwise a loop up to the
    // count would miss the last names or run into empty ones.
    EXPECT_EQ(denseLength({"events", [](int c) { return GetEventName(CommonAppMain, c); }, 0}),
              GetNEvents(CommonAppMain));
    EXPECT_EQ(denseLength({"comments", [](int c) { return GetCommentName(CommonAppMain, c); }, 0}),
              GetNComments(CommonAppMain));
}

TEST(CommonNames, ObjectKindsBelowZeroHaveNames)
{
    // The negative kinds run without a gap from -1 down to -13, and -14 is already past the end.
    for (int kind = -13; kind <= -1; ++kind)
        EXPECT_FALSE(GetObjectTypeName(CommonAppMain, kind).isEmpty()) << kind;
    EXPECT_TRUE(GetObjectTypeName(CommonAppMain, -14).isEmpty());
}

TEST(CommonNames, ProgramsAreFoundByTheirInternalNames)
{
    // The start-up finds its application index by the program file's name;
    // Server and Basmar must land on the indexes the programs test for.
    EXPECT_EQ(GetAppName(CommonAppMain, 3, 1), GetAppInternalName(QStringLiteral("/opt/gardix/Server")));
    // The last argument chooses the form of the name: 0 is used here to find the end of the list,
    // 1 is the internal name and 2 the one limited to 10 characters.
    EXPECT_EQ(GetAppName(CommonAppMain, 13, 1), QStringLiteral("Basmar"));
    QSet<QString> internal;
    for (int i = 0; !GetAppName(CommonAppMain, i, 0).isEmpty(); ++i) {
        // Two programs with one internal name could not be told apart by a search on it, so each
        // must be new to the set.
        EXPECT_FALSE(internal.contains(GetAppName(CommonAppMain, i, 1))) << i;
        internal.insert(GetAppName(CommonAppMain, i, 1));
        EXPECT_LE(GetAppName(CommonAppMain, i, 2).size(), 10) << "APPS.NAME holds 10 characters";
    }
}

TEST(CommonNames, OverridesLastForTheProcess)
{
    // The new name stays for the rest of the process and nothing here puts the old one back. Later
    // tests on code 100 still hold, since they ask only that the name is there and is not the
    // numbered stand-by form.
    SetEventName(CommonAppMain, 100, QStringLiteral("Вход"));
    EXPECT_EQ(GetEventName(CommonAppMain, 100), QStringLiteral("Вход"));
    SetCardTypeName(1, QStringLiteral("Гость"));
    EXPECT_EQ(GetCardTypeName(1), QStringLiteral("Гость"));
}

TEST(CommonNames, CommentsBelongToTheirEvents)
{
    EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, 100, 70));
    EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, 101, 89));
    // Comment 89 is accepted for event 101 just above, so this shows that the answer depends on
    // the pair and not on the comment alone.
    EXPECT_FALSE(IsCommentOfEvent(CommonAppMain, 100, 89));
    EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, 3, 0));
}

TEST(CommonNames, TableNamesCoverTheWatchedTables)
{
    // These numbers have gaps, 2 being one of them, so the table cannot join the dense ones in
    // tables() and is checked by a list.
    for (int table : {1, 3, 5, 10, 13, 14, 18, 19, 48, 49, 50, 52, 53, 54, 60, 76, 99})
        EXPECT_FALSE(GetTableName(CommonAppMain, table).isEmpty()) << table;
    EXPECT_TRUE(GetTableName(CommonAppMain, 2).isEmpty());
}

// Every pair of event and comment type that the programs journal: program
// start and end, logins, table changes, configuration commands, key issue,
// operators' actions (let-through, close programs, anti-passback reset),
// panel states, passages, commands and reactions, diagnostics saves.
TEST(CommonNames, EveryCodeTheProgramsWriteHasAName)
{
    struct Written { int event, commentType; };
    const Written written[] = {
        {1, 1}, {2, 2}, {2, 3}, {3, 0}, {4, 0}, {5, 6}, {5, 7}, {5, 8}, {8, 0},
        {16, 16}, {16, 17}, {16, 19}, {16, 20}, {16, 34},
        {19, 10}, {19, 11}, {19, 12}, {19, 14}, {19, 15},
        {28, 0}, {29, 0}, {29, 218}, {30, 45}, {30, 48},
        {90, 31}, {90, 49}, {90, 50}, {90, 51}, {90, 52},
        {91, 15}, {91, 31}, {91, 49}, {91, 191}, {91, 192}, {91, 193}, {91, 194}, {91, 195},
        {100, 70}, {100, 78}, {100, 80}, {100, 81}, {100, 108}, {100, 109}, {100, 110}, {100, 111},
        {101, 81}, {101, 85}, {101, 88}, {101, 89}, {101, 183},
        {106, 60}, {114, 79}, {114, 83}, {115, 0}, {116, 0},
        {122, 95}, {123, 96}, {125, 98}, {125, 101}, {125, 102}, {125, 103},
        {126, 122}, {126, 123},
        {127, 131}, {127, 132}, {127, 133}, {127, 139},
        {128, 140}, {128, 141}, {128, 147}, {129, 148}, {129, 149}, {129, 155},
        {131, 156}, {131, 157}, {131, 158}, {131, 163},
        {132, 164}, {132, 165}, {132, 166}, {132, 171}, {133, 172}, {133, 173}, {133, 174}, {133, 179},
        {135, 122}, {135, 131}, {135, 134}, {135, 140}, {135, 164}, {135, 179},
        {136, 0}, {137, 0}, {138, 0}, {139, 0}, {140, 0},
    };
    // An added pair has to pass three checks: the event has a name of its own, the comment has one
    // too, and the comment is assigned to that event.
    for (const Written &w : written) {
        const QString event = GetEventName(CommonAppMain, w.event);
        const QString comment = GetCommentName(CommonAppMain, w.commentType);
        // A test for an empty name would not do here, because a code without its own name still
        // answers with this word and its number.
        EXPECT_FALSE(event.startsWith(QStringLiteral("Событие "))) << w.event;
        EXPECT_FALSE(comment.startsWith(QStringLiteral("Комментарий "))) << w.commentType;
        EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, w.event, w.commentType)) << w.commentType << " of " << w.event;
    }
}

TEST(CommonNames, CodesNobodyWritesAreOfferedInNoList)
{
    // Lists and filters offer the events of categories 1 and above: a code
    // without a name of its own must not stand there as "Событие N".
    for (int event = 0; event < GetNEvents(CommonAppMain); ++event) {
        if (GetEventName(CommonAppMain, event).startsWith(QStringLiteral("Событие "))) {
            // Type 0 keeps such a code out of the lists, while its numbered name still fills the
            // gap so that the table stays dense.
            EXPECT_EQ(GetEventType(CommonAppMain, event), 0) << event;
        }
    }
}
