// Commands to one panel against a panel the test plays on a real
// pseudo-terminal, over a real database: the frames each command sends, the
// refusals that end it, the modes of type-30 panels put back, and the key
// state kept in memory and in CKEYS.
#include "AppState.h"
#include "Clock.h"
#include "CommandQueue.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonPanels.h"
#include "CommonTime.h"
#include "DM.h"
#include "DeviceCommands.h"
#include "EventRecorder.h"
#include "LineSite.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "QuietHost.h"
#include "SiteModel.h"
#include "TestProgramState.h"
#include "TransactionEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace gardix::testing;
using Frames = std::vector<std::string>;

namespace {

constexpr int PanelIndex = 1, KeyId = 1;
constexpr int Refused = 0xFF;

// "<kind> <command> <data>" of each request frame (T three-byte, L long, S short).
Frames splitFrames(const std::vector<uint8_t> &in)
{
    Frames out;
    size_t at = 0;
    while (at < in.size()) {
        const uint8_t kind = in[at];
        size_t length = 0, command = 0, data = 0, count = 0;
        if (kind == 0xA2)
            length = 9, command = 3, data = 4, count = 3;
        else if (kind == 0x68 && at + 2 < in.size())
            count = in[at + 2], length = count + 8, command = 5, data = 6;
        else if (kind == 0x10)
            length = 6, command = 3;
        if (!length || at + length > in.size())
            break;
        const char letter = kind == 0xA2 ? 'T' : kind == 0x68 ? 'L' : 'S';
        out.push_back(std::string(1, letter) + " " + std::to_string(in[at + command]) + " "
                      + hexText(in.data() + at + data, count));
        at += length;
    }
    return out;
}

// A panel on the far end of the line: it answers every request with its own
// command code, its type query with the type's code, and the commands given
// in `answers` with the listed codes in turn (one per try).
class FakePanel
{
public:
    FakePanel(ScriptedSerialLine &line, int typeCode) : m_line(line), m_typeCode(typeCode)
    {
        line.recorder.answer = [this](intptr_t code) {
            if (code == gardix::CodeTry)
                m_answered = false;
            if (code == gardix::CodeWaiting && !m_answered) {
                m_answered = true;
                serve();
            }
            return true;
        };
    }
    std::map<int, std::vector<int>> answers;
    Frames frames; // every request, retries included

    // The requests without retries and without the type queries.
    Frames requests() const
    {
        Frames out;
        for (const std::string &f : frames)
            if (f.rfind("S 1 ", 0) != 0 && (out.empty() || out.back() != f))
                out.push_back(f);
        return out;
    }

private:
    void serve()
    {
        const Frames got = splitFrames(m_line.received());
        if (got.empty())
            return;
        frames.insert(frames.end(), got.begin(), got.end());
        const int command = std::stoi(got.back().substr(2));
        int code = command == 1 ? m_typeCode : command;
        if (auto it = answers.find(command); it != answers.end() && !it->second.empty()) {
            code = it->second.front();
            it->second.erase(it->second.begin());
        }
        m_line.answer(sealed({0x10, 0, PanelIndex, uint8_t(code)}));
    }

    ScriptedSerialLine &m_line;
    int m_typeCode;
    bool m_answered = false;
};

class DeviceCommandsTest : public ::testing::Test
{
protected:
    ProgramStateGuard programState;

    void SetUp() override
    {
        ChangeProgramState({.appIndex = ServerAppIndex});
        SeedLineSite(db, 1, 1);
        db.run({QStringLiteral("UPDATE CONTROLS SET CTYPE=5"), QStringLiteral("INSERT INTO ALEVELS (ID, NAME) VALUES (2, 'Everywhere')"),
                QStringLiteral("UPDATE CKEYS SET PALEVEL=2, PIN=%1").arg(0x0315)});
        dm.Connect(db.params());
    }
    void TearDown() override { dm.Disconnect(); }

    // The site loaded with the panel of that type, its keys read.
    void load(int panelType)
    {
        db.run({QStringLiteral("UPDATE PANELS SET PTYPE=%1 WHERE ID=10").arg(panelType)});
        model.Load(dm.Database, 1, false);
        panel = model.Tree.PanelAt(PanelIndex);
        ASSERT_NE(panel, nullptr);
        panel->Active = 1;
        ASSERT_TRUE(model.PanelKeys.LoadPanelKeys(dm.Database, PanelIndex, nullptr));
    }
    int run(int event, int misc = -1, int subIndex = 0, int kind = 1, int pObject = KeyId, int info = 1)
    {
        TQueuedCommand c;
        c.Event = event, c.Info = info, c.Misc = misc, c.SubIndex = subIndex, c.Kind = kind, c.Panel = PanelIndex,
        c.PObject = pObject;
        return commands.Execute(c);
    }
    TPanelKey &key() { return model.PanelKeys.List(PanelIndex)->front(); }
    int storedActive()
    {
        return db.scalar(QStringLiteral("SELECT COALESCE(MAX(PAR1), -1) FROM CKEYS WHERE PKEY=%1").arg(KeyId)).toInt();
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    TSiteModel model;
    TCommandQueue queue;
    TEventRecorder recorder{dm, model, queue, AppClock()};
    QuietHost host;
    TDeviceCommands commands{host, dm, model, recorder};
    ScriptedSerialLine line{5, 9600};
    TParentPanel *panel = nullptr;
};

// The key (code 0x1234, stored with its top bit inverted) with the PIN 0x0315
// and the access level that opens every reader.
TEST_F(DeviceCommandsTest, KeyWriteFramesPerPanelType)
{
    struct Case
    {
        int type, typeCode;
        Frames frames;
    };
    const std::vector<Case> cases{
        {0, 0, {"L 64 00001503D4", "L 78 0000FFFFFFFFE5", "T 73 000000", "T 67 00000F"}},
        {4, 87, {"L 64 00000315D4", "L 78 0000FFFFE5", "T 67 000003"}},
        {20, 4,
         {"L 64 341200000315", "L 78 34120000FFFFFFFF", "L 73 3412000000", "L 73 3412000001", "L 73 3412000002",
          "L 73 3412000003", "L 67 341200000F"}},
        {24, 2, {"L 64 341200000315", "L 78 34120000FFFF", "L 67 3412000003"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        load(c.type);
        FakePanel fake(line, c.typeCode);
        EXPECT_EQ(run(28), TDeviceCommands::Done);
        EXPECT_EQ(fake.requests(), c.frames);
        EXPECT_TRUE(key().Active);
        EXPECT_EQ(storedActive(), 1);
    }
    EXPECT_EQ(host.rows.back(), std::make_pair(28, 1)); // the controller is the row's object
}

TEST_F(DeviceCommandsTest, AccessOnlyAndExpiredKeys)
{
    load(0);
    FakePanel fake(line, 0);
    EXPECT_EQ(run(137), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests(), (Frames{"T 67 00000F"}));
    EXPECT_TRUE(host.rows.empty());

    // Validity ended yesterday: the panel gets no rights and CKEYS follows.
    db.run({QStringLiteral("UPDATE CKEYS SET DTO='%1'")
                .arg(QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")))});
    fake.frames.clear();
    EXPECT_EQ(run(137), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests(), (Frames{"T 67 000000"}));
    EXPECT_FALSE(key().Active);
    EXPECT_EQ(storedActive(), 0);
}

TEST_F(DeviceCommandsTest, RefusalsEndTheCommandUnlessTheyMeanAlreadySo)
{
    load(0);
    {
        FakePanel fake(line, 0);
        fake.answers[78] = std::vector<int>(10, Refused);
        EXPECT_EQ(run(28), 2);
        EXPECT_EQ(fake.requests(), (Frames{"L 64 00001503D4", "L 78 0000FFFFFFFFE5"}));
        EXPECT_FALSE(key().Active);
    }
    {
        FakePanel fake(line, 0);
        fake.answers[64] = std::vector<int>(10, 246); // an old panel's "already so"
        EXPECT_EQ(run(28), TDeviceCommands::Done);
        EXPECT_EQ(fake.requests().size(), 4u);
        EXPECT_TRUE(key().Active);
    }
    {
        // A removal the panel refuses leaves the key active everywhere.
        FakePanel fake(line, 0);
        fake.answers[67] = std::vector<int>(10, Refused);
        EXPECT_EQ(run(29, 215), 2);
        EXPECT_TRUE(key().Active);
        EXPECT_FALSE(key().CardID.isNull());
        EXPECT_EQ(storedActive(), 1);
    }
}

TEST_F(DeviceCommandsTest, RemovalFreesTheKeyAndMarksItsUse)
{
    load(0);
    FakePanel fake(line, 0);
    EXPECT_EQ(run(29, 215), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests(), (Frames{"T 67 000000"}));
    EXPECT_FALSE(key().Active);
    EXPECT_TRUE(key().CardID.isNull());
    EXPECT_EQ(key().Use, 2);
    EXPECT_EQ(storedActive(), -1); // the card no longer holds the key
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT USE FROM KEYS WHERE ID=1")).toInt(), 2);
    EXPECT_EQ(host.rows.back(), std::make_pair(29, 0));
}

// A take-back of a key the panel's list no longer places has the panel's
// key table written first, and takes the key out of the slot that gives
// it; a panel that does not take the table keeps the command queued.
TEST_F(DeviceCommandsTest, TakeBackOfAKeyWithoutASlotWritesTheKeyTableFirst)
{
    load(0);
    model.PanelKeys.List(PanelIndex)->clear();
    std::vector<int> tableWrites;
    bool taken = false;
    commands.writeKeyTable = [&](int index, int info) {
        tableWrites.push_back(info);
        return taken && model.PanelKeys.LoadPanelKeys(dm.Database, index, nullptr);
    };
    {
        FakePanel fake(line, 0);
        EXPECT_EQ(run(29, 215), 2);
        EXPECT_TRUE(fake.requests().empty());
        EXPECT_TRUE(host.rows.empty()) << "no take-back is told";
    }
    taken = true;
    FakePanel fake(line, 0);
    EXPECT_EQ(run(29, 215), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests(), (Frames{"T 67 000000"}));
    EXPECT_EQ(tableWrites, (std::vector<int>{1, 1})) << "for the user who asked";
    EXPECT_EQ(host.rows.back(), std::make_pair(29, 0));
}

TEST_F(DeviceCommandsTest, Type30ModesComeBackToWorkWhateverHappens)
{
    const uint32_t w = uint32_t(IntToHID26(0x1234)) & 0xFFFFFF;
    const std::string wiegand = hexText(reinterpret_cast<const uint8_t *>(&w), 3);
    load(30);
    {
        // The key is there already: it is removed and added again.
        FakePanel fake(line, 208);
        fake.answers[164] = {248};
        EXPECT_EQ(run(28), TDeviceCommands::Done);
        const Frames expected{"T 220 41444D", "L 164 " + wiegand + "FF", "L 166 " + wiegand + "F6",
                              "L 164 " + wiegand + "FF", "S 217 "};
        EXPECT_EQ(fake.requests(), expected);
    }
    {
        FakePanel fake(line, 208);
        fake.answers[164] = std::vector<int>(10, Refused);
        EXPECT_EQ(run(137), 2);
        EXPECT_EQ(fake.requests().back(), "S 217 ");
        EXPECT_FALSE(key().Active);
    }
    {
        FakePanel fake(line, 208);
        fake.answers[220] = std::vector<int>(10, Refused);
        EXPECT_EQ(run(138), 2);
        EXPECT_EQ(fake.requests(), (Frames{"T 220 41444D", "S 217 "}));
    }
    {
        FakePanel fake(line, 208);
        fake.answers[20] = std::vector<int>(10, Refused);
        EXPECT_EQ(run(156, -1, 3), TDeviceCommands::Failed);
        EXPECT_EQ(fake.requests(), (Frames{"T 216 535256", "T 20 030097", "S 217 "}));
    }
}

TEST_F(DeviceCommandsTest, AntiPassbackWaitsForItsMoment)
{
    load(0);
    FakePanel fake(line, 0);
    const int future = GetDateTimePack2000I(QDateTime::currentDateTime().addSecs(3600));
    EXPECT_EQ(run(122, future, 2), TDeviceCommands::NotNow);
    EXPECT_TRUE(fake.frames.empty());

    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    EXPECT_EQ(run(122, GetDateTimePack2000I(past), 2), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests(), (Frames{"T 71 000002"}));
    // An older state than the one sent is not sent again.
    EXPECT_EQ(run(123, GetDateTimePack2000I(past.addSecs(-30)), 2), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(DeviceCommandsTest, GuardZonesOutputsAndPanelsNotReady)
{
    load(0);
    FakePanel fake(line, 0);
    EXPECT_EQ(run(120, -1, 2, 5), TDeviceCommands::Done);
    EXPECT_EQ(run(125, -1, 2, 5, 0, 113), TDeviceCommands::Done);
    EXPECT_EQ(run(125, -1, 2, 5, 0, 97), TDeviceCommands::Done); // no such change: dropped
    EXPECT_EQ(run(131, -1, 0x0102, 1, 100), TDeviceCommands::Done);
    EXPECT_EQ(fake.requests(), (Frames{"L 40 02E07005", "L 40 02E24005", "T 16 0201A1"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT=103 AND POBJECT=100")).toInt(), 1);

    panel->Active = 0;
    EXPECT_EQ(run(28), TDeviceCommands::NotNow);
    TQueuedCommand elsewhere;
    elsewhere.Event = 28, elsewhere.Panel = 77;
    EXPECT_EQ(commands.Execute(elsewhere), TDeviceCommands::Done);
}

} // namespace

// The keypads of a guard child get the user numbers of the keys they serve,
// then empty records up to the count the guard panel keeps.
TEST_F(DeviceCommandsTest, GuardUsersReachEveryKeypad)
{
    EXPECT_EQ(GuardUserRecord(1234), 0x1234FFFFu);
    EXPECT_EQ(GuardUserRecord(12345678), 0x12345678u);
    EXPECT_EQ(GuardUserRecord(0), 0u);

    db.run({QStringLiteral("INSERT INTO GLEVELS (ID, NAME) VALUES (2, 'Everywhere')"),
            QStringLiteral("UPDATE CKEYS SET PGLEVEL=2, PAR3=1234"),
            QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR3) VALUES (11, 1, 'Guard', 8, 1, 10)"),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (103, 11, 'Keypad', 6, 0)")});
    load(0);
    ASSERT_EQ(panel->PanelGuards.size(), 1);
    ASSERT_EQ(panel->PanelGuards[0].Pyronixes.size(), 1);
    EXPECT_EQ(panel->PanelGuards[0].PanelType, 8);
    {
        FakePanel fake(line, 0);
        EXPECT_EQ(run(24, -1, 0, 1, 0), TDeviceCommands::Done);
        const Frames frames = fake.requests();
        const int records = GetN_DD5(CommonLibID(), 8);
        ASSERT_EQ(int(frames.size()), records);
        EXPECT_EQ(frames[0], "L 46 0000001234FFFF");
        EXPECT_EQ(frames[1], "L 46 000004FFFFFFFF");
        EXPECT_EQ(frames.back(), "L 46 0000FCFFFFFFFF");
    }
    {
        // A keypad serving no level of the key gets only empty records; a
        // refusal ends the upload as a failed try.
        db.run({QStringLiteral("INSERT INTO GLEVELS (ID, NAME) VALUES (3, 'Office')"),
                QStringLiteral("UPDATE CKEYS SET PGLEVEL=3")});
        load(0);
        FakePanel fake(line, 0);
        fake.answers[46] = std::vector<int>(10, Refused);
        EXPECT_EQ(run(24, -1, 0, 1, 0), TDeviceCommands::Failed);
        EXPECT_EQ(fake.requests(), (Frames{"L 46 000000FFFFFFFF"}));
    }
}

// A key whose stored place lies beyond the panel's key memory gets no slot,
// so no command can address a cell past the panel's list; the last cell
// the memory holds is used as any other.
TEST_F(DeviceCommandsTest, KeySlotsStayInsideThePanelsMemory)
{
    const int capacity = PanelKeyCapacity(4);
    ASSERT_EQ(capacity, 0x4F00 / 4);
    db.run({QStringLiteral("UPDATE PKEYS SET N=%1").arg(capacity)});
    load(4);
    EXPECT_TRUE(model.PanelKeys.List(PanelIndex)->empty());
    {
        FakePanel fake(line, 87);
        EXPECT_EQ(run(137), TDeviceCommands::Done);
        EXPECT_TRUE(fake.requests().empty());
    }
    db.run({QStringLiteral("UPDATE PKEYS SET N=%1").arg(capacity - 1)});
    load(4);
    EXPECT_EQ(int(model.PanelKeys.List(PanelIndex)->size()), capacity);
    {
        FakePanel fake(line, 87);
        EXPECT_EQ(run(137), TDeviceCommands::Done);
        EXPECT_EQ(fake.requests(), (Frames{"T 67 BF1303"}));
    }
    // Growing a list stops at the memory's end.
    EXPECT_EQ(model.PanelKeys.EnsurePanelKeySlot(10, PanelIndex, 100, capacity), nullptr);
    EXPECT_EQ(int(model.PanelKeys.List(PanelIndex)->size()), capacity);
}
