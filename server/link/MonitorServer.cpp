#include "MonitorServer.h"

#include "Socket.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <dirent.h>
#include <sys/resource.h>

namespace gardix::link {

namespace {

constexpr int registeredNameSize = 15;
constexpr int monitorSendBuffer = 32 * 1024;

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

QString remoteText(const QTcpSocket &socket)
{
    return QStringLiteral("%1/%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
}

// The descriptors the process holds open, the one this count uses excluded.
int openDescriptorCount()
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(folder);
    return count - 1;
}

// How many more descriptors the process may open while leaving the reserve
// free; negative when the reserve is already cut into.
qint64 descriptorRoom(int reserve)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    return qint64(limit.rlim_cur) - reserve - openDescriptorCount();
}

} // namespace

MonitorServer::MonitorServer(QObject *parent)
    : QObject(parent), server_(new QTcpServer(this)), idleCheck_(new QTimer(this))
{
    // One connection at a time out of the system's queue, so that each is
    // weighed against the limits before the next one takes a descriptor.
    server_->setMaxPendingConnections(1);
    connect(server_, &QTcpServer::newConnection, this, &MonitorServer::onNewConnection);
    connect(idleCheck_, &QTimer::timeout, this, [this] {
        closeIdleConnections();
        resumeAcceptingWhenThereIsRoom();
    });
    setLimits({});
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
    accepting_ = true;
    idleCheck_->start();
    emit listening(server_->serverPort());
    return true;
}

void MonitorServer::close()
{
    if (!server_->isListening())
        return;
    const quint16 port = server_->serverPort();
    server_->close();
    idleCheck_->stop();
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

void MonitorServer::setLimits(const MonitorLimits &limits)
{
    limits_ = limits;
    // Checked a few times within the limit, at least once a second.
    idleCheck_->setInterval(std::clamp(limits_.idleLimitMs / 4, 10, 1000));
    resumeAcceptingWhenThereIsRoom();
}

bool MonitorServer::isAccepting() const
{
    return isListening() && accepting_;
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

std::optional<Refusal> MonitorServer::refusalOf(const QTcpSocket &socket) const
{
    if (!isAllowedPeer(socket.peerAddress()))
        return Refusal::NotAllowed;
    // The new connection's own descriptor is already counted.
    if (descriptorRoom(limits_.descriptorReserve) < 0)
        return Refusal::NoDescriptors;
    if (connectionCount() >= limits_.maxConnections)
        return Refusal::TotalCap;
    const QString peer = addressKey(socket.peerAddress());
    const auto fromPeer = std::count_if(connections_.cbegin(), connections_.cend(), [&](const QTcpSocket *other) {
        return addressKey(other->peerAddress()) == peer;
    });
    if (fromPeer >= limits_.maxPerPeer)
        return Refusal::PeerCap;
    return std::nullopt;
}

void MonitorServer::onNewConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        std::optional<Refusal> refusal = refusalOf(*socket);
        // A cap is no way to keep monitors out: a connection that has not
        // asked recently makes room for the newcomer.
        while (refusal && *refusal != Refusal::NotAllowed) {
            const QHostAddress peer = socket->peerAddress();
            if (!makeRoom(*refusal == Refusal::PeerCap ? &peer : nullptr)) {
                // Every connection of the host is live: the host's own
                // oldest standing one gives way, never another host's.
                if (*refusal != Refusal::PeerCap || !replaceStalest(peer))
                    break;
            }
            refusal = refusalOf(*socket);
        }
        if (refusal) {
            // Near the descriptor limit with every connection a live
            // monitor, further connections wait in the system's queue
            // instead of taking descriptors one by one.
            if (*refusal == Refusal::NoDescriptors) {
                server_->pauseAccepting();
                accepting_ = false;
            }
            emit peerRefused(remoteText(*socket), *refusal);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        InitSocketData(*socket);
        // A monitor has one answer under way at a time; a small send buffer
        // makes a peer that takes none of them show soon.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, monitorSendBuffer);
        connections_.append(socket);
        conduct_[socket].sinceRequest.start();
        conduct_[socket].sinceNewNumber.start();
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

bool MonitorServer::makeRoom(const QHostAddress *samePeer)
{
    const QString peer = samePeer ? addressKey(*samePeer) : QString();
    return dropLongest(
        [&](const QTcpSocket &socket, const Conduct &conduct) -> std::optional<qint64> {
            // Since the last request, or since accepted: a monitor that
            // connected this recently has had no time to ask yet.
            const qint64 since = conduct.sinceRequest.elapsed();
            if (since < limits_.liveWithinMs
                || (samePeer && addressKey(socket.peerAddress()) != peer))
                return std::nullopt;
            return since;
        },
        Closure::MadeRoom);
}

bool MonitorServer::replaceStalest(const QHostAddress &peer)
{
    const QString host = addressKey(peer);
    return dropLongest(
        [&](const QTcpSocket &socket, const Conduct &conduct) -> std::optional<qint64> {
            if (addressKey(socket.peerAddress()) != host)
                return std::nullopt;
            return conduct.sinceNewNumber.elapsed();
        },
        Closure::Replaced);
}

bool MonitorServer::dropLongest(const std::function<std::optional<qint64>(const QTcpSocket &, const Conduct &)> &since,
                                Closure why)
{
    QTcpSocket *chosen = nullptr;
    qint64 longest = -1;
    for (QTcpSocket *socket : std::as_const(connections_)) {
        const std::optional<qint64> time = since(*socket, conduct_[socket]);
        if (time && *time > longest) {
            longest = *time;
            chosen = socket;
        }
    }
    if (!chosen)
        return false;
    drop(chosen, why);
    return true;
}

void MonitorServer::onClientGone(QTcpSocket *socket)
{
    if (!connections_.removeOne(socket))
        return;
    conduct_.remove(socket);
    FreeSocketData(*socket);
    socket->deleteLater();
    emit connectionsChanged();
    resumeAcceptingWhenThereIsRoom();
}

void MonitorServer::drop(QTcpSocket *socket, Closure why)
{
    emit connectionClosed(remoteText(*socket), why);
    socket->abort();
    onClientGone(socket);
}

void MonitorServer::closeIdleConnections()
{
    for (QTcpSocket *socket : QList<QTcpSocket *>(connections_)) {
        const Conduct &conduct = conduct_[socket];
        if (conduct.sinceRequest.hasExpired(limits_.idleLimitMs))
            drop(socket, Closure::Idle);
        else if (conduct.sinceRecordBegun.isValid() && conduct.sinceRecordBegun.hasExpired(limits_.partialRecordMs))
            drop(socket, Closure::Partial);
    }
}

void MonitorServer::resumeAcceptingWhenThereIsRoom()
{
    // Room for one more connection with the reserve left whole.
    if (accepting_ || !isListening() || descriptorRoom(limits_.descriptorReserve) < 1)
        return;
    accepting_ = true;
    server_->resumeAccepting();
}

void MonitorServer::onClientRead(QTcpSocket *socket)
{
    TSocketData *data = socketData(*socket);
    if (!data || !connections_.contains(socket))
        return;
    Conduct &conduct = conduct_[socket];
    // A monitor sends nothing but requests: any other first byte is a peer
    // that does not speak the protocol.
    char first = 0;
    if (data->Kind == sdNone && socket->peek(&first, 1) == 1 && uint8_t(first) != sdEventIn)
        return drop(socket, Closure::Malformed);
    const uint8_t kind = ReceiveRecord(*socket);
    if (kind == sdNone) {
        if (data->Kind != sdNone && !conduct.sinceRecordBegun.isValid())
            conduct.sinceRecordBegun.start();
        return;
    }
    conduct.sinceRecordBegun.invalidate();
    TEventInData request;
    const bool valid = recordFromBytes(data->InStream, request) && SealRecord(request, false);
    data->InStream.clear();
    if (!valid)
        return drop(socket, Closure::Malformed);
    conduct.sinceRequest.start();
    if (request.ID != conduct.lastAsked) {
        conduct.lastAsked = request.ID;
        conduct.sinceNewNumber.start();
    }
    // A live monitor takes each answer before it asks again, so the system
    // always has room for the next one; a peer whose answers fill the
    // system's send buffer unread only costs memory.
    if (!answer(*socket, request) || socket->bytesToWrite() > 0)
        return drop(socket, Closure::NotReading);
    emit requestAnswered(int(connections_.indexOf(socket)), data->Remote);
}

bool MonitorServer::answer(QTcpSocket &socket, TEventInData request)
{
    const qint64 asked = request.ID;
    if (asked == MaxInt) {
        request.ID = newestNumber();
        return SendRecord(socket, request);
    }
    const qint64 index = asked - indexEvents_ + 1;
    if (index >= 0 && index < qint64(events_.size())) {
        TEventData &record = events_[size_t(index)];
        record.ID = int32_t(indexEvents_ + index);
        return SendRecord(socket, record);
    }
    // A monitor that fell behind the list gets the oldest record held;
    // echoed unchanged, it would ask the same number for ever.
    if (index < 0 && !events_.empty()) {
        TEventData &oldest = events_.front();
        oldest.ID = int32_t(indexEvents_);
        return SendRecord(socket, oldest);
    }
    return SendRecord(socket, request);
}

} // namespace gardix::link
