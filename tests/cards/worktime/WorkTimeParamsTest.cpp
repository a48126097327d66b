/*
 * Writes work-time values under a shared registry key and under a user's key, then loads them back
 * to see which key wins. The steps build on one another: a load sees what the earlier steps
 * stored, so their order matters.
 */
#include "PrivateSettings.h"
#include "Reg.h"
#include "WorkTimeParams.h"

#include <gtest/gtest.h>

namespace {

const QString program = QStringLiteral("\\Software\\Gardix\\Cards");

struct ParamsTest : ::testing::Test
{
    // Declared before reg, so it exists before reg is constructed and is destroyed after it.
    PrivateSettings settings;
    TReg reg;
};

TEST_F(ParamsTest, DefaultsThenSharedKeyThenUsersOwn)
{
    const TWorkTimeParams defaults = LoadWorkTimeParams(reg, program, 7);
    EXPECT_TRUE(defaults.ExcludeDinner);
    EXPECT_TRUE(defaults.UnionWTIntervals);
    EXPECT_FALSE(defaults.ByTFrom);
    EXPECT_EQ(defaults.Propusk, QStringLiteral("Х"));

    ASSERT_TRUE(reg.OpenKey(WorkTimeParamsKey(program), true));
    reg.WriteInteger("ByTFrom", 1);
    reg.CloseKey();
    // A user's key without IncludeUpWork is passed over for the shared one.
    ASSERT_TRUE(reg.OpenKey(WorkTimeParamsKey(program, 7), true));
    reg.WriteInteger("ExcludeDinner", 0);
    reg.CloseKey();
    const TWorkTimeParams shared = LoadWorkTimeParams(reg, program, 7);
    // ByTFrom comes from the shared key; the user's ExcludeDinner of 0 is ignored and the default
    // true stays.
    EXPECT_TRUE(shared.ByTFrom);
    EXPECT_TRUE(shared.ExcludeDinner);

    TWorkTimeParams mine;
    mine.IncludeUpWork = false;
    mine.IncludeUpWorkIn = true; // kept as stored, counts only with IncludeUpWork
    mine.DefaultWG = 0;
    mine.Yavka.clear();
    ASSERT_TRUE(SaveWorkTimeParams(reg, program, 7, mine));
    const TWorkTimeParams read = LoadWorkTimeParams(reg, program, 7);
    // The user's own key now wins as a whole: its false hides the shared 1.
    EXPECT_FALSE(read.ByTFrom);
    EXPECT_TRUE(read.IncludeUpWorkIn);
    EXPECT_FALSE(read.upWorkIn());
    EXPECT_TRUE(read.Yavka.isEmpty());
    EXPECT_EQ(LoadWorkTimeParams(reg, program, 8).ByTFrom, true); // another user still reads the shared key
}

} // namespace
