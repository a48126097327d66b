// The site model loaded from a real database, and the tree's lookups.
#include "FBStatement.h"
#include "SiteFixture.h"
#include "SiteModel.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts from a freshly loaded
// model and may change it.
class SiteModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedSite(db);
        model.Load(db.db(), 1, false);
    }

    TemplateDatabase db;
    TSiteModel model;
};

// Gives an empty string when the file cannot be opened, so a missing fixture shows up as a
// mismatch with the dump. The macro must expand to a string literal, since it is joined with the
// slash at compile time.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(GARDIX_SERVER_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST_F(SiteModelTest, DumpOfTwoSegmentSiteEqualsFixture)
{
    EXPECT_EQ(model.Dump().toStdString(), fixture("two-segment-site.txt").toStdString());
}

TEST_F(SiteModelTest, ReadsSystemAndControllerRowsByColumn)
{
    // The index is the column's position in the row: 0 is the ID, 1 the name.
    EXPECT_EQ(model.System[0], 1);
    EXPECT_EQ(model.System[1], 0) << "a name is no number";
    EXPECT_EQ(model.ControllerType(), 2);
    EXPECT_EQ(model.ControllerPar(7), 5101);
}

TEST_F(SiteModelTest, FindsDevicesWithTheirPanelAndChild)
{
    TControllerTree &tree = model.Tree;
    // Device 102 sits on guard panel 12. The search sets the child to that panel and the current
    // panel to its parent, 10.
    ASSERT_TRUE(tree.FindDeviceByID(102));
    EXPECT_EQ(tree.CurDevice->ID, 102);
    ASSERT_NE(tree.CurChild, nullptr);
    EXPECT_EQ(tree.CurChild->ID, 12);
    EXPECT_EQ(tree.CurPanel->ID, 10);

    ASSERT_TRUE(tree.FindPanelByID(13));
    EXPECT_EQ(tree.CurPanel->ID, 11);
    EXPECT_EQ(tree.CurChild->ID, 13);

    // A failed search clears all three references, so nothing from the search before it can be
    // mistaken for a result.
    EXPECT_FALSE(tree.FindPanelByID(0));
    EXPECT_EQ(tree.CurPanel, nullptr);
    EXPECT_EQ(tree.CurChild, nullptr);
    EXPECT_EQ(tree.CurDevice, nullptr);
    EXPECT_FALSE(tree.FindDeviceByID(106)) << "a device of another controller";
}

TEST_F(SiteModelTest, LinksAndAntiPassbackRecords)
{
    const TParentPanel *entrance = model.Tree.PanelAt(1);
    ASSERT_NE(entrance, nullptr);
    // Asks reader 0 for its link to the device of type 3 at address 2, which is lock 101; the
    // second number of the pair is the MODE of the PCDEVS row.
    EXPECT_EQ(ReaderLink(*entrance, 0, 3, 2), std::make_pair(101, 1));
    EXPECT_EQ(entrance->Readers[0].Params[34], 1 << 2) << "PIN mark of the guard-level row";

    ASSERT_EQ(model.APBDevices.size(), 2);
    EXPECT_EQ(model.APBDevices[0].EntryDevice, 100);
    EXPECT_EQ(model.APBDevices[0].PanelAddr, 1);
    EXPECT_EQ(model.APBDevices[1].ExitDevice, 105);
    EXPECT_EQ(model.APBDevices[1].PanelAddr, 131);
}

TEST_F(SiteModelTest, PanelAddressCarriesItsSegmentPort)
{
    TDA da{};
    model.Tree.MakeDA(131, 0, da);
    EXPECT_EQ(da.DA, 131);
    EXPECT_EQ(da.IPPort, 5101);
    // The same structure is used again on purpose: the port 5101 from the call before must be
    // replaced by 0.
    model.Tree.MakeDA(7, 0, da);
    EXPECT_EQ(da.DA, 7);
    EXPECT_EQ(da.IPPort, 0) << "no panel there";
}

TEST_F(SiteModelTest, ResetKeepingConfigurationForgetsOnlyHolders)
{
    TControllerTree &tree = model.Tree;
    ASSERT_TRUE(tree.FindDeviceByID(103));
    // A holder set by hand, for the reset to clear.
    tree.CurDevice->User = 7;
    tree.ResetPanels(true);
    ASSERT_TRUE(tree.FindDeviceByID(103));
    EXPECT_EQ(tree.CurDevice->User, 0);
    // Without keeping the configuration the reset drops the devices too, so the search fails.
    tree.ResetPanels(false);
    EXPECT_FALSE(tree.FindDeviceByID(103));
}

TEST_F(SiteModelTest, HoldersOfObjectsFromActiveUsers)
{
    // A negative POBJECT is a device ID. Entries of OBJECTS are two hexadecimal numbers of eight
    // digits: 00000066 with 1 is device 102, 0000000D with 0 is panel 13. The malformed last entry
    // must not disturb the others. The second row, with type -50, also puts reader 105 on the scan
    // list.
    db.run({QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T) VALUES (1, 5, -101, 1, 1, 1)"),
            QStringLiteral("INSERT INTO OUSERS (PUSER, PCOMPUTER, POBJECT, OBJECTTYPE, D, T, OBJECTS) "
                           "VALUES (2, 6, -105, -50, 1, 1, '0000006600000001,0000000D00000000,bad')")});
    model.LoadObjectUsers(db.db());
    TControllerTree &tree = model.Tree;
    ASSERT_TRUE(tree.FindDeviceByID(101));
    EXPECT_EQ(std::make_pair(tree.CurDevice->User, tree.CurDevice->Computer), std::make_pair(1, 5));
    ASSERT_TRUE(tree.FindDeviceByID(102));
    EXPECT_EQ(std::make_pair(tree.CurDevice->User, tree.CurDevice->Computer), std::make_pair(2, 6));
    ASSERT_TRUE(tree.FindPanelByID(13));
    EXPECT_EQ(tree.CurChild->User, 2) << "the child panel, not its parent";
    EXPECT_EQ(tree.CurPanel->User, 0);
    EXPECT_EQ(model.ScanReaders, QList<int>{105});

    db.run({QStringLiteral("DELETE FROM OUSERS")});
    model.LoadObjectUsers(db.db());
    ASSERT_TRUE(tree.FindDeviceByID(101));
    EXPECT_EQ(tree.CurDevice->User, 0) << "holders are read afresh";
    EXPECT_TRUE(model.ScanReaders.isEmpty());
}

TEST_F(SiteModelTest, PanelsOnlyLeavesDevicesOut)
{
    TSiteModel panels;
    // The last argument asks for panels only; the fixture's own model is loaded with false and has
    // the devices.
    panels.Load(db.db(), 1, true);
    EXPECT_TRUE(panels.Tree.FindPanelByID(13));
    EXPECT_FALSE(panels.Tree.FindDeviceByID(100));
}

// A master holds each child's panels in a block of its own: controller 1
// uses segments 0 and 1 (index 131), controller 3 segments 0 (index 3) and
// 3 (index 387); neither reaches into the other's block or past the last.
TEST_F(SiteModelTest, GroupPanelsKeepToTheirChildsBlock)
{
    // Segment 3 with address 3 gives 3 * 128 + 3 = 387 inside the block. Panel 32 would come to 3
    // * 128 + 200 = 584, past the block's 512 places, so it must not appear in the list below.
    // PAR9 holds the port of segment 3, as PAR7 does for segment 1.
    db.run({
        QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR9) VALUES (3, 'Annex', 2, 5309)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (30, 3, 'Annex 1', 20, 3, 0)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (31, 3, 'Annex 2', 20, 3, -3)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (32, 3, 'Off line', 20, 200, -3)"),
        QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (33, 3, 'Annex guard', 8, 1, 31)"),
    });
    // The block follows the position in this list, not the controller's ID: controller 3 is second
    // and starts at 512.
    model.LoadGroup(db.db(), {1, 3});
    QStringList placed;
    model.Tree.ForEachPanel([&placed](TParentPanel &panel, int index) {
        // Index, panel ID and segment port; on segment 0 the port is 0.
        placed << QStringLiteral("%1:%2:%3").arg(index).arg(panel.ID).arg(panel.Params[9]);
        // Returning false lets the walk go on to the next panel.
        return false;
    });
    EXPECT_EQ(placed, QStringList({"1:10:0", "131:11:5101", "515:30:0", "899:31:5309"}));
    // Parameter 0 holds the index in the whole group, not the one within the block.
    EXPECT_EQ(model.Tree.PanelAt(899)->Params[0], 899);
    ASSERT_TRUE(model.Tree.FindPanelByID(33));
    EXPECT_EQ(model.Tree.CurPanel->ID, 31) << "a guard child joins its parent in its child's block";
    EXPECT_LE(model.Tree.PanelList.size(), size_t(2 * TControllerTree::ChildBlock));
    // Children are counted from 0, so 2 would be a third block, which a group of two does not
    // have.
    EXPECT_EQ(model.Tree.PlacePanel(TControllerTree::GroupIndex(2, 1)), nullptr);

    // Loading a single controller into the same model shrinks the room to one block again, and the
    // first index past it is refused.
    model.Load(db.db(), 1, false);
    EXPECT_EQ(model.Tree.PlacePanel(TControllerTree::ChildBlock), nullptr) << "one controller: one block";
}
