/*
 * Carries framed messages between processes of one user over local sockets. A sender connects by
 * handle, writes one frame and, for copy-data, blocks until an eight-byte answer comes. The
 * receiving side accepts the connection, cuts the byte stream back into frames, checks the peer,
 * and calls the handler or emits the signal. Sending is static and needs no object, but a process
 * receives nothing until its listen() has succeeded and its event loop runs.
 */
#include "MessageChannel.h"

#include "RuntimeFolder.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr quint32 magic = 0x47445843; // "GDXC"
enum Kind : quint8 { CopyData = 1, Posted = 2 };
constexpr qint64 maxData = 1 << 20;

QString socketPath(quint32 handle)
{
    return PrivateRuntimeFolder() + QStringLiteral("/") + MessageChannel::handleText(handle);
}

// The body is built first because its length goes in front. A posted message has 4 + 1 + 4 + 8 + 8
// = 25 payload bytes, so 29 on the wire.
QByteArray frame(Kind kind, const std::function<void(QDataStream &)> &body)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << magic << quint8(kind);
    body(stream);
    QByteArray framed;
    QDataStream out(&framed, QIODevice::WriteOnly);
    out << quint32(payload.size());
    return framed + payload;
}

// Reads one length-prefixed frame when it is complete.
std::optional<QByteArray> takeFrame(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return std::nullopt;
    // Peeking leaves the length in the socket, so a frame that has only partly arrived is tried
    // again from its start at the next readyRead.
    QByteArray head = socket->peek(4);
    QDataStream in(head);
    quint32 length = 0;
    in >> length;
    // The 64 spare bytes cover the fields around the data: a copy-data payload holds 29 bytes
    // besides it.
    if (length > maxData + 64) {
        socket->abort();
        return std::nullopt;
    }
    if (socket->bytesAvailable() < 4 + qint64(length))
        return std::nullopt;
    socket->read(4);
    return socket->read(length);
}

// The connected process's credentials, as the kernel reports them.
std::optional<ucred> peerOf(QLocalSocket *socket)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::nullopt;
    return peer;
}

std::unique_ptr<QLocalSocket> connectTo(quint32 handle, int timeoutMs)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath(handle));
    if (!socket->waitForConnected(timeoutMs))
        return nullptr;
    return socket;
}

} // namespace

MessageChannel::MessageChannel(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &MessageChannel::accept);
}

MessageChannel::~MessageChannel() = default;

quint32 MessageChannel::ownHandle()
{
    return quint32(getpid());
}

QString MessageChannel::handleText(quint32 handle)
{
    // Handle 43981 gives "0000ABCD"; sender and listener both find the socket by this text.
    return QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 MessageChannel::handleFromText(const QString &text)
{
    bool ok = false;
    const quint32 handle = text.left(255).toUInt(&ok, 16);
    return ok ? handle : 0;
}

bool MessageChannel::listen()
{
    // An empty folder would put the socket directly under the file system root.
    if (PrivateRuntimeFolder().isEmpty())
        return false;
    const QString path = socketPath(ownHandle());
    QLocalServer::removeServer(path); // a socket left by an earlier process of the same id
    return m_server->listen(path);
}

void MessageChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and the signal would not come
        // again for them.
        readFrom(socket);
    }
}

bool MessageChannel::peerMayTalk(QLocalSocket *socket, quint64 wParam) const
{
    const auto peer = peerOf(socket);
    return peer && peer->uid == getuid() && quint64(peer->pid) == wParam;
}

void MessageChannel::readFrom(QLocalSocket *socket)
{
    while (auto payload = takeFrame(socket)) {
        QDataStream in(*payload);
        quint32 mark = 0;
        quint8 kind = 0;
        in >> mark >> kind;
        if (mark != magic) {
            socket->abort();
            return;
        }
        if (kind == CopyData) {
            CopyDataMessage message;
            in >> message.wParam >> message.kind >> message.size >> message.data;
            // A refused sender and a missing handler both get 0, which the sender cannot tell from
            // a handler's own 0.
            const qint64 result = peerMayTalk(socket, message.wParam) && m_copyDataHandler
                                      ? m_copyDataHandler(message) : 0;
            // The answer goes back without length or magic: eight bytes, the size sendCopyData
            // waits for.
            QDataStream out(socket);
            out << result;
            socket->flush();
        } else if (kind == Posted) {
            quint32 code = 0;
            quint64 wParam = 0;
            qint64 lParam = 0;
            in >> code >> wParam >> lParam;
            const auto peer = peerOf(socket);
            // wParam is not compared here; the process id the kernel reports goes along as the
            // sender.
            if (peer && peer->uid == getuid())
                emit messagePosted(code, wParam, lParam, quint32(peer->pid));
        }
    }
}

// timeoutMs bounds each wait by itself, not the whole call. message.wParam has to be this
// process's id, or the receiver answers 0.
std::optional<qint64> MessageChannel::sendCopyData(quint32 handle, const CopyDataMessage &message, int timeoutMs)
{
    const auto socket = connectTo(handle, timeoutMs);
    if (!socket || message.data.size() > maxData)
        return std::nullopt;
    socket->write(frame(CopyData, [&](QDataStream &out) {
        out << message.wParam << message.kind << message.size << message.data;
    }));
    if (!socket->waitForBytesWritten(timeoutMs))
        return std::nullopt;
    while (socket->bytesAvailable() < qint64(sizeof(qint64))) {
        if (!socket->waitForReadyRead(timeoutMs))
            return std::nullopt;
    }
    QDataStream in(socket.get());
    qint64 result = 0;
    in >> result;
    return result;
}

bool MessageChannel::postMessage(quint32 handle, quint32 message, quint64 wParam, qint64 lParam)
{
    const auto socket = connectTo(handle, 1000);
    if (!socket)
        return false;
    socket->write(frame(Posted, [&](QDataStream &out) { out << message << wParam << lParam; }));
    // True means the bytes were written to the socket, not that the receiver accepted the message.
    const bool written = socket->waitForBytesWritten(1000);
    socket->disconnectFromServer();
    return written;
}

bool MessageChannel::isAlive(quint32 handle)
{
    return connectTo(handle, 1000) != nullptr;
}
