// The event processing over a fake port: records of each panel family
// turned into journal rows with no line and no emulator, the site and the
// journal in a database built from the schema.
#include "Clock.h"
#include "CommandQueue.h"
#include "DM.h"
#include "EventProcessor.h"
#include "EventRecorder.h"
#include "FakeControllerPort.h"
#include "LineSite.h"
#include "PanelInit.h"
#include "PrivateSettings.h"
#include "QuietHost.h"
#include "SiteModel.h"
#include "CommonKeys.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gardix::testing;

namespace {

constexpr int PanelIndex = 1;
// A 24-bit card number as a type-10 or type-30 reader hands it over; the
// panel's events report its Wiegand-26 frame.
constexpr uint32_t CardNumber = 0x012345;
// KEYS keeps every key in its stored form, the panel's code with the top bit
// inverted: what the card file stores for a typed or read key, and what the
// import of a type-30 panel's key table stores for the codes it reads out.
int stored(uint32_t code) { return StoredKeyCode(code); }
const int WiegandKey = stored(uint32_t(HID26ToInt(int(CardNumber))));
const int NumberKey = stored(KnownKey);

// A record of a panel of types 10, 20 to 25 or 30: seconds since 2000, the
// code byte (reader events below 0x40: reader in bits 4-5, event in 0-3),
// then the key bytes, lowest first.
QByteArray newerRecord(const QDateTime &moment, int codeByte, uint32_t key)
{
    const uint32_t s = uint32_t(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).secsTo(moment));
    const uint8_t bytes[10] = {uint8_t(s),   uint8_t(s >> 8),  uint8_t(s >> 16), uint8_t(s >> 24), uint8_t(codeByte),
                               uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24), 0};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

QByteArray olderRecord(const QDateTime &moment, int code, int keyCell)
{
    return QByteArray::fromHex(QByteArray::fromStdString(OlderEvent(moment, code, 0, keyCell)));
}

// The long frame's head before a record, as a fetch leaves it.
const QByteArray FrameHead("\x68\x01\x0A\x68\x01\x33", 6);

class EventProcessorFakeLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.port = &port;
        SeedLineSite(db, 1, 0);
    }
    void TearDown() override { dm.Disconnect(); }

    // The site with its panel of that type holding key 1 as keyNumber.
    void load(int panelType, int keyNumber)
    {
        db.run({QStringLiteral("UPDATE PANELS SET PTYPE = %1 WHERE ID = 10").arg(panelType),
                QStringLiteral("UPDATE KEYS SET K = %1 WHERE ID = 1").arg(keyNumber),
                QStringLiteral("UPDATE PKEYS SET K = %1 WHERE PKEY = 1").arg(keyNumber)});
        dm.Connect(db.params());
        model.Load(dm.Database, 1, false);
        ASSERT_NE(model.Tree.PanelAt(PanelIndex), nullptr);
        ASSERT_TRUE(model.PanelKeys.LoadPanelKeys(dm.Database, PanelIndex, nullptr));
        model.Lists.Load(dm.Database);
    }
    TEventProcessor::Outcome process(const QByteArray &record)
    {
        uint8_t buffer[271] = {};
        const QByteArray frame = FrameHead + record;
        std::memcpy(buffer, frame.constData(), size_t(frame.size()));
        int budget = 10;
        return processor.Process(PanelIndex, buffer, clock.now(), budget);
    }
    QString lastRow()
    {
        return db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PKEY, PCARD, COMMENT FROM EVENTS "
                                      "ORDER BY D DESC, T DESC ROWS 1"))
            .value(0);
    }

    PrivateSettings settings;
    TemplateDatabase db;
    TDM dm;
    ManualClock clock{QDateTime(QDate(2027, 3, 1), QTime(12, 0))};
    TSiteModel model;
    TCommandQueue queue;
    TEventRecorder recorder{dm, model, queue, clock};
    FakeControllerPort port;
    QuietHost host{clock.now()};
    TControllerLine line{host, clock};
    TLineContext context{host, dm, model, line, recorder, queue};
    TPanelInit init{context};
    TEventProcessor processor{context, init};
};

// Each family reports the key its own way: the older panels by the key's
// slot, types 20 to 25 by the key number, types 10 and 30 by the card's
// Wiegand-26 number. All of them reach the same key and card; a number the
// panel calls unknown that the list holds is a refusal of that key.
TEST_F(EventProcessorFakeLineTest, EveryPanelFamilyReachesItsKey)
{
    const QDateTime at = clock.now().addSecs(-60);
    const uint32_t byNumber = KnownKey;
    const struct
    {
        const char *name;
        int panelType;
        int keyNumber; // the key's K in KEYS
        QByteArray record;
        QString row; // EVENT|COMMENTTYPE|POBJECT|PKEY|PCARD|COMMENT
    } cases[] = {
        {"type 0, granted by slot", 0, NumberKey, olderRecord(at, 0, 0), "100|70|100|1|1|null"},
        {"type 0, refused by slot", 0, NumberKey, olderRecord(at, 5, 0), "101|85|100|1|1|null"},
        {"type 20, granted by number", 20, NumberKey, newerRecord(at, 0x00, byNumber), "100|70|100|1|1|null"},
        {"type 24, refused by number", 24, NumberKey, newerRecord(at, 0x05, byNumber), "101|85|100|1|1|null"},
        {"type 20, unknown but listed", 20, NumberKey, newerRecord(at, 0x0A, byNumber), "101|85|100|1|1|null"},
        {"type 30, granted by card", 30, WiegandKey, newerRecord(at, 0x00, CardNumber), "100|70|100|1|1|null"},
        {"type 10, refused by card", 10, WiegandKey, newerRecord(at, 0x05, CardNumber), "101|85|100|1|1|null"},
        {"type 30, unknown but listed", 30, WiegandKey, newerRecord(at, 0x0A, CardNumber), "101|85|100|1|1|null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.panelType, c.keyNumber);
        EXPECT_EQ(process(c.record), TEventProcessor::Outcome::Next);
        EXPECT_EQ(lastRow().toStdString(), c.row.toStdString());
        db.run({QStringLiteral("DELETE FROM EVENTS")});
        dm.Disconnect();
    }
    EXPECT_TRUE(port.calls.empty()) << "processing a record asks the line nothing";
}

// A number that is not in the list stays an unknown key, with the number's
// text as the comment; a record the port cannot decode ends the poll.
TEST_F(EventProcessorFakeLineTest, UnknownNumbersAndUnreadableRecords)
{
    load(20, NumberKey);
    const QDateTime at = clock.now().addSecs(-60);
    EXPECT_EQ(process(newerRecord(at, 0x0A, 0x777)), TEventProcessor::Outcome::Next);
    const QStringList row = lastRow().split(QLatin1Char('|'));
    EXPECT_EQ(row.mid(0, 5), QStringList({"101", "88", "100", "0", "0"}));
    EXPECT_NE(row.value(5), QStringLiteral("null"));

    EXPECT_EQ(process(QByteArray(10, 0)), TEventProcessor::Outcome::Drained) << "no moment, nothing to decode";
    EXPECT_EQ(model.Tree.PanelAt(PanelIndex)->LastEvent[0], 0xFF);
}

} // namespace
