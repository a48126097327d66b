#include "MonitorServer.h"

#include "Socket.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace gardix::link {

namespace {

constexpr int registeredNameSize = 15;

// One text per address, an IPv4 peer seen through an IPv6 socket included.
QString addressKey(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// Computers are registered under at most 15 characters of their name.
bool isThisComputer(const QString &name)
{
    const QString local = QHostInfo::localHostName();
    return name.compare(local, Qt::CaseInsensitive) == 0 ||
           (name.size() == registeredNameSize && local.startsWith(name, Qt::CaseInsensitive));
}

} // namespace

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

QHostAddress MonitorServer::BindAddress(const QString &setting, bool *ok)
{
    const QString text = setting.trimmed();
    QHostAddress address;
    if (text.isEmpty())
        address = QHostAddress::LocalHost;
    else if (text == QLatin1String("*") || text.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0 ||
             text == QLatin1String("0.0.0.0") || text == QLatin1String("::"))
        address = QHostAddress::Any;
    else
        address.setAddress(text);
    if (ok)
        *ok = !address.isNull();
    return address;
}

void MonitorServer::setAllowedHosts(const QStringList &hosts)
{
    const int generation = ++lookupGeneration_;
    allowedAddresses_.clear();
    allowLoopback_ = false;
    for (const QString &host : hosts) {
        const QString name = host.trimmed();
        if (name.isEmpty())
            continue;
        if (const QHostAddress literal(name); !literal.isNull()) {
            allowedAddresses_.insert(addressKey(literal));
            continue;
        }
        if (isThisComputer(name))
            allowLoopback_ = true;
        QHostInfo::lookupHost(name, this, [this, generation](const QHostInfo &info) {
            if (generation != lookupGeneration_)
                return;
            for (const QHostAddress &address : info.addresses())
                allowedAddresses_.insert(addressKey(address));
        });
    }
    // Monitors of hosts no longer listed go.
    for (QTcpSocket *socket : QList<QTcpSocket *>(connections_)) {
        if (!isAllowedPeer(socket->peerAddress())) {
            socket->abort();
            onClientGone(socket);
        }
    }
}

bool MonitorServer::isAllowedPeer(const QHostAddress &peer) const
{
    if (allowLoopback_ && peer.isLoopback())
        return true;
    return allowedAddresses_.contains(addressKey(peer));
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
    capacity_ = RecordsPerPanel * std::clamp(panelCount, 1, MaxPanelsKept);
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
        if (!isAllowedPeer(socket->peerAddress())) {
            emit peerRefused(QStringLiteral("%1/%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        InitSocketData(*socket);
        connections_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onClientRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { SendPending(*socket); });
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
    // A monitor that has not taken the last answer yet gets no new one: it
    // asks again when its countdown runs out.
    if (!valid || !data->OutStream.isEmpty())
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
    // A monitor that fell behind the list gets the oldest record held;
    // echoed unchanged, it would ask the same number for ever.
    if (index < 0 && !events_.empty()) {
        TEventData &oldest = events_.front();
        oldest.ID = int32_t(indexEvents_);
        SendRecord(socket, oldest);
        return;
    }
    SendRecord(socket, request);
}

} // namespace gardix::link
