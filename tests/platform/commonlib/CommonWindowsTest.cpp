/*
 * Stores window placements and loads them back through a settings folder that is fresh for each
 * test. LoadWndPos returns 0 when it found a placement, and its two flags decide which parts of it
 * are applied. The caller's structure supplies the values for whatever is not loaded, so it must
 * be filled in beforehand.
 */
#include "CommonWindows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the settings store into a fresh folder.
class CommonWindows : public ::testing::Test
{
protected:
    void SetUp() override { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    QTemporaryDir m_config;
};

const QString key = QStringLiteral("\\Software\\Gardix\\Cards\\FormMain\\7");

} // namespace

TEST_F(CommonWindows, NothingStoredLeavesThePlacementAsItIs)
{
    TWndPos pos;
    pos.Width = 640;
    // A nonzero result means nothing was stored, and the caller's width of 640 must survive.
    EXPECT_NE(LoadWndPos(key, pos, true, false), 0);
    EXPECT_EQ(pos.Width, 640);
}

TEST_F(CommonWindows, StoredPlacementComesBack)
{
    const TWndPos saved{10, 20, 800, 600, 2, 1, true};
    SaveWndPos(key, saved, true);
    TWndPos pos;
    ASSERT_EQ(LoadWndPos(key, pos, true, false), 0);
    EXPECT_EQ(pos.Left, 10);
    EXPECT_EQ(pos.Top, 20);
    EXPECT_EQ(pos.Width, 800);
    EXPECT_EQ(pos.Height, 600);
    EXPECT_EQ(pos.State, 2);
    EXPECT_EQ(pos.Monitor, 1);
    EXPECT_TRUE(pos.KeyPreview);
}

TEST_F(CommonWindows, FixedFormsKeepTheirSizeAndBorderlessOnesTheirState)
{
    SaveWndPos(key, {10, 20, 800, 600, 2, 0, false}, true);
    TWndPos pos{0, 0, 300, 200, 0, -1, false};
    // False for the first flag keeps the caller's 300 by 200 instead of the stored 800 by 600, and
    // true for the second keeps state 0 instead of 2. The position is still taken from the store.
    ASSERT_EQ(LoadWndPos(key, pos, false, true), 0);
    EXPECT_EQ(pos.Left, 10);
    EXPECT_EQ(pos.Width, 300);
    EXPECT_EQ(pos.Height, 200);
    EXPECT_EQ(pos.State, 0);
}
