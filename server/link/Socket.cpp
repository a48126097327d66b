#include "Socket.h"

#include "CRC.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <algorithm>

namespace gardix::link {

namespace {

// What the connection may hold that the peer has not taken yet; the rest
// waits in OutStream for the next send, so that a peer that stops reading
// costs a bounded amount of memory and never a wait.
constexpr qint64 maxUnsentBytes = 64 * 1024;

bool linkUp(const QTcpSocket &socket)
{
    return !QCoreApplication::closingDown() && socket.state() == QAbstractSocket::ConnectedState;
}

QString endText(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1/%2").arg(address.toString()).arg(port);
}

void discardPending(QTcpSocket &socket)
{
    socket.readAll();
}

// Reads into InStream until it holds size bytes; false when the bytes ran
// out first: the rest comes with a later read notification, and nobody
// waits for it meanwhile.
bool fillRecord(QTcpSocket &socket, TSocketData &data, int size)
{
    while (data.InStream.size() < size) {
        const QByteArray part = socket.read(size - data.InStream.size());
        if (part.isEmpty())
            return false;
        data.InStream += part;
    }
    return true;
}

} // namespace

TSocketData *socketData(const QTcpSocket &socket)
{
    return socket.findChild<TSocketData *>(QString(), Qt::FindDirectChildrenOnly);
}

TSocketData &InitSocketData(QTcpSocket &socket)
{
    TSocketData *data = socketData(socket);
    if (!data)
        data = new TSocketData;
    data->setParent(&socket);
    data->Kind = sdNone;
    data->InStream.clear();
    data->OutStream.clear();
    data->Countdown = 0;
    data->Remote = endText(socket.peerAddress(), socket.peerPort());
    data->Local = endText(socket.localAddress(), socket.localPort());
    return *data;
}

void FreeSocketData(QTcpSocket &socket)
{
    if (TSocketData *data = socketData(socket)) {
        data->setParent(nullptr);
        data->deleteLater();
    }
}

int recordSize(uint8_t kind)
{
    switch (kind) {
    case sdEvent:
        return int(sizeof(TEventData));
    case sdEventIn:
    case sdEventOut:
    case sdEventInfo:
        return int(sizeof(TEventInData));
    default:
        return 0;
    }
}

uint8_t ReceiveRecord(QTcpSocket &socket)
{
    TSocketData *data = socketData(socket);
    if (!data || !linkUp(socket))
        return sdNone;
    if (data->Kind == sdNone) {
        char kind;
        if (socket.read(&kind, 1) != 1)
            return sdNone;
        data->Kind = static_cast<uint8_t>(kind);
        data->InStream = QByteArray(1, kind);
    }
    const int size = recordSize(data->Kind);
    if (size == 0) {
        data->Kind = sdNone;
        data->InStream.clear();
        discardPending(socket);
        return sdNone;
    }
    if (!fillRecord(socket, *data, size))
        return sdNone;
    const uint8_t kind = data->Kind;
    data->Kind = sdNone;
    discardPending(socket);
    return kind;
}

bool SendPending(QTcpSocket &socket)
{
    TSocketData *data = socketData(socket);
    if (!data)
        return false;
    QByteArray &out = data->OutStream;
    if (!linkUp(socket)) {
        // Nobody to send to: a new connection starts with fresh buffers anyway.
        out.clear();
        return false;
    }
    // Handed to the system now, not at the next pass of the event loop: the
    // main thread may be busy with the journal for seconds, and an answer
    // held back meanwhile reaches the monitor late, beside the next one. A
    // flush never waits; what the system takes makes room for more, until it
    // takes no more. Bytes left in the connection then are handed over by the
    // event loop, which reports them written: that is when the owner sends
    // the rest. (Bytes a flush hands over inside that report are reported
    // by nobody, hence the loop rather than one write.) The queue is
    // shortened before each flush: the report of bytes written may come
    // within the flush and send from the queue itself.
    while (!out.isEmpty()) {
        const qint64 room = maxUnsentBytes - socket.bytesToWrite();
        if (room <= 0)
            break;
        const qint64 taken = socket.write(out.constData(), std::min<qint64>(room, out.size()));
        if (taken <= 0)
            break;
        out.remove(0, taken);
        socket.flush();
    }
    return out.isEmpty();
}

bool SendRecord(QTcpSocket &socket, const void *buf, int count)
{
    TSocketData *data = socketData(socket);
    if (!data)
        return false;
    data->OutStream.append(static_cast<const char *>(buf), count);
    return SendPending(socket);
}

bool SealRecord(void *buf, int size, bool doSeal)
{
    if (size < 8)
        return false;
    auto *bytes = static_cast<uint8_t *>(buf);
    const int crc = CRC8Bytes(bytes + 5, size_t(std::max(size - 9, 0)), 0); // the bytes from 5 to size - 5
    const uint16_t seal = static_cast<uint16_t>(crc & 0xFF);
    LeUInt16 &crcField = *reinterpret_cast<LeUInt16 *>(bytes + size - 4);
    LeUInt16 &endField = *reinterpret_cast<LeUInt16 *>(bytes + size - 2);
    if (doSeal) {
        crcField = seal;
        endField = RecordEndMark;
        return true;
    }
    return crcField == seal && endField == RecordEndMark;
}

} // namespace gardix::link
