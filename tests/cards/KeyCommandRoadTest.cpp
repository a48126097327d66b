// A key issued and taken back in the card file the whole way: the command
// row, a real Server writing the key into the emulated panel and taking it
// out again, and the answers the card file reads. The operator may edit
// cards but not write the configuration, as a card office's clerk.
#include "CardsWindowFixture.h"

#include "DMTables.h"
#include "DatasetRoutines.h"
#include "EmulatorState.h"
#include "KeyCommands.h"
#include "LineSite.h"
#include "OperatorQuestions.h"
#include "ProtocolHarness.h"
#include "ServerRun.h"
#include "WaitUntil.h"

#include <QScopeGuard>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace gardix::testing;

namespace {

constexpr int Owner = 101, Key = 201, PanelId = 10;

TEST(CardKeyRoad, AKeyIssuedAndTakenBackReachesThePanel)
{
    EmulatorState state;
    EmulatorProcess emulator{state.with({"--tcp", "0", "--line", "2", "--panel", "1:0"})};
    QTcpServer monitorProbe;
    monitorProbe.listen(QHostAddress::LocalHost, 0);
    CardsWindowFixture f;
    SeedLineSite(f.db, emulator.tcpPort(), monitorProbe.serverPort(), 20);
    f.seedSite();
    // The panel's key table as the last configuration write left it (the key
    // has cell 1); the key's level "Офис" opens the door's reader.
    f.db.run({QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (%1, %2, 1001, 1)").arg(PanelId).arg(Key),
              QStringLiteral("INSERT INTO ALDEVS (PALEVEL, PDEVICE) VALUES (3, 100)")});
    // Someone else holds the right to write the configuration, so the clerk does not.
    f.addOperator(QStringLiteral("Инженер"), {"RIGHT_HARD_WRITE"});
    const int clerk = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
    QStringList asked;
    SetOperatorQuestions([&asked](const QString &text, TQuestionKind) {
        asked << text;
        return false;
    });
    const auto unhook = qScopeGuard([] { SetOperatorQuestions({}); });

    ServerRun server(QStringLiteral(GARDIX_SERVER_PROGRAM), f.db);
    ASSERT_TRUE(server.started());
    f.start(clerk);
    ASSERT_TRUE(waitUntil([&] { return f.dm->isRunServer(); }, 60000));
    ASSERT_TRUE(server.waitUntilReadingCommands());

    const auto slotOfKey = [&f] {
        return f.db.scalar(QStringLiteral("SELECT N FROM PKEYS WHERE PPANEL = %1 AND PKEY = %2").arg(PanelId).arg(Key));
    };
    // The server's answers to the clerk (a failure names the key, a success the controller).
    const auto answers = [&f, clerk](int event) {
        return f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = %1 AND INFO = %2").arg(event).arg(clerk))
            .toInt();
    };
    TKeyCommands &commands = *f.form->Commands;
    ASSERT_TRUE(LocateRecord(f.form->Tables().TableCards, QStringLiteral("ID"), Owner));
    ASSERT_TRUE(LocateRecord(f.form->Tables().TableCardKeys, QStringLiteral("PKEY"), Key));
    commands.PutKey(Key, Owner, 0, QString());
    ASSERT_TRUE(waitUntil([&] { return answers(28) == 1; }, 60000))
        << "the server wrote the key: " << f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO")).join(' ').toStdString()
        << " of " << f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT")).join(' ').toStdString()
        << "; " << f.db.rows(QStringLiteral("SELECT EVENT, \"COMMENT\" FROM EVENTS WHERE EVENT < 20")).join(' ').toStdString();
    EXPECT_EQ(answers(-28), 0) << "and did not fail";
    ASSERT_FALSE(slotOfKey().isNull()) << "the panel holds the key in a cell of its own";
    const QString cell = QStringLiteral("1 slot:%1").arg(slotOfKey().toInt());
    EXPECT_TRUE(state.device(cell).contains(QStringLiteral("bits=01"))) << "the door's reader: " << state.device(cell).toStdString();

    commands.GetKey(Key, Owner, 0, QString());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PKEY = %1").arg(Key)).toInt(), 1)
        << "the issue stays until the server has taken the key out";
    ASSERT_TRUE(waitUntil([&] { return answers(29) == 1; }, 60000));
    EXPECT_TRUE(waitUntil([&] { return state.device(cell).contains(QStringLiteral("bits=00")); }, 10000))
        << state.device(cell).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PKEY = %1").arg(Key)).toInt() == 0; },
        10000))
        << "the server removed the issue once the key was out";

    // The card file heard both answers and asked nothing: neither failed.
    commands.ReadEvInfo();
    commands.TimerInfoTimer();
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 8")).toInt(), 0)
        << "no command of the clerk was refused";
}

} // namespace
