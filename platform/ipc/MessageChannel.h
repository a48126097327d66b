#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// The programs of the system talk across processes the way their window
// messages did: a copy-data message (a kind, a size and optional bytes, sent
// synchronously and answered with an integer) and posted messages (a message
// code with two integers, no answer). Each process listens on a local socket
// in a private runtime folder (mode 0700), named by its "window handle": the
// process id in eight hexadecimal digits, which is what a command line's -s
// switch carries. The sender's id travels as wParam, as a thread id did, and
// the receiver checks it against the peer's credentials: only processes of
// the same user get through, and a wParam that is not the peer's process id
// is refused.
struct CopyDataMessage
{
    quint64 wParam = 0;   // the sender's id (its process id)
    qint64 kind = 0;      // dwData
    quint32 size = 0;     // cbData; some kinds carry a number here instead of data
    QByteArray data;      // lpData, empty when the message has none
};

class MessageChannel : public QObject
{
    Q_OBJECT
public:
    explicit MessageChannel(QObject *parent = nullptr);
    ~MessageChannel() override;

    // This process's handle and its text form (eight hexadecimal digits).
    static quint32 ownHandle();
    static QString handleText(quint32 handle);
    // The handle named by a command-line value ("0000ABCD", either case); 0 when not hexadecimal.
    static quint32 handleFromText(const QString &text);

    // Starts listening under this process's handle. False when the runtime
    // folder or the socket cannot be made.
    bool listen();

    // Answers copy-data messages; without a handler every message gets 0.
    using CopyDataHandler = std::function<qint64(const CopyDataMessage &)>;
    void setCopyDataHandler(CopyDataHandler handler) { m_copyDataHandler = std::move(handler); }

    // Sends a copy-data message and waits for the answer; nothing when the
    // receiver is gone or does not answer in time.
    static std::optional<qint64> sendCopyData(quint32 handle, const CopyDataMessage &message, int timeoutMs = 5000);
    // Posts a message; false when the receiver is gone.
    static bool postMessage(quint32 handle, quint32 message, quint64 wParam, qint64 lParam);
    // Whether a process listens under the handle.
    static bool isAlive(quint32 handle);

signals:
    // A posted message from a process of the same user; the receiver decides
    // whether it trusts the sender (a hosted program takes docking orders
    // from its host only).
    void messagePosted(quint32 message, quint64 wParam, qint64 lParam, quint32 sender);

private:
    void accept();
    void readFrom(QLocalSocket *socket);
    bool peerMayTalk(QLocalSocket *socket, quint64 wParam) const;

    QLocalServer *m_server;
    CopyDataHandler m_copyDataHandler;
};
