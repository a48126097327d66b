#include "MonitorServer.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace gardix::link;
using namespace gardix::link::test;

namespace {

// A real MonitorServer on loopback and a bare monitor connection to it.
class MonitorServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
        auto *socket = new QTcpSocket(&server);
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
        monitor = std::make_unique<RecordCollector>(socket);
    }

    void send(const QByteArray &bytes)
    {
        monitor->socket->write(bytes);
        monitor->socket->flush();
    }

    static QByteArray request(int32_t id)
    {
        TEventInData request = TEventInData::make(id);
        SealRecord(request, true);
        return recordBytes(request);
    }

    // The server's answer to a request for the event after id; empty when
    // none came.
    QByteArray ask(int32_t id)
    {
        const size_t before = monitor->records.size();
        send(request(id));
        if (!waitUntil([&] { return monitor->records.size() > before; }, 2000))
            return {};
        return monitor->records.back();
    }

    // The number an echo carries; -999 when the answer is not a sound echo.
    static int echoed(const QByteArray &answer)
    {
        TEventInData echo;
        if (!recordFromBytes(answer, echo) || echo.SDType != sdEventIn || !SealRecord(echo, false))
            return -999;
        return echo.ID;
    }

    // The event an answer carries; Event -999 when it is not a sound record.
    static TEventData event(const QByteArray &answer)
    {
        TEventData record = TEventData::make();
        if (!recordFromBytes(answer, record) || record.SDType != sdEvent || !SealRecord(record, false))
            record.Event = -999;
        return record;
    }

    void addEvents(int first, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(server.addEvent(sampleEvent(first + i, i)));
    }

    MonitorServer server;
    std::unique_ptr<RecordCollector> monitor;
};

} // namespace

TEST_F(MonitorServerTest, FreshServerEchoesMaxIntWithMinusOne)
{
    EXPECT_EQ(echoed(ask(MaxInt)), -1);
    // Asking after -1 with nothing recorded: echoed unchanged.
    EXPECT_EQ(echoed(ask(-1)), -1);
}

TEST_F(MonitorServerTest, AnswersTheRecordAfterTheNumberAsked)
{
    addEvents(100, 3); // numbers 0, 1, 2
    EXPECT_EQ(echoed(ask(MaxInt)), 2);
    for (int n = -1; n < 2; ++n) {
        const TEventData answer = event(ask(n));
        EXPECT_EQ(answer.ID, n + 1);
        EXPECT_EQ(answer.Event, 100 + n + 1);
        EXPECT_EQ(answer.LObject.text(), QStringLiteral("Дверь %1").arg(n + 1));
    }
    // Nothing newer than the newest: the request comes back unchanged.
    EXPECT_EQ(ask(2), request(2));
}

TEST_F(MonitorServerTest, KeepsTheNewestRecordsWithinTheCapacity)
{
    server.setPanelCount(1);
    addEvents(1, MonitorServer::RecordsPerPanel + 5);
    EXPECT_EQ(int(server.VistorEvents().size()), MonitorServer::RecordsPerPanel);
    EXPECT_EQ(server.IndexEvents(), 5);
    EXPECT_EQ(server.newestNumber(), MonitorServer::RecordsPerPanel + 4);
    EXPECT_EQ(event(ask(4)).ID, 5);
    EXPECT_EQ(event(ask(4)).Event, 6);

    // More panels hold more records.
    server.setPanelCount(2);
    addEvents(2000, MonitorServer::RecordsPerPanel);
    EXPECT_EQ(int(server.VistorEvents().size()), 2 * MonitorServer::RecordsPerPanel);
    EXPECT_EQ(server.IndexEvents(), 5);
}

// A monitor that fell behind the list is sent on to the oldest record held.
TEST_F(MonitorServerTest, StaleRequestIsEchoedWithTheNumberBeforeTheOldest)
{
    server.setPanelCount(1);
    addEvents(1, MonitorServer::RecordsPerPanel + 10);
    EXPECT_EQ(echoed(ask(3)), 9);
    const TEventData oldest = event(ask(9));
    EXPECT_EQ(oldest.ID, 10);
    EXPECT_EQ(oldest.Event, 11);
}

TEST_F(MonitorServerTest, BadRequestsGetNoAnswer)
{
    addEvents(100, 2);
    QByteArray badSeal = request(0);
    badSeal[10] = 1;
    QByteArray kindThree = request(0);
    kindThree[0] = char(sdEventOut);
    TEventData record = sampleEvent(1, 1);
    SealRecord(record, true);
    for (const QByteArray &bad : {badSeal, kindThree, recordBytes(record)}) {
        send(bad);
        pump(150);
        EXPECT_TRUE(monitor->records.empty());
    }
    // The connection still serves a sound request.
    EXPECT_EQ(event(ask(0)).ID, 1);
}

TEST_F(MonitorServerTest, TwoRequestsInOneDeliveryGetOneAnswer)
{
    addEvents(100, 3);
    send(request(0) + request(1));
    ASSERT_TRUE(waitUntil([&] { return !monitor->records.empty(); }));
    pump(150);
    ASSERT_EQ(monitor->records.size(), 1u);
    EXPECT_EQ(event(monitor->records[0]).ID, 1);
}

TEST_F(MonitorServerTest, StoredRecordsAreSealedWithTheReservedFieldZero)
{
    TEventData record = sampleEvent(120, 4);
    record.LCurALevel = 0x1234;
    record.ID = 77;
    ASSERT_TRUE(server.addEvent(record));
    const TEventData &kept = server.VistorEvents().back();
    EXPECT_EQ(kept.LCurALevel, 0);
    EXPECT_TRUE(SealRecord(const_cast<TEventData &>(kept), false));
    // The number is the list's, given when the record is sent.
    EXPECT_EQ(event(ask(-1)).ID, 0);
}

TEST_F(MonitorServerTest, ReportsConnectionsAndAnswers)
{
    std::vector<std::pair<int, QString>> answered;
    int changed = 0;
    QObject::connect(&server, &MonitorServer::requestAnswered,
                     [&](int position, const QString &remote) { answered.emplace_back(position, remote); });
    QObject::connect(&server, &MonitorServer::connectionsChanged, [&] { ++changed; });
    ask(MaxInt);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].first, 0);
    EXPECT_EQ(answered[0].second, QStringLiteral("127.0.0.1/%1").arg(monitor->socket->localPort()));

    monitor->socket->disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    EXPECT_EQ(changed, 1);
}

TEST_F(MonitorServerTest, ListensOnlyWhileOpenAndTellsItsPort)
{
    const quint16 port = server.port();
    std::vector<quint16> stopped, listening;
    QObject::connect(&server, &MonitorServer::stopped, [&](quint16 p) { stopped.push_back(p); });
    QObject::connect(&server, &MonitorServer::listening, [&](quint16 p) { listening.push_back(p); });
    server.close();
    EXPECT_EQ(stopped, std::vector<quint16>{port});
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(server.addEvent(sampleEvent(100, 1)));

    ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
    EXPECT_EQ(listening, std::vector<quint16>{server.port()});
}

TEST(MonitorServer, PortInUseIsRefused)
{
    application();
    MonitorServer first, second;
    ASSERT_TRUE(first.listen(0, QHostAddress::LocalHost));
    EXPECT_FALSE(second.listen(first.port(), QHostAddress::LocalHost));
    EXPECT_FALSE(second.errorString().isEmpty());
}
