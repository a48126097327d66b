// The Server process killed in the middle of a burst of events and started
// again: every event of the controller is journaled once, with its live row,
// none lost.
#include "CommonBridge.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "ConfigImage.h"
#include "DM.h"
#include "EmulatedMemory.h"
#include "KeyImages.h"
#include "LineSite.h"
#include "PanelFamilies.h"
#include "PanelMemory.h"
#include "SiteModel.h"
#include "PrivateSettings.h"
#include "ProcessHelpers.h"
#include "ProtocolHarness.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using namespace gardix::testing;

namespace {

// A door of another line whose Server writes to the same journal.
constexpr int AnotherLinesDoor = 987654;

// How long a burst may take to be journaled: speed is no promise here, and
// on a loaded machine a start waits while another test's killed process
// holds the embedded engine's machine-wide start-up lock.
constexpr int burstMs = 180000;

// A site whose one panel holds a burst of granted-card events.
class BurstSite
{
public:
    // more: further switches of the emulator.
    explicit BurstSite(int events, const std::vector<std::string> &more = {})
        : m_emulator(emulatorSwitches(events, more))
    {
        m_probe.listen(QHostAddress::LocalHost, 0);
        SeedLineSite(db, m_emulator.tcpPort(), m_probe.serverPort(), 20);
    }
    // The card events of this site's door (another line's rows left out).
    int journaled()
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100 AND POBJECT <> %1")
                             .arg(AnotherLinesDoor))
            .toInt();
    }
    int live() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVIN WHERE EVENT = 100")).toInt(); }
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    // Runs the event loop until the burst is journaled, and a second more:
    // a duplicate would come right after the last event.
    void waitForAll(int events)
    {
        EXPECT_TRUE(waitUntil([&] { return journaled() >= events; }, burstMs)) << journaled();
        QThread::msleep(1000);
    }

    PrivateSettings settings;
    TemplateDatabase db;

private:
    static std::vector<std::string> emulatorSwitches(int events, const std::vector<std::string> &more)
    {
        std::vector<std::string> switches{"--tcp", "0", "--line", "2", "--panel", "1:0",
                                          "--generate", "1:" + std::to_string(events)};
        switches.insert(switches.end(), more.begin(), more.end());
        return switches;
    }

    EmulatorProcess m_emulator;
    QTcpServer m_probe;
};

} // namespace

TEST(ServerKill, NoEventLostOrDuplicatedAcrossAKill)
{
    constexpr int Burst = 400;
    BurstSite site(Burst);
    const QStringList arguments{QStringLiteral("-D") + site.db.path(), QStringLiteral("-k1")};

    auto first = site.start(QStringLiteral(GARDIX_SERVER_PROGRAM), arguments);
    ASSERT_TRUE(waitUntil([&] { return site.journaled() >= Burst / 4; }, burstMs));
    killOutsideTheEngine(first->processId());
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_LT(site.journaled(), Burst) << "the kill came too late to test anything";

    auto second = site.start(QStringLiteral(GARDIX_SERVER_PROGRAM), arguments);
    site.waitForAll(Burst);
    EXPECT_EQ(site.journaled(), Burst);
    EXPECT_EQ(site.live(), Burst);
    second->terminate();
    EXPECT_TRUE(second->waitForFinished(20000));
}

namespace {

// Where the process ended, and what the next start finds of the marks file
// of the last write (keptBytes null: all of it).
// momentTaken: before the next start, another line's Server journals the
// same event of another door at the moment of the row left uncommitted (the
// journal's key is the moment: that Server takes the next free one).
// firstRowMoved: another line's rows stand at an early record's stamp and
// past the stamps that the records up to the end take, so that record's row
// moves past them while the records after it find their own stamps free.
struct EndAtCommit
{
    const char *endedAt;
    const char *marks;
    qint64 (*keptBytes)(qint64 size);
    bool momentTaken = false;
    bool firstRowMoved = false;
};

void PrintTo(const EndAtCommit &end, std::ostream *out)
{
    *out << end.endedAt << " commit, marks " << end.marks << (end.momentTaken ? ", its moment taken" : "")
         << (end.firstRowMoved ? ", its first row moved" : "");
}

// The burst's stamp, a whole second: the panel's clock starts there, near
// enough to the machine's that setting it is not journaled.
QDateTime burstStamp()
{
    const QDateTime soon = QDateTime::currentDateTime().addSecs(2);
    return soon.addMSecs(-soon.time().msec());
}

// Another line's rows at ms after the stamp's second, and the same after the
// second that follows (the emulator may stamp its burst a second late).
QStringList anotherLinesRows(const QDateTime &stamp, std::initializer_list<int> ms)
{
    QStringList rows;
    for (int second : {0, 1})
        for (int at : ms) {
            const QDateTime moment = stamp.addMSecs(second * 1000 + at);
            rows << QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (%1, %2, 100, %3)")
                        .arg(GetDayNumber(moment.date()))
                        .arg(GetMilliseconds(moment.time()))
                        .arg(AnotherLinesDoor);
        }
    return rows;
}

QString marksFileUnder(const QString &folder)
{
    QDirIterator files(folder, {QStringLiteral("event-marks-1.bin")}, QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

} // namespace

// The process ends at a journal commit: right after it, before the panel's
// mark is written, or right before it, the row inserted but not committed,
// either before or after the panel answered the request for its next record
// that goes out beside the commit (then the panel has moved past the record
// whose row was never committed, and its pending mark alone holds it).
// The next start goes on from the panel's current record. (A start after a
// process that ended so waits for the engine to find its locks orphaned.)
// With the marks file of the last write damaged (cut to nothing or to half)
// the start goes by the marks one write older and the journal rows after
// them, and tells the panel's current record from the one before it, of the
// same door and second, with a key the site does not know.
class ServerEndedAtCommit : public ::testing::TestWithParam<EndAtCommit>
{
};

TEST_P(ServerEndedAtCommit, EveryEventJournaledOnceWithItsLiveRow)
{
    constexpr int Events = 100, EndAt = 50, EndedAtCommit = 3;
    const QDateTime stamp = burstStamp();
    const std::vector<std::string> clock{"--clock", stamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()};
    BurstSite site(Events, GetParam().firstRowMoved ? clock : std::vector<std::string>{});
    if (GetParam().firstRowMoved) {
        // The records' stamps step 10 ms a record. The second record's is
        // taken (the first is of the one key the site knows, the others of
        // none alike); the ones up to the end lie before the other row.
        site.db.run(anotherLinesRows(stamp, {20, 10 * EndAt + 100}));
    }
    const QString endedAt = QString::fromLatin1(GetParam().endedAt);
    const auto run = [&](int endAt) {
        return site.start(QStringLiteral(KILLING_SERVER_PROGRAM), {site.db.path(), endedAt, QString::number(endAt)});
    };

    auto first = run(EndAt);
    ASSERT_TRUE(first->waitForFinished(burstMs));
    ASSERT_EQ(first->exitCode(), EndedAtCommit) << "the process ended elsewhere";
    EXPECT_EQ(site.journaled(), endedAt == QLatin1String("after") ? EndAt : EndAt - 1) << site.db.rows(QStringLiteral("SELECT T, EVENT, POBJECT, PKEY FROM EVENTS ORDER BY D, T")).join(QStringLiteral(" ; ")).toStdString();
    EXPECT_EQ(site.live(), site.journaled());
    if (GetParam().momentTaken) {
        const QStringList uncommitted = QString::fromLatin1(first->readAllStandardOutput()).split(' ');
        ASSERT_EQ(uncommitted.size(), 3) << "the moment of the uncommitted row";
        site.db.run({QStringLiteral("INSERT INTO EVENTS (D, T, EVENT, POBJECT) VALUES (%1, %2, %3, %4)")
                         .arg(uncommitted[0].toInt())
                         .arg(uncommitted[1].toInt())
                         .arg(uncommitted[2].toInt())
                         .arg(AnotherLinesDoor)});
    }
    if (GetParam().keptBytes) {
        const QString marks = marksFileUnder(site.settings.path());
        ASSERT_FALSE(marks.isEmpty()) << "the first run kept marks";
        QFile file(marks);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(GetParam().keptBytes(file.size())));
    }

    auto second = run(0);
    site.waitForAll(Events);
    killOutsideTheEngine(second->processId());
    EXPECT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(site.journaled(), Events);
    EXPECT_EQ(site.live(), Events);
}

namespace {

qint64 nothing(qint64) { return 0; }
qint64 half(qint64 size) { return size / 2; }

} // namespace

INSTANTIATE_TEST_SUITE_P(KillHook, ServerEndedAtCommit,
                         ::testing::Values(EndAtCommit{"after", "intact", nullptr},
                                           EndAtCommit{"before", "intact", nullptr},
                                           EndAtCommit{"asked", "intact", nullptr},
                                           EndAtCommit{"after", "emptied", nothing},
                                           EndAtCommit{"after", "halved", half},
                                           EndAtCommit{"before", "emptied", nothing},
                                           EndAtCommit{"before", "halved", half},
                                           EndAtCommit{"before", "intact", nullptr, true},
                                           EndAtCommit{"asked", "intact", nullptr, false, true}),
                         [](const ::testing::TestParamInfo<EndAtCommit> &info) {
                             return std::string(info.param.endedAt) + "CommitMarks" + info.param.marks
                                    + (info.param.momentTaken ? "MomentTaken" : "")
                                    + (info.param.firstRowMoved ? "FirstRowMoved" : "");
                         });

namespace {

// Where a configuration write is cut: a status of the Server's log names its
// pass, and the kill comes once the panel has taken a few more requests.
struct WriteCut
{
    const char *name;
    const char *status;
};

void PrintTo(const WriteCut &cut, std::ostream *out)
{
    *out << cut.name;
}

// The first byte of an area that differs from the image, named by address.
std::optional<QString> FirstDifference(const EmulatedMemory &memory, int panelType, int area, const QByteArray &image)
{
    const std::optional<gardix::MemoryArea> where = gardix::memoryArea(area, panelType);
    if (!where)
        return QStringLiteral("area %1 has no place in a panel of type %2").arg(area).arg(panelType);
    for (qsizetype i = 0; i < image.size(); ++i) {
        const uint32_t address = where->start + uint32_t(i);
        const uint8_t held = memory.At(where->kind, address);
        if (held != uint8_t(image[i]))
            return QStringLiteral("area %1, address 0x%2 (memory %3): the panel holds %4, the database's image %5")
                .arg(area)
                .arg(address, 6, 16, QLatin1Char('0'))
                .arg(where->kind, 2, 16)
                .arg(held, 2, 16, QLatin1Char('0'))
                .arg(uint8_t(image[i]), 2, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

// The configuration areas as the writer sends them, against the panel. An
// area that a later one writes over (38 and 40 share one place in the older
// panels) is not what the panel holds after the whole write: only the later
// image is compared, as the writer's own read-back does.
std::optional<QString> ConfigDifference(const EmulatedMemory &memory, const TParentPanel &panel)
{
    const TConfigImage image = BuildConfigImage(panel);
    for (int i = 0; i < image.Steps.size(); ++i) {
        const TImageStep &step = image.Steps[i];
        if (!step.Area || OverwrittenLater(image, i))
            continue;
        if (std::optional<QString> difference = FirstDifference(memory, image.PanelType, step.Area, step.Bytes))
            return difference;
    }
    return std::nullopt;
}

// The key areas and the counts beside them.
std::optional<QString> KeyDifference(const EmulatedMemory &memory, const TPanelImageSource &source)
{
    const int type = source.Panel.PanelType;
    for (TKeyArea area : KeyAreas)
        if (area != AreaAPB || ClearsAPBByArea(type))
            if (std::optional<QString> difference = FirstDifference(memory, type, area, KeyAreaImage(area, source).Bytes))
                return difference;
    const std::pair<TKeyArea, QString> counted[] = {
        {AreaKeys, QStringLiteral("keys")}, {AreaTimeZones, QStringLiteral("timezones")},
        {AreaHolidays, QStringLiteral("holidays")}};
    for (const auto &[area, name] : counted) {
        const int count = KeyAreaImage(area, source).Count;
        const auto held = memory.counts.find(name);
        if (held == memory.counts.end() || held->second != count)
            return QStringLiteral("the panel counts %1 %2, the database %3")
                .arg(held == memory.counts.end() ? -1 : held->second)
                .arg(name)
                .arg(count);
    }
    return std::nullopt;
}

// What the site's configuration, keys and lists in the database say each
// panel of the controller must hold in its memory and counts, against what
// the emulated panel holds: the first difference, or nothing. The model is
// loaded the way the Server loads it, and the images are built by the
// writer's own functions.
std::optional<QString> PanelDiffersFromTheDatabase(const TemplateDatabase &db, int controllerId,
                                                   const EmulatedMemory &memory)
{
    TDM dm;
    dm.Connect(db.params());
    TSiteModel model;
    model.Lists.Load(dm.Database);
    model.Load(dm.Database, controllerId, false);
    model.Lists.LoadPanelImages(dm.Database);
    std::optional<QString> difference;
    model.Tree.ForEachPanel([&](TParentPanel &panel, int index) {
        if (!panel.Active)
            return false;
        difference = ConfigDifference(memory, panel);
        if (difference || !gardix::device::TakesKeyAreas(panel.PanelType))
            return bool(difference);
        model.PanelKeys.LoadPanelKeys(dm.Database, index, nullptr);
        const std::vector<TPanelKey> none;
        const std::vector<TPanelKey> *keys = model.PanelKeys.List(index);
        difference = KeyDifference(memory, {panel, keys ? *keys : none, model.Lists, QDate::currentDate()});
        return bool(difference);
    });
    dm.Disconnect();
    return difference;
}

// The line's panel at 9600 bit/s, so that a write lasts seconds.
class ConfigSite
{
public:
    ConfigSite()
        : m_emulator(m_trace.with({"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "9600",
                                   "--memory-file", memoryPath().toStdString()}))
    {
        m_probe.listen(QHostAddress::LocalHost, 0);
        SeedLineSite(db, m_emulator.tcpPort(), m_probe.serverPort(), 20);
    }
    std::unique_ptr<QProcess> start()
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(GARDIX_SERVER_PROGRAM), {QStringLiteral("-D") + db.path(), QStringLiteral("-k1")});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    size_t requests() const { return m_trace.requests().size(); }
    bool restartedSince(size_t from) const
    {
        for (const TracedRequest &r : m_trace.since(from))
            if (r.command == HardReset)
                return true;
        return false;
    }
    int infoRows(int event)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = %1 AND POBJECT = 10").arg(event))
            .toInt();
    }
    EmulatedMemory memory() const { return EmulatedMemory::Read(memoryPath()); }

    // The same database written by the user into a panel that never saw a
    // write: what the panel holds after a clean write.
    EmulatedMemory cleanWrite(int user)
    {
        const QString path = m_folder.filePath(QStringLiteral("clean"));
        EmulatorProcess clean(
            {"--tcp", "0", "--line", "2", "--panel", "1:0", "--throttle", "9600", "--memory-file", path.toStdString()});
        db.run({QStringLiteral("UPDATE CONTROLS SET PAR9 = %1").arg(clean.tcpPort()),
                QStringLiteral("UPDATE PANELS SET PAR9 = %1").arg(clean.tcpPort())});
        const int written = infoRows(16);
        const auto starts = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt(); };
        const int startsBefore = starts();
        auto server = start();
        EXPECT_TRUE(waitUntil([&] { return starts() > startsBefore; }, 30000));
        db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (16, 10, %1, -1)").arg(user)});
        EXPECT_TRUE(waitUntil([&] { return infoRows(16) > written; }, 90000)) << "the clean write";
        server->terminate();
        EXPECT_TRUE(server->waitForFinished(20000));
        return EmulatedMemory::Read(path);
    }

    PrivateSettings settings;
    TemplateDatabase db;

private:
    QString memoryPath() const { return m_folder.filePath(QStringLiteral("memory")); }

    static constexpr int HardReset = 83;
    QTemporaryDir m_folder;
    EmulatorTrace m_trace;
    EmulatorProcess m_emulator;
    QTcpServer m_probe;
};

} // namespace

// The Server killed in the middle of writing a panel's configuration leaves
// blocks of both the new and the old one: the next start writes the panel
// again from the beginning, through its check and its restart, and tells
// the command's client it is written; the panel then holds the keys and
// lists the database has for it.
class ServerKilledInAConfigWrite : public ::testing::TestWithParam<WriteCut>
{
};

TEST_P(ServerKilledInAConfigWrite, TheNextStartWritesThePanelAgain)
{
    constexpr int RequestsIntoThePass = 6;
    constexpr int user = 1;
    ConfigSite site;
    site.db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Engineers', ' %1/0/2 ')")
                     .arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_HARD_WRITE"))),
                 QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (%1, 'engineer', 1)").arg(user)});
    auto first = site.start();
    ASSERT_TRUE(waitUntil([&] { return site.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt() > 0; }, 30000));
    site.db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (16, 10, %1, -1)").arg(user)});
    QByteArray log;
    ASSERT_TRUE(waitUntil([&] {
        log += first->readAllStandardError();
        return log.contains(GetParam().status);
    }, 60000)) << log.constData();
    const size_t inPass = site.requests();
    ASSERT_TRUE(waitUntil([&] { return site.requests() >= inPass + RequestsIntoThePass; }, 30000));
    killOutsideTheEngine(first->processId());
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_EQ(site.infoRows(16) + site.infoRows(-16), 0) << "the write ended before the kill";

    const size_t restarted = site.requests();
    auto second = site.start();
    EXPECT_TRUE(waitUntil([&] { return site.infoRows(16) + site.infoRows(-16) > 0; }, 90000));
    EXPECT_EQ(site.infoRows(16), 1);
    EXPECT_EQ(site.infoRows(-16), 0);
    EXPECT_EQ(site.db.scalar(QStringLiteral("SELECT MAX(INFO) FROM EVINFO WHERE EVENT = 16")).toInt(), user)
        << "the answer goes to the operator who queued the write";
    EXPECT_TRUE(site.restartedSince(restarted)) << "the panel was written through to its restart";
    second->terminate();
    EXPECT_TRUE(second->waitForFinished(20000));
    const EmulatedMemory written = site.memory();
    const std::optional<QString> difference = PanelDiffersFromTheDatabase(site.db, 1, written);
    EXPECT_FALSE(difference) << difference.value_or(QString()).toStdString();
    // Whole blocks, beyond the bytes of the areas: what the cut write left
    // in the panel's block buffer must not reach its memory.
    const EmulatedMemory clean = site.cleanWrite(user);
    // The parameter block's fingerprints name the clean panel's own port.
    constexpr int ParameterBlock = 44;
    const auto fingerprints = gardix::memoryArea(ParameterBlock, 0);
    ASSERT_TRUE(fingerprints);
    for (const auto &[where, bytes] : clean.pages) {
        if (where == std::make_pair(fingerprints->kind, fingerprints->start))
            continue;
        const auto held = written.pages.find(where);
        EXPECT_TRUE(held != written.pages.end() && held->second == bytes)
            << "memory " << std::hex << int(where.first) << ", page 0x" << where.second << ": "
            << (held == written.pages.end() ? QByteArray("never written") : held->second.toHex()).constData()
            << " where a clean write leaves " << bytes.toHex().constData();
    }
    EXPECT_EQ(written.pages.size(), clean.pages.size()) << "pages a clean write leaves alone";
}

INSTANTIATE_TEST_SUITE_P(Cuts, ServerKilledInAConfigWrite,
                         ::testing::Values(WriteCut{"WritePass", "Запись конфигурации: Entrance"},
                                           WriteCut{"ReadBack", "Проверка записанного: Entrance"}),
                         [](const ::testing::TestParamInfo<WriteCut> &info) { return std::string(info.param.name); });

// A second Server on a controller that one serves says who serves it and
// ends with a failure's code, so that a queued write is carried out once;
// the claim of a Server that is killed is taken over by the next one.
TEST(ServerClaim, ASecondServerOnAServedControllerEndsAndTheFirstAloneWrites)
{
    constexpr int user = 1;
    ConfigSite site;
    site.db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Engineers', ' %1/0/2 ')")
                     .arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_HARD_WRITE"))),
                 QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (%1, 'engineer', 1)").arg(user)});
    const auto starts = [&] { return site.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 3")).toInt(); };
    const auto write = [&] {
        site.db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (16, 10, %1, -1)").arg(user)});
    };
    auto first = site.start();
    ASSERT_TRUE(waitUntil([&] { return starts() == 1; }, 30000));

    auto second = site.start();
    ASSERT_TRUE(second->waitForFinished(30000)) << "the second Server serves the controller as well";
    const QString told = QString::fromUtf8(second->readAllStandardError());
    EXPECT_NE(second->exitCode(), 0);
    EXPECT_TRUE(told.contains(QStringLiteral("Контроллер «Main» уже обслуживает сервер на компьютере"))
                && told.contains(QString::number(first->processId())))
        << told.toStdString();

    write();
    ASSERT_TRUE(waitUntil([&] { return site.infoRows(16) + site.infoRows(-16) > 0; }, 90000));
    EXPECT_EQ(site.infoRows(34), 1) << "the write taken up by one Server";
    EXPECT_EQ(site.infoRows(16), 1);
    EXPECT_EQ(site.infoRows(-16), 0);

    killOutsideTheEngine(first->processId());
    ASSERT_TRUE(first->waitForFinished(10000));
    const int startsBefore = starts();
    auto next = site.start();
    ASSERT_TRUE(waitUntil([&] { return starts() > startsBefore; }, 30000))
        << "the killed Server's claim held: " << next->readAllStandardError().toStdString();
    write();
    EXPECT_TRUE(waitUntil([&] { return site.infoRows(16) == 2; }, 90000)) << "the next Server serves the controller";
    next->terminate();
    EXPECT_TRUE(next->waitForFinished(20000));
    EXPECT_EQ(site.db.scalar(QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -3")).toInt(), 0)
        << "the claim given up at the end";
}

// The database manager's clean-up of the service tables clears every
// registration, the claims too: the serving Server writes its claim again,
// so that a Server started later still finds the controller served.
TEST(ServerClaim, AClaimClearedByTheDatabaseManagersCleanUpIsWrittenAgain)
{
    ConfigSite site;
    const auto claims = [&] {
        return site.db.scalar(QStringLiteral("SELECT COUNT(*) FROM OUSERS WHERE OBJECTTYPE = -3")).toInt();
    };
    auto first = site.start();
    QString told;
    // Ready: it follows the changes of the registrations.
    ASSERT_TRUE(waitUntil(
        [&] {
            told += QString::fromUtf8(first->readAllStandardError());
            return told.contains(QStringLiteral("Server: ready"));
        },
        30000))
        << told.toStdString();
    ASSERT_EQ(claims(), 1);
    site.db.run({QStringLiteral("DELETE FROM OUsers WHERE ObjectType<0 or PObject<=0")});
    ASSERT_TRUE(waitUntil([&] { return claims() == 1; }, 30000)) << "the claim was not written again";

    auto second = site.start();
    ASSERT_TRUE(second->waitForFinished(30000)) << "the second Server serves the controller as well";
    EXPECT_NE(second->exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second->readAllStandardError()).contains(QStringLiteral("уже обслуживает")));
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(20000));
}
