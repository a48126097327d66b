#pragma once
// The server's end of the monitor link: listens on the controller's monitor
// port, keeps the newest event records (VistorEvents) with their numbers and
// answers each monitor's request with the record after the number asked for.
#include "SocketRecords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace gardix::link {

// How many monitors the port serves and how long one may go without a
// request. A live monitor asks again at once after each answer and repeats a
// request after 1000 ms without one, so a connection without a whole valid
// request for many seconds is dead, whatever bytes it sends; and whatever
// the monitors take, descriptors stay for the lines, the database and the
// journal's files.
struct MonitorLimits
{
    int maxConnections = 256;    // all monitors together
    int maxPerPeer = 64;         // from one address (a terminal server runs one per session)
    int idleLimitMs = 30000;     // time without a valid request after which a connection is closed
    int partialRecordMs = 3000;  // time a record may take to arrive whole
    int liveWithinMs = 2000;     // a connection that asked (or connected) this recently is a live monitor
    int descriptorReserve = 64;  // below the process's limit, never taken by a monitor
};

// Why a connection was closed as soon as it was accepted.
enum class Refusal { NotAllowed, PeerCap, TotalCap, NoDescriptors };

// Why a served connection was closed.
enum class Closure {
    Idle,      // no valid request within the idle limit
    Malformed, // a record of an unknown kind, of a kind monitors never send, or badly sealed
    Partial,   // a record begun and not finished within its deadline
    NotReading,// answers pile up unread
    MadeRoom,  // a cap was reached and this connection had not asked recently
    Replaced,  // its host's cap was reached and this connection had gone longest without asking a new number
};

class MonitorServer : public QObject
{
    Q_OBJECT

public:
    // The list keeps this many records per entry of the server's key cache
    // (one entry per panel index), for at most MaxPanelsKept entries.
    static constexpr int RecordsPerPanel = 1024;
    static constexpr int MaxPanelsKept = 64;

    explicit MonitorServer(QObject *parent = nullptr);
    ~MonitorServer() override;

    // Starts listening on one address (this machine only unless told
    // otherwise); false (see errorString) when the port cannot be taken.
    bool listen(quint16 port, const QHostAddress &address = QHostAddress::LocalHost);
    // The address a setting names: empty for this machine only, "*" (or
    // "any", "0.0.0.0", "::") for every address, else an address literal.
    // Null, with ok false, for text that is none of these.
    static QHostAddress BindAddress(const QString &setting, bool *ok = nullptr);

    // The hosts whose monitors are served: computer names (COMPS) or address
    // literals. A connection from any other peer is closed at once; nobody
    // is served before the first call. This computer's own name admits the
    // loopback addresses. Names are resolved in the background.
    void setAllowedHosts(const QStringList &hosts);
    bool isAllowedPeer(const QHostAddress &peer) const;
    // Stops listening and drops every monitor connection; the list stays.
    void close();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;

    // Bounds the list to RecordsPerPanel records per panel index (at least
    // one, at most MaxPanelsKept).
    void setPanelCount(int panelCount);
    int capacity() const { return capacity_; }

    // Keeps a sealed copy of an event for the monitors, dropping the oldest
    // record past the capacity. Nothing happens while not listening (false).
    bool addEvent(const TEventData &record);

    // VistorEvents, oldest first; the record at index i has the number
    // IndexEvents() + i.
    const std::deque<TEventData> &VistorEvents() const { return events_; }
    int IndexEvents() const { return indexEvents_; }
    // The newest number; IndexEvents() - 1 while the list is empty.
    int newestNumber() const { return indexEvents_ + int(events_.size()) - 1; }

    // Takes effect for the next connection; the idle limit at the next check.
    void setLimits(const MonitorLimits &limits);
    const MonitorLimits &limits() const { return limits_; }
    // False while new connections wait in the system's queue because the
    // process's descriptors are near their limit (see MonitorLimits).
    bool isAccepting() const;

    int connectionCount() const { return int(connections_.size()); }
    // Drops every monitor connection (the monitors reconnect).
    void disconnectClients();

signals:
    // For the server's data module: while listening, the server registers
    // itself in OUSERS (object type -4, POBJECT = -port) so that monitors
    // find it; stopped() is the moment to remove that row.
    void listening(quint16 port);
    void stopped(quint16 port);
    // A monitor connected or went: the diagnostics window's list changes.
    void connectionsChanged();
    // A request was answered on the connection at position (0-based among
    // the active ones) whose peer is remote ("address/port").
    void requestAnswered(int position, const QString &remote);
    // A connection was closed at once ("address/port"): its peer is not
    // among the allowed hosts, or a limit is reached.
    void peerRefused(const QString &remote, gardix::link::Refusal why);
    // A served connection was closed ("address/port").
    void connectionClosed(const QString &remote, gardix::link::Closure why);

private:
    // What the server knows of one served connection's manners.
    struct Conduct
    {
        QElapsedTimer sinceRequest;  // since its last valid request, or since accepted
        QElapsedTimer sinceNewNumber; // since it asked a number other than its last, or since accepted
        qint64 lastAsked = -1;
        QElapsedTimer sinceRecordBegun; // invalid while no record is under way
    };

    void onNewConnection();
    std::optional<Refusal> refusalOf(const QTcpSocket &socket) const;
    // Closes the connection that has gone longest without asking, among those
    // that neither asked nor connected recently (and from the peer's address
    // when samePeer); false when every one of them is a live monitor.
    bool makeRoom(const QHostAddress *samePeer);
    // Closes the peer's connection that has gone longest without asking a
    // new number (a monitor left open in a session nobody uses, a client
    // repeating itself), so that a fresh monitor of the host gets in; false
    // when the peer has none.
    bool replaceStalest(const QHostAddress &peer);
    // Closes, for why, the connection with the longest time since answers
    // (none: not a candidate); false when no connection is one.
    bool dropLongest(const std::function<std::optional<qint64>(const QTcpSocket &, const Conduct &)> &since,
                     Closure why);
    void closeIdleConnections();
    void resumeAcceptingWhenThereIsRoom();
    void onClientRead(QTcpSocket *socket);
    void onClientGone(QTcpSocket *socket);
    void drop(QTcpSocket *socket, Closure why);
    // False when the answer could not all be handed to the system.
    bool answer(QTcpSocket &socket, TEventInData request);

    QTcpServer *server_;
    QTimer *idleCheck_;
    QList<QTcpSocket *> connections_;
    QHash<const QTcpSocket *, Conduct> conduct_;
    MonitorLimits limits_;
    bool accepting_ = true;
    std::deque<TEventData> events_;
    int indexEvents_ = 0;
    int capacity_ = RecordsPerPanel;
    QSet<QString> allowedAddresses_;
    bool allowLoopback_ = false;
    int lookupGeneration_ = 0;
};

} // namespace gardix::link
