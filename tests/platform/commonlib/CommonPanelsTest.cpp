/*
 * Checks the lookup tables of panel models for the main program: models must stay within the
 * server's limits, addresses of standard devices must exist on their panel, and lists must end
 * where the counts say. The lookups take a model number and an index from 0, and an empty name
 * marks the end of a list. The highest model number is found by that same rule, so the range
 * tested grows with the table.
 */
#include "CommonPanels.h"
#include "CommonNames.h"

#include <gtest/gtest.h>

namespace {

constexpr int app = CommonAppMain;

int lastPanelType()
{
    // Numbers are probed upward from 1 until a name is empty, so a gap in the numbering would hide
    // the models after it from the limit test.
    int type = 0;
    while (!GetPanelTypeName(app, type + 1).isEmpty())
        ++type;
    return type;
}

} // namespace

TEST(CommonPanels, EveryModelFitsTheServersPanelModel)
{
    // The server keeps 8 readers and 16 inputs and outputs per panel.
    for (int type = 0; type <= lastPanelType(); ++type) {
        EXPECT_LE(GetN_READER(app, type), 8) << type;
        EXPECT_LE(GetN_READER(app, type) * GetN_IN(app, type), 16) << type;
        EXPECT_LE(GetN_OUT(app, type), 16) << type;
        EXPECT_GT(GetTIMES(app, type), 0.0) << type;
    }
}

TEST(CommonPanels, StandardDevicesOfAccessPanelsFitTheirPorts)
{
    // Highest output and input addresses that adding a panel creates.
    struct Case { int type; int highestOut; int highestIn; };
    const auto nR = [](int t) { return GetN_READER(app, t); };
    const auto nI = [](int t) { return GetN_IN(app, t); };
    // With 4 readers, for example, 3 * 4 - 1 makes 11 the highest output, so that panel needs at
    // least 12 outputs.
    const Case cases[] = {
        {0, 3 * nR(0) - 1, nI(0) * (nR(0) - 1) + 2},
        {5, 3 * nR(5) - 1, nI(5) * (nR(5) - 1) + 2},
        {4, nR(4), nI(4) * (nR(4) - 1) + 1},
        {20, 2 * nR(20) + 2 * (nR(20) - 1) + 1, nI(20) * nR(20) - 1},
        {24, 2 * nR(24) + nR(24) - 1, nI(24) * nR(24) - 1},
        {30, 2 * nR(30) - 1, nR(30) * (nR(30) - 1) + nI(30) + 2},
    };
    for (const Case &c : cases) {
        EXPECT_LT(c.highestOut, GetN_OUT(app, c.type)) << c.type;
        // An input counts as present when it has a name, because names turn empty past the last
        // one.
        EXPECT_FALSE(GetIN_NAME(app, c.type, c.highestIn).isEmpty()) << c.type;
    }
}

TEST(CommonPanels, InputNamesAreDenseAndEndEmpty)
{
    EXPECT_EQ(GetIN_NAME(app, 0, 0), QStringLiteral("1"));
    EXPECT_TRUE(GetIN_NAME(app, 0, GetN_READER(app, 0) * GetN_IN(app, 0)).isEmpty());
    // VM3100NET: three general inputs, the exit buttons at 3 and 4, the sensors after.
    for (int i = 0; i <= 8; ++i)
        EXPECT_FALSE(GetIN_NAME(app, 30, i).isEmpty()) << i;
    EXPECT_TRUE(GetIN_NAME(app, 30, 9).isEmpty());
    EXPECT_TRUE(GetOUT_NAME(app, 6, GetN_OUT(app, 6)).isEmpty());
}

TEST(CommonPanels, UnknownModelHoldsNothing)
{
    EXPECT_EQ(GetN_READER(app, 99), 0);
    EXPECT_EQ(GetN_SHLEIF(app, 99), 0);
    EXPECT_TRUE(GetIN_NAME(app, 99, 0).isEmpty());
}
