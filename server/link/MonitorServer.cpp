#include "MonitorServer.h"

#include "Socket.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace gardix::link {

MonitorServer::MonitorServer(QObject *parent)
    : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &MonitorServer::onNewConnection);
}

MonitorServer::~MonitorServer()
{
    // No signals from here: whoever listens may be gone already.
    blockSignals(true);
    close();
}

bool MonitorServer::listen(quint16 port, const QHostAddress &address)
{
    if (!server_->listen(address, port))
        return false;
    emit listening(server_->serverPort());
    return true;
}

void MonitorServer::close()
{
    if (!server_->isListening())
        return;
    const quint16 port = server_->serverPort();
    server_->close();
    disconnectClients();
    emit stopped(port);
}

bool MonitorServer::isListening() const
{
    return server_->isListening();
}

quint16 MonitorServer::port() const
{
    return server_->serverPort();
}

QString MonitorServer::errorString() const
{
    return server_->errorString();
}

void MonitorServer::setPanelCount(int panelCount)
{
    capacity_ = RecordsPerPanel * std::max(panelCount, 1);
    while (int(events_.size()) > capacity_) {
        events_.pop_front();
        ++indexEvents_;
    }
}

bool MonitorServer::addEvent(const TEventData &record)
{
    if (!isListening())
        return false;
    TEventData copy = record;
    copy.LCurALevel = 0;
    SealRecord(copy, true);
    events_.push_back(copy);
    if (int(events_.size()) > capacity_) {
        events_.pop_front();
        ++indexEvents_;
    }
    return true;
}

void MonitorServer::disconnectClients()
{
    for (QTcpSocket *socket : QList<QTcpSocket *>(connections_)) {
        socket->abort();
        onClientGone(socket);
    }
}

void MonitorServer::onNewConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        InitSocketData(*socket);
        connections_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onClientGone(socket); });
        connect(socket, &QTcpSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                socket->abort();
        });
        emit connectionsChanged();
    }
}

void MonitorServer::onClientGone(QTcpSocket *socket)
{
    if (!connections_.removeOne(socket))
        return;
    FreeSocketData(*socket);
    socket->deleteLater();
    emit connectionsChanged();
}

void MonitorServer::onClientRead(QTcpSocket *socket)
{
    const uint8_t kind = ReceiveRecord(*socket);
    if (kind == sdNone)
        return;
    TSocketData *data = socketData(*socket);
    if (!data) // the connection went while the record was being read
        return;
    TEventInData request;
    const bool valid = kind == sdEventIn && recordFromBytes(data->InStream, request) && SealRecord(request, false);
    data->InStream.clear();
    if (!valid)
        return;
    answer(*socket, request);
    emit requestAnswered(int(connections_.indexOf(socket)), data->Remote);
}

void MonitorServer::answer(QTcpSocket &socket, TEventInData request)
{
    const qint64 asked = request.ID;
    if (asked == MaxInt) {
        request.ID = newestNumber();
        SendRecord(socket, request);
        return;
    }
    const qint64 index = asked - indexEvents_ + 1;
    if (index >= 0 && index < qint64(events_.size())) {
        TEventData &record = events_[size_t(index)];
        record.ID = int32_t(indexEvents_ + index);
        SendRecord(socket, record);
        return;
    }
    // A monitor that fell behind the list resumes after the dropped records;
    // echoed unchanged, it would ask the same number for ever.
    if (index < 0)
        request.ID = indexEvents_ - 1;
    SendRecord(socket, request);
}

} // namespace gardix::link
