// Panel initialisation: the type a panel keeps, and the type stored when
// the panel reports another one.
#include "CoreFixture.h"
#include "PanelInit.h"

using namespace gardix::testing;

namespace {

// Some models answer as their base model; the stored type stays then.
TEST(PanelInit, ResolvedPanelType)
{
    struct Case
    {
        int reported, stored, kept;
    };
    for (const Case &c : {Case{0, 2, 2}, Case{0, 0, 0}, Case{0, 4, 0}, Case{1, 3, 3}, Case{1, 4, 1},
                          Case{20, 23, 23}, Case{20, 25, 25}, Case{20, 24, 20}, Case{30, 0, 30}})
        EXPECT_EQ(TPanelInit::ResolvedPanelType(c.reported, c.stored), c.kept) << c.reported << " " << c.stored;
}

using PanelInitTest = CoreFixture;

TEST_F(PanelInitTest, AnotherReportedTypeIsStored)
{
    startEmulator({});
    startCore({QStringLiteral("UPDATE PANELS SET PTYPE = 4 WHERE ID = 10")});
    ASSERT_TRUE(waitFor([&] { return core->Cycle().doGetSN > 0; }));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PTYPE FROM PANELS WHERE ID = 10")).toInt(), 0);
    EXPECT_EQ(core->Model().Tree.PanelAt(1)->PanelType, 0);
    EXPECT_EQ(count(QStringLiteral("EVENT = 90")), 0) << "a clock that is right writes no row";
}

} // namespace
