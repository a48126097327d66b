/*
 * Serves HTTP requests on a loopback port from the fields a test sets. Bytes gather per socket
 * until the blank line that ends the header; the request is then left hanging, or gets a 401 or
 * the current body before the connection closes. The fields are read at that moment, so a change
 * applies from the next request.
 */
#include "SnapshotServer.h"

#include <QTcpSocket>

SnapshotServer::SnapshotServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &SnapshotServer::onConnection);
}

QByteArray SnapshotServer::picture(char tag)
{
    return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, tag) + QByteArray("\xFF\xD9", 2);
}

void SnapshotServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A header may arrive in pieces, so the socket keeps what came before in a property.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray received = socket->property("received").toByteArray() + socket->readAll();
            socket->setProperty("received", received);
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (hang)
                ++hungRequests;
            else
                answer(socket, received.left(end));
        });
    }
}

void SnapshotServer::answer(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    paths << QString::fromLatin1(lines.value(0).split(' ').value(1));
    QByteArray authorization;
    for (const QByteArray &line : lines)
        if (line.toLower().startsWith("authorization:"))
            authorization = line.mid(14).trimmed();
    const QByteArray expected = "Basic " + (login + QLatin1Char(':') + password).toUtf8().toBase64();
    QByteArray reply;
    if (!login.isEmpty() && authorization != expected) {
        // A request without credentials is only challenged; it does not count as refused.
        if (!authorization.isEmpty())
            ++refusedLogins;
        reply = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n"
                "Content-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        reply = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
    }
    socket->setProperty("received", QByteArray());
    socket->write(reply);
    // Closes only after the pending reply is written; the disconnected signal then deletes the
    // socket.
    socket->disconnectFromHost();
}
