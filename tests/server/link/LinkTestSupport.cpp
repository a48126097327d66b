/*
 * Gives the link tests timed waits, sample data and connected sockets. A pair listens on a free
 * loopback port, connects a client to it, then wraps both ends in collectors that store each
 * completed record.
 */
#include "LinkTestSupport.h"


#include <gtest/gtest.h>

namespace gardix::link::test {

void pump(int ms)
{
    waitUntil([] { return false; }, ms);
}

TEventData sampleEvent(int event, int object)
{
    TEventData record = TEventData::make();
    record.Event = event;
    record.PObject = object;
    record.D = 739000;
    // Noon, as 43200000 ms after midnight.
    record.T = 12 * 3600 * 1000;
    record.LObject.setText(QStringLiteral("Дверь %1").arg(object));
    return record;
}

RecordCollector::RecordCollector(QTcpSocket *s) : socket(s)
{
    InitSocketData(*socket);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        if (ReceiveRecord(*socket) != sdNone)
            records.push_back(socketData(*socket)->InStream);
    });
}

SocketPair::SocketPair()
{
    EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    auto *socket = new QTcpSocket(&listener);
    socket->connectToHost(QHostAddress::LocalHost, listener.serverPort());
    // Both sides must be ready: the client may report itself connected before the listener has
    // queued its end, and nextPendingConnection() would then return null.
    EXPECT_TRUE(waitUntil([&] {
        return socket->state() == QAbstractSocket::ConnectedState && listener.hasPendingConnections();
    }));
    client = std::make_unique<RecordCollector>(socket);
    peer = std::make_unique<RecordCollector>(listener.nextPendingConnection());
}

} // namespace gardix::link::test
