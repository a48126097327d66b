// Writing the site into an emulated panel: parts written the first time,
// nothing but the parameter block asked for the second time, the rows the
// clients see, and key memory as the panel holds it afterwards.
#include "CommandQueue.h"
#include "CommonTime.h"
#include "Gardix.h"
#include "ImageFixtures.h"
#include "SiteLists.h"
#include "PanelMemory.h"
#include "PanelParams.h"
#include "PanelSite.h"
#include "PanelWriter.h"
#include "QuietHost.h"

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

struct WriterSite
{
    explicit WriterSite(int type) : site(type, trace)
    {
        site.model.Controller[0] = 1;
        site.panel->Readers[0].ID = 100;
        for (int slot = 0; slot < 3; ++slot) {
            TPanelKey *key = site.model.PanelKeys.EnsurePanelKeySlot(10, PanelSite::Index, 1, slot);
            key->KeyID = slot + 1;
            key->K = 0x1000 + slot;
            key->PIN = 10 + slot;
            key->ALevelID = 2;
            key->Active = true;
        }
        lists.TZones = {0, 1, 2, 11};
        lists.TZInts = {{1, 11, QTime(8, 0), QTime(17, 0), {true, true, true, true, true, false, false}, false, false}};
        lists.Holids = {{GetDayNumber(QDate(1, 5, 1)), 0}};
    }

    int write(int command)
    {
        int pos = 0;
        return writer.Write(command, 10, 7, pos);
    }

    // The requests of reading the block alone: what an unchanged write costs.
    std::vector<std::string> blockRead()
    {
        const size_t from = trace.requests().size();
        TPanelParams params(site.port, site.model, lists, PanelSite::Index, 16, false, QDate(2027, 3, 1));
        EXPECT_TRUE(params.ReadPanelParams());
        return shownRequests(trace.since(from));
    }

    EmulatorTrace trace;
    PanelSite site;
    TSiteLists lists;
    QuietHost host{QDateTime(QDate(2027, 3, 1), QTime(10, 0))};
    TCommandQueue queue;
    TPanelWriter writer{host, site.model, queue, lists, {}};
};

QByteArray readArea(PanelSite &site, int area, int count)
{
    TDA da = site.line.device(PanelSite::Index);
    QByteArray bytes(count, 0);
    int32_t positions[gardix::MaxDeviceAddress + 1] = {};
    EXPECT_EQ(ReadDataPanel(&da, bytes.data(), uint16_t(count), uint8_t(site.panel->PanelType), area, positions, -1),
              -1);
    return bytes;
}

} // namespace

TEST(PanelWriter, SecondWriteOnlyReadsTheBlock)
{
    WriterSite w(0);
    ASSERT_TRUE(w.site.line.opened);
    const std::vector<std::string> blockRead = w.blockRead();

    w.write(16);
    EXPECT_EQ(w.host.rows, (std::vector<std::pair<int, int>>{{34, 10}, {16, 10}}));
    EXPECT_EQ(readArea(w.site, 17, 12).toHex(' '), "00 10 00 00 01 10 00 00 02 10 00 00");
    EXPECT_EQ(readArea(w.site, 18, 6).toHex(' '), "0a 00 0b 00 0c 00");
    EXPECT_EQ(readArea(w.site, 21, 3).toHex(' '), "0f 0f 0f");

    for (int command : {16, 19, 17}) {
        const size_t from = w.trace.requests().size();
        w.host.rows.clear();
        w.write(command);
        EXPECT_EQ(shownRequests(w.trace.since(from)), blockRead) << command;
        EXPECT_EQ(w.host.rows.back(), std::make_pair(16, 10)) << command;
    }
}

// A changed PIN is written; the new fingerprints
// stop the next write again.
TEST(PanelWriter, ChangedPartIsWrittenOnce)
{
    WriterSite w(0);
    ASSERT_TRUE(w.site.line.opened);
    const size_t blockRead = w.blockRead().size();
    w.write(16);
    w.site.model.PanelKeys.List(PanelSite::Index)->at(1).PIN = 0x0505;
    const size_t from = w.trace.requests().size();
    w.write(18);
    const size_t afterPins = w.trace.requests().size();
    EXPECT_GT(afterPins - from, blockRead);
    w.write(18);
    EXPECT_EQ(w.trace.requests().size() - afterPins, blockRead);
    EXPECT_EQ(readArea(w.site, 18, 6).toHex(' '), "0a 00 05 05 0c 00");
}

// Command 22 clears the anti-passback states even when nothing changed,
// and answers with its own code.
TEST(PanelWriter, AntiPassbackResetIsAlwaysDone)
{
    WriterSite w(0);
    ASSERT_TRUE(w.site.line.opened);
    const size_t blockRead = w.blockRead().size();
    w.write(16);
    w.host.rows.clear();
    const size_t from = w.trace.requests().size();
    w.write(22);
    EXPECT_GT(w.trace.requests().size() - from, blockRead);
    EXPECT_EQ(w.host.rows, (std::vector<std::pair<int, int>>{{22, 10}}));
}

// Writing the access time zones looks at the time zones without writing
// them: a later time-zone write must still find them to be written.
TEST(PanelWriter, LookedAtPartIsNotTakenAsWritten)
{
    WriterSite w(0);
    ASSERT_TRUE(w.site.line.opened);
    const size_t blockRead = w.blockRead().size();
    w.write(17);
    const size_t from = w.trace.requests().size();
    w.write(19);
    EXPECT_GT(w.trace.requests().size() - from, blockRead);
    const size_t again = w.trace.requests().size();
    w.write(19);
    EXPECT_EQ(w.trace.requests().size() - again, blockRead);
}
