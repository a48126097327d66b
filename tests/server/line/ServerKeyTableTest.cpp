// Keys issued after the site was set up, the whole way through a real Server
// into the emulated panel's memory: a whole write recomputes the panel's key
// table from the keys, a key command for a key the table has no slot for
// writes the table first, and a new panel gets every key it may use; on a
// panel of type 0 (keys named by their slot) and one of type 20 (keys named
// by their code).
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonRights.h"
#include "DeviceConstants.h"
#include "EmulatedMemory.h"
#include "EmulatorState.h"
#include "FreeListeningPort.h"
#include "KeyImages.h"
#include "LineSite.h"
#include "PanelFamilies.h"
#include "PanelKeys.h"
#include "PanelMemory.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerRun.h"
#include "WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace gardix::testing;

namespace {

constexpr int Engineer = 1, PanelId = 10, Owner = 1;
// The site's first key (cell 0 of the panel's table) and a key that sorts
// before it, so that the first key moves on to cell 1.
constexpr quint32 FirstCode = KnownKey, IssuedCode = 100;
constexpr int IssuedKey = 2;
constexpr int FullAccess = 2;
constexpr int SerialPort = 7;

class ServerKeyTable : public ::testing::TestWithParam<int>
{
protected:
    // The emulated panel with the extra switches, and the site on its line.
    void startSite(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args{"--panel", "1:" + std::to_string(GetParam()), "--memory-file",
                                      memoryPath().toStdString()};
        args.insert(args.end(), extra.begin(), extra.end());
        // Panels of types 20 to 25 hang on serial lines of connection type 4.
        const bool serial = gardix::device::IsConnType4Panel(GetParam());
        const std::string link = folder.filePath(QStringLiteral("line")).toStdString();
        if (serial) {
            args.insert(args.end(), {"--pty", link, "--line", "4"});
            mapComPort(SerialPort, link);
        } else {
            args.insert(args.end(), {"--tcp", "0", "--line", "2"});
        }
        emulator = std::make_unique<EmulatorProcess>(trace.with(state.with(args)));
        SeedLineSite(db, serial ? 0 : emulator->tcpPort(), FreeListeningPort(), 20);
        if (serial)
            db.run({QStringLiteral("UPDATE CONTROLS SET CTYPE = 4")});
        db.run({QStringLiteral("UPDATE PANELS SET PTYPE = %1 WHERE ID = %2").arg(GetParam()).arg(PanelId),
                QStringLiteral("INSERT INTO ALEVELS (ID, NAME) VALUES (%1, 'Full access')").arg(FullAccess),
                QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (1, 'Engineers', ' %1/0/2 ')")
                    .arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_HARD_WRITE"))),
                QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (%1, 'engineer', 1)").arg(Engineer)});
    }
    void startServer()
    {
        const QStringList line = gardix::device::IsConnType4Panel(GetParam())
                                     ? QStringList{QStringLiteral("-COM%1").arg(SerialPort)}
                                     : QStringList{};
        server = std::make_unique<ServerRun>(QStringLiteral(GARDIX_SERVER_PROGRAM), db, line);
        ASSERT_TRUE(server->started() && server->waitUntilReadingCommands());
    }
    void queue(int event, int pObject)
    {
        db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (%1, %2, %3, -1)")
                    .arg(event)
                    .arg(pObject)
                    .arg(Engineer)});
    }
    int answers(int event)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = %1").arg(event)).toInt();
    }
    // "Всю конфигурацию" on the panel, waited for.
    void writeWholeConfiguration()
    {
        const int before = answers(16) + answers(-16);
        queue(16, PanelId);
        ASSERT_TRUE(waitUntil([&] { return answers(16) + answers(-16) > before; }, 90000));
        ASSERT_EQ(answers(-16), 0) << "the write failed; the last requests: "
                                   << ::testing::PrintToString(lastRequests());
    }
    void addKey(int id, quint32 code, const QString &columns = {}, const QString &values = {})
    {
        db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE%1) VALUES (%2, %3, 'Key %2', 0%4)")
                    .arg(columns.isEmpty() ? QString() : ", " + columns)
                    .arg(id)
                    .arg(StoredKeyCode(code))
                    .arg(values.isEmpty() ? QString() : ", " + values)});
    }
    // The key issued to the owner with full access; active tells what Server
    // stored of it after writing it (CKEYS.PAR1).
    void issue(int key, bool active)
    {
        db.run({QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, DFROM, DTO, PAR1) "
                               "VALUES (%1, %2, %3, 0, '2020-01-01', '2099-12-31', %4)")
                    .arg(key)
                    .arg(Owner)
                    .arg(FullAccess)
                    .arg(active ? 1 : 0)});
    }
    // The older panels count their keys apart; those of types 20 to 25 at
    // the address of their area 34, high byte first, where a memory write
    // (to the 0xCD memory) puts it.
    // The key issued to the owner, not yet written anywhere, and its own key
    // command waited for.
    void addIssuedKey()
    {
        addKey(IssuedKey, IssuedCode);
        issue(IssuedKey, false);
    }
    void sendIssuedKey()
    {
        queue(28, IssuedKey);
        ASSERT_TRUE(waitUntil([&] { return answers(28) + answers(-28) > 0; }, 240000));
    }
    int heldKeyCount() const
    {
        const EmulatedMemory memory = EmulatedMemory::Read(memoryPath());
        if (GetParam() >= 20) {
            const std::optional<gardix::MemoryArea> area = gardix::memoryArea(34, GetParam());
            constexpr uint8_t cd = gardix::device::MemoryKindCD;
            return area ? memory.At(cd, area->start) << 8 | memory.At(cd, area->start + 1) : -1;
        }
        const auto count = memory.counts.find(QStringLiteral("keys"));
        return count == memory.counts.end() ? -1 : count->second;
    }
    // The emulator files the memory a moment after it answers.
    bool holdsKeys(int count) const
    {
        return waitUntil([&] { return heldKeyCount() == count; }, 5000);
    }
    // The panel's key-code area against the codes, in cell order, as the panel type stores them.
    ::testing::AssertionResult holdsCodes(std::initializer_list<quint32> codes) const
    {
        std::vector<TPanelKey> keys;
        for (quint32 code : codes) {
            keys.emplace_back();
            keys.back().K = int(code);
        }
        const QByteArray image = KeyCodesImage(GetParam(), keys);
        const std::optional<gardix::MemoryArea> area = gardix::memoryArea(17, GetParam());
        if (!area)
            return ::testing::AssertionFailure() << "no key-code area";
        const EmulatedMemory memory = EmulatedMemory::Read(memoryPath());
        QByteArray held;
        for (qsizetype i = 0; i < image.size(); ++i)
            held.append(char(memory.At(area->kind, area->start + uint32_t(i))));
        if (held != image)
            return ::testing::AssertionFailure() << "the panel holds " << held.toHex(' ').toStdString() << ", expected "
                                                 << image.toHex(' ').toStdString();
        return ::testing::AssertionSuccess();
    }
    // The panel's key table in the database: key and cell.
    QStringList table() { return db.rows(QStringLiteral("SELECT PKEY, N FROM PKEYS WHERE PPANEL = 10 ORDER BY N")); }
    // What the key commands set for the key: its cell on the older panels, its code on the others.
    QString keyState(int cell, quint32 code) const
    {
        return GetParam() < 20 ? state.device(QStringLiteral("1 slot:%1").arg(cell))
                               : state.device(QStringLiteral("1 key:") + QString::number(code, 16).rightJustified(8, '0').toUpper());
    }

    std::vector<std::string> lastRequests() const
    {
        const std::vector<std::string> shown = shownRequests(trace.requests());
        return {shown.size() > 12 ? shown.end() - 12 : shown.begin(), shown.end()};
    }

    PrivateSettings settings;
    EmulatorTrace trace;
    EmulatorState state;
    QTemporaryDir folder;
    std::unique_ptr<EmulatorProcess> emulator;
    TemplateDatabase db;
    std::unique_ptr<ServerRun> server;

private:
    QString memoryPath() const { return folder.filePath(QStringLiteral("memory")); }
};

} // namespace

TEST_P(ServerKeyTable, AWholeWriteGivesThePanelAKeyIssuedAfterSetUp)
{
    startSite();
    startServer();
    writeWholeConfiguration();
    ASSERT_TRUE(holdsKeys(1)) << heldKeyCount();
    addKey(IssuedKey, IssuedCode);
    issue(IssuedKey, true);

    writeWholeConfiguration();
    EXPECT_TRUE(holdsKeys(2)) << heldKeyCount();
    EXPECT_TRUE(holdsCodes({IssuedCode, FirstCode}));
    EXPECT_EQ(table(), QStringList({"2|0", "1|1"})) << "the key table names the cells the panel holds";
}

TEST_P(ServerKeyTable, AKeyCommandForAKeyWithoutACellWritesTheKeyTable)
{
    startSite();
    startServer();
    writeWholeConfiguration();
    addIssuedKey();

    sendIssuedKey();
    EXPECT_EQ(answers(28), 1);
    EXPECT_EQ(answers(-28), 0);
    EXPECT_TRUE(holdsKeys(2)) << heldKeyCount();
    EXPECT_TRUE(holdsCodes({IssuedCode, FirstCode}));
    EXPECT_EQ(table(), QStringList({"2|0", "1|1"}));
    EXPECT_TRUE(waitUntil([&] { return keyState(0, IssuedCode).contains(QStringLiteral("bits=0F")); }, 5000))
        << "the door's readers let the key through: " << state.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PAR1 FROM CKEYS WHERE PKEY = %1").arg(IssuedKey)).toInt(), 1)
        << "the key is marked active in the panels";
}

// A panel that does not take its key table gets no cell for the key: the
// command fails for its client, and the key table still names what the
// panel holds, so the key shows as not yet in it.
TEST_P(ServerKeyTable, AKeyThePanelDidNotTakeIsToldFailed)
{
    // Every write of the key count goes unanswered.
    const int keyCountWrite = GetParam() < 20 ? 120 : 131;
    startSite({"--drop", std::to_string(keyCountWrite) + ":1000000"});
    addIssuedKey();
    startServer();

    sendIssuedKey();
    EXPECT_EQ(answers(28), 0);
    EXPECT_EQ(answers(-28), 1);
    EXPECT_EQ(table(), QStringList({"1|0"})) << "the key table names only what the panel holds";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PAR1 FROM CKEYS WHERE PKEY = %1").arg(IssuedKey)).toInt(), 0);
}

// Keys out of use, barred from the panel or of a type it does not read stay
// out of its table; a stop card is written, so that the panel knows it.
TEST_P(ServerKeyTable, ANewPanelGetsEveryKeyItMayUse)
{
    constexpr quint32 StopCode = 500;
    startSite();
    db.run({QStringLiteral("DELETE FROM PKEYS")});
    addKey(IssuedKey, IssuedCode);
    addKey(3, 200, QStringLiteral("USE"), QStringLiteral("2"));
    addKey(4, 300, QStringLiteral("KUSES"), QStringLiteral("' %1 '").arg(PanelId));
    db.run({QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (5, %1, 'Single use', 6)").arg(StoredKeyCode(400))});
    addKey(6, StopCode, QStringLiteral("STOPCARD"), QStringLiteral("'T'"));
    startServer();

    writeWholeConfiguration();
    EXPECT_TRUE(holdsKeys(3)) << heldKeyCount();
    EXPECT_TRUE(holdsCodes({IssuedCode, StopCode, FirstCode}));
    EXPECT_EQ(table(), QStringList({"2|0", "6|1", "1|2"}));
}

INSTANTIATE_TEST_SUITE_P(PanelTypes, ServerKeyTable, ::testing::Values(0, 20),
                         [](const ::testing::TestParamInfo<int> &info) { return "Type" + std::to_string(info.param); });

// A panel of type 30 takes its keys one request at a time: a key it has no
// row for in its key table gets one, once the panel took the key.
class ServerKeyTableOneByOne : public ServerKeyTable
{
};

TEST_P(ServerKeyTableOneByOne, AKeyCommandGivesTheKeyItsRow)
{
    startSite();
    addIssuedKey();
    startServer();

    sendIssuedKey();
    EXPECT_EQ(answers(28), 1);
    EXPECT_EQ(answers(-28), 0);
    const QString held = QStringLiteral("1 w26:") + QString::number(IntToHID26(IssuedCode), 16).rightJustified(6, '0').toUpper();
    EXPECT_TRUE(waitUntil([&] { return !state.device(held).isEmpty(); }, 5000)) << state.lines().join(' ').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PKEYS WHERE PPANEL = %1 AND PKEY = %2").arg(PanelId).arg(IssuedKey))
                  .toInt(),
              1);
}

INSTANTIATE_TEST_SUITE_P(PanelTypes, ServerKeyTableOneByOne, ::testing::Values(30),
                         [](const ::testing::TestParamInfo<int> &info) { return "Type" + std::to_string(info.param); });
