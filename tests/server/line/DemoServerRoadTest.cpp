// The demo site served by a real Server on the controller emulator: the
// alarm reaction that a forced door starts reaches a monitor on the socket
// with the rows it writes, a person let through by an operator is journaled
// in that operator's name, and a configuration write gives the employees'
// cards their access at once.
#include "CommonTime.h"
#include "DM.h"
#include "DemoSite.h"
#include "EmulatedMemory.h"
#include "FreeListeningPort.h"
#include "LineSite.h"
#include "MonitorLink.h"
#include "PanelMemory.h"
#include "PrivateSettings.h"
#include "ProtocolHarness.h"
#include "ServerRun.h"
#include "TestProgramState.h"
#include "WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace gardix::testing;

namespace {

// The demo's door sensor of the office door: input 1 of its access panel.
constexpr int DoorSensorInput = 1;
constexpr int EntryReader = 1, AdministratorId = 1, FirstCard = 1;
constexpr int OfficeGuardZone = 1;
constexpr int AlarmEvent = 117, ReactionEvent = 135, DoorForced = 111;

class DemoServerRoad : public ::testing::Test
{
protected:
    DemoServerRoad()
    {
        FillDemoSite(db.db());
        ConnectDemoController(db.db(), controllerPort, monitorPort);
    }

    void startServer()
    {
        server = std::make_unique<ServerRun>(QStringLiteral(GARDIX_SERVER_PROGRAM), db,
                                             QStringList{QStringLiteral("SOCKET_ON")});
        ASSERT_TRUE(server->started());
    }
    void startController(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--tcp", std::to_string(controllerPort), "--line", "2", "--panel", "1:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--memory-file", memoryPath().toStdString()});
        emulator = std::make_unique<EmulatorProcess>(args);
    }
    // The moment of a journal row of that event.
    QDateTime journaled(int event)
    {
        const QStringList row = db.rows(QStringLiteral("SELECT D, T FROM EVENTS WHERE EVENT = %1").arg(event));
        if (row.size() != 1)
            return {};
        const QStringList dt = row[0].split(u'|');
        return GetDateTime(dt[0].toInt(), dt[1].toInt());
    }
    QString memoryPath() const { return folder.filePath(QStringLiteral("memory")); }
    // The access bits of a key's cell on the entrance panel (type 0).
    int accessBits(int cell) const
    {
        constexpr int AccessBitsArea = 21, EntrancePanelType = 0;
        const std::optional<gardix::MemoryArea> area = gardix::memoryArea(AccessBitsArea, EntrancePanelType);
        return area ? EmulatedMemory::Read(memoryPath()).At(area->kind, area->start + uint32_t(cell)) : -1;
    }

    ProgramStateGuard programState;
    PrivateSettings settings;
    TemplateDatabase db;
    quint16 controllerPort = FreeListeningPort();
    quint16 monitorPort = FreeListeningPort();
    QTemporaryDir folder;
    std::unique_ptr<ServerRun> server;
    std::unique_ptr<EmulatorProcess> emulator;
};

// The office door opens with nobody let through: the demo's reaction waits
// its three seconds, locks the entry reader and raises the alarm of the
// office's guard zone, and the monitor gets both rows as it gets the door's.
TEST_F(DemoServerRoad, TheAlarmReactionOfAForcedDoorReachesTheMonitor)
{
    startServer();
    gardix::link::MonitorLink monitor;
    std::vector<gardix::link::TEventData> received;
    QObject::connect(&monitor, &gardix::link::MonitorLink::eventReceived,
                     [&](const gardix::link::TEventData &record, const QString &, int) { received.push_back(record); });
    monitor.setMonitoring(true);
    // The monitor hears only what comes after it is connected; Server's
    // socket is up once it serves the line.
    const QString host = QStringLiteral("127.0.0.1");
    monitor.AddServerSocket(host, monitorPort);
    ASSERT_TRUE(waitUntil([&] { return monitor.lastNumber(host, monitorPort) != gardix::link::MaxInt; }, 60000));
    startController({"--event", "1:" + OlderInputEvent(QDateTime::currentDateTime(), DoorSensorInput)});

    const auto find = [&](int event) -> const gardix::link::TEventData * {
        for (const auto &record : received)
            if (record.Event == event)
                return &record;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return find(AlarmEvent) != nullptr; }, 60000))
        << "the monitor got " << received.size() << " records";
    const gardix::link::TEventData &alarm = *find(AlarmEvent);
    EXPECT_EQ(int(alarm.PObject), OfficeGuardZone);
    EXPECT_EQ(alarm.LObject.text(), QStringLiteral("Офис под охраной"));
    EXPECT_EQ(int(alarm.Priority), 10) << "the priority the site gave the alarm";
    ASSERT_NE(find(ReactionEvent), nullptr) << "the reaction's command row too";
    EXPECT_EQ(find(ReactionEvent)->LObject.text(), QStringLiteral("Вход в офис"));
    ASSERT_NE(find(DoorForced), nullptr);

    const QDateTime forced = journaled(DoorForced), command = journaled(ReactionEvent), raised = journaled(AlarmEvent);
    ASSERT_TRUE(forced.isValid() && command.isValid() && raised.isValid());
    EXPECT_GE(forced.msecsTo(command), 3000) << "the reaction's wait of three seconds";
    EXPECT_GT(command.msecsTo(raised), 0) << "the alarm follows the step before it";
}

// An operator lets a person through at the entry: the pass row that Server
// writes names him, as the monitor's row of the command does.
TEST_F(DemoServerRoad, APassLetThroughNamesTheOperator)
{
    startController();
    startServer();
    ASSERT_TRUE(server->waitUntilReadingCommands());
    TDM monitorProgram;
    monitorProgram.Connect(db.params());
    TJournalEvent order;
    order.event = 30;
    order.commentType = 48;
    order.pObject = EntryReader;
    order.pCard = FirstCard;
    order.pUser = AdministratorId;
    monitorProgram.AddEvent(order);
    monitorProgram.OutEvent(48, EntryReader, FirstCard, 0);
    ASSERT_TRUE(waitUntil([&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 100 AND COMMENTTYPE = 108")).toInt() > 0;
    }, 30000));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PUSER, PCARD, POBJECT FROM EVENTS WHERE EVENT = 100 AND COMMENTTYPE = 108")),
              QStringList{QStringLiteral("%1|%2|%3").arg(AdministratorId).arg(FirstCard).arg(EntryReader)});
    monitorProgram.Disconnect();
}

// "Всю конфигурацию" on the entrance panel ("F7"): each employee's card
// is written into its cell with the access of its level, not with none
// until the periodic check of the keys' periods comes round.
TEST_F(DemoServerRoad, AConfigurationWriteGivesTheEmployeesTheirAccessAtOnce)
{
    startController();
    startServer();
    ASSERT_TRUE(server->waitUntilReadingCommands());
    const int entrancePanel =
        db.scalar(QStringLiteral("SELECT ID FROM PANELS WHERE NAME = 'Панель главного входа'")).toInt();
    db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (16, %1, %2, -1)")
                .arg(entrancePanel)
                .arg(AdministratorId)});
    const auto answers = [&](int event) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = %1").arg(event)).toInt();
    };
    ASSERT_TRUE(waitUntil([&] { return answers(16) + answers(-16) > 0; }, 120000));
    ASSERT_EQ(answers(-16), 0) << "the write failed";
    for (const QString &employee : {QStringLiteral("Соколова"), QStringLiteral("Громов")}) {
        const QStringList cell = db.rows(QStringLiteral("SELECT P.N FROM PKEYS P JOIN CKEYS C ON C.PKEY = P.PKEY "
                                                         "JOIN CARDS O ON O.ID = C.PCARD WHERE O.NAME1 = '%1'")
                                             .arg(employee));
        ASSERT_EQ(cell.size(), 1) << employee.toStdString();
        // The emulator files the memory a moment after it answers.
        EXPECT_TRUE(waitUntil([&] { return accessBits(cell[0].toInt()) != 0; }, 5000)) << employee.toStdString();
    }
}

} // namespace
