// Records the panel does not judge itself: barcode lines, modem texts and
// records that carry nothing new.
#include "CoreFixture.h"

#include "CommonBridge.h"
#include "CommonTime.h"
#include "LineTime.h"
#include "SiteModel.h"

#include <cstring>
#include <functional>
#include <string>

using namespace gardix::testing;

namespace {

class EventProcessorTest : public CoreFixture
{
protected:
    TEventProcessor::Outcome process(const QByteArray &record)
    {
        uint8_t buffer[TPollCycle::EventBufferSize] = {};
        std::memcpy(buffer, record.constData(), size_t(record.size()));
        int budget = 10;
        return core->Cycle().Processor().Process(1, buffer, QDateTime::currentDateTime(), budget);
    }
    static QByteArray barcode(const char *text) { return QByteArray("\x02", 1) + text; }
    QStringList journal()
    {
        return db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PKEY, COMMENT FROM EVENTS ORDER BY D, T"));
    }
};

// A barcode reader judges by the key list: a known key of no access level
// is refused, an unknown number is refused with the number as comment, a
// text without its end mark is left as taken.
TEST_F(EventProcessorTest, BarcodeLine)
{
    startCore();
    EXPECT_EQ(process(barcode("4660\r")), TEventProcessor::Outcome::Next);
    EXPECT_EQ(process(barcode("777\r")), TEventProcessor::Outcome::Next);
    EXPECT_EQ(journal(), QStringList({"101|81|100|1|null", "101|88|100|0|777"}));

    EXPECT_EQ(process(barcode("123")), TEventProcessor::Outcome::Drained);
    EXPECT_EQ(core->Model().Tree.PanelAt(1)->LastEvent[0], 0xFF);
    EXPECT_EQ(journal().size(), 2);
}

// An event is written for the user who holds its device, and only its row:
// the program's own operator stays as it was.
TEST_F(EventProcessorTest, AnEventIsWrittenForTheUserWhoHoldsItsDevice)
{
    startCore({QStringLiteral("INSERT INTO RTYPES (ID, NAME) VALUES (1, 'Guards')"),
               QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'guard', 1)")});
    core->Model().SetObjectUser(100, 1, 2, 0);
    process(barcode("4660\r"));
    core->Model().SetObjectUser(100, 1, 0, 0);
    process(barcode("777\r"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, PUSER FROM EVENTS ORDER BY D, T")),
              QStringList({"101|100|2", "101|100|0"}));
    EXPECT_EQ(CurrentUserID, 0);
}

// Records of a type-0 panel and the journal value each becomes: the mapped
// event and comment type, the object (the device, else the panel), the key
// and its card from the key list, the holder's user.
TEST_F(EventProcessorTest, PanelRecordsBecomeJournalValues)
{
    startCore({QStringLiteral("INSERT INTO RTYPES (ID, NAME) VALUES (1, 'Guards')"),
               QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (2, 'guard', 1)")});
    core->Model().SetObjectUser(100, 1, 2, 0);
    using Record = std::function<std::string(const QDateTime &)>;
    const auto panelRecord = [](int code, int keyCell) {
        return Record([=](const QDateTime &at) { return OlderEvent(at, code, 0, keyCell); });
    };
    const struct
    {
        const char *name;
        Record record;
        QString row; // EVENT|COMMENTTYPE|POBJECT|PKEY|PCARD|PUSER|LOBJECT
    } cases[] = {
        {"granted with the key", panelRecord(0, 0), "100|70|100|1|1|2|Door 1"},
        {"refused with the key", panelRecord(5, 0), "101|85|100|1|1|2|Door 1"},
        {"an unknown key", panelRecord(8, 0), "101|88|100|0|0|2|Door 1"},
        {"a key cell the list does not hold", panelRecord(0, 7), "100|70|100|0|0|2|Door 1"},
        {"an input the site does not know", [](const QDateTime &at) { return OlderInputEvent(at, 2); },
         "102|null|10|0|0|0|Entrance"},
    };
    const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
    int n = 0;
    for (const auto &c : cases) {
        const std::string record = c.record(start.addSecs(60 * n++));
        process(QByteArray("\x68\x01\x0A\x68\x01\x33", 6) + QByteArray::fromHex(QByteArray::fromStdString(record)));
        const QStringList rows = db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE, POBJECT, PKEY, PCARD, PUSER, "
                                                        "LOBJECT FROM EVENTS ORDER BY D DESC, T DESC ROWS 1"));
        EXPECT_EQ(rows.value(0), c.row) << c.name;
    }
    EXPECT_EQ(count(QStringLiteral("1 = 1")), int(std::size(cases))) << "one row per record";
}

// A row moved past another line's rows takes the rows of the panel's later
// records of its second along, though their own stamps are free: a panel's
// rows keep the order of its records. A record stamped well before (the
// panel's clock set back) keeps its own moment.
TEST_F(EventProcessorTest, APanelsRowsKeepTheOrderOfItsRecords)
{
    const QDateTime now = QDateTime::currentDateTime().addSecs(-600);
    const QDateTime stamp = now.addMSecs(-now.time().msec());
    const auto anotherLinesRow = [](const QDateTime &moment) {
        return QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (%1, %2, 100, 987654)")
            .arg(GetDayNumber(moment.date()))
            .arg(GetMilliseconds(moment.time()));
    };
    // The first record's stepped stamp (10 ms after its second) is taken.
    startCore({anotherLinesRow(stamp.addMSecs(10)), anotherLinesRow(stamp.addMSecs(500))});
    const auto processAt = [&](const QDateTime &at, int code, int keyCell) {
        process(QByteArray("\x68\x01\x0A\x68\x01\x33", 6)
                + QByteArray::fromHex(QByteArray::fromStdString(OlderEvent(at, code, 0, keyCell))));
    };
    processAt(stamp, 0, 0); // granted: moved past 500 ms
    processAt(stamp, 5, 0); // refused
    processAt(stamp, 8, 0); // an unknown key
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, COMMENTTYPE FROM EVENTS WHERE POBJECT = 100 ORDER BY D, T")),
              QStringList({"100|70", "101|85", "101|88"}));

    const QDateTime earlier = stamp.addSecs(-3600);
    processAt(earlier, 0, 0);
    const QStringList moment = db.rows(QStringLiteral("SELECT D, T FROM EVENTS WHERE POBJECT = 100 AND D = %1 "
                                                      "AND T >= %2 AND T < %3")
                                           .arg(GetDayNumber(earlier.date()))
                                           .arg(GetMilliseconds(earlier.time()))
                                           .arg(GetMilliseconds(earlier.time()) + 1000));
    EXPECT_EQ(moment.size(), 1) << "the earlier record's row at its own second";
}

// A card record of code 15 (extended) with the key cell FFFF reads as the
// detector code F000 of a guard child the panel does not have; the code
// table holds no such code, so no row is written, and the panel's event
// counter still counts the record.
TEST_F(EventProcessorTest, ACardRecordOfCode15AndCellFFFFWritesNoRow)
{
    startCore();
    const int counted = core->Model().Tree.PanelAt(1)->Params[30];
    const std::string record = OlderEvent(QDateTime::currentDateTime().addSecs(-60), 15, 0, 0xFFFF);
    EXPECT_EQ(process(QByteArray("\x68\x01\x0A\x68\x01\x33", 6) + QByteArray::fromHex(QByteArray::fromStdString(record))),
              TEventProcessor::Outcome::Next);
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(core->Model().Tree.PanelAt(1)->Params[30], counted + 1);
}

// A reader that only scans (PAR2 = 1) hands the number to the clients that
// listen and journals nothing.
TEST_F(EventProcessorTest, ScanningReaderOnlyReports)
{
    startCore({QStringLiteral("UPDATE PDEVICES SET PAR2 = 1 WHERE ID = 100")});
    core->Model().ScanReaders << 100;
    process(barcode("555\r"));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO WHERE EVENT = 50")),
              QStringList({"50|100|555"}));
}

// A modem's text record is no passage: it never reaches the journal as one.
TEST_F(EventProcessorTest, ModemTextIsNotAGrantedPassage)
{
    startCore();
    EXPECT_EQ(process(QByteArray("A+CMT: hello\r")), TEventProcessor::Outcome::Next);
    EXPECT_EQ(count(QStringLiteral("EVENT = 100")), 0);
}

// A record handed out before that comes again out of turn is a late answer
// (a stalled controller, a replaying line): nothing is journaled, the panel
// keeps its last record and reads its current one next, and the record that
// read brings is taken as it comes.
TEST_F(EventProcessorTest, LateRecordLeavesThePanelsPlace)
{
    startCore();
    TParentPanel &panel = *core->Model().Tree.PanelAt(1);
    const QDateTime moment = QDateTime::currentDateTime().addSecs(-10);
    const auto frame = [&](int second) {
        return QByteArray("\x68\x01\x0A\x68\x01\x33", 6)
               + QByteArray::fromHex(QByteArray::fromStdString(OlderEvent(moment.addSecs(second), 0, 0, 0)));
    };
    process(frame(0));
    process(frame(1));
    ASSERT_EQ(count(QStringLiteral("1 = 1")), 2);

    EXPECT_EQ(process(frame(0)), TEventProcessor::Outcome::Next);
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 2);
    EXPECT_EQ(panel.LastEvent[0], 0) << "the current record is read next";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(panel.LastEvent) + 6, 10), frame(1).mid(6));

    panel.LastEvent[0] = 0x68; // as the poll primes it from the last record taken
    process(frame(2));
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 3);
}

// An input after a grant at a reader linked to it for the door (mode 8):
// inside the window that starts the input's delay after the latest grant
// and lasts two seconds it is 110 (when PAR22 asks), outside 111 (when
// PAR12 asks).
TEST_F(EventProcessorTest, InputAfterGrant)
{
    startCore();
    TParentPanel &panel = *core->Model().Tree.PanelAt(1);
    const int input = 3;
    const auto link = [&](int reader, int mode) {
        const int32_t entry[2] = {101, mode};
        std::memcpy(panel.ConnectDevicesReader + ((reader * 8 + 2) * 16 + input) * sizeof entry, entry, sizeof entry);
    };
    const QDateTime grant(QDate(2026, 3, 2), QTime(10, 0, 0));
    const auto stamp = [&](int reader, const QDateTime &at) {
        TConfirmEntry entry = ReadConfirmEntry(panel, reader, 16 + input);
        entry.EndTime = ToTDateTime(at);
        WriteConfirmEntry(panel, reader, 16 + input, entry);
    };
    link(0, 8);
    link(1, 8);
    link(2, 4); // linked, but not for the door: its grants do not count
    stamp(0, grant.addSecs(-30));
    stamp(1, grant);
    stamp(2, grant.addSecs(60));

    const qint64 quantumMs = qRound64(GetTIMESW(panel.PanelType) * 1000);
    struct Case
    {
        int delayQuanta, par22, par12;
        qint64 afterMs;
        int expected;
    } cases[] = {
        {1, 1, 1, 0, 110},     {1, 1, 1, 2000, 110}, {1, 1, 1, 2001, 111}, {1, 1, 1, -1, 111},
        {1, 0, 1, 1000, 0},    {1, 1, 0, 5000, 0},   {3, 1, 1, -1, 111},   {3, 1, 1, 1000, 110},
    };
    for (const Case &c : cases) {
        TDevice &device = panel.Ins[input];
        device.Params[21] = c.delayQuanta;
        device.Params[22] = c.par22;
        device.Params[12] = c.par12;
        const QDateTime at = grant.addMSecs(quantumMs * (c.delayQuanta - 1)).addMSecs(c.afterMs);
        EXPECT_EQ(core->Cycle().Processor().InputAfterGrant(1, input, at), c.expected)
            << "delay " << c.delayQuanta << ", " << c.afterMs << " ms after";
    }

    // Without a door link no grant is known: any input is outside.
    link(0, 0);
    link(1, 0);
    EXPECT_EQ(core->Cycle().Processor().InputAfterGrant(1, input, grant), 111);
    EXPECT_EQ(core->Cycle().Processor().InputAfterGrant(1, 16, grant), 0);
    EXPECT_EQ(core->Cycle().Processor().InputAfterGrant(7, input, grant), 0);
}

} // namespace
