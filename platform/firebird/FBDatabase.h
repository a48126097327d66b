#pragma once
#include <QObject>
#include <QString>

#include <ibase.h>

class FBTransaction;

// How to reach a database. A plain path opens the file with the engine
// embedded in this process (call PrepareEmbeddedFirebird() first); "host:path"
// goes through a Firebird server.
struct FBConnectParams
{
    QString path;
    QString user;
    QString password;
    QString role;
    QString charset = QStringLiteral("UTF8"); // the connection's character set
    // Off only for throw-away databases (tests, benchmarks): a new database
    // created with it off skips the disk synchronisation of every commit.
    bool forcedWrites = true;
};

// One attachment. Text goes to and from the database in the connection's
// character set (UTF8 or WIN1251); the database itself rejects text that its
// columns cannot hold, and that error arrives as EFBError like any other.
class FBDatabase : public QObject
{
    Q_OBJECT
public:
    explicit FBDatabase(QObject *parent = nullptr);
    ~FBDatabase() override;

    // Creates a new database file (dialect 3, default character set WIN1251)
    // and leaves this object attached to it.
    void create(const FBConnectParams &params, int pageSize = 8192);
    void attach(const FBConnectParams &params);
    // Emits aboutToDisconnect first (datasets close, events cancel).
    void detach();
    // Ends the program's work with the engine: every attachment of this
    // process closes at once. For a program's last step; a plain detach of
    // the last attachment to an embedded database can hang in the engine.
    // An attachment to a server is detached first, so that no thread of the
    // client outlives the call.
    void shutdownEngine();
    // Deletes the attached database file (emits aboutToDisconnect first).
    void drop();

    bool isConnected() const { return m_handle != 0; }
    const FBConnectParams &params() const { return m_params; }
    int dialect() const { return m_dialect; }
    // True when the database is reached through a server (host:path).
    bool isRemote() const;

    // The transaction that datasets use when they are given none.
    FBTransaction *defaultTransaction() const { return m_defaultTransaction; }
    void setDefaultTransaction(FBTransaction *transaction) { m_defaultTransaction = transaction; }

    isc_db_handle *handle() { return &m_handle; }

    // Text conversions in the connection's character set.
    QByteArray encode(const QString &text) const;
    QString decode(const char *data, int length) const;
    // Bytes per character of the connection's character set (for CHAR padding).
    int bytesPerChar() const;

signals:
    void aboutToDisconnect();
    void disconnected();

private:
    QByteArray parameterBlock(const FBConnectParams &params, int pageSize) const;
    void afterAttach(const FBConnectParams &params);
    int readDialect();

    isc_db_handle m_handle = 0;
    FBConnectParams m_params;
    int m_dialect = 3;
    bool m_utf8 = true;
    FBTransaction *m_defaultTransaction = nullptr;
};
