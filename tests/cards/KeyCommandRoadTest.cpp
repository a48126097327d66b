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

// The site, the emulated panel and a real Server, with the clerk logged in
// and the owner's first key current.
class CardKeyRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        monitorProbe.listen(QHostAddress::LocalHost, 0);
        SeedLineSite(f.db, emulator.tcpPort(), monitorProbe.serverPort(), 20);
        f.seedSite();
        // The panel's key table as the last configuration write left it (the key
        // has cell 1); the key's level "Офис" opens the door's reader.
        f.db.run({QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (%1, %2, 1001, 1)").arg(PanelId).arg(Key),
                  QStringLiteral("INSERT INTO ALDEVS (PALEVEL, PDEVICE) VALUES (3, 100)")});
        // Someone else holds the right to write the configuration, so the clerk does not.
        f.addOperator(QStringLiteral("Инженер"), {"RIGHT_HARD_WRITE"});
        clerk = f.addOperator(QStringLiteral("Оператор"), {"RIGHT_CARDS"});
        SetOperatorQuestions([this](const QString &text, TQuestionKind) {
            asked << text;
            return false;
        });
        server = std::make_unique<ServerRun>(QStringLiteral(GARDIX_SERVER_PROGRAM), f.db);
        ASSERT_TRUE(server->started());
        f.start(clerk);
        ASSERT_TRUE(waitUntil([&] { return f.dm->isRunServer(); }, 60000));
        ASSERT_TRUE(server->waitUntilReadingCommands());
        ASSERT_TRUE(LocateRecord(f.form->Tables().TableCards, QStringLiteral("ID"), Owner));
        ASSERT_TRUE(LocateRecord(f.form->Tables().TableCardKeys, QStringLiteral("PKEY"), Key));
    }
    void TearDown() override { SetOperatorQuestions({}); }

    // The server's answers to the clerk (a failure names the key, a success the controller).
    int answers(int event)
    {
        return f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVINFO WHERE EVENT = %1 AND INFO = %2").arg(event).arg(clerk))
            .toInt();
    }
    QVariant slotOfKey()
    {
        return f.db.scalar(QStringLiteral("SELECT N FROM PKEYS WHERE PPANEL = %1 AND PKEY = %2").arg(PanelId).arg(Key));
    }
    // Issues the key and waits until the panel holds it; the panel's cell.
    QString issueToThePanel()
    {
        f.form->Commands->PutKey(Key, Owner, 0, QString());
        EXPECT_TRUE(waitUntil([&] { return answers(28) == 1; }, 60000))
            << "the server wrote the key: "
            << f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO FROM EVINFO")).join(' ').toStdString() << " of "
            << f.db.rows(QStringLiteral("SELECT EVENT, POBJECT, INFO, MISC FROM EVOUT")).join(' ').toStdString();
        EXPECT_EQ(answers(-28), 0) << "and did not fail";
        EXPECT_FALSE(slotOfKey().isNull()) << "the panel holds the key in a cell of its own";
        const QString cell = QStringLiteral("1 slot:%1").arg(slotOfKey().toInt());
        EXPECT_TRUE(state.device(cell).contains(QStringLiteral("bits=01"))) << "the door's reader: " << state.device(cell).toStdString();
        return cell;
    }
    bool keyLeft(const QString &cell)
    {
        return waitUntil([&] { return state.device(cell).contains(QStringLiteral("bits=00")); }, 10000);
    }

    EmulatorState state;
    EmulatorProcess emulator{state.with({"--tcp", "0", "--line", "2", "--panel", "1:0"})};
    QTcpServer monitorProbe;
    CardsWindowFixture f;
    int clerk = 0;
    QStringList asked;
    std::unique_ptr<ServerRun> server;
};

TEST_F(CardKeyRoad, AKeyIssuedAndTakenBackReachesThePanel)
{
    const QString cell = issueToThePanel();
    f.form->Commands->GetKey(Key, Owner, 0, QString());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PKEY = %1").arg(Key)).toInt(), 1)
        << "the issue stays until the server has taken the key out";
    ASSERT_TRUE(waitUntil([&] { return answers(29) == 1; }, 60000));
    EXPECT_TRUE(keyLeft(cell)) << state.device(cell).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PKEY = %1").arg(Key)).toInt() == 0; },
        10000))
        << "the server removed the issue once the key was out";

    // The card file heard both answers and asked nothing: neither failed.
    f.form->Commands->ReadEvInfo();
    f.form->Commands->TimerInfoTimer();
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVENTS WHERE EVENT = 8")).toInt(), 0)
        << "no command of the clerk was refused";
}

// The keys of an owner about to be deleted: the issues are gone before the
// server takes the keys out, and the key still leaves the panel, since the
// server finds it in the panel's key table.
TEST_F(CardKeyRoad, AKeyOfAnOwnerAboutToBeDeletedLeavesThePanel)
{
    const QString cell = issueToThePanel();
    f.form->Commands->TakeBackOwnerKeys(Owner, QStringLiteral("Иванов Иван"));
    ASSERT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CKEYS WHERE PCARD = %1").arg(Owner)).toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return answers(29) >= 1; }, 60000));
    EXPECT_EQ(answers(-29), 0);
    EXPECT_TRUE(keyLeft(cell)) << state.device(cell).toStdString();
}

} // namespace
