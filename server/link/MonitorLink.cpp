#include "MonitorLink.h"

#include "Socket.h"

#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace gardix::link {

MonitorLink::MonitorLink(QObject *parent) : QObject(parent)
{
    timer_.setInterval(CheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &MonitorLink::TimerCheckServersTimer);
}

MonitorLink::~MonitorLink()
{
    // The sockets go first, while the handlers they may still call are valid.
    for (auto &server : servers_)
        delete server->socket;
}

bool MonitorLink::AddServerSocket(const QString &host, int port)
{
    if (port <= 0 || port > 0xFFFF || host.isEmpty() || find(host, port))
        return false;
    auto server = std::make_unique<ServerSocket>(ServerSocket{host, port, new QTcpSocket(this)});
    ServerSocket *s = server.get();
    connect(s->socket, &QTcpSocket::connected, this, [this, s] { ServerSocketConnect(*s); });
    connect(s->socket, &QTcpSocket::readyRead, this, [this, s] { ServerSocketRead(*s); });
    // A closed connection only closes the socket: the check timer opens it again.
    connect(s->socket, &QTcpSocket::errorOccurred, this, [s](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            s->socket->abort();
    });
    InitSocketData(*s->socket);
    servers_.push_back(std::move(server));
    return true;
}

void MonitorLink::setMonitoring(bool on)
{
    monitoring_ = on;
    if (!on) {
        timer_.stop();
        return;
    }
    for (auto &server : servers_)
        server->Tag = MaxInt;
    if (!externalTicks_)
        timer_.start();
}

void MonitorLink::useExternalTicks()
{
    externalTicks_ = true;
    timer_.stop();
}

void MonitorLink::TimerCheckServersTimer()
{
    if (!monitoring_)
        return;
    for (auto &server : servers_) {
        TSocketData *data = socketData(*server->socket);
        if (!data)
            continue;
        if (data->Countdown != 0) {
            data->Countdown = std::max(data->Countdown - CheckIntervalMs, 0);
            continue;
        }
        data->Countdown = RepeatAfterMs;
        // A request still unanswered: the peer is gone without a word (a
        // half-open connection), so the connection is made anew.
        if (server->socket->state() == QAbstractSocket::ConnectedState && !server->awaitingAnswer) {
            sendRequest(*server);
        } else {
            server->awaitingAnswer = false;
            server->socket->abort(); // an attempt still under way is given up
            server->socket->connectToHost(server->host, quint16(server->port));
        }
    }
}

int MonitorLink::lastNumber(const QString &host, int port) const
{
    const ServerSocket *server = find(host, port);
    return server ? server->Tag : MaxInt;
}

bool MonitorLink::isConnected(const QString &host, int port) const
{
    const ServerSocket *server = find(host, port);
    return server && server->socket->state() == QAbstractSocket::ConnectedState;
}

int MonitorLink::connectedCount() const
{
    return int(std::count_if(servers_.begin(), servers_.end(), [](const auto &server) {
        return server->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

const MonitorLink::ServerSocket *MonitorLink::find(const QString &host, int port) const
{
    for (const auto &server : servers_)
        if (server->port == port && server->host == host)
            return server.get();
    return nullptr;
}

void MonitorLink::sendRequest(ServerSocket &server)
{
    TEventInData request = TEventInData::make(server.Tag);
    SealRecord(request, true);
    server.awaitingAnswer = true;
    socketData(*server.socket)->OutStream.clear();
    SendRecord(*server.socket, request);
}

void MonitorLink::ServerSocketConnect(ServerSocket &server)
{
    InitSocketData(*server.socket);
    server.heldBeforeReconnect = server.Tag;
    server.Tag = MaxInt;
    server.awaitingAnswer = false;
    emit serverConnected(server.host, server.port);
}

void MonitorLink::ServerSocketRead(ServerSocket &server)
{
    const uint8_t kind = ReceiveRecord(*server.socket);
    TSocketData *data = socketData(*server.socket);
    if (kind == sdNone || !data)
        return;
    server.awaitingAnswer = false;
    const QByteArray bytes = data->InStream;
    data->InStream.clear();
    if (kind == sdEvent) {
        TEventData record;
        if (recordFromBytes(bytes, record) && SealRecord(record, false) && monitoring_)
            takeEvent(server, record);
    } else if (kind == sdEventIn) {
        TEventInData echo;
        if (recordFromBytes(bytes, echo) && SealRecord(echo, false) && monitoring_) {
            data->Countdown = 0;
            server.Tag = numberToGoOnFrom(server, echo.ID);
        }
    }
}

// A connection opened again asks for the newest number first. A server that
// went on meanwhile (a request unanswered while it was busy is enough to
// reconnect) numbers on from the last record held here: the records it took
// meanwhile are asked for, not passed over. A server started again numbers
// from the start, below that record: it is followed from its newest.
int MonitorLink::numberToGoOnFrom(ServerSocket &server, int newest)
{
    const int held = std::exchange(server.heldBeforeReconnect, MaxInt);
    return held != MaxInt && held <= newest ? held : newest;
}

void MonitorLink::takeEvent(ServerSocket &server, TEventData record)
{
    socketData(*server.socket)->Countdown = 0;
    // A repeat, or an empty record, still answers the request but is not taken.
    if (record.ID <= server.Tag || (record.D == 0 && record.T == 0))
        return;
    server.Tag = record.ID;
    record.LCurALevel = 0;
    emit eventReceived(record, server.host, server.port);
    // Ask for the next one at once: one request per tick would cap a server
    // at 100 events a second, and a burst longer than the server's list of
    // newest events would be lost to the monitor. The repeat countdown runs
    // again for the new request.
    if (monitoring_ && server.socket->state() == QAbstractSocket::ConnectedState) {
        socketData(*server.socket)->Countdown = RepeatAfterMs;
        sendRequest(server);
    }
}

} // namespace gardix::link
