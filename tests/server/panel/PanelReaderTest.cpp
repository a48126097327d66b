// Reading an emulated type-30 panel over a real database: the keys stored
// in the panel's key table join KEYS once, blank records are skipped, the
// panel goes back to work mode and the clients see the rows in order.
#include "AppState.h"
#include "Codecs.h"
#include "CommonKeys.h"
#include "DM.h"
#include "PanelReader.h"
#include "PanelSite.h"
#include "PrivateSettings.h"
#include "QuietHost.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <gtest/gtest.h>

using namespace gardix::testing;
using gardix::wiegand26;

namespace {

// Key records of the table (Wiegand-26 form low byte first, then the time-zone byte).
const std::string OrdinaryKeys = "563412010000000034120002FFFFFF01"; // 0x123456, blank, 0x001234, unused
const std::string GuardKey = "0C0B0A01";                            // 0x0A0B0C

// KEYS holds a Wiegand key as a reader's event reports it: the frame of the
// panel's code, bit 31 flipped.
int storedKey(uint32_t code) { return int(wiegand26(code) | 0x80000000u); }

class PanelReaderTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (1, %1, 'Known')").arg(storedKey(0x001234))});
        dm.Connect(db.params());
        site.model.Controller[0] = 1;
    }
    void TearDown() override { dm.Disconnect(); }

    std::vector<std::string> keys()
    {
        std::vector<std::string> out;
        for (const QString &row : db.rows(QStringLiteral("SELECT K, NAME, KTYPE FROM KEYS WHERE ID > 0 ORDER BY K")))
            out.push_back(row.toStdString());
        return out;
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    EmulatorTrace trace;
    PanelSite site{30, trace, {"--memory", "5:CD:C0:" + OrdinaryKeys, "--memory", "5:CD:1F80:" + GuardKey}};
    QuietHost host;
    int ticks = 0;
    TPanelReader reader{host, dm, site.model, [this] { ++ticks; }};
};

TEST_F(PanelReaderTest, Type30KeysJoinKeysOnce)
{
    ASSERT_TRUE(site.line.opened);
    EXPECT_EQ(reader.Read(10, 0, 1), 0);
    const auto row = [](uint32_t code, const char *name) {
        return QStringLiteral("%1|%2|1").arg(storedKey(code)).arg(QLatin1String(name)).toStdString();
    };
    // Ordered by the signed K: the known key's frame has its parity bit 25 set.
    const std::vector<std::string> expected{row(0x0A0B0C, "10,02828"), row(0x123456, "18,13398"),
                                            QStringLiteral("%1|Known|0").arg(storedKey(0x001234)).toStdString()};
    EXPECT_EQ(keys(), expected);
    // What the writer puts back into the panel is the code that was read.
    for (const uint32_t code : {0x0A0B0Cu, 0x123456u})
        EXPECT_EQ(uint32_t(IntToHID26(storedKey(code))), code);
    EXPECT_EQ(host.rows, (std::vector<std::pair<int, int>>{{11, 10}, {10, -1}}));
    EXPECT_EQ(ticks, 1);

    const std::vector<TracedRequest> sent = trace.requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().command, 217); // work mode again
    int reads = 0;
    for (const TracedRequest &r : sent)
        reads += r.command == 111;
    EXPECT_EQ(reads, (0x2000 - 0xC0) / 4);

    // A second reading finds every key known; command 11 reads no keys.
    EXPECT_EQ(reader.Read(12, 10, 1), 0);
    EXPECT_EQ(keys(), expected);
    const size_t before = trace.requests().size();
    EXPECT_EQ(reader.Read(11, 10, 1), 0);
    EXPECT_EQ(trace.requests().size(), before);
    EXPECT_EQ(host.rows.back(), std::make_pair(10, 10));
}

} // namespace
