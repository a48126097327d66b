/*
 * Pins the numbering and the nesting of the rights of both programs. A right's id is its position
 * in its program's list, so an entry inserted in the middle would shift the ids of those after it.
 * The same list is read as entries, as indented text lines, by name and as a path, and the tests
 * check that these views agree.
 */
#include "CommonNames.h"
#include "CommonRights.h"

#include <gtest/gtest.h>

TEST(CommonRights, ConstantsStandAtThePositionsTheProgramsUse)
{
    struct Case { int app; const char *name; int id; };
    // The same name can have different ids in the two programs: RIGHT_CONFIG is 91 in program 4
    // and 1 in program 5.
    const Case cases[] = {
        {4, "RIGHT_CARDS_VIEW", 5}, {4, "RIGHT_CONFIG", 91}, {4, "RIGHT_HARD_NEW", 94},
        {4, "RIGHT_HSOUND_DEL", 100}, {4, "RIGHT_USERS", 104}, {4, "RIGHT_KEYS_NEW", 116},
        {4, "RIGHT_HOLIDAYS_DEL", 128}, {4, "RIGHT_GZONES", 144}, {4, "RIGHT_OBJECTS_EDIT", 167},
        {4, "RIGHT_EVSOUND_DEL", 175}, {4, "RIGHT_REPLS_EDIT", 184}, {4, "RIGHT_VISTOR", 194},
        {4, "RIGHT_VISTOR_REP_EDIT", 204}, {4, "RIGHT_DB_MIGRATION", 215},
        {4, "RIGHT_DB_RESTORE", 220},
        {5, "RIGHT_KANDREL", 0}, {5, "RIGHT_CONFIG", 1}, {5, "RIGHT_HARD_WRITE", 7},
        {5, "RIGHT_SERVER_DIAG", 9}, {5, "RIGHT_CARDS", 54}, {5, "RIGHT_VISTOR", 128},
        {5, "RIGHT_REPORTS", 129}, {5, "RIGHT_REPORTS_REP_EDIT", 134}, {5, "RIGHT_BASMAR", 135},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetRightIDByName(c.app, QString::fromLatin1(c.name)), c.id) << c.app << " " << c.name;
}

TEST(CommonRights, ListsAreTreesAndIdsArePositions)
{
    for (int app : {CommonAppMain, CommonAppKandrel}) {
        const QList<RightEntry> entries = GetRightEntries(app);
        const QList<QByteArray> lines = GetRightList(app).split('\n');
        // The text ends with a line break, so split gives one empty piece after the last entry.
        // The assertion is fatal because the loop indexes lines by entry.
        ASSERT_EQ(lines.size(), entries.size() + 1) << app; // the last line end
        int previousLevel = -1;
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(GetIDOfRight(app, i), i);
            // A level may rise by one step at most: after level 1 the next may be 2, 1 or 0, but 3
            // would have no parent. Starting from -1 forces the first entry to be a root.
            EXPECT_LE(entries[i].level, previousLevel + 1) << app << " " << i;
            EXPECT_TRUE(lines[i].startsWith(QByteArray(entries[i].level, '\t') + entries[i].caption));
            previousLevel = entries[i].level;
        }
        EXPECT_EQ(GetIDOfRight(app, int(entries.size())), -1);
    }
    EXPECT_EQ(GetRightEntries(CommonAppKandrel).size(), 144);
}

// A right is named by its place in the tree: many rights share a caption.
TEST(CommonRights, APathNamesARightFromItsProgramDown)
{
    struct Case { int app; const char *name; const char *path; };
    // An unknown name comes back unchanged instead of as an empty path, as the last case shows.
    const Case cases[] = {
        {4, "RIGHT_VISTOR_COMMANDS", "Мониторинг / Команды объектам"},
        {4, "RIGHT_HARD_WRITE", "Конфигуратор / Аппаратура / Запись конфигурации"},
        {4, "RIGHT_CARDS_EDIT", "Картотека / Владельцы карт / Изменение"},
        {4, "RIGHT_SERVER", "Сервер"},
        {5, "RIGHT_HARD_WRITE", "Коммандер / Конфигуратор / Запись конфигурации"},
        {4, "RIGHT_NO_SUCH", "RIGHT_NO_SUCH"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetRightPathByName(c.app, QString::fromLatin1(c.name)), QString::fromUtf8(c.path)) << c.name;
}
