// The server's command queue against a real database: dispatch, rights,
// pause, the age limit and the close order.
#include "CommonTexts.h"
#include "Reg.h"
#include "ServedSiteFixture.h"

#include <QRegularExpression>
#include <QThread>
#include <set>

#include <gtest/gtest.h>

namespace {

class ServerCoreTest : public ServedSiteTest
{
protected:
    void command(int event, int pObject, int user, int misc = -1)
    {
        db.run({QStringLiteral("INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (%1, %2, %3, %4)")
                    .arg(event)
                    .arg(pObject)
                    .arg(user)
                    .arg(misc)});
    }
    std::vector<int> queuedObjects() const
    {
        std::vector<int> objects;
        for (const TQueuedCommand &c : core->Queue().Commands())
            objects.push_back(c.PObject);
        return objects;
    }
};

} // namespace

TEST_F(ServerCoreTest, DeviceCommandsFindTheirPanelAndSlot)
{
    command(131, 101, 1);     // an output of the first panel; MISC -1 takes the device's PAR30
    command(132, 104, 1, 3);  // an output of a guard child (type 33, place 1) on segment 1
    command(131, 999, 1);     // no such device: nothing queued
    core->ReadEvOut();
    const auto &commands = core->Queue().Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].Panel, 1);
    EXPECT_EQ(commands[0].SubIndex, 2);
    EXPECT_EQ(commands[0].Misc, 5);
    EXPECT_EQ(commands[0].Kind, 1);
    EXPECT_EQ(commands[1].Panel, 131);
    EXPECT_EQ(commands[1].SubIndex, 1 | (1 << 8));
    EXPECT_EQ(commands[1].Misc, 3);
}

// A device of a panel switched off is served by no line: the command's
// client hears it failed. Devices of another controller, or of none, are
// left to their own servers.
TEST_F(ServerCoreTest, ACommandToADeviceNoLineServesIsAnsweredFailed)
{
    db.run({QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (107, 14, 'Off loop', 5, 0)"),
            QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR) VALUES (108, 14, 'Off lock', 3, 1)")});
    command(156, 107, 1);
    command(131, 108, 1);
    command(131, 106, 1);  // the other controller's door
    command(131, 999, 1);  // no such device
    core->ReadEvOut();
    EXPECT_TRUE(core->Queue().Commands().empty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO ORDER BY ID")),
              QStringList({QStringLiteral("-156|107|1"), QStringLiteral("-131|108|1")}));
}

// Commands to zones, groups and keypads fan out to the devices of the site.
TEST_F(ServerCoreTest, DispatchTable)
{
    ASSERT_TRUE(core->Model().Tree.FindDeviceByID(103));
    core->Model().Tree.CurDevice->Params[41] = 5; // the keypad was asked to arm zone 5 in mode 2
    core->Model().Tree.CurDevice->Params[42] = 2;
    struct Case
    {
        int event, misc, pObject;
        QStringList queued; // Event Info Misc Kind Panel SubIndex PObject
    };
    const Case cases[] = {
        {140, -1, 1, {"131 1 -1 1 1 2 101"}},      // zone 1: reader 100 leads into it, its output 101
        {141, -1, 1, {"132 1 -1 1 1 2 101"}},
        {142, -1, 1, {}},
        {148, -1, 1, {"131 1 -1 1 1 2 101"}},      // access group 1 holds zone 1
        {164, -1, 1, {"156 1 -1 1 1 3 102"}},      // guard zone 1: loop 102 of guard child 0
        {171, -1, 1, {"157 1 -1 1 1 3 102"}},
        {174, -1, 1, {"158 1 -1 1 1 3 102"}},      // guard group 1
        {120, -1, 5, {"120 1 -1 2 131 1 103"}},    // the keypad's zone, once
        {120, -1, 5, {}},
        {122, 9, 0, {"122 0 9 5 1 0 0", "122 0 9 5 131 1 0"}},
        {28, -1, 0, {"28 1 -1 5 1 10 0", "24 1 -1 1 1 0 0", "28 1 -1 5 131 11 0", "24 1 -1 1 131 0 0"}},
        {16, -1, 11, {"16 1 -1 0 0 0 11"}},
        {16, -1, 99, {}},                          // no such panel
        {156, -1, 102, {"156 1 -1 1 1 3 102"}},
    };
    for (const Case &c : cases) {
        core->Queue().Clear();
        core->DispatchCommand(c.event, c.event == 122 ? 0 : 1, c.misc, c.pObject);
        QStringList queued;
        for (const TQueuedCommand &q : core->Queue().Commands())
            queued << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                          .arg(q.Event).arg(q.Info).arg(q.Misc).arg(q.Kind).arg(q.Panel).arg(q.SubIndex).arg(q.PObject);
        EXPECT_EQ(queued, c.queued) << c.event << " on " << c.pObject;
    }
}

TEST_F(ServerCoreTest, CommandsOfUsersWithoutTheRightAreRefusedAndJournaled)
{
    command(131, 101, 2);   // the guest
    command(131, 101, 42);  // nobody
    command(132, 104, 1);   // the operator
    core->ReadEvOut();
    EXPECT_EQ(queuedObjects(), std::vector<int>{104});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 8 AND POBJECT = 101")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO")).toInt(), 0)
        << "the monitor's commands wait for no answer";
}

// The rows the system queues itself carry no operator: a reaction run by
// the server queues as nobody (0), the journal writer's guard-zone rows keep
// the zone's comment type where other rows keep the user.
TEST_F(ServerCoreTest, RowsTheSystemQueuesRunWithoutTheRightsCheck)
{
    ASSERT_TRUE(core->Model().Tree.FindDeviceByID(103));
    core->Model().Tree.CurDevice->Params[41] = 5; // the keypad was asked to arm zone 5
    command(132, 101, 0);   // a reaction's output step
    command(120, 5, 117);   // the mirror of zone 5's journal row, comment type 117
    command(131, 101, 42);  // nobody else is let through
    core->ReadEvOut();
    EXPECT_EQ(queuedObjects(), std::vector<int>({101, 103}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT \"COMMENT\" FROM EVENTS WHERE EVENT = 8")),
              QStringList(QStringLiteral("Команда 131 отклонена: у пользователя 42 нет права "
                                         "«Мониторинг / Команды объектам»")));
}

// A flood of refused rows (the guest's and nobody's, taking turns) costs a
// few reads of rights and one journal commit per pass, with a row per user
// and command that counts the rows, and is taken in slices, so that the
// polls between them go on; the operator's command behind the flood is
// carried out.
TEST_F(ServerCoreTest, AFloodOfRefusedRowsIsTakenInSlicesReadingEachUsersRightsOncePerPass)
{
    constexpr int Flood = 600;
    db.run({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO EVOUT (EVENT, POBJECT, INFO, MISC) VALUES (131, 101, "
                           "IIF(MOD(:I, 2) = 0, 2, 42), -1); I = I + 1; END END")
                .arg(Flood)});
    command(132, 104, 1);
    int passes = 0, refused = 0;
    do {
        core->ReadEvOut();
        const TServerCore::TEvOutPass &pass = core->LastEvOutPass();
        ++passes;
        refused += pass.refused;
        EXPECT_LT(pass.rows, Flood) << "a slice, not the whole flood";
        EXPECT_LE(pass.rightsReads, 4) << "once per user of the pass (three at most) and once the rights of all types";
    } while (core->CommandRowsPending() && passes < Flood);
    EXPECT_GE(passes, 2);
    EXPECT_EQ(refused, Flood);
    EXPECT_EQ(queuedObjects(), std::vector<int>{104});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 8")).toInt(), 2 * passes)
        << "a row for each of the two users in each pass";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT RDB$RECORD_VERSION) FROM EVENTS WHERE EVENT = 8")).toInt(),
              passes)
        << "one commit per pass";
    int counted = 0;
    for (const QString &comment : db.rows(QStringLiteral("SELECT COMMENT FROM EVENTS WHERE EVENT = 8"))) {
        const QRegularExpressionMatch rows =
            QRegularExpression(QStringLiteral("^Команда 131 отклонена: у пользователя (2|42) нет права "
                                              "«Мониторинг / Команды объектам»(?: \\(строк очереди: (\\d+)\\))?$"))
                .match(comment);
        ASSERT_TRUE(rows.hasMatch()) << comment.toStdString();
        counted += rows.captured(2).isEmpty() ? 1 : rows.captured(2).toInt();
    }
    EXPECT_EQ(counted, Flood) << "every row counted once";
}

// A client waiting for its reading or writing learns of a refusal as of a failure.
TEST_F(ServerCoreTest, ARefusedPanelCommandIsAnsweredAsFailed)
{
    command(16, 10, 42); // nobody may write a panel
    command(11, 10, 42); // nor read it
    core->ReadEvOut();
    EXPECT_TRUE(core->Queue().Commands().empty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT || ' ' || POBJECT || ' ' || INFO FROM EVINFO ORDER BY ID")),
              QStringList({QStringLiteral("-16 10 42"), QStringLiteral("-10 10 42")}));
}

// Keys are issued and taken back by the card file's editors, who need not
// be allowed to write the configuration; other hardware writes still need it.
TEST_F(ServerCoreTest, KeyCommandsNeedTheCardEditorsOrTheHardwareWritersRight)
{
    const auto rights = [](std::initializer_list<const char *> names) {
        QString text = QStringLiteral(" ");
        for (const char *name : names)
            text += QStringLiteral("%1/0/2 ").arg(GetRightIDByName(CommonLibID(), QString::fromLatin1(name)));
        return text;
    };
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (3, 'Card editors', '%1')")
                .arg(rights({"RIGHT_CARDS_EDIT"})),
            QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (4, 'Engineers', '%1')")
                .arg(rights({"RIGHT_HARD_WRITE"})),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (3, 'editor', 3)")});
    command(28, 1, 3);
    command(16, 10, 3); // the editor may not write a panel's configuration
    command(28, 1, 2);  // nor may the guest issue a key
    core->ReadEvOut();
    const auto queuedEvents = [this] {
        std::vector<int> events;
        for (const TQueuedCommand &c : core->Queue().Commands())
            events.push_back(c.Event);
        return events;
    };
    // Each key command is followed by the keypads' user upload (24), for both panels.
    EXPECT_EQ(queuedEvents(), std::vector<int>({28, 24, 28, 24}));
    core->Queue().Clear();
    command(29, 1, 3);
    core->ReadEvOut();
    EXPECT_EQ(queuedEvents(), std::vector<int>({29, 24, 29, 24}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT \"COMMENT\" FROM EVENTS WHERE EVENT = 8 ORDER BY D, T")),
              QStringList({QStringLiteral("Команда 16 отклонена: у пользователя 3 нет права "
                                          "«Конфигуратор / Аппаратура / Запись конфигурации»"),
                           QStringLiteral("Команда 28 отклонена: у пользователя 2 нет права "
                                          "«Конфигуратор / Аппаратура / Запись конфигурации» или "
                                          "«Картотека / Владельцы карт / Изменение»")}));
}

// The monitor's operators reset the site's anti-passback state without the
// right to write the configuration; the rest of a panel write stays theirs.
TEST_F(ServerCoreTest, TheAntiPassbackResetNeedsTheMonitorsCommandRightOrTheHardwareWritersRight)
{
    db.run({QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (3, 'Guards', ' %1/0/2 ')")
                .arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_VISTOR_COMMANDS"))),
            QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (4, 'Engineers', ' %1/0/2 ')")
                .arg(GetRightIDByName(CommonLibID(), QStringLiteral("RIGHT_HARD_WRITE"))),
            QStringLiteral("INSERT INTO USERS (ID, NAME, PRIGHTTYPE) VALUES (3, 'guard', 3)")});
    command(22, 0, 3);
    command(16, 10, 3);
    command(22, 0, 2);
    core->ReadEvOut();
    std::set<int> queued;
    for (const TQueuedCommand &c : core->Queue().Commands())
        queued.insert(c.Event);
    EXPECT_EQ(queued, std::set<int>{22});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT \"COMMENT\" FROM EVENTS WHERE EVENT = 8 ORDER BY D, T")),
              QStringList({QStringLiteral("Команда 16 отклонена: у пользователя 3 нет права "
                                          "«Конфигуратор / Аппаратура / Запись конфигурации»"),
                           QStringLiteral("Команда 22 отклонена: у пользователя 2 нет права "
                                          "«Конфигуратор / Аппаратура / Запись конфигурации» или "
                                          "«Мониторинг / Команды объектам»")}));
}

TEST_F(ServerCoreTest, RowsInsertedWhilePausedNeverRun)
{
    core->SetPaused(true);
    command(131, 101, 1);
    core->ReadEvOut();
    core->SetPaused(false);
    core->ReadEvOut();
    EXPECT_TRUE(core->Queue().Commands().empty());
    command(132, 104, 1);
    core->ReadEvOut();
    EXPECT_EQ(queuedObjects(), std::vector<int>{104});
}

TEST_F(ServerCoreTest, CommandsQueuedBeforeTheStartAreSkipped)
{
    core->Stop();
    command(131, 101, 1);
    command(-69, 0, 1);
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1;
    core = std::make_unique<TServerCore>(dm, line);
    core->Start();
    core->ReadEvOut();
    EXPECT_TRUE(core->Queue().Commands().empty());
    EXPECT_FALSE(core->IsStateReporting());
}

TEST_F(ServerCoreTest, CommandsQueuedWhileTheControllersLoadAreCarriedOut)
{
    core->Stop();
    TServerCommandLine line;
    line.controllerTag = 1;
    line.hostWindow = 1;
    core = std::make_unique<TServerCore>(dm, line);
    bool queued = false;
    core->SetStatusSink([&](const QString &text) {
        if (text == GetStr(7910) && !queued) {
            command(131, 101, 1);
            queued = true;
        }
    });
    core->Start();
    ASSERT_TRUE(queued) << "the controllers were loaded";
    core->ReadEvOut();
    EXPECT_EQ(queuedObjects(), std::vector<int>{101});
}

TEST_F(ServerCoreTest, CommandsTooOldAreGivenUpWithAFailureRow)
{
    command(156, 102, 1);
    core->ReadEvOut();
    core->SetCommandAgeLimit(0);
    QThread::msleep(5);
    core->DropExpiredCommands();
    EXPECT_TRUE(core->Queue().Commands().empty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVINFO")),
              QStringList{QStringLiteral("-156|102|1|%1").arg(dm.ComputerID())});
}

TEST_F(ServerCoreTest, StateReportAskedByEvOut)
{
    command(-69, 2, 1); // another controller's server is asked
    core->ReadEvOut();
    EXPECT_FALSE(core->IsStateReporting());
    command(-69, 1, 1);
    core->ReadEvOut();
    ASSERT_TRUE(core->IsStateReporting());
    for (int tick = 0; tick < 5; ++tick)
        core->SaveServerStateStep();
    const QString computer = QString::number(dm.ComputerID());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVINFO WHERE EVENT <> -103 ORDER BY ID")),
              (QStringList{QStringLiteral("-102|1|1|0"), QStringLiteral("-99|1|335653056|5000"),
                           QStringLiteral("-97|1|0|0"), QStringLiteral("-95|10|1|") + computer,
                           QStringLiteral("-94|10|0|0"), QStringLiteral("-95|11|1|") + computer,
                           QStringLiteral("-94|11|0|0")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = -103 AND POBJECT = 1")).toInt(), 1);
    core->SaveServerStateStep();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = -103")).toInt(), 1)
        << "one report per request";
}

TEST_F(ServerCoreTest, CloseOrderComesOnlyFromRowsAfterTheStart)
{
    core->Stop();
    db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (45, 3000, 0, 0)")});
    core = std::make_unique<TServerCore>(dm, TServerCommandLine{});
    std::vector<int> delays;
    QObject::connect(core.get(), &TServerCore::closeRequested, [&delays](int delay) { delays.push_back(delay); });
    core->Start();
    core->ReadEvInfo();
    EXPECT_TRUE(delays.empty()) << "written before the start";
    db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (45, -1, 0, 0)")});
    core->ReadEvInfo();
    EXPECT_TRUE(delays.empty()) << "nobody known wrote it";
    db.run({QStringLiteral("INSERT INTO EVINFO (EVENT, POBJECT, INFO, MISC) VALUES (45, -1, 1, -1)")});
    core->ReadEvInfo();
    EXPECT_EQ(delays, std::vector<int>{-1}) << "the operator's own request, closing the writer too";
}

// A master's model holds the panels of its children's controllers, a block each.
TEST_F(ServerCoreTest, MasterLoadsItsChildrensPanels)
{
    core->Stop();
    TServerCommandLine line;
    line.controllerTag = -5;
    line.hostWindow = 1;
    core = std::make_unique<TServerCore>(dm, line);
    std::vector<int> asked;
    core->SetGroupQuery([&asked](int group) {
        asked.push_back(group);
        return QList<int>{2, 1};
    });
    core->Start();
    EXPECT_EQ(asked, std::vector<int>{5});
    ASSERT_NE(core->Model().Tree.PanelAt(TControllerTree::GroupIndex(1, 131)), nullptr);
    EXPECT_EQ(core->Model().Tree.PanelAt(TControllerTree::GroupIndex(1, 131))->ID, 11);
    ASSERT_NE(core->Model().Tree.PanelAt(TControllerTree::GroupIndex(0, 1)), nullptr);
    EXPECT_EQ(core->Model().Tree.PanelAt(TControllerTree::GroupIndex(0, 1))->ID, 15);
}

// A door or output command waits as long as the setting says, in whole
// seconds; the other commands keep their limit.
TEST(CommandLimitsSetting, TheDoorCommandsBoundIsASetting)
{
    const ProgramStateGuard programState({.appRegKey = QStringLiteral("Software\\Gardix\\Server")});
    TMemRegistry none;
    EXPECT_EQ(CommandLimitsSetting(none).promptLimitMs, 10000) << "ten seconds unless told";
    TMemRegistry reg;
    reg.OpenKey(AppRegKey, true);
    reg.WriteInteger(QStringLiteral("DoorCommandSeconds"), 3);
    TCommandLimits kept;
    kept.ageLimitMs = 1234;
    const TCommandLimits limits = CommandLimitsSetting(reg, kept);
    EXPECT_EQ(limits.promptLimitMs, 3000);
    EXPECT_EQ(limits.ageLimitMs, 1234);
}

// The monitor port's limits from the settings: each value that is a number
// of at least 1 replaces its default, the others leave it.
TEST(MonitorLimitsSetting, ValuesOfAtLeastOneReplaceTheDefaults)
{
    const ProgramStateGuard programState({.appRegKey = QStringLiteral("Software\\Gardix\\Server")});
    const gardix::link::MonitorLimits defaults;
    TMemRegistry none;
    const gardix::link::MonitorLimits untouched = MonitorLimitsSetting(none);
    EXPECT_EQ(untouched.maxConnections, defaults.maxConnections);
    EXPECT_EQ(untouched.idleLimitMs, defaults.idleLimitMs);

    TMemRegistry reg;
    reg.OpenKey(AppRegKey, true);
    reg.WriteInteger(QStringLiteral("MonitorMaxConnections"), 10);
    reg.WriteInteger(QStringLiteral("MonitorMaxPerHost"), 0);
    reg.WriteInteger(QStringLiteral("MonitorIdleSeconds"), 5);
    reg.WriteString(QStringLiteral("MonitorDescriptorReserve"), QStringLiteral("many"));
    const gardix::link::MonitorLimits limits = MonitorLimitsSetting(reg);
    EXPECT_EQ(limits.maxConnections, 10);
    EXPECT_EQ(limits.maxPerPeer, defaults.maxPerPeer) << "0 keeps the default";
    EXPECT_EQ(limits.idleLimitMs, 5000);
    EXPECT_EQ(limits.descriptorReserve, defaults.descriptorReserve) << "not a number";
}
