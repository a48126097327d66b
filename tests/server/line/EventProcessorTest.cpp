// Records the panel does not judge itself: barcode lines, modem texts and
// records that carry nothing new.
#include "CoreFixture.h"

#include <cstring>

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

} // namespace
