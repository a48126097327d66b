// The parameter block of an emulated panel: read, merged and written back
// only when a fingerprint changed.
#include "CommonTime.h"
#include "Gardix.h"
#include "PanelFingerprints.h"
#include "SiteLists.h"
#include "PanelParams.h"
#include "PanelSite.h"

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

const QDate Today(2027, 3, 1);

void storeBlock(PanelSite &site, TPanelParams::Block block)
{
    TDA da = site.line.device(PanelSite::Index);
    ASSERT_EQ(WriteParams(&da, block.data(), 1), -1);
}

} // namespace

// Nothing new to store: the merged block equals the panel's, and writing
// it costs no exchange.
TEST(PanelParams, UnchangedBlockIsNotWritten)
{
    EmulatorTrace trace;
    PanelSite site(0, trace);
    ASSERT_TRUE(site.line.opened);
    const TPanelParams::Block stored = {5, 6, 7, 8, 9, 10, 11, 12};
    storeBlock(site, stored);
    TSiteLists lists;
    TPanelParams params(site.port, site.model, lists, PanelSite::Index, 16, false, Today);
    ASSERT_TRUE(params.ReadPanelParams());
    EXPECT_EQ(params.PanelBlock, stored);
    const size_t before = trace.requests().size();
    EXPECT_FALSE(params.MergePanelParams());
    EXPECT_TRUE(params.WritePanelParams());
    EXPECT_EQ(trace.requests().size(), before);
}

// The first write stores the fingerprints; a second work area over the same
// model finds every part unchanged unless forced.
TEST(PanelParams, FingerprintsStoredInThePanelStopTheNextWrite)
{
    EmulatorTrace trace;
    PanelSite site(0, trace);
    ASSERT_TRUE(site.line.opened);
    site.panel->Readers[0].ID = 100;
    site.model.PanelKeys.EnsurePanelKeySlot(10, PanelSite::Index, 1, 0)->K = 4660;
    TSiteLists lists;
    lists.Holids = {{GetDayNumber(QDate(1, 5, 1)), 0}};
    lists.TZInts = {{1, 11, QTime(8, 0), QTime(17, 0), {true, true, true, true, true, false, false}, false, false}};

    TPanelParams first(site.port, site.model, lists, PanelSite::Index, 16, false, Today);
    ASSERT_TRUE(first.ReadPanelParams());
    EXPECT_TRUE(first.ConfigChanged());
    EXPECT_TRUE(first.KeysChanged());
    EXPECT_TRUE(first.HolidaysChanged());
    EXPECT_TRUE(first.TZIntsChanged());
    for (int word : {pwConfig, pwKeys, pwHolidays})
        first.MarkWritten(word);
    EXPECT_EQ(first.NewBlock[pwKeys], KeysFingerprint(site.model.PanelKeys.List(PanelSite::Index)));
    // Time zones were looked at, not written: the panel keeps its word.
    EXPECT_EQ(first.NewBlock[pwTZInts], 0u);
    ASSERT_TRUE(first.WritePanelParams());

    TPanelParams second(site.port, site.model, lists, PanelSite::Index, 16, false, Today);
    ASSERT_TRUE(second.ReadPanelParams());
    EXPECT_EQ(second.PanelBlock, first.NewBlock);
    EXPECT_FALSE(second.ConfigChanged());
    EXPECT_FALSE(second.KeysChanged());
    EXPECT_FALSE(second.HolidaysChanged());
    EXPECT_TRUE(second.TZIntsChanged());
    EXPECT_FALSE(second.APBResetDue());

    site.model.PanelKeys.List(PanelSite::Index)->at(0).PIN = 1234;
    TPanelParams third(site.port, site.model, lists, PanelSite::Index, 22, false, Today);
    ASSERT_TRUE(third.ReadPanelParams());
    EXPECT_TRUE(third.PINsChanged());
    EXPECT_FALSE(third.KeysChanged());
    EXPECT_TRUE(third.APBResetDue());

    TPanelParams forced(site.port, site.model, lists, PanelSite::Index, 16, true, Today);
    ASSERT_TRUE(forced.ReadPanelParams());
    EXPECT_TRUE(forced.ConfigChanged());
}
