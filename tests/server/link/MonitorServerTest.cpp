#include "MonitorServer.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMap>

#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace gardix::link;
using namespace gardix::link::test;

namespace {

int descriptorsOpen()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// A real MonitorServer on loopback and a bare monitor connection to it.
class MonitorServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(0, QHostAddress::LocalHost));
        server.setAllowedHosts({QStringLiteral("127.0.0.1")});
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

// A monitor that fell behind the list gets the oldest record held.
TEST_F(MonitorServerTest, StaleRequestGetsTheOldestRecordHeld)
{
    server.setPanelCount(1);
    addEvents(1, MonitorServer::RecordsPerPanel + 10);
    for (const int stale : {3, 8}) {
        const TEventData oldest = event(ask(stale));
        EXPECT_EQ(oldest.ID, 10);
        EXPECT_EQ(oldest.Event, 11);
    }
    EXPECT_EQ(event(ask(10)).ID, 11) << "and goes on from there";
}

// The list is bounded for any number of panels: never empty, never unbounded.
TEST_F(MonitorServerTest, CapacityIsClamped)
{
    for (const auto &[panels, capacity] : std::vector<std::pair<int, int>>{
             {0, MonitorServer::RecordsPerPanel},
             {-3, MonitorServer::RecordsPerPanel},
             {3, 3 * MonitorServer::RecordsPerPanel},
             {512, MonitorServer::MaxPanelsKept * MonitorServer::RecordsPerPanel}}) {
        server.setPanelCount(panels);
        EXPECT_EQ(server.capacity(), capacity) << panels << " panels";
    }
}

// A monitor that sends requests but never reads the answers: answers do not
// pile up for it without bound, it is dropped once the system holds answers
// it has not taken, and the other monitors are served meanwhile.
TEST_F(MonitorServerTest, AMonitorThatStopsReadingIsDropped)
{
    addEvents(100, 50);
    std::vector<Closure> closures;
    QObject::connect(&server, &MonitorServer::connectionClosed, [&](const QString &, Closure why) { closures.push_back(why); });
    // A plain socket whose small receive buffer is set before it connects:
    // over loopback the system would otherwise take megabytes of answers.
    const int greedy = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(greedy, 0);
    const int small = 4096;
    ::setsockopt(greedy, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(greedy, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    const QByteArray again = request(-1);
    for (int i = 0; i < 5000 && closures.empty(); ++i) {
        if (::send(greedy, again.constData(), size_t(again.size()), MSG_NOSIGNAL) != again.size())
            break;
        pump(1);
        for (const QTcpSocket *connection : server.findChildren<QTcpSocket *>())
            ASSERT_LE(connection->bytesToWrite(), qint64(sizeof(TEventData)));
    }
    ::close(greedy);
    EXPECT_EQ(closures, std::vector<Closure>{Closure::NotReading});
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(event(ask(0)).ID, 1) << "the other monitor is still served";
}

// A peer that does not speak the protocol is closed at its first wrong
// record, without an answer.
TEST_F(MonitorServerTest, AConnectionThatBreaksTheProtocolIsClosedAtOnce)
{
    addEvents(100, 2);
    QByteArray badSeal = request(0);
    badSeal[10] = 1;
    QByteArray badEnd = request(0);
    badEnd[badEnd.size() - 2] = 0;
    QByteArray kindThree = request(0);
    kindThree[0] = char(sdEventOut);
    TEventData record = sampleEvent(1, 1);
    SealRecord(record, true);
    const std::pair<const char *, QByteArray> cases[] = {
        {"bad seal", badSeal},       {"bad end mark", badEnd},   {"kind of an answer", kindThree},
        {"an event record", recordBytes(record)}, {"unknown kind", QByteArray("\x07" "abc", 4)},
        {"zero byte", QByteArray(1, '\0') + request(0)},
    };
    for (const auto &[name, bytes] : cases) {
        std::vector<Closure> closures;
        QObject watcher;
        QObject::connect(&server, &MonitorServer::connectionClosed, &watcher,
                         [&](const QString &, Closure why) { closures.push_back(why); });
        QTcpSocket peer;
        RecordCollector answers(&peer);
        peer.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; })) << name;
        ASSERT_TRUE(peer.waitForConnected(1000)) << name;
        peer.write(bytes);
        peer.flush();
        EXPECT_TRUE(waitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; })) << name;
        EXPECT_EQ(closures, std::vector<Closure>{Closure::Malformed}) << name;
        EXPECT_TRUE(answers.records.empty()) << name;
        peer.abort();
        ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; })) << name;
    }
    // The monitor that speaks the protocol is still served.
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

// Only the listed hosts are served; a host taken off the list loses its
// monitors at once.
TEST_F(MonitorServerTest, OnlyListedHostsAreServed)
{
    EXPECT_TRUE(server.isAllowedPeer(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(server.isAllowedPeer(QHostAddress(QStringLiteral("::ffff:127.0.0.1")))) << "seen through IPv6";
    EXPECT_FALSE(server.isAllowedPeer(QHostAddress(QStringLiteral("127.0.0.2"))));
    server.setAllowedHosts({QStringLiteral("10.9.9.9")});
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return monitor->socket->state() == QAbstractSocket::UnconnectedState; }));
    server.setAllowedHosts({});
    EXPECT_FALSE(server.isAllowedPeer(QHostAddress(QStringLiteral("10.9.9.9"))));
}

// A live monitor asks at least once a second. A connection without a whole
// valid request past the idle limit is dead and goes, whatever bytes it
// sends meanwhile; a record begun and left unfinished goes sooner.
TEST_F(MonitorServerTest, OnlyWholeRequestsKeepAConnectionOpen)
{
    MonitorLimits limits;
    limits.idleLimitMs = 600;
    limits.partialRecordMs = 200;
    server.setLimits(limits);
    QMap<QString, Closure> closed;
    QObject::connect(&server, &MonitorServer::connectionClosed,
                     [&](const QString &remote, Closure why) { closed.insert(remote, why); });
    QTcpSocket silent, drip;
    for (QTcpSocket *peer : {&silent, &drip})
        peer->connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 3; }));
    const auto end = [](const QTcpSocket &peer) { return QStringLiteral("127.0.0.1/%1").arg(peer.localPort()); };
    const QMap<QString, Closure> expected {{end(silent), Closure::Idle}, {end(drip), Closure::Partial}};
    const QByteArray slowRequest = request(MaxInt);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(echoed(ask(MaxInt)), -1) << "the monitor that asks is served";
        if (drip.state() == QAbstractSocket::ConnectedState) {
            drip.write(slowRequest.mid(i, 1)); // one byte of a request now and then
            drip.flush();
        }
        pump(80);
    }
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    EXPECT_EQ(closed, expected);
}

// Past the cap of all monitors, a newcomer takes the place of a connection
// that has not asked recently; while every connection is a live monitor, it
// is closed at once and the monitors already served go on being served.
TEST_F(MonitorServerTest, ACapMakesRoomOrRefuses)
{
    struct Case { const char *name; int maxPerPeer; int maxConnections; Refusal why; };
    const Case cases[] = {
        {"in all", 10, 2, Refusal::TotalCap},
    };
    for (const Case &c : cases) {
        MonitorLimits limits;
        limits.maxPerPeer = c.maxPerPeer;
        limits.maxConnections = c.maxConnections;
        limits.liveWithinMs = 300;
        server.setLimits(limits);
        std::vector<Refusal> refusals;
        std::vector<Closure> closures;
        QObject watcher;
        QObject::connect(&server, &MonitorServer::peerRefused, &watcher,
                         [&](const QString &, Refusal why) { refusals.push_back(why); });
        QObject::connect(&server, &MonitorServer::connectionClosed, &watcher,
                         [&](const QString &, Closure why) { closures.push_back(why); });
        ASSERT_EQ(echoed(ask(MaxInt)), -1) << c.name;
        QTcpSocket second, third, fourth;
        RecordCollector secondAnswers(&second);
        second.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; })) << c.name;
        second.write(request(MaxInt));
        ASSERT_TRUE(waitUntil([&] { return !secondAnswers.records.empty(); })) << c.name;

        third.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(waitUntil([&] { return !refusals.empty(); })) << c.name;
        EXPECT_EQ(refusals, std::vector<Refusal>{c.why}) << c.name;
        EXPECT_TRUE(waitUntil([&] { return third.state() == QAbstractSocket::UnconnectedState; })) << c.name;
        EXPECT_EQ(server.connectionCount(), 2) << c.name;

        // The second falls silent; the first goes on asking.
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(echoed(ask(MaxInt)), -1) << c.name;
            pump(50);
        }
        fourth.connectToHost(QHostAddress::LocalHost, server.port());
        EXPECT_TRUE(waitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; })) << c.name;
        EXPECT_EQ(closures, std::vector<Closure>{Closure::MadeRoom}) << c.name;
        EXPECT_EQ(fourth.state(), QAbstractSocket::ConnectedState) << c.name;
        EXPECT_EQ(refusals.size(), 1u) << c.name;
        fourth.abort();
        ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; })) << c.name;
    }
}

// A monitor that has just connected and not asked yet is as live as one that
// asked: a newcomer right behind it is refused instead of pushing it out
// before it could ask (under load its first request may take a while).
TEST_F(MonitorServerTest, AMonitorThatHasJustConnectedKeepsItsPlace)
{
    MonitorLimits limits;
    limits.maxConnections = 2;
    limits.liveWithinMs = 60000;
    server.setLimits(limits);
    std::vector<Closure> closures;
    QObject::connect(&server, &MonitorServer::connectionClosed, [&](const QString &, Closure why) { closures.push_back(why); });
    ASSERT_EQ(echoed(ask(MaxInt)), -1);
    QTcpSocket second, third;
    RecordCollector answers(&second);
    second.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));

    third.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return third.state() == QAbstractSocket::UnconnectedState; })) << "the newcomer is refused";
    EXPECT_TRUE(closures.empty()) << "nobody was closed to make room";
    second.write(request(MaxInt));
    EXPECT_TRUE(waitUntil([&] { return !answers.records.empty(); })) << "the monitor that connected first is served";
}

// A host at its cap (a terminal server, one monitor per session): a fresh
// monitor of that host always gets in, in place of the host's connection
// that has gone longest without asking a new number, even while all of them
// ask every half second; the monitors that follow the events stay.
TEST_F(MonitorServerTest, AFreshMonitorOfAHostAtItsCapReplacesItsStalestOne)
{
    MonitorLimits limits;
    limits.maxPerPeer = 3;
    limits.liveWithinMs = 60000; // every connection counts as live
    server.setLimits(limits);
    std::vector<Closure> closures;
    QObject::connect(&server, &MonitorServer::connectionClosed, [&](const QString &, Closure why) { closures.push_back(why); });
    std::vector<Refusal> refusals;
    QObject::connect(&server, &MonitorServer::peerRefused, [&](const QString &, Refusal why) { refusals.push_back(why); });

    // A second monitor that follows the events as the first does.
    auto *followerSocket = new QTcpSocket(&server);
    RecordCollector follower(followerSocket);
    followerSocket->connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    int number = -1;
    const auto followEvents = [&] {
        addEvents(100, 1);
        ++number;
        ASSERT_EQ(event(ask(number - 1)).ID, number);
        const size_t before = follower.records.size();
        followerSocket->write(request(number - 1));
        ASSERT_TRUE(waitUntil([&] { return follower.records.size() > before; }));
    };
    followEvents();

    std::vector<std::unique_ptr<QTcpSocket>> repeaters;
    for (int fresh = 0; fresh < 5; ++fresh) {
        SCOPED_TRACE(fresh);
        auto repeater = std::make_unique<QTcpSocket>();
        RecordCollector answers(repeater.get());
        repeater->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(waitUntil([&] { return repeater->state() == QAbstractSocket::ConnectedState; }));
        // It asks the same number twice a second, while the others follow the events.
        for (int i = 0; i < 3; ++i) {
            repeater->write(request(MaxInt));
            ASSERT_TRUE(waitUntil([&] { return answers.records.size() > size_t(i); })) << "the fresh monitor is served";
            followEvents();
        }
        if (!repeaters.empty()) {
            EXPECT_TRUE(waitUntil([&] { return repeaters.back()->state() == QAbstractSocket::UnconnectedState; }))
                << "the repeater before it gave way";
        }
        EXPECT_EQ(server.connectionCount(), 3);
        repeaters.push_back(std::move(repeater));
    }
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(closures, std::vector<Closure>(4, Closure::Replaced));
    EXPECT_EQ(followerSocket->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(monitor->socket->state(), QAbstractSocket::ConnectedState);
}

// Peers that misbehave in every way the link allows, a hundred of each from
// one address, neither keep a monitor that speaks the protocol out nor cost
// descriptors once they are gone.
TEST_F(MonitorServerTest, BadConnectionsNeverLockAMonitorOut)
{
    MonitorLimits limits;
    limits.liveWithinMs = 300;
    // The bad peers outlive the test's waits, so the monitor cannot have
    // been let in only because they were dropped.
    limits.idleLimitMs = 120000;
    limits.partialRecordMs = 120000;
    server.setLimits(limits);
    addEvents(100, 3);
    monitor->socket->abort();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    pump(100);
    const int baseline = descriptorsOpen();

    QByteArray badSeal = request(0);
    badSeal[10] = 1;
    const std::pair<const char *, QByteArray> kinds[] = {
        {"idle", {}},
        {"short record", request(0).left(9)},
        {"badly sealed", badSeal},
        {"odd number", request(-123456)},
        {"not reading", request(0)},
    };
    std::vector<std::unique_ptr<QTcpSocket>> bad;
    for (const auto &[name, bytes] : kinds) {
        for (int i = 0; i < 100; ++i) {
            auto peer = std::make_unique<QTcpSocket>();
            peer->setReadBufferSize(1);
            peer->connectToHost(QHostAddress::LocalHost, server.port());
            if (!bytes.isEmpty())
                QObject::connect(peer.get(), &QTcpSocket::connected, peer.get(), [p = peer.get(), bytes = bytes] {
                    p->write(bytes);
                });
            bad.push_back(std::move(peer));
        }
        pump(100);
    }
    pump(limits.liveWithinMs + 100);
    server.addEvent(sampleEvent(200, 1));

    QTcpSocket good;
    RecordCollector answers(&good);
    // What the server did with the monitor's connection, for a failure's message.
    QStringList goodsFate;
    const auto isGood = [&good](const QString &remote) {
        return remote.endsWith(QLatin1Char('/') + QString::number(good.localPort()));
    };
    QObject::connect(&server, &MonitorServer::peerRefused, [&](const QString &remote, Refusal why) {
        if (isGood(remote))
            goodsFate << QStringLiteral("refused %1").arg(int(why));
    });
    QObject::connect(&server, &MonitorServer::connectionClosed, [&](const QString &remote, Closure why) {
        if (isGood(remote))
            goodsFate << QStringLiteral("closed %1").arg(int(why));
    });
    // As a monitor does, it asks once connected and connects again when its
    // connection is closed: the host's stalest connection gives way to late
    // arrivals of the same host, and a monitor only just accepted may be it.
    QObject::connect(&good, &QTcpSocket::connected, [&good] { good.write(request(2)); });
    const QMetaObject::Connection again = QObject::connect(&good, &QTcpSocket::disconnected, &good, [&good, &server = server] {
        good.connectToHost(QHostAddress::LocalHost, server.port());
    }, Qt::QueuedConnection);
    QElapsedTimer took;
    took.start();
    good.connectToHost(QHostAddress::LocalHost, server.port());
    // The server first works through the bad peers' connections queued before it.
    constexpr int throughTheQueueMs = 30000;
    ASSERT_TRUE(waitUntil([&] { return !answers.records.empty(); }, throughTheQueueMs))
        << "the monitor is answered among them; its connections: " << goodsFate.join(", ").toStdString()
        << " (state " << good.state() << ")";
    ::testing::Test::RecordProperty("answerMs", int(took.elapsed()));
    EXPECT_EQ(event(answers.records.back()).Event, 200);

    QObject::disconnect(again);
    good.abort();
    bad.clear();
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; })) << server.connectionCount();
    EXPECT_TRUE(waitUntil([&] { return descriptorsOpen() == baseline; }));
}

// With the process's descriptors near their limit and every connection a
// live monitor, a new connection is closed and the next ones wait in the
// system's queue until there is room.
TEST_F(MonitorServerTest, NearTheDescriptorLimitNewConnectionsWait)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(std::numeric_limits<int>::max()))
        GTEST_SKIP() << "no descriptor limit to come near";
    ASSERT_EQ(echoed(ask(MaxInt)), -1);
    MonitorLimits limits;
    limits.descriptorReserve = int(limit.rlim_cur); // every descriptor in reserve
    server.setLimits(limits);
    std::vector<Refusal> refusals;
    QObject::connect(&server, &MonitorServer::peerRefused, [&](const QString &, Refusal why) { refusals.push_back(why); });

    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return !refusals.empty(); }));
    EXPECT_EQ(refusals, std::vector<Refusal>{Refusal::NoDescriptors});
    EXPECT_TRUE(waitUntil([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(server.isAccepting());

    auto *waiting = new QTcpSocket(&server);
    waiting->connectToHost(QHostAddress::LocalHost, server.port());
    RecordCollector collector(waiting);
    pump(200);
    EXPECT_EQ(server.connectionCount(), 1) << "not taken while the reserve is cut into";
    EXPECT_EQ(echoed(ask(MaxInt)), -1) << "the monitor already served goes on";

    server.setLimits(MonitorLimits{});
    EXPECT_TRUE(server.isAccepting());
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    EXPECT_EQ(refusals.size(), 1u);
    waiting->write(request(MaxInt));
    EXPECT_TRUE(waitUntil([&] { return !collector.records.empty(); }));
}

TEST(MonitorServer, BindAddressFromTheSetting)
{
    const struct { const char *setting; QHostAddress address; bool ok; } cases[] = {
        {"", QHostAddress(QHostAddress::LocalHost), true},
        {"*", QHostAddress(QHostAddress::Any), true},
        {"ANY", QHostAddress(QHostAddress::Any), true},
        {"0.0.0.0", QHostAddress(QHostAddress::Any), true},
        {" 192.168.1.20 ", QHostAddress(QStringLiteral("192.168.1.20")), true},
        {"::1", QHostAddress(QHostAddress::LocalHostIPv6), true},
        {"monitor-host", QHostAddress(), false},
    };
    for (const auto &c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(MonitorServer::BindAddress(QString::fromLatin1(c.setting), &ok), c.address) << c.setting;
        EXPECT_EQ(ok, c.ok) << c.setting;
    }
}

TEST(MonitorServer, PortInUseIsRefused)
{
    MonitorServer first, second;
    ASSERT_TRUE(first.listen(0, QHostAddress::LocalHost));
    EXPECT_FALSE(second.listen(first.port(), QHostAddress::LocalHost));
    EXPECT_FALSE(second.errorString().isEmpty());
}
