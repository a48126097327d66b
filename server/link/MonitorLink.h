#pragma once
// The monitor's end of the link: one client socket per running server, a
// 10 ms check timer that asks each server for the event after the last one
// held, and the records that come back handed on in number order.
#include "SocketRecords.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpSocket;

namespace gardix::link {

class MonitorLink : public QObject
{
    Q_OBJECT

public:
    // The check timer's interval and the wait before a request without an
    // answer is repeated, or a closed connection is opened again.
    static constexpr int CheckIntervalMs = 10;
    static constexpr int RepeatAfterMs = 1000;

    explicit MonitorLink(QObject *parent = nullptr);
    ~MonitorLink() override;

    // Adds a socket for the server at host and port, opened at the next tick.
    // False when the port is not above 0, the host is empty or a socket for
    // that host and port exists.
    bool AddServerSocket(const QString &host, int port);

    // Monitoring on: every server is asked for its newest number again and
    // the check timer runs. Off: requests stop and answers are ignored; the
    // connections stay.
    void setMonitoring(bool on);
    bool isMonitoring() const { return monitoring_; }

    // Ticks come from the caller (TimerCheckServersTimer) instead of the
    // built-in timer: for hosts that drive all their timers from one place.
    void useExternalTicks();
    // One tick of the check timer.
    void TimerCheckServersTimer();

    int serverCount() const { return int(servers_.size()); }
    // The last number held from a server (MaxInt: none yet); MaxInt also for
    // an unknown server.
    int lastNumber(const QString &host, int port) const;
    // Connected and answering: a connection on which a request went
    // unanswered for RepeatAfterMs is taken for down and opened again.
    bool isConnected(const QString &host, int port) const;
    int connectedCount() const;

signals:
    // A server's event record was accepted; per server they come in number
    // order. LCurALevel is zero.
    void eventReceived(const gardix::link::TEventData &record, const QString &host, int port);
    // A connection to a server is up (the monitor stops reading EVIN then).
    void serverConnected(const QString &host, int port);

private:
    struct ServerSocket
    {
        QString host;
        int port;
        QTcpSocket *socket;
        int Tag = MaxInt; // last number held
        bool awaitingAnswer = false;
        int heldBeforeReconnect = MaxInt; // the last number of the connection before, till its first answer
    };

    const ServerSocket *find(const QString &host, int port) const;
    void ServerSocketConnect(ServerSocket &server);
    void ServerSocketRead(ServerSocket &server);
    void takeEvent(ServerSocket &server, TEventData record);
    static int numberToGoOnFrom(ServerSocket &server, int newest);
    void sendRequest(ServerSocket &server);

    std::vector<std::unique_ptr<ServerSocket>> servers_;
    QTimer timer_;
    bool externalTicks_ = false;
    bool monitoring_ = false;
};

} // namespace gardix::link
