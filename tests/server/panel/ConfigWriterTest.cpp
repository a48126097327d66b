// A configuration image written to an emulated panel and checked, the
// restart that follows, a difference found by the check, and the guard-user
// upload that every configuration queues.
#include "CommandQueue.h"
#include "ConfigWriter.h"
#include "Gardix.h"
#include "ImageFixtures.h"
#include "PanelMemory.h"
#include "PanelSite.h"

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

// The emulator serves memory, not output groups or detectors: the branch
// keeps their places but sends no such request.
void copyBranch(PanelSite &site, const TParentPanel &from)
{
    const TDA da = site.line.device(PanelSite::Index);
    *site.panel = from;
    site.panel->PanelOuts.resize(0);
    site.panel->PanelGuards[0].Pyronixes[0].ID = 0;
    site.panel->ID = 10;
    site.panel->Params[0] = PanelSite::Index;
    site.panel->Params[6] = int32_t(da.IPAddr.S_addr);
    site.panel->Params[9] = da.IPPort;
}

// The configuration is written inside administration mode, as the
// command that writes it leaves the panel after reading its block.
void enterAdministration(PanelSite &site)
{
    TDA da = site.line.device(PanelSite::Index);
    ASSERT_EQ(SetAdminMode(&da), -1);
}

bool hasRequest(const std::vector<TracedRequest> &requests, int command)
{
    for (const TracedRequest &r : requests)
        if (r.command == command)
            return true;
    return false;
}

} // namespace

class ConfigWriterTypes : public ::testing::TestWithParam<int>
{
};

TEST_P(ConfigWriterTypes, WritesChecksAndRestarts)
{
    EmulatorTrace trace;
    PanelSite site(GetParam(), trace);
    ASSERT_TRUE(site.line.opened);
    copyBranch(site, *AccessPanel(GetParam()));
    enterAdministration(site);
    TCommandQueue queue;
    QStringList statuses;
    TConfigWriter writer(site.port, site.model, queue, PanelSite::Index, [&](const QString &s) { statuses << s; });
    int pos = 0;
    ASSERT_TRUE(writer.Send(BuildConfigImage(*site.panel), 7, pos, 0)) << writer.Failure().toStdString();
    EXPECT_EQ(statuses.size(), 2);
    EXPECT_TRUE(hasRequest(trace.requests(), 83)); // the restart
}

INSTANTIATE_TEST_SUITE_P(Groups, ConfigWriterTypes, ::testing::Values(0, 4, 20, 30));

TEST(ConfigWriter, CheckReportsAChangedByte)
{
    EmulatorTrace trace;
    PanelSite site(0, trace);
    ASSERT_TRUE(site.line.opened);
    copyBranch(site, *AccessPanel(0));
    const TConfigImage image = BuildConfigImage(*site.panel);
    enterAdministration(site);
    TCommandQueue queue;
    TConfigWriter writer(site.port, site.model, queue, PanelSite::Index, {});
    int pos = 0;
    ASSERT_TRUE(writer.Pass(image, false, 7, pos, 0)) << writer.Failure().toStdString();
    ASSERT_TRUE(writer.Pass(image, true, 7, pos, 0)) << writer.Failure().toStdString();

    // One byte of the reader area changes behind the Server's back.
    TDA da = site.line.device(PanelSite::Index);
    QByteArray changed = image.Steps[1].Bytes;
    ASSERT_EQ(image.Steps[1].Area, 36);
    changed[5] = char(0x12);
    int32_t positions[gardix::MaxDeviceAddress + 1] = {};
    ASSERT_EQ(WriteDataPanel(&da, changed.data(), uint16_t(changed.size()), 0, 36, positions, -1), -1);
    EXPECT_FALSE(writer.Pass(image, true, 7, pos, 0));
    EXPECT_EQ(writer.Failure(), "area 36");
}

// Single-device commands queued for the panel give way to one guard-user
// upload; the caller's place in the queue follows the removals before it.
TEST(ConfigWriter, GuardUsersReplaceDeviceCommands)
{
    EmulatorTrace trace;
    PanelSite site(30, trace);
    ASSERT_TRUE(site.line.opened);
    TCommandQueue queue;
    queue.QueueCommand(131, 1, 0, 1, PanelSite::Index, 0, 300, 0);
    queue.QueueCommand(28, 1, 0, 5, PanelSite::Index, 0, 44, 0);
    queue.QueueCommand(132, 1, 0, 1, PanelSite::Index, 0, 301, 0);
    queue.QueueCommand(131, 1, 0, 1, PanelSite::Index + 1, 0, 302, 0);
    enterAdministration(site);
    TConfigWriter writer(site.port, site.model, queue, PanelSite::Index, {});
    int pos = 1;
    ASSERT_TRUE(writer.Send(BuildConfigImage(*site.panel), 7, pos, 0)) << writer.Failure().toStdString();
    EXPECT_EQ(pos, 0);
    ASSERT_EQ(queue.Commands().size(), 3u);
    EXPECT_EQ(queue.Commands()[0].Event, 28);
    EXPECT_EQ(queue.Commands()[1].PObject, 302);
    const TQueuedCommand &upload = queue.Commands()[2];
    EXPECT_EQ(upload.Event, 24);
    EXPECT_EQ(upload.Info, 7);
    EXPECT_EQ(upload.Misc, -1);
    EXPECT_EQ(upload.Kind, 1);
}
