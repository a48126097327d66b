// The portable reader on a type-7 line, end to end: a Server core over a
// real database, the emulated reader and its base on a pseudo-terminal.
#include "CommonTexts.h"
#include "CoreFixture.h"
#include "PanelCommands.h"
#include "PortableReader.h"
#include "PortableReaderReading.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace gardix::testing;

namespace {

// The reader's identity as the emulator's serial number gives it, and the
// two words the panel keeps of it (PAR11, PAR12).
const std::string ReaderSerial = "01020304050607080000000000000000";
constexpr int Sn0 = 0x04030201, Sn1 = 0x08070605;

struct LineSettings
{
    int par13 = 1; // never set a reader up
    int par14 = 0; // register new readers
    int par17 = 1; // do not read events automatically
    int par16 = 0; // register the owner's key and card
};

class PortableReaderTest : public CoreFixture
{
protected:
    void TearDown() override
    {
        if (core)
            core->SetCommandExecutor(nullptr);
        reader.reset(); // before the core it hooks into
        panels.reset();
        CoreFixture::TearDown();
    }

    void start(std::vector<std::string> args, const LineSettings &line, const QStringList &rows = {})
    {
        args.insert(args.begin(), std::initializer_list<std::string>{"--line", "7", "--serial-number", ReaderSerial, "--reader-control",
                                                                  controlFile().toStdString()});
        startSerialEmulator(trace.with(args));
        db.run({QStringLiteral("INSERT INTO SYSTEMS (ID, NAME) VALUES (1, 'Site')"),
                QStringLiteral("INSERT INTO CONTROLS (ID, NAME, CTYPE, PAR2, PAR3, PAR13, PAR14, PAR15, PAR16, PAR17) "
                               "VALUES (1, 'Base', 7, 50, 1000, %1, %2, 0, %3, %4)")
                    .arg(line.par13)
                    .arg(line.par14)
                    .arg(line.par16)
                    .arg(line.par17)});
        db.run(rows);
        dm.Connect(db.params());
        TServerCommandLine command;
        command.comPort = SerialPort;
        command.controllerTag = 1;
        command.hostWindow = 1; // hosted: no start and end rows
        core = std::make_unique<TServerCore>(dm, command);
        ASSERT_TRUE(core->Start());
        panels = std::make_unique<TPanelCommands>(*core, dm);
        reader = std::make_unique<TPortableReader>(*core, dm, *panels, false);
        core->SetCommandExecutor(reader.get());
    }

    // A reader known as panel 20 (PAR13: empty it once its events were read).
    static QString knownReader(int par13 = 1)
    {
        return QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR2, PAR3, PAR8, PAR11, "
                              "PAR12, PAR13) VALUES (20, 1, 'Reader A', 11, 1, 0, 10, 0, 0, %1, %2, %3)")
            .arg(Sn0)
            .arg(Sn1)
            .arg(par13);
    }

    QString controlFile() const { return control.filePath(QStringLiteral("control")); }
    void writeControl(const QString &text)
    {
        QFile file(controlFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    int infoRows(int event, const QString &object)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = %1 AND %2").arg(event).arg(object))
            .toInt();
    }
    // Reads of the reader's memory at an address (four hex digits, low byte first).
    int reads(const std::string &address, int command = 165)
    {
        int n = 0;
        for (const TracedRequest &r : trace.requests())
            n += r.kind == 'R' && r.command == command && r.data.rfind(address, 0) == 0;
        return n;
    }
    // Signal reads after the line was opened (its probe reads the signal address too).
    int beeps()
    {
        int n = 0;
        bool opened = false;
        for (const TracedRequest &r : trace.requests()) {
            opened = opened || (r.kind == 'R' && r.data.rfind("0000", 0) == 0);
            n += opened && r.kind == 'R' && r.command == 165 && r.data.rfind("1020", 0) == 0;
        }
        return n;
    }
    bool handled() const
    {
        const TSN &sn = reader->SerialNumber();
        return sn.SN_l[0] == Sn0 && sn.SN_l[2] == Sn0 && sn.SN_l[1] == Sn1 && sn.SN_l[3] == Sn1;
    }
    static std::string readerMoment(const QDateTime &moment)
    {
        return moment.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString();
    }

    QTemporaryDir control;
    EmulatorTrace trace;
    std::unique_ptr<TPanelCommands> panels;
    std::unique_ptr<TPortableReader> reader;
};

const QString SetUpYesterday = QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("yyyy-MM-dd 08:00:00"));

} // namespace

// A reader nobody knows becomes a panel of type 11 at address 1 that names
// its serial number; the next tick finds it there and deals with it.
TEST_F(PortableReaderTest, NewReaderIsRegisteredAndIdentifiedOnALaterTick)
{
    start({"--reader-set-up", SetUpYesterday.toStdString()}, LineSettings{});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PCONTROLLER, PTYPE, ADDR, PAR1, PAR8, PAR11, PAR12, PAR13 FROM PANELS")),
              QStringList{QStringLiteral("1|11|1|0|1|%1|%2|1").arg(Sn0).arg(Sn1)});
    const int id = db.scalar(QStringLiteral("SELECT ID FROM PANELS")).toInt();
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT NAME FROM PANELS")).toString().startsWith(GetStr(9903)));
    EXPECT_EQ(infoRows(-11, QStringLiteral("POBJECT = %1").arg(id)), 1);
    const TParentPanel *panel = core->Model().Tree.PanelAt(1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ID, id);
}

// A line whose PAR14 forbids registration leaves the reader unknown, and
// looks at it once per contact, not on every tick.
TEST_F(PortableReaderTest, AnUnknownReaderOfALineThatRegistersNoneIsLookedAtOnce)
{
    LineSettings line;
    line.par14 = 1;
    start({"--reader-set-up", SetUpYesterday.toStdString()}, line);
    ASSERT_TRUE(waitFor([this] { return reads("901F") >= 1; }));
    const size_t seen = trace.requests().size();
    ASSERT_TRUE(waitFor([&] { return trace.requests().size() >= seen + 20; })) << "the ticks go on probing the base";
    EXPECT_EQ(reads("901F"), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PANELS")).toInt(), 0);
    EXPECT_EQ(infoRows(-11, QStringLiteral("1 = 1")), 0);
}

// A reader that was never set up is set up (settings date, clock, two
// beeps, journal rows 91/30 and 91/31) only when the controller's PAR13 is 0.
TEST_F(PortableReaderTest, ReaderNeverSetUpIsSetUpWithPar13Zero)
{
    LineSettings line;
    line.par13 = 0;
    start({}, line, {knownReader()});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    EXPECT_EQ(reads("801F", 57), 1) << "the settings date was written";
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 30 AND POBJECT = 20")), 1);
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 31 AND POBJECT = 20")), 1);
    EXPECT_EQ(beeps(), 2);
    EXPECT_EQ(infoRows(-11, QStringLiteral("POBJECT = 20")), 1);
}

TEST_F(PortableReaderTest, ReaderNeverSetUpIsLeftAloneWithPar13Set)
{
    start({}, LineSettings{}, {knownReader()});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    EXPECT_EQ(reads("801F", 57), 0);
    EXPECT_EQ(count(QStringLiteral("EVENT = 91")), 0);
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(infoRows(-11, QStringLiteral("POBJECT = 20")), 1);
}

// Readers share address 1, so the tree holds one of them; the one on the
// base is found all the same. Another reader, or the same one put back,
// is dealt with anew.
TEST_F(PortableReaderTest, EachReaderOnTheBaseIsFound)
{
    start({"--reader-set-up", SetUpYesterday.toStdString()}, LineSettings{},
          {knownReader(), QStringLiteral("INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR3, PAR11, "
                                         "PAR12) VALUES (21, 1, 'Reader B', 11, 1, 0, 0, %1, %2)")
                              .arg(0x14131211)
                              .arg(0x18171615)});
    ASSERT_TRUE(waitFor([this] { return infoRows(-11, QStringLiteral("POBJECT = 20")) == 1; }));
    writeControl(QStringLiteral("identity 1112131415161718\n"));
    ASSERT_TRUE(waitFor([this] { return infoRows(-11, QStringLiteral("POBJECT = 21")) == 1; }));
    writeControl(QStringLiteral("absent\n"));
    ASSERT_TRUE(waitFor([this] { return reader->SerialNumber().SN_l[0] == 0; }));
    writeControl(QStringLiteral("present\n"));
    ASSERT_TRUE(waitFor([this] { return infoRows(-11, QStringLiteral("POBJECT = 21")) == 2; }));
    EXPECT_EQ(infoRows(-11, QStringLiteral("POBJECT = 20")), 1);
}

// A clock that reads 0 is journaled (91/49) before it is set (91/31).
TEST_F(PortableReaderTest, ClockReadingZeroIsJournaledAndSet)
{
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-clock-zero", "1"}, LineSettings{},
          {knownReader()});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COMMENTTYPE, POBJECT FROM EVENTS WHERE EVENT = 91 ORDER BY D, T")),
              (QStringList{QStringLiteral("49|20"), QStringLiteral("31|20")}));
    EXPECT_EQ(reads("481F", 57), 1);
}

// Without a reader on the base, a key touched to its contact goes to the
// clients as information row 50, and the base beeps once.
TEST_F(PortableReaderTest, KeyTouchedWithoutReaderIsReported)
{
    start({"--reader-present", "0"}, LineSettings{});
    ASSERT_TRUE(waitFor([this] { return core->Line().Usable() && reads("0020") >= 1; }));
    const int before = beeps();
    writeControl(QStringLiteral("absent\ntouch 01AABBCCDDEEFF99\n"));
    ASSERT_TRUE(waitFor([this] { return infoRows(50, QStringLiteral("1 = 1")) >= 1; }));
    // The key's 48-bit serial number; INFO holds its low 32 bits.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT POBJECT, INFO FROM EVINFO WHERE EVENT = 50")),
              QStringList{QStringLiteral("null|%1").arg(int(0xDDCCBBAAu))});
    const int after = reads("0020");
    ASSERT_TRUE(waitFor([&] { return reads("0020") >= after + 2; }));
    EXPECT_EQ(beeps() - before, 1);
    EXPECT_EQ(infoRows(50, QStringLiteral("1 = 1")), 1) << "a touch is reported once";

    // Reading without a reader: tried again when asked so, else a failure row.
    int pos = 0;
    EXPECT_EQ(reader->ExecutePanelCommand(15, 0, 0, 1, pos), 1);
    EXPECT_EQ(reader->ExecutePanelCommand(15, 0, 0, 0, pos), 0);
    EXPECT_EQ(infoRows(-15, QStringLiteral("POBJECT = -1")), 1);
    EXPECT_EQ(reader->ExecutePanelCommand(16, 0, 0, 0, pos), 0);
    EXPECT_EQ(infoRows(-16, QStringLiteral("POBJECT = -1")), 1);
}

// The stored touches are journaled in the order of their moments, whatever
// order the reader keeps them in; an unknown key becomes a control point
// named after the first touch journaled. The owner number of the settings
// never becomes the rows' user.
TEST_F(PortableReaderTest, EventsAreJournaledByTime)
{
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    const auto at = [&](int hour, int minute) { return readerMoment(QDateTime(day.date(), QTime(hour, minute))); };
    LineSettings line;
    line.par17 = 0;
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-owner", "7",
           "--reader-event", "00005678@" + at(10, 5), "--reader-event", "00001234@" + at(10, 3),
           "--reader-event", "00005678@" + at(10, 1)},
          line,
          {knownReader(), QStringLiteral("INSERT INTO USERS (ID, NAME) VALUES (7, 'Owner')"),
           QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')"),
           QStringLiteral("INSERT INTO CARDS (ID, NAME1) VALUES (1, 'Walker')"),
           QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Tag', 3)").arg(int(0x80001234u)),
           QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD) VALUES (1, 1)")});
    ASSERT_TRUE(waitFor([this] { return infoRows(15, QStringLiteral("POBJECT = 0")) == 1; }, 30000));

    const int point = db.scalar(QStringLiteral("SELECT ID FROM KEYS WHERE K = %1").arg(int(0x80005678u))).toInt();
    ASSERT_GT(point, 1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT USE, KTYPE FROM KEYS WHERE ID = %1").arg(point)),
              QStringList{QStringLiteral("4|3")});
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT NAME FROM KEYS WHERE ID = %1").arg(point)).toString().contains(
        QStringLiteral(" 3 - ")));
    // Touches of one minute lie 10 ms apart by their place on the reader.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT MOD(T, 60000), COMMENTTYPE, PKEY, PCARD, PUSER FROM EVENTS "
                                     "WHERE EVENT = 91 AND COMMENTTYPE > 190 ORDER BY D, T")),
              (QStringList{QStringLiteral("30|191|%1|0|0").arg(point), QStringLiteral("20|194|1|1|0"),
                           QStringLiteral("10|191|%1|0|0").arg(point)}));
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND PUSER = 7")), 0);
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 15")), 1);
    // The reader's panel asks for it to be emptied once read.
    EXPECT_EQ(reads("F81F", 57), 1);
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 30")), 1);
}

// The owner's key of the settings, unknown, is registered with a card of
// its own (unless PAR16 says otherwise); touches of keys without a card
// are the owner's.
TEST_F(PortableReaderTest, OwnerKeyIsRegisteredWithItsCard)
{
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-owner-key", "0111223344556699",
           "--reader-event", "00005678@" + readerMoment(QDateTime(day.date(), QTime(9, 30)))},
          LineSettings{}, {knownReader(0), QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')")});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    int pos = 0;
    ASSERT_EQ(reader->ExecutePanelCommand(15, 20, 0, 0, pos), 0);
    const QStringList owner = db.rows(QStringLiteral(
        "SELECT K.KTYPE, C.PCARD, D.NAME1, D.NAME2 FROM KEYS K JOIN CKEYS C ON C.PKEY = K.ID "
        "JOIN CARDS D ON D.ID = C.PCARD WHERE K.K = %1").arg(int(0xC4332211u)));
    ASSERT_EQ(owner.size(), 1);
    const QStringList fields = owner.first().split(QLatin1Char('|'));
    EXPECT_EQ(fields.at(0), QStringLiteral("3"));
    EXPECT_EQ(fields.at(2), GetStr(9903));
    EXPECT_EQ(fields.at(3), QStringLiteral("-"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PCARD FROM EVENTS WHERE EVENT = 91 AND COMMENTTYPE = 191")),
              QStringList{fields.at(1)});
}

TEST_F(PortableReaderTest, OwnerKeyStaysUnknownWithPar16Set)
{
    LineSettings line;
    line.par16 = 1;
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-owner-key", "0111223344556699"}, line,
          {knownReader(0)});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    int pos = 0;
    ASSERT_EQ(reader->ExecutePanelCommand(15, 20, 0, 0, pos), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE ID > 0")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEYS WHERE ID > 0")).toInt(), 0);
}

// A second reading of the same touches (a reader that was not emptied)
// adds nothing to the journal.
TEST_F(PortableReaderTest, ReadingTwiceJournalsOnce)
{
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-event",
           "00001234@" + readerMoment(QDateTime(day.date(), QTime(9, 30)))},
          LineSettings{},
          {knownReader(0),
           QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Tag', 3)").arg(int(0x80001234u))});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    for (int i = 0; i < 2; ++i) {
        int pos = 0;
        EXPECT_EQ(reader->ExecutePanelCommand(15, 20, 0, 0, pos), 0);
    }
    EXPECT_EQ(infoRows(15, QStringLiteral("POBJECT = 0")), 2);
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 194")), 1);
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 15")), 1);
    EXPECT_EQ(reads("F81F", 57), 0);
}

// Writing a reader panel loads its note and mode, the asking user as the
// owner, a fresh date and the time into the reader on the base, and
// empties it; the touches it held are journaled first.
TEST_F(PortableReaderTest, WritingLoadsThePanelsSettingsAfterJournalingTheTouches)
{
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-event",
           "00001234@" + readerMoment(QDateTime(day.date(), QTime(9, 30)))},
          LineSettings{},
          {knownReader(0), QStringLiteral("INSERT INTO USERS (ID, NAME) VALUES (5, 'Operator')"),
           QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (1, %1, 'Tag', 3)").arg(int(0x80001234u))});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    const size_t from = trace.requests().size();
    int pos = 0;
    ASSERT_EQ(reader->ExecutePanelCommand(16, 20, 5, 0, pos), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO WHERE EVENT IN (16, -16, 34) ORDER BY ID")),
              (QStringList{QStringLiteral("34|20|5"), QStringLiteral("34|0|5"), QStringLiteral("16|20|5")}));
    std::vector<std::string> writes;
    for (const TracedRequest &r : trace.since(from))
        if (r.command == 57)
            writes.push_back(r.data);
    // The owner, the date with the panel's mode (10), the note "Reader A", the emptying, the clock.
    ASSERT_EQ(writes.size(), 8u) << testing::PrintToString(writes);
    EXPECT_EQ(writes[0], "781F0005000000000000");
    EXPECT_EQ(writes[1].substr(0, 4), "801F");
    EXPECT_EQ(writes[1].substr(14, 2), "0A");
    EXPECT_EQ(writes[2], "501F5265616465722041");
    EXPECT_EQ(writes[6], "F81F0000000000000000");
    EXPECT_EQ(writes[7].substr(0, 4), "481F");
    EXPECT_EQ(count(QStringLiteral("EVENT = 91 AND COMMENTTYPE = 194 AND PKEY = 1")), 1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COMMENTTYPE, COMMENT, PUSER FROM EVENTS WHERE EVENT = 91 AND "
                                     "COMMENTTYPE IN (30, 31) ORDER BY D, T"))
                  .value(0),
              QStringLiteral("30|Reader A|5"));
}

// The shell writes its staff with MISC $80000000, which names no key (and
// has no minus): the reader takes the panel's settings as with MISC 0.
TEST_F(PortableReaderTest, WritingWithTheShellsNoKeyMarkKeepsTheOwnerKey)
{
    start({"--reader-set-up", SetUpYesterday.toStdString()}, LineSettings{},
          {knownReader(0), QStringLiteral("INSERT INTO USERS (ID, NAME) VALUES (5, 'Operator')")});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    int pos = 0;
    ASSERT_EQ(reader->ExecutePanelCommand(16, 20, 5, std::numeric_limits<int>::min(), pos), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO WHERE EVENT IN (16, -16) ORDER BY ID")),
              QStringList{QStringLiteral("16|20|5")});
}

// Reading the settings (command 11) keeps the reader's mode byte in the
// panel's PAR2 and reads no events.
TEST_F(PortableReaderTest, ReadingTheSettingsKeepsTheModeInThePanel)
{
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    start({"--reader-set-up", SetUpYesterday.toStdString(), "--reader-event",
           "00001234@" + readerMoment(QDateTime(day.date(), QTime(9, 30)))},
          LineSettings{}, {knownReader()});
    ASSERT_TRUE(waitFor([this] { return handled(); }));
    int pos = 0;
    ASSERT_EQ(reader->ExecutePanelCommand(11, 20, 0, 1, pos), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PAR2 FROM PANELS WHERE ID = 20")).toInt(), 0);
    EXPECT_EQ(core->Model().Tree.PanelAt(1)->Params[2], 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT FROM EVINFO WHERE EVENT IN (10, 11, -10) ORDER BY ID")),
              (QStringList{QStringLiteral("11|20"), QStringLiteral("11|0"), QStringLiteral("10|20")}));
    EXPECT_EQ(count(QStringLiteral("EVENT = 91")), 0);
}

// Equal moments keep the reader's order.
TEST(PortableReaderEvents, SortByTimeIsStable)
{
    const QDateTime t0(QDate(2026, 3, 2), QTime(10, 0));
    QList<TPortableReaderReading::TEvent> events{
        {1, t0.addSecs(60), 0}, {2, t0, 0}, {3, t0.addSecs(60), 0}, {4, t0, 0}, {5, t0.addSecs(-60), 0}};
    TPortableReaderReading::SortByTime(events);
    QList<int> order;
    for (const auto &e : events)
        order << e.number;
    EXPECT_EQ(order, (QList<int>{5, 2, 4, 1, 3}));
}
