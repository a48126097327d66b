#pragma once
#include "FreeListeningPort.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

// A Firebird server of one test's own, apart from the machine's shared one:
// the installed server program run on a root folder of its own (its
// firebird.conf with a port of its own, its lock folder, a copy of the
// installed security database, so the test server's credentials hold), on
// loopback only. The test may stop and start it again as an administrator
// restarting the machine's server would. whyUnusable() says why it cannot
// run here (no server installed, no security database to read).
class PrivateFirebirdServer
{
public:
    PrivateFirebirdServer()
    {
        const QString installed = QStringLiteral(FIREBIRD_INSTALL_ROOT);
        const QString security = QStringLiteral(FIREBIRD_SECURITY_DATABASE);
        if (!QFile::exists(QStringLiteral(FIREBIRD_SERVER_PROGRAM)) || !QFile::exists(security)) {
            m_why = QStringLiteral("no Firebird server installed here");
            return;
        }
        for (const char *part : {"plugins", "firebird.msg", "plugins.conf", "lib"})
            QFile::link(installed + '/' + QLatin1String(part), m_root.filePath(QLatin1String(part)));
        // A copy, not a link: the engine finds the character sets (WIN1251
        // among them) only in a real intl folder beside its configuration.
        QDir(m_root.path()).mkpath(QStringLiteral("intl"));
        for (const QString &name : QDir(installed + QStringLiteral("/intl")).entryList(QDir::Files))
            QFile::copy(installed + QStringLiteral("/intl/") + name, m_root.filePath(QStringLiteral("intl/") + name));
        QDir(m_root.path()).mkpath(QStringLiteral("lock"));
        QDir(m_root.path()).mkpath(QStringLiteral("databases"));
        if (!QFile::copy(security, m_root.filePath(QStringLiteral("security3.fdb")))) {
            m_why = QStringLiteral("the installed security database cannot be read: ") + security;
            return;
        }
        m_port = FreeListeningPort();
        QFile conf(m_root.filePath(QStringLiteral("firebird.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return;
        conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                                  "SecurityDatabase = %2\n")
                       .arg(m_port)
                       .arg(m_root.filePath(QStringLiteral("security3.fdb")))
                       .toUtf8());
        conf.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIREBIRD"), m_root.path());
        environment.insert(QStringLiteral("FIREBIRD_LOCK"), m_root.filePath(QStringLiteral("lock")));
        environment.insert(QStringLiteral("FIREBIRD_TMP"), m_root.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(FIREBIRD_SERVER_PROGRAM));
        if (!start())
            m_why = QStringLiteral("the private Firebird server does not start: ") + m_process.errorString();
    }
    ~PrivateFirebirdServer() { stop(); }
    PrivateFirebirdServer(const PrivateFirebirdServer &) = delete;
    PrivateFirebirdServer &operator=(const PrivateFirebirdServer &) = delete;

    QString whyUnusable() const { return m_why; }
    // The folder the server keeps its test databases in.
    QString databaseFolder() const { return m_root.filePath(QStringLiteral("databases")); }
    // A database path of the form the programs take: host/port:file.
    QString pathOf(const QString &file) const { return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(file); }

    // Ends the server and every attachment it served.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Ends the server at once, as a crash or a power cut would: the clients'
    // links break in the middle of whatever they were doing.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }
    // Starts it (again) and waits until it takes connections.
    bool start()
    {
        m_process.start();
        if (!m_process.waitForStarted())
            return false;
        return waitUntil(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
                return probe.waitForConnected(200) || m_process.state() == QProcess::NotRunning;
            },
            30000)
            && m_process.state() == QProcess::Running;
    }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_why;
};
