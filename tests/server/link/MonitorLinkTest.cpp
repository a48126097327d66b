#include "MonitorLink.h"

#include "FreeListeningPort.h"
#include "LinkTestSupport.h"
#include "MonitorServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace gardix::link;
using namespace gardix::link::test;

namespace {

const QString host = QStringLiteral("127.0.0.1");
// Ticks from a request (or a closed connection) to the next attempt: the
// countdown of 1000 ms runs down in 10 ms ticks, then the next tick acts.
constexpr int ticksToRepeat = MonitorLink::RepeatAfterMs / MonitorLink::CheckIntervalMs + 1;

// A monitor link driven tick by tick, collecting what it hands on.
class LinkDriver
{
public:
    explicit LinkDriver(quint16 port) : port(port)
    {
        link.useExternalTicks();
        QObject::connect(&link, &MonitorLink::eventReceived,
                         [this](const TEventData &record, const QString &, int) { received.push_back(record); });
        EXPECT_TRUE(link.AddServerSocket(host, port));
        link.setMonitoring(true);
    }

    void tick()
    {
        link.TimerCheckServersTimer();
        QCoreApplication::processEvents();
    }

    // Ticks until done() holds, with a little time for the sockets after
    // each; the number of ticks taken, or -1.
    int tickUntil(const std::function<bool()> &done, int maxTicks = 3 * ticksToRepeat)
    {
        for (int ticks = 1; ticks <= maxTicks; ++ticks) {
            tick();
            if (waitUntil(done, 3))
                return ticks;
        }
        return -1;
    }

    int last() const { return link.lastNumber(host, port); }
    bool connected() const { return link.isConnected(host, port); }

    quint16 port;
    MonitorLink link;
    std::vector<TEventData> received;
};

std::vector<int> eventCodes(const std::vector<TEventData> &records)
{
    std::vector<int> codes;
    for (const TEventData &r : records)
        codes.push_back(r.Event);
    return codes;
}

// A server that answers each request with the next scripted reply, written
// in the given pieces 30 ms apart; it notes the number each request asked.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = listener.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { answer(socket); });
        });
    }

    void answer(QTcpSocket *socket)
    {
        TEventInData request;
        if (!recordFromBytes(socket->readAll(), request))
            return;
        asked.push_back(request.ID);
        if (replies.empty())
            return;
        const std::vector<QByteArray> pieces = replies.front();
        replies.pop_front();
        for (size_t i = 0; i < pieces.size(); ++i)
            QTimer::singleShot(int(30 * i), socket, [socket, piece = pieces[i]] {
                socket->write(piece);
                socket->flush();
            });
    }

    static QByteArray echo(int32_t id)
    {
        TEventInData request = TEventInData::make(id);
        SealRecord(request, true);
        return recordBytes(request);
    }

    static QByteArray event(int32_t id, TEventData record)
    {
        SealRecord(record, true);
        record.ID = id;
        return recordBytes(record);
    }

    QTcpServer listener;
    std::deque<std::vector<QByteArray>> replies;
    std::vector<int> asked;
};

} // namespace

TEST(MonitorLink, AsksForTheNewestThenForEachNextEventInOrder)
{
    MonitorServer server;
    ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
    server.setAllowedHosts({QStringLiteral("127.0.0.1")});
    for (int i = 0; i < 3; ++i)
        server.addEvent(sampleEvent(100 + i, i)); // numbers 0 to 2: older than the monitor
    LinkDriver monitor(server.port());

    EXPECT_EQ(monitor.last(), MaxInt);
    ASSERT_GT(monitor.tickUntil([&] { return monitor.connected(); }), 0);
    EXPECT_EQ(monitor.last(), MaxInt);
    ASSERT_GT(monitor.tickUntil([&] { return monitor.last() == 2; }), 0);
    EXPECT_TRUE(monitor.received.empty());

    for (int i = 0; i < 4; ++i)
        server.addEvent(sampleEvent(110 + i, i));
    ASSERT_GT(monitor.tickUntil([&] { return monitor.received.size() == 4; }), 0);
    EXPECT_EQ(eventCodes(monitor.received), (std::vector<int>{110, 111, 112, 113}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(monitor.received[i].ID, 3 + i);
        EXPECT_EQ(monitor.received[i].LObject.text(), QStringLiteral("Дверь %1").arg(i));
    }
    EXPECT_EQ(monitor.last(), 6);
}

// An echo (nothing newer) is followed by the next request at the next tick;
// an event taken brings the next request at once, without waiting for a
// tick, so a burst drains at the speed of the connection.
TEST(MonitorLink, AnEchoWaitsForTheNextTickAnEventAsksAgainAtOnce)
{
    ScriptedServer server;
    server.replies = {{ScriptedServer::echo(41)},
                      {ScriptedServer::event(42, sampleEvent(100, 1))},
                      {ScriptedServer::event(43, sampleEvent(101, 1))}};
    LinkDriver monitor(server.listener.serverPort());
    ASSERT_GT(monitor.tickUntil([&] { return monitor.connected(); }), 0);
    monitor.tick();
    EXPECT_TRUE(waitUntil([&] { return monitor.last() == 41; }));
    EXPECT_EQ(server.asked, (std::vector<int>{MaxInt}));
    monitor.tick();
    EXPECT_TRUE(waitUntil([&] { return monitor.received.size() == 2 && server.asked.size() == 4; }));
    EXPECT_EQ(server.asked, (std::vector<int>{MaxInt, 41, 42, 43}));
}

TEST(MonitorLink, ARecordSplitAcrossReadsIsReassembled)
{
    ScriptedServer server;
    const QByteArray record = ScriptedServer::event(8, sampleEvent(117, 3));
    server.replies = {{ScriptedServer::echo(7)},
                      {record.left(1), record.mid(1, 400), record.mid(401, 490), record.right(1)}};
    LinkDriver monitor(server.listener.serverPort());
    ASSERT_GT(monitor.tickUntil([&] { return monitor.last() == 7; }), 0);
    ASSERT_GT(monitor.tickUntil([&] { return monitor.received.size() == 1; }), 0);
    EXPECT_EQ(monitor.received[0].ID, 8);
    EXPECT_EQ(monitor.received[0].Event, 117);
    EXPECT_EQ(monitor.last(), 8);
}

// Answers that are not taken: a repeat and an empty moment still answer the
// request; a broken seal does not, so the request is repeated only after the
// countdown.
TEST(MonitorLink, RepeatsEmptyMomentsAndBrokenSealsAreNotTaken)
{
    ScriptedServer server;
    TEventData noMoment = sampleEvent(100, 2);
    noMoment.D = 0;
    noMoment.T = 0;
    QByteArray broken = ScriptedServer::event(12, sampleEvent(100, 4));
    broken[100] = char(broken[100] ^ 1);
    server.replies = {{ScriptedServer::echo(10)},
                      {ScriptedServer::event(10, sampleEvent(100, 1))}, // a repeat
                      {ScriptedServer::event(11, noMoment)},
                      {broken},
                      {ScriptedServer::event(11, sampleEvent(105, 5))}};
    LinkDriver monitor(server.listener.serverPort());
    ASSERT_GT(monitor.tickUntil([&] { return server.asked.size() == 4; }), 0);
    EXPECT_TRUE(monitor.received.empty());
    EXPECT_EQ(monitor.last(), 10);
    // The broken record is dropped: the repeat waits for the countdown.
    const int ticks = monitor.tickUntil([&] { return server.asked.size() == 5; });
    EXPECT_GE(ticks, ticksToRepeat);
    EXPECT_LE(ticks, ticksToRepeat + 2);
    EXPECT_EQ(server.asked, (std::vector<int>{MaxInt, 10, 10, 10, 10}));
    ASSERT_TRUE(waitUntil([&] { return !monitor.received.empty(); }));
    EXPECT_EQ(monitor.received[0].Event, 105);
    EXPECT_EQ(monitor.last(), 11);
}

TEST(MonitorLink, AClosedConnectionIsReopenedAfterTheCountdownAndGoesOn)
{
    MonitorServer server;
    ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
    server.setAllowedHosts({QStringLiteral("127.0.0.1")});
    server.addEvent(sampleEvent(100, 0)); // number 0
    LinkDriver monitor(server.port());
    ASSERT_GT(monitor.tickUntil([&] { return monitor.last() == 0; }), 0);

    // The server drops the link while a request is under way.
    monitor.link.TimerCheckServersTimer();
    server.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return !monitor.connected(); }));
    const int ticks = monitor.tickUntil([&] { return server.connectionCount() == 1; });
    EXPECT_GE(ticks, ticksToRepeat);
    EXPECT_LE(ticks, ticksToRepeat + 2);

    // A new connection asks for the newest number again, then goes on.
    ASSERT_GT(monitor.tickUntil([&] { return monitor.connected() && monitor.last() == 0; }), 0);
    server.addEvent(sampleEvent(101, 1));
    ASSERT_GT(monitor.tickUntil([&] { return monitor.received.size() == 1; }), 0);
    EXPECT_EQ(monitor.received[0].ID, 1);
    EXPECT_EQ(monitor.received[0].Event, 101);
}

// A server busy for longer than the countdown (a slow commit) leaves a
// request unanswered and the monitor connects again; the records it took
// meanwhile are not passed over for its newest. A server started again
// numbers from the start: the monitor follows it from its newest record
// instead of waiting for numbers above the old server's.
TEST(MonitorLink, AReconnectGoesOnAfterTheLastRecordHeldFromTheSameServer)
{
    MonitorServer server;
    ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
    server.setAllowedHosts({QStringLiteral("127.0.0.1")});
    const quint16 port = server.port();
    LinkDriver monitor(port);
    ASSERT_GT(monitor.tickUntil([&] { return monitor.last() == -1; }), 0);
    server.addEvent(sampleEvent(100, 0));
    ASSERT_GT(monitor.tickUntil([&] { return monitor.received.size() == 1; }), 0);

    // The request goes unanswered past the countdown; two records come meanwhile.
    for (int tick = 0; tick <= 3 * ticksToRepeat && monitor.connected(); ++tick)
        monitor.link.TimerCheckServersTimer();
    ASSERT_FALSE(monitor.connected()) << "the unanswered request closed the connection";
    server.addEvent(sampleEvent(101, 1));
    server.addEvent(sampleEvent(102, 2));
    ASSERT_GT(monitor.tickUntil([&] { return monitor.received.size() == 3; }), 0);
    EXPECT_EQ(eventCodes(monitor.received), (std::vector<int>{100, 101, 102}));

    // Started again: its first record is number 0, below the last one held.
    server.close();
    MonitorServer restarted;
    ASSERT_TRUE(restarted.listen(port, QHostAddress::LocalHost));
    restarted.setAllowedHosts({QStringLiteral("127.0.0.1")});
    restarted.addEvent(sampleEvent(200, 0));
    ASSERT_GT(monitor.tickUntil([&] { return monitor.connected() && monitor.last() == 0; }, 6 * ticksToRepeat), 0);
    restarted.addEvent(sampleEvent(201, 1));
    ASSERT_GT(monitor.tickUntil([&] { return monitor.received.size() == 4; }), 0);
    EXPECT_EQ(monitor.received.back().Event, 201);
}

TEST(MonitorLink, AnUnreachableServerIsTriedOncePerCountdown)
{
    const quint16 port = FreeListeningPort();
    ASSERT_NE(port, 0);
    LinkDriver monitor(port);
    monitor.tick(); // first attempt, refused
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, port));
    const int ticks = monitor.tickUntil([&] { return late.hasPendingConnections(); });
    EXPECT_GE(ticks, ticksToRepeat);
    EXPECT_LE(ticks, ticksToRepeat + 2);
}

TEST(MonitorLink, WhileMonitoringIsOffNothingIsAskedOrTaken)
{
    ScriptedServer server;
    server.replies = {{ScriptedServer::echo(20)}, {ScriptedServer::event(21, sampleEvent(100, 1))}};
    LinkDriver monitor(server.listener.serverPort());
    ASSERT_GT(monitor.tickUntil([&] { return monitor.last() == 20; }), 0);

    monitor.link.setMonitoring(false);
    EXPECT_EQ(monitor.tickUntil([&] { return server.asked.size() > 2; }, 20), -1);
    EXPECT_EQ(server.asked.size(), 1u);

    // On again: the newest number is asked for afresh.
    monitor.link.setMonitoring(true);
    EXPECT_EQ(monitor.last(), MaxInt);
    server.replies = {{ScriptedServer::echo(30)}};
    ASSERT_GT(monitor.tickUntil([&] { return monitor.last() == 30; }), 0);
    EXPECT_EQ(server.asked.back(), MaxInt);
}

TEST(MonitorLink, OneSocketPerHostAndPort)
{
    MonitorLink link;
    EXPECT_TRUE(link.AddServerSocket(host, 3050));
    EXPECT_FALSE(link.AddServerSocket(host, 3050));
    EXPECT_TRUE(link.AddServerSocket(host, 3051));
    EXPECT_TRUE(link.AddServerSocket(QStringLiteral("post-2"), 3050));
    EXPECT_FALSE(link.AddServerSocket(QString(), 3052));
    EXPECT_FALSE(link.AddServerSocket(host, 0));
    EXPECT_FALSE(link.AddServerSocket(host, -3050));
    EXPECT_EQ(link.serverCount(), 3);
}

// The built-in timer drives the link on its own.
TEST(MonitorLink, RunsOnItsOwnTimer)
{
    MonitorServer server;
    ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
    server.setAllowedHosts({QStringLiteral("127.0.0.1")});
    MonitorLink link;
    std::vector<int> ids;
    QObject::connect(&link, &MonitorLink::eventReceived,
                     [&](const TEventData &record, const QString &, int) { ids.push_back(record.ID); });
    link.AddServerSocket(host, server.port());
    link.setMonitoring(true);
    ASSERT_TRUE(waitUntil([&] { return link.lastNumber(host, server.port()) == -1; }));
    server.addEvent(sampleEvent(100, 1));
    server.addEvent(sampleEvent(101, 2));
    ASSERT_TRUE(waitUntil([&] { return ids.size() == 2; }));
    EXPECT_EQ(ids, (std::vector<int>{0, 1}));
}
