#pragma once
// Helpers of the link tests: waiting on the event loop, sample records and a
// socket that collects the records it receives.
#include "Socket.h"
#include "SocketRecords.h"

#include "WaitUntil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

namespace gardix::link::test {

// Runs the event loop for about ms milliseconds.
void pump(int ms);

// An event record with a moment, as the server keeps it.
TEventData sampleEvent(int event, int object);

// A socket with link buffers whose completed records are collected.
class RecordCollector : public QObject
{
public:
    explicit RecordCollector(QTcpSocket *socket);
    QTcpSocket *socket;
    std::vector<QByteArray> records; // the bytes of each completed record
};

// A connected pair of sockets over loopback: `client` and the server side's
// `peer`, each collecting what it receives.
class SocketPair
{
public:
    SocketPair();
    QTcpServer listener;
    std::unique_ptr<RecordCollector> client;
    std::unique_ptr<RecordCollector> peer;
};

} // namespace gardix::link::test
