#include "CommonNames.h"
#include "CommonTexts.h"

#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct Table
{
    const char *name;
    std::function<QString(int)> nameOf;
    int first;
};

QList<Table> tables()
{
    const int app = CommonAppMain;
    const auto withApp = [app](QString (*f)(int, int)) { return [=](int code) { return f(app, code); }; };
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
    while (!table.nameOf(code).isEmpty() && code < 10000)
        ++code;
    return code - table.first;
}

} // namespace

TEST(CommonNames, EveryTableIsDenseAndEndsOnAnEmptyName)
{
    for (const Table &table : tables()) {
        const int length = denseLength(table);
        EXPECT_GT(length, 1) << table.name;
        EXPECT_LT(length, 10000) << table.name << " never ends";
        // Nothing hides past the first empty name, where callers stop.
        for (int code = table.first + length; code < table.first + length + 300; ++code)
            EXPECT_TRUE(table.nameOf(code).isEmpty()) << table.name << " " << code;
        EXPECT_TRUE(table.nameOf(table.first - 1).isEmpty() || QString(table.name) == "GetObjectTypeName")
            << table.name;
    }
}

TEST(CommonNames, EventAndCommentCountsMatchTheirTables)
{
    EXPECT_EQ(denseLength({"events", [](int c) { return GetEventName(CommonAppMain, c); }, 0}),
              GetNEvents(CommonAppMain));
    EXPECT_EQ(denseLength({"comments", [](int c) { return GetCommentName(CommonAppMain, c); }, 0}),
              GetNComments(CommonAppMain));
}

TEST(CommonNames, ObjectKindsBelowZeroHaveNames)
{
    for (int kind = -13; kind <= -1; ++kind)
        EXPECT_FALSE(GetObjectTypeName(CommonAppMain, kind).isEmpty()) << kind;
    EXPECT_TRUE(GetObjectTypeName(CommonAppMain, -14).isEmpty());
}

TEST(CommonNames, ProgramsAreFoundByTheirInternalNames)
{
    // The start-up finds its application index by the program file's name;
    // Server and Basmar must land on the indexes the programs test for.
    EXPECT_EQ(GetAppName(CommonAppMain, 3, 1), GetAppInternalName(QStringLiteral("/opt/gardix/Server")));
    EXPECT_EQ(GetAppName(CommonAppMain, 13, 1), QStringLiteral("Basmar"));
    QSet<QString> internal;
    for (int i = 0; !GetAppName(CommonAppMain, i, 0).isEmpty(); ++i) {
        EXPECT_FALSE(internal.contains(GetAppName(CommonAppMain, i, 1))) << i;
        internal.insert(GetAppName(CommonAppMain, i, 1));
        EXPECT_LE(GetAppName(CommonAppMain, i, 2).size(), 10) << "APPS.NAME holds 10 characters";
    }
}

TEST(CommonNames, OverridesLastForTheProcess)
{
    SetEventName(CommonAppMain, 100, QStringLiteral("Вход"));
    EXPECT_EQ(GetEventName(CommonAppMain, 100), QStringLiteral("Вход"));
    SetCardTypeName(1, QStringLiteral("Гость"));
    EXPECT_EQ(GetCardTypeName(1), QStringLiteral("Гость"));
}

TEST(CommonNames, CommentsBelongToTheirEvents)
{
    EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, 100, 70));
    EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, 101, 89));
    EXPECT_FALSE(IsCommentOfEvent(CommonAppMain, 100, 89));
    EXPECT_TRUE(IsCommentOfEvent(CommonAppMain, 3, 0));
}

TEST(CommonNames, TableNamesCoverTheWatchedTables)
{
    for (int table : {1, 3, 5, 10, 13, 14, 18, 19, 48, 49, 50, 52, 53, 54, 60, 76, 99})
        EXPECT_FALSE(GetTableName(CommonAppMain, table).isEmpty()) << table;
    EXPECT_TRUE(GetTableName(CommonAppMain, 2).isEmpty());
}
