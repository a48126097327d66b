#pragma once
// A camera's HTTP snapshot service for the tests: answers GET with a
// picture, asks for Basic credentials when a login is set, or hangs.
#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

class SnapshotServer : public QObject
{
public:
    SnapshotServer();
    quint16 port() const { return m_server.serverPort(); }

    // A byte string with the JPEG start and end markers, distinct per tag.
    static QByteArray picture(char tag);

    QByteArray body = picture('A');
    QString login;          // empty: no credentials asked
    QString password;
    bool hang = false;      // take requests and never answer
    QStringList paths;      // the paths asked for, in order
    int refusedLogins = 0;  // requests whose credentials did not match
    int hungRequests = 0;   // requests taken while hanging

private:
    void onConnection();
    void answer(class QTcpSocket *socket, const QByteArray &head);

    QTcpServer m_server;
};
