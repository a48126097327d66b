#pragma once
// Unit Socket: the link code that Server and Vistor share. Each connected
// socket carries buffers (TSocketData) in which records are framed by their
// first byte, a send queue, and a countdown the monitor uses. All of it runs
// on the main thread, driven by the sockets' signals.
#include "SocketRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace gardix::link {

// The buffers of one connection. Attached to its socket as a child object, so
// they live and die with the socket.
class TSocketData : public QObject
{
    Q_OBJECT // found among the socket's children by its type

public:
    uint8_t Kind = sdNone;  // kind of the record being received
    QByteArray InStream;    // bytes of the record being received
    QByteArray OutStream;   // bytes waiting to be sent
    int Countdown = 0;      // milliseconds; used by the monitor
    QString Remote;         // "address/port" of the peer
    QString Local;          // "address/port" of this end
};

// The buffers of the socket, or nullptr when it has none.
TSocketData *socketData(const QTcpSocket &socket);

// Attaches buffers when the socket has none, then resets them: no record
// under way, both streams empty, countdown 0, addresses of both ends.
TSocketData &InitSocketData(QTcpSocket &socket);

// Detaches and frees the buffers. Safe inside the socket's own signal
// handlers: the memory goes when control is back in the event loop.
void FreeSocketData(QTcpSocket &socket);

// The byte size of a record of the given kind; 0 for an unknown kind.
int recordSize(uint8_t kind);

// Collects the bytes of one record. Returns the kind of a record that this
// call completed (its bytes are then in InStream), 0 otherwise. Zero and
// unknown kind bytes and whatever follows a completed record in the same
// delivery are discarded: a peer sends its next record only after the answer.
uint8_t ReceiveRecord(QTcpSocket &socket);

// Hands what OutStream holds to the system's socket at once, without
// waiting and without a pass of the event loop. False when
// it could not all be taken (the peer is not reading): the rest stays queued
// for the next send, which the owner makes when the connection reports
// bytes written.
bool SendPending(QTcpSocket &socket);

// Appends count bytes to OutStream and sends.
bool SendRecord(QTcpSocket &socket, const void *buf, int count);

template <class Record>
bool SendRecord(QTcpSocket &socket, const Record &record)
{
    return SendRecord(socket, &record, int(sizeof record));
}

// Seals (doSeal) a record of size bytes, or checks its seal: the CRC-8 of
// the bytes from offset 5 to the byte before the CRC field, and the end mark
// 13. Kind and ID lie outside the seal, so a sealed record may be numbered
// when it is sent. False for a record shorter than 8 bytes.
bool SealRecord(void *buf, int size, bool doSeal);

template <class Record>
bool SealRecord(Record &record, bool doSeal)
{
    return SealRecord(&record, int(sizeof record), doSeal);
}

} // namespace gardix::link
