/*
 * Checks whether a user is granted a right, first on plain texts through IsRightGranted, then
 * through TRightsCheck with a database and a program state. A rights text is a run of
 * id/type/state entries between blanks. When the user's own text does not hold the right and the
 * caller asks to look further, the texts of the right types decide: a right that none of them
 * mentions is granted.
 */
#include "RightsCheck.h"

#include "AppState.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <gtest/gtest.h>

namespace {

constexpr int configRight = 91;   // the configurator's own right id
const QString noRights = QStringLiteral(" ");

} // namespace

TEST(RightsCheck, DecisionOverStoredTexts)
{
    // An empty optional in all stands for right types that could not be read, which denies. A lone
    // blank means they were read and hold nothing, which grants when checkNoRight is set.
    struct Case {
        QString user;
        int rightId;
        int rightType;
        bool checkNoRight;
        std::optional<QString> all;
        bool granted;
        const char *why;
    };
    // State 3 counts differently by right: 12/0/3 grants right 12, but 91/0/3 does not open the
    // whole program, which takes 91/0/2. Id and type must both match, so 12/0/2 does not grant
    // right 12 of type -9.
    const Case cases[] = {
        {" 91/0/2 ", 7, -9, false, noRights, true, "the whole program, whatever the right type"},
        {" 91/0/3 ", 7, -9, false, noRights, false, "a partly held program is not the whole program"},
        {" 91/0/0 ", 7, -9, false, noRights, false, "the whole program only with state 2"},
        {" 12/0/2 ", 12, 0, false, noRights, true, "granted"},
        {" 12/0/3 ", 12, 0, false, noRights, true, "partly granted"},
        {" 12/0/0 ", 12, 0, false, noRights, true, "state 0 of older texts is granted"},
        {" 12/0/1 ", 12, 0, false, noRights, false, "state 1 is not granted"},
        {" 112/0/2 ", 12, 0, false, noRights, false, "a longer number never matches"},
        {"12/0/2", 12, 0, false, noRights, true, "a text stored without its blanks"},
        {" 12/0/2 ", 12, -9, false, noRights, false, "another right type"},
        {" ", 13, 0, false, noRights, false, "not held, not asked to look further"},
        {" ", 13, 0, true, QString(" 13/0/2 "), false, "another right type holds it"},
        {" ", 13, 0, true, QString(" 13/0/3 "), false, "another right type holds it partly"},
        {" ", 13, 0, true, QString(" 13/0/0 "), false, "a right type with state 0 holds it"},
        {" ", 13, 0, true, QString(" 14/0/2 "), true, "nobody mentions it"},
        {" ", 13, 0, true, noRights, true, "no right type grants anything"},
        {" ", 13, 0, true, std::nullopt, false, "the rights of the others cannot be read"},
        {" ", -1, 0, true, noRights, false, "not a right of the fixed list"},
    };
    for (const Case &c : cases) {
        const bool granted = IsRightGranted(c.user, configRight, c.rightId, c.rightType, c.checkNoRight,
                                            [&] { return c.all; });
        EXPECT_EQ(granted, c.granted) << c.why;
    }
    // As text, the entry -1/0/2 would match an own right id of -1, so that id has to be ruled out
    // before the whole-program rule applies.
    EXPECT_FALSE(IsRightGranted(" -1/0/2 ", -1, 5, 0, false, [] { return noRights; }))
        << "a program without a right of its own holds nothing through it";
}

TEST(RightsCheck, ReadsTheRightsOfAllRightTypesFromTheDatabase)
{
    TemplateDatabase test;
    // Type 2 is stored without surrounding blanks and type 3 has no user, so the joined text must
    // add the blanks and cannot be gathered through USERS.
    test.run({"INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Operators', ' 12/0/2 ')",
              "INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (2, 'Guards', '7/-9/2')",
              "INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (3, 'Nobody yet', ' 9/-9/2 ')",
              "INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (1, 'first', 1)",
              "INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'second', 2)"});
    const std::optional<QString> all = ReadAllRights(test.db());
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->contains(" 12/0/2 "));
    EXPECT_TRUE(all->contains(" 7/-9/2 ")) << "each text stands between blanks";
    EXPECT_TRUE(all->contains(" 9/-9/2 ")) << "a right type no user has yet holds its rights too";

    const ProgramStateGuard programState({.userRights = QStringLiteral(" 12/0/2 ")});
    TRightsCheck check(&test.db());
    EXPECT_TRUE(check.isRight(12, 0, false));
    EXPECT_TRUE(check.isRight(QStringLiteral("RIGHT_CSOUND_LOAD"), false)) << "position 12 by name";
    EXPECT_FALSE(check.isRight(7, -9, true)) << "held by the second user's type only";
    EXPECT_TRUE(check.isRight(8, -9, true)) << "mentioned by nobody";
    EXPECT_FALSE(check.isRight(9, -9, true)) << "held by a right type without users";

    // Once a right type holds a right, the no-holder rule ends at once.
    EXPECT_TRUE(check.isRight(10, -9, true));
    // The texts loaded by the earlier checks are kept, so right 10 still looks unmentioned. Code
    // that changes RTYPES has to call ForgetAllRights before the answers can follow.
    test.run({"UPDATE RTYPES SET RIGHTS=' 10/-9/2 ' WHERE ID=3"});
    EXPECT_TRUE(check.isRight(10, -9, true)) << "kept until the right types change";
    check.ForgetAllRights();
    EXPECT_FALSE(check.isRight(10, -9, true));
    EXPECT_FALSE(check.isRight(QStringLiteral("RIGHT_NO_SUCH"), true));

    test.db().detach();
    // A new object is needed because check has loaded the texts again since ForgetAllRights and
    // could answer without the database.
    TRightsCheck unreadable(&test.db());
    EXPECT_FALSE(unreadable.isRight(8, -9, true)) << "rights that cannot be loaded deny";
    EXPECT_TRUE(unreadable.isRight(12, 0, true)) << "what the user holds needs no database";
}
